#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// Opens a document, folder or web address with its associated program. A local path (absolute,
// or relative to the working folder) must exist; an address with a scheme ("https:", "file:",
// "mailto:"...) is handed on as it stands. False when nothing could be opened, also when the
// desktop has no program for the file's type or the address's scheme (HasAssociatedProgram).
bool ShellOpen(const QString& target);

// Starts `program` with `file` as its one argument (no shell sees either). False when the
// program could not be started.
bool ShellOpenWith(const QString& program, const QString& file);

// Test seam: replaces the launching of both functions so that tests never start anything. ShellOpen calls it
// with an empty program and one argument, the local path (made absolute) or the address;
// ShellOpenWith with its program and {file}. The hook's result is the function's result. An
// empty function removes the hook.
void SetShellHookForTest(std::function<bool(const QString& program, const QStringList& args)> hook);
