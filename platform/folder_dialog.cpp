/*
 * Fills a DialogRequest for Qt's own folder picker, hands it to RunDialog and passes the answer
 * on; without NewStyle, the ReadOnly option takes away folder creation.
 */
#include "platform/folder_dialog.h"
#include "platform/file_dialog.h"
#include <QApplication>

QString BrowseForFolder(const QString& Title, const QString& StartFolder, bool NewStyle) {
    DialogRequest request;
    request.kind = DialogRequest::Kind::Folder;
    request.title = Title;
    request.startFolder = DialogStartFolder(StartFolder);
    request.options = QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly;
    if (!NewStyle) request.options |= QFileDialog::ReadOnly;
    return RunDialog(request, QApplication::activeWindow());
}
