#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The start procedure: shared state, the engine check, the main window, the command line.
// `arguments` are the command-line arguments after the program's own name. Returns once the
// main window is shown (or at once when the engine check ended the program).
void Main(const QStringList& arguments);

// Returns true when the regular-expression engine works; otherwise shows the critical message and
// ends the program.
bool CheckRegexEngine();

// Sets ShuttingDown and unloads every window from the most recently loaded to the first.
void CloseAllForms(bool ForceEnd = false);

// The command line's argument text as the start folder: none without arguments; otherwise the
// arguments joined by single blanks, every double quote removed, which may leave it empty.
std::optional<QString> CommandLineStartDir(const QStringList& arguments);

// Ends the program at once. Tests replace the ending with a hook of their own.
void EndProgramNow();
void SetEndProgramHook(std::function<void()> hook);

// Opens a file, folder or web address with its associated program; shows "Unable to find/view
// page." when nothing could be opened.
void OpenDocument(const QString& Target);
