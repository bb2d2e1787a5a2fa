// The main window's two exports: the result list as comma-separated text and the preview as RTF
// or plain text.
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/rich_text_box.h"
#include "platform/safe_write.h"
#include "platform/text_codec.h"
#include "ui/main/rep_form.h"
#include "ui/main/rich_text_save.h"
#include <QTreeWidget>

namespace {
// The header line and one line per row, in the list's order, every field as the list shows it.
QString MatchListText(const QTreeWidget* list) {
    const int columns = list->columnCount();
    QStringList captions;
    for (int c = 0; c < columns; ++c) captions << list->headerItem()->text(c);
    QString text = captions.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* row = list->topLevelItem(r);
        text += row->text(0);
        for (int c = 1; c < columns; ++c) text += QLatin1Char(',') + row->text(c);
        text += QStringLiteral("\r\n");
    }
    return text;
}
}  // namespace

void RepForm::mExportMatch_Click() {
    if (ListView1->topLevelItemCount() == 0) {
        MsgBox(QStringLiteral("No Results to Export."));
        return;
    }
    const QString path =
        SaveAsDialog(QStringLiteral("CSV files (*.csv)|*.csv|All files (*.*)|*.*"), QStringLiteral("txt"), this);
    if (path.isEmpty()) return;
    try {
        // Written by the program's rewrite rules: a failed export leaves an existing file as it
        // was, and a file the user may not write is refused.
        WriteProgramFile(path, EncodeProgramText(MatchListText(ListView1)));
    } catch (...) {
        MsgBox(QStringLiteral("Error exporting log file!"), MsgIcon::Exclamation);
        return;
    }
    MsgBox(path + QStringLiteral(" log file created."), MsgIcon::Information);
}

void RepForm::mExportDetail_Click() {
    if (RTB1->Text().isEmpty()) {
        MsgBox(QStringLiteral("Nothing to Export."));
        return;
    }
    const QString path = SaveAsDialog(
        QStringLiteral("Rich Text files (*.rtf)|*.rtf|Plain Text files (*.txt)|*.txt"), QStringLiteral("rtf"), this);
    if (!path.isEmpty()) SaveRichTextFile(*RTB1, path);
}
