#pragma once
#include <QString>

class RichTextBox;

// True when the file name's last three characters are exactly "rtf": such a file is saved as
// RTF, any other (Report.RTF included) as plain text.
bool IsRtfFileName(const QString& path);

// Saves the box's whole content to `path`, as RTF or as UTF-8 plain text by the name, by the
// program's rewrite rules (WriteProgramFile): a failed save leaves the old file whole, and a file
// the user may not write is refused. A failure shows a
// message naming the file and the system's reason; the box keeps its text. True when saved.
bool SaveRichTextFile(const RichTextBox& box, const QString& path);
