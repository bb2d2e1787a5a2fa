#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

// How a text file's bytes are read, decided once per read: UTF-8 when every byte is valid UTF-8
// (pure ASCII included), with or without a leading byte-order mark, else Windows-1252, byte for
// byte. A file is written back in the encoding it was read in.
enum class TextEncoding : uint8_t { Utf8, Utf8WithBom, Windows1252 };

// Decodes a file's bytes into `out` (its buffer is reused) and gives the encoding chosen. A
// byte-order mark is not part of the text.
TextEncoding DecodeText(const char* data, qsizetype size, QString& out);
inline TextEncoding DecodeText(QByteArrayView bytes, QString& out) {
    return DecodeText(bytes.data(), bytes.size(), out);
}

// Encodes text in an encoding, the byte-order mark included for Utf8WithBom. Never writes a
// stand-in character: returns false (and leaves `out` unspecified) when the encoding cannot
// hold a character of the text (one outside Windows-1252, or a surrogate without its partner);
// `firstBad` then receives its position.
bool EncodeText(const QString& text, TextEncoding encoding, QByteArray& out, qsizetype* firstBad = nullptr);

// The UTF-8 sequence at `p` (with `avail` bytes left, at least 1): its length (1 to 4) with the
// code point in `cp`, or 0 when it is not valid UTF-8 (overlong, a surrogate, above U+10FFFF, a
// stray continuation byte or a sequence cut short).
inline int DecodeUtf8Sequence(const unsigned char* p, qsizetype avail, char32_t& cp) {
    const unsigned b0 = p[0];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    auto cont = [](unsigned b) { return (b & 0xC0) == 0x80; };
    if (b0 < 0xC2) return 0;
    if (b0 < 0xE0) {
        if (avail < 2 || !cont(p[1])) return 0;
        cp = (b0 & 0x1F) << 6 | (p[1] & 0x3F);
        return 2;
    }
    if (b0 < 0xF0) {
        if (avail < 3) return 0;
        const unsigned b1 = p[1];
        const unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80, hi = b0 == 0xED ? 0x9F : 0xBF;
        if (b1 < lo || b1 > hi || !cont(p[2])) return 0;
        cp = (b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (p[2] & 0x3F);
        return 3;
    }
    if (b0 < 0xF5) {
        if (avail < 4) return 0;
        const unsigned b1 = p[1];
        const unsigned lo = b0 == 0xF0 ? 0x90 : 0x80, hi = b0 == 0xF4 ? 0x8F : 0xBF;
        if (b1 < lo || b1 > hi || !cont(p[2]) || !cont(p[3])) return 0;
        cp = (b0 & 0x07) << 18 | (b1 & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F);
        return 4;
    }
    return 0;
}

// True when `bytes` decode as UTF-8 (strictly: no overlong forms, surrogates, values above
// U+10FFFF or cut sequences).
bool IsValidUtf8(QByteArrayView bytes);

// Text that is UTF-8 when its bytes are valid UTF-8, else Windows-1252 (no byte-order mark is
// looked for): the rule for the registry's text values.
QString DecodeUtf8OrAnsi(QByteArrayView bytes);

// UTF-8 bytes of a text; a surrogate without its partner becomes U+FFFD.
QByteArray EncodeUtf8(QStringView text);

// The program's own text files ("RegEx.txt", "BatchJobs.txt", exports, saved texts, a loaded
// test text): read by the file rule above (a leading byte-order mark is dropped), written as
// UTF-8 without a byte-order mark.
QString DecodeProgramText(const QByteArray& bytes);
QByteArray EncodeProgramText(const QString& text);
