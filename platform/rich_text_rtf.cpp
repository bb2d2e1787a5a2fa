// The rich-text box's content as RTF.
#include "platform/rich_text_box.h"
#include "platform/rtf_reader.h"
#include "platform/rtf_writer.h"

// The formats are copied in formats_ order, even one that no run uses, so a run's index is valid
// in the document without translation.
RtfDocument RichTextBox::Document() const {
    RtfDocument document;
    document.text = text_;
    document.formats.reserve(formats_.size());
    for (int i = 0; i < int(formats_.size()); ++i) document.formats.push_back(FormatOfIndex(i));
    document.spans.reserve(runs_.size());
    for (const Run& run : runs_) document.spans.push_back({run.start, run.format});
    return document;
}

void RichTextBox::SetDocument(const RtfDocument& document) {
    SetText(QString());
    // Maps a document format to its formats_ index, -1 until a span first needs it, so a format
    // shared by several spans is interned once.
    std::vector<int> ids(document.formats.size(), -1);
    const QChar* s = document.text.constData();
    const int length = int(document.text.size());
    for (size_t i = 0; i < document.spans.size(); ++i) {
        const RtfSpan& span = document.spans[i];
        const int end = i + 1 < document.spans.size() ? document.spans[i + 1].start : length;
        int& id = ids[size_t(span.format)];
        if (id < 0) id = Intern(document.formats[size_t(span.format)]);
        insertIndex_ = id;
        Append(QString::fromRawData(s + span.start, end - span.start));
    }
    anchor_ = caret_ = 0;
    column_ = -1;
    // The loop leaves insertIndex_ at the last span's format; with the caret back at 0 it has to
    // be picked up afresh.
    PickUpFormat();
    RequestSync(true);
}

QByteArray RichTextBox::SaveRtf() const {
    return WriteRtf(Document());
}

bool RichTextBox::LoadRtf(QByteArrayView rtf) {
    const std::optional<RtfDocument> document = ReadRtf(rtf, BoxFormat());
    if (!document) return false;
    SetDocument(*document);
    return true;
}
