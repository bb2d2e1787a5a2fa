#pragma once
#include "platform/rich_text_box.h"
#include <QString>
#include <vector>

// What the rich-text box holds, in the form the RTF reader and writer exchange: the text, the
// distinct looks in use and the spans that give each stretch of text its look.
struct RtfSpan {
    int start = 0;   // first UTF-16 position of the span
    int format = 0;  // index into RtfDocument::formats
};

struct RtfDocument {
    QString text;
    std::vector<RunFormat> formats;
    // In ascending order of start, the first at 0, each at least one character long; empty for
    // an empty text.
    std::vector<RtfSpan> spans;
};
