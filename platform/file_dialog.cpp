/*
 * Shows the save, open and folder dialogs and turns Windows-style arguments into Qt's. The public
 * save and open functions go through ShowFileDialog, which packs the converted filter, start
 * folder and flags into a DialogRequest and hands it to RunDialog. RunDialog either lets the test
 * hook answer or sets up a FileDialogWindow, runs it modally and returns the chosen path. An empty
 * result stands for both cancelling and failing, except that exceptions leave RunDialog when it is
 * called directly.
 */
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include <QDir>
#include <QFileInfo>

namespace {

std::function<QString(const DialogRequest&)>& Hook() {
    static std::function<QString(const DialogRequest&)> hook;
    return hook;
}

// QFileDialog accepts a name in a folder that does not exist; this one can refuse it.
class FileDialogWindow : public QFileDialog {
public:
    FileDialogWindow(QWidget* owner, bool pathMustExist) : QFileDialog(owner), pathMustExist_(pathMustExist) {}

    // Returning without calling the base class keeps the dialog open, so the user can correct the
    // path after the message.
    void accept() override {
        if (pathMustExist_) {
            const QString file = selectedFiles().value(0);
            const QFileInfo info(file);
            // A name that is itself a folder passes, leaving QFileDialog to deal with it.
            // Otherwise only the parent folder has to exist; the file may be new.
            if (!file.isEmpty() && !info.isDir() && !info.dir().exists()) {
                MsgBox(info.absolutePath() +
                           QStringLiteral("\r\nThe folder does not exist.\r\nCheck the path and try again."),
                       MsgIcon::Exclamation,
                       MsgButtons::Ok,
                       windowTitle());
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    bool pathMustExist_;
};

QString ShowFileDialog(DialogRequest::Kind kind, const QString& filter, const QString& defExt,
                       const QString& initialDir, int32_t flags, QWidget* owner) {
    try {
        DialogRequest request;
        request.kind = kind;
        request.nameFilters = ConvertFilter(filter);
        request.defaultSuffix = defExt;
        request.startFolder = DialogStartFolder(initialDir);
        request.options = QFileDialog::DontUseNativeDialog;
        // Qt asks before overwriting by default, so it is the missing flag that sets an option
        // here.
        if (!(flags & OfnFlag::OverwritePrompt)) request.options |= QFileDialog::DontConfirmOverwrite;
        request.pathMustExist = (flags & OfnFlag::PathMustExist) != 0;
        // The request is built and run inside the try block, so an exception from the conversion,
        // the hook or the dialog ends as an empty path.
        return RunDialog(request, owner);
    } catch (...) {
        return {};
    }
}

}  // namespace

QString SaveFileDialog(const QString& Filter, const QString& DefExt, const QString& InitialDir, int32_t Flags,
                       QWidget* Owner) {
    return ShowFileDialog(DialogRequest::Kind::Save, Filter, DefExt, InitialDir, Flags, Owner);
}

QString OpenFileDialog(const QString& Filter, const QString& DefExt, const QString& InitialDir, int32_t Flags,
                       QWidget* Owner) {
    return ShowFileDialog(DialogRequest::Kind::Open, Filter, DefExt, InitialDir, Flags, Owner);
}

QString SaveAsDialog(const QString& Filter, const QString& DefExt, QWidget* Owner) {
    // DialogStartFolder turns this root into the home folder.
    return SaveFileDialog(
        Filter, DefExt, QStringLiteral("C:\\"), OfnFlag::OverwritePrompt | OfnFlag::PathMustExist, Owner);
}

QStringList ConvertFilter(const QString& filter) {
    // With NULs turned into bars, both separator styles split the same way. Descriptions land at
    // even indexes and their patterns at odd ones.
    const QStringList parts = QString(filter).replace(QChar(0), u'|').split(u'|');
    QStringList filters;
    // The bound asks for a complete pair, so a last description without patterns is dropped, as is
    // the empty part after a closing separator: "Text|*.txt|" splits into three parts and gives
    // one filter.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& p : patterns) p = p.trimmed();
        // A null QString equals an empty one, so this removes patterns that were only spaces. A
        // pair left without patterns is skipped.
        patterns.removeAll(QString());
        if (patterns.isEmpty()) continue;
        // Built before "*.*" is replaced, because it must match the patterns as the description
        // spells them.
        const QString given = u'(' + patterns.join(u' ') + u')';
        // "*.*" means every file, also one whose name has no dot, as "*" does here.
        for (QString& p : patterns)
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        const QString list = u'(' + patterns.join(u' ') + u')';
        // A description that already ends in its patterns, as in "Text files (*.txt)", keeps its
        // words and shows the patterns the dialog uses.
        const QString& description = parts[i];
        // "All files (*.*)" with "*.*" loses its five-character ending and becomes "All files
        // (*)". "Logs" with "*.txt;*.log" has no such ending and becomes "Logs (*.txt *.log)".
        if (description.endsWith(given)) filters << description.chopped(given.size()) + list;
        else filters << (description.isEmpty() ? list : description + u' ' + list);
    }
    return filters;
}

QString DialogStartFolder(const QString& folder) {
    // Only the bare root is mapped, in either letter case; "C:\Data" just becomes "C:/Data".
    for (const char* root : {"C:\\", "C:/", "C:"})
        if (folder.compare(QLatin1String(root), Qt::CaseInsensitive) == 0) return QDir::homePath();
    return QString(folder).replace(u'\\', u'/');
}

QString RunDialog(const DialogRequest& request, QWidget* owner) {
    if (Hook()) return Hook()(request);
    FileDialogWindow dialog(owner, request.pathMustExist);
    // The option is added again for callers that build their own request without it.
    dialog.setOptions(request.options | QFileDialog::DontUseNativeDialog);
    switch (request.kind) {
    case DialogRequest::Kind::Save:
        dialog.setObjectName(QStringLiteral("SaveFileDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        break;
    case DialogRequest::Kind::Open:
        dialog.setObjectName(QStringLiteral("OpenFileDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case DialogRequest::Kind::Folder:
        dialog.setObjectName(QStringLiteral("BrowseForFolder"));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::Directory);
        break;
    }
    if (!request.title.isEmpty()) dialog.setWindowTitle(request.title);
    if (!request.nameFilters.isEmpty()) dialog.setNameFilters(request.nameFilters);
    dialog.setDefaultSuffix(request.defaultSuffix);

    const QFileInfo start(request.startFolder);
    if (request.kind == DialogRequest::Kind::Folder) {
        // The folder itself is chosen, shown in its parent; a missing one leaves no selection.
        if (start.isDir()) dialog.selectFile(start.absoluteFilePath());
    } else if (start.isDir()) {
        dialog.setDirectory(start.absoluteFilePath());
    } else if (!request.startFolder.isEmpty() && start.dir().exists()) {
        // A path that is not a folder is split: "/data/list.txt" opens "/data" with "list.txt"
        // filled in, even if that file does not exist yet. If the parent is missing too, the
        // dialog keeps its own starting folder. The test for an empty text matters because its
        // parent would count as the current folder.
        dialog.setDirectory(start.absolutePath());
        dialog.selectFile(start.fileName());
    }

    if (dialog.exec() != QDialog::Accepted) return {};
    const QString chosen = dialog.selectedFiles().value(0);
    // A folder request gives back only a folder that exists, even if the dialog was accepted with
    // another name.
    if (request.kind == DialogRequest::Kind::Folder && !QFileInfo(chosen).isDir()) return {};
    return chosen;
}

void SetDialogHookForTest(std::function<QString(const DialogRequest&)> hook) {
    Hook() = std::move(hook);
}
