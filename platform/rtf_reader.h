#pragma once
#include "platform/rtf_document.h"
#include <QByteArrayView>
#include <optional>

// Reads an RTF document into the box's model: the text with its colour, boldness, font name and
// size (italic and underline are read and dropped, as the box cannot show them).
//
// Understood: groups, \fonttbl and \colortbl, \b \i \ul \ulnone \plain \f \fs \cf \deff, \par
// \line \tab and a few named characters, \'hh in the document's \ansicpg (Windows-1252 unless
// another code page is named and available), \uN with \ucN fallback skipping, \binN. Unknown
// control words are ignored; {\*\...} groups and the destinations that hold no document text
// (\stylesheet, \info, \pict, headers, footers...) are skipped whole. `base` gives the font name
// where the document names none and the look of unstyled text; sizes default to 12 points.
//
// Any input ends in a result or nullopt, in time proportional to its length: nullopt when it
// does not begin with "{\rtf", nests groups deeper than kMaxRtfDepth or uses more than
// kMaxRtfLooks distinct looks (each costs the box a font with its measures).
constexpr int kMaxRtfDepth = 256;
constexpr int kMaxRtfLooks = 4096;
std::optional<RtfDocument> ReadRtf(QByteArrayView rtf, const RunFormat& base);
