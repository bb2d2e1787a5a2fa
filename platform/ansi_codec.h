#pragma once
#include <QByteArray>
#include <QString>

// The "system ANSI code page" is Windows-1252. Every byte decodes to one UTF-16 unit, the five
// bytes the code page leaves undefined to the C1 controls of the same value, so any file
// decodes and re-encodes byte for byte.
QString DecodeAnsi(const char* data, qsizetype size);
inline QString DecodeAnsi(const QByteArray& bytes) {
    return DecodeAnsi(bytes.constData(), bytes.size());
}

// Decodes `size` bytes into `out`, which has room for `size` units.
void DecodeAnsiInto(const char* data, qsizetype size, char16_t* out);

// The byte for a UTF-16 unit, or -1 when Windows-1252 has no such character.
int AnsiByteFor(char16_t unit);

// Encodes text; never writes "?" silently. Returns false (and leaves `out` unspecified) when the
// text holds a character the code page lacks; `firstBad` then receives its position.
bool EncodeAnsi(const QString& text, QByteArray& out, qsizetype* firstBad = nullptr);

// True when every character of the text has a Windows-1252 byte.
bool IsAnsiRepresentable(const QString& text, qsizetype* firstBad = nullptr);

// The character that byte 255 stands for (U+00FF).
constexpr char16_t kAnsiByte255 = 0x00FF;
