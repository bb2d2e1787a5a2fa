/*
 * Chooses the format from the file name, encodes the box's content to match and hands the bytes to
 * WriteProgramFile; a standard exception on the way ends as a message box and a false result.
 */
#include "ui/main/rich_text_save.h"
#include "platform/message_box.h"
#include "platform/rich_text_box.h"
#include "platform/safe_write.h"
#include "platform/text_codec.h"
#include "platform/vb_error.h"

bool IsRtfFileName(const QString& path) {
    // No dot is asked for, so a file named "myrtf" is also saved as RTF.
    return path.endsWith(QLatin1String("rtf"), Qt::CaseSensitive);
}

bool SaveRichTextFile(const RichTextBox& box, const QString& path) {
    try {
        WriteProgramFile(path, IsRtfFileName(path) ? box.SaveRtf() : EncodeProgramText(box.Text()));
        return true;
    } catch (const std::exception& e) {
        QString reason = ErrorDescription(e);
        // The file layer names the file itself; any other failure gets it here.
        if (!reason.contains(path)) reason = QStringLiteral("Could not save the file \"%1\": %2.").arg(path, reason);
        MsgBox(reason, MsgIcon::Exclamation);
        return false;
    }
}
