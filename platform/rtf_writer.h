#pragma once
#include "platform/rtf_document.h"
#include <QByteArray>

// Writes the document as RTF: "{\rtf1\ansi\ansicpg1252\deff0" with a font table and a colour
// table, then the text with \f, \fs (half-points), \cf and \b/\b0 wherever the look changes. CR LF
// is \par, a lone LF \line, a tab \tab, a lone CR and the other control characters \'hh; "\",
// "{" and "}" are escaped; a Windows-1252 character
// above 127 is \'hh, every other character outside printable ASCII \uN followed by the fallback
// \'3f ("?"). Time and memory are in proportion to the text and the spans.
QByteArray WriteRtf(const RtfDocument& document);
