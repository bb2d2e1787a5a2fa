#pragma once
#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// The Save As and Open dialogs: QFileDialog with Qt's own widgets.

// Dialog flags the file dialogs understand; other bits are ignored.
namespace OfnFlag {
constexpr int32_t OverwritePrompt = 2;   // ask before an existing file is replaced
constexpr int32_t PathMustExist = 2048;  // refuse a file name whose folder does not exist
}  // namespace OfnFlag

// What a file or folder dialog is asked to show; the test hook receives it.
struct DialogRequest {
    enum class Kind { Save, Open, Folder };
    Kind kind = Kind::Open;
    QString title;            // empty: Qt's own title for saving or opening
    QStringList nameFilters;  // Qt's "description (patterns)" entries, the first one chosen
    QString defaultSuffix;    // added to a name typed without one
    QString startFolder;      // a folder; a file's path opens its folder with the file chosen
    QFileDialog::Options options;
    bool pathMustExist = false;
};

// Each shows its dialog and returns the chosen file's full path; the empty text when the user
// cancels or anything fails. `Filter` is "description|patterns|description|patterns" (or the
// same with NUL separators; patterns separated by ";"). `InitialDir` "C:\" is the home folder.
// `Flags`: OfnFlag bits. `Owner` may be null.
QString SaveFileDialog(const QString& Filter, const QString& DefExt, const QString& InitialDir, int32_t Flags,
                       QWidget* Owner);
QString OpenFileDialog(const QString& Filter, const QString& DefExt, const QString& InitialDir, int32_t Flags,
                       QWidget* Owner);

// The Save As dialog of the windows' save and export commands: it opens in the home folder, asks
// before an existing file is replaced and refuses a folder that does not exist.
QString SaveAsDialog(const QString& Filter, const QString& DefExt, QWidget* Owner);

// Qt's name filters for a filter text as the dialogs take it.
QStringList ConvertFilter(const QString& filter);

// A Windows-style start folder in this system's form: "C:\" is the home folder, "\" is "/".
QString DialogStartFolder(const QString& folder);

// Shows the dialog that `request` describes, modal, and returns the chosen path (empty when
// cancelled); a set test hook answers instead. Failures pass to the caller.
QString RunDialog(const DialogRequest& request, QWidget* owner);

// While set, the hook answers every dialog instead of showing it; an empty function clears it.
void SetDialogHookForTest(std::function<QString(const DialogRequest&)> hook);
