#include "platform/rtf_writer.h"
#include "platform/ansi_codec.h"
#include <QHash>
#include <cmath>

namespace {

class RtfOut {
public:
    explicit RtfOut(qsizetype expected) { out_.reserve(expected); }

    // A control word with an optional number; text written after it is kept apart by a blank.
    void Word(const char* word) {
        out_.append('\\').append(word);
        delimit_ = true;
    }
    void Word(const char* word, long long number) {
        Word(word);
        out_.append(QByteArray::number(number));
    }
    void Raw(const char* bytes) {
        out_.append(bytes);
        delimit_ = false;
    }
    // One UTF-16 unit of text (or of a name in a table).
    void Char(char16_t c) {
        if (c >= 0x20 && c < 0x7F) {
            if (c == u'\\' || c == u'{' || c == u'}') {
                out_.append('\\');
            } else if (delimit_) {
                out_.append(' ');
            }
            out_.append(char(c));
            delimit_ = false;
            return;
        }
        if (c == u'\t') return Word("tab");
        const int byte = c >= 0x80 ? AnsiByteFor(c) : -1;
        // The C1 controls, among them the five bytes Windows-1252 leaves undefined, are written
        // by their Unicode value.
        if (byte >= 0x80 && (c < 0x80 || c > 0x9F)) {
            Hex(byte);
        } else if (c < 0x20) {
            Hex(c);  // control characters keep their byte, which every reader maps back
        } else {
            // The fallback "?" is written as \'3f: some readers skip a whole word after \uN.
            Word("u", c > 0x7FFF ? int(c) - 0x10000 : int(c));
            Hex('?');
        }
    }
    // A character of a font name, where ";" would end the name.
    void NameChar(char16_t c) {
        if (c == u';') Hex(c);
        else Char(c);
    }
    QByteArray Take() { return std::move(out_); }

private:
    void Hex(int byte) {
        static const char digits[] = "0123456789abcdef";
        out_.append("\\'").append(digits[byte >> 4]).append(digits[byte & 15]);
        delimit_ = false;
    }
    QByteArray out_;
    bool delimit_ = false;
};

}  // namespace

QByteArray WriteRtf(const RtfDocument& document) {
    const QString& text = document.text;
    // Tables of the fonts and colours the spans use, in order of first use.
    QStringList fonts;
    QList<QRgb> colors;  // \cf1 is colors[0]: entry 0 of the table is the automatic colour
    QHash<QString, int> fontIds;
    QHash<QRgb, int> colorIds;
    std::vector<int> fontOf(document.formats.size(), -1), colorOf(document.formats.size(), -1);
    for (const RtfSpan& span : document.spans) {
        const size_t f = size_t(span.format);
        if (fontOf[f] >= 0) continue;
        const RunFormat& format = document.formats[f];
        const auto font = fontIds.constFind(format.fontName);
        if (font != fontIds.cend()) {
            fontOf[f] = *font;
        } else {
            fontOf[f] = int(fonts.size());
            fontIds.insert(format.fontName, fontOf[f]);
            fonts << format.fontName;
        }
        const QRgb rgb = format.color.rgb() | 0xFF000000;
        const auto color = colorIds.constFind(rgb);
        if (color != colorIds.cend()) {
            colorOf[f] = *color;
        } else {
            colors << rgb;
            colorOf[f] = int(colors.size());
            colorIds.insert(rgb, colorOf[f]);
        }
    }
    if (fonts.isEmpty()) fonts << QString();

    RtfOut out(text.size() + qsizetype(document.spans.size()) * 24 + 256);
    out.Raw("{\\rtf1\\ansi\\ansicpg1252\\deff0");
    out.Raw("{\\fonttbl");
    for (int i = 0; i < fonts.size(); ++i) {
        out.Raw("{");
        out.Word("f", i);
        out.Word("fnil");
        for (QChar c : fonts[i]) out.NameChar(c.unicode());
        out.Raw(";}");
    }
    out.Raw("}{\\colortbl ;");
    for (QRgb rgb : colors) {
        out.Word("red", qRed(rgb));
        out.Word("green", qGreen(rgb));
        out.Word("blue", qBlue(rgb));
        out.Raw(";");
    }
    out.Raw("}\r\n");
    out.Word("uc", 1);
    out.Word("pard");
    out.Word("plain");

    // The look in force: \plain gives font 0, 12 points, automatic colour, not bold.
    int font = 0, color = 0;
    long long halfPoints = 24;
    bool bold = false;
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    const int length = int(text.size());
    for (size_t i = 0; i < document.spans.size(); ++i) {
        const RtfSpan& span = document.spans[i];
        const int end = i + 1 < document.spans.size() ? document.spans[i + 1].start : length;
        const RunFormat& format = document.formats[size_t(span.format)];
        const long long size = std::llround(format.fontSize * 2);
        if (fontOf[size_t(span.format)] != font) out.Word("f", font = fontOf[size_t(span.format)]);
        if (size != halfPoints) out.Word("fs", halfPoints = size);
        if (colorOf[size_t(span.format)] != color) out.Word("cf", color = colorOf[size_t(span.format)]);
        if (format.bold != bold) format.bold ? out.Word("b") : out.Word("b0");
        bold = format.bold;
        for (int p = span.start; p < end; ++p) {
            const char16_t c = s[p];
            if (c == u'\r' && p + 1 < length && s[p + 1] == u'\n') {
                out.Word("par");
                out.Raw("\r\n");
                ++p;  // the LF, which may begin the next span: that span skips it
            } else if (c == u'\n') {
                if (p > 0 && s[p - 1] == u'\r') continue;  // written with its CR
                out.Word("line");
            } else {
                out.Char(c);
            }
        }
    }
    out.Raw("}\r\n");
    return out.Take();
}
