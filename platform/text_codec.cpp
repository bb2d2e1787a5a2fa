#include "platform/text_codec.h"
#include "platform/ansi_codec.h"
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

// Writes one code point as UTF-16; returns the units written.
inline qsizetype PutCodePoint(char32_t cp, char16_t* out) {
    if (cp < 0x10000) {
        out[0] = char16_t(cp);
        return 1;
    }
    out[0] = char16_t(0xD7C0 + (cp >> 10));
    out[1] = char16_t(0xDC00 | (cp & 0x3FF));
    return 2;
}

// Decodes valid UTF-8 into `out`, which has room for `size` units. Returns the units written,
// or -1 at the first byte that is not valid UTF-8. ASCII is widened sixteen bytes at a time;
// only the other sequences go through the scalar decoder, two-byte ones (most of Latin text) by
// a short path of their own.
qsizetype DecodeUtf8Into(const unsigned char* in, qsizetype size, char16_t* out) {
    qsizetype i = 0, o = 0;
    while (i < size) {
#if defined(__SSE2__)
        if (i + 16 <= size) {
            // Widen all sixteen (there is room: o <= i), then keep only the ASCII ones before the
            // first other byte.
            const __m128i zero = _mm_setzero_si128();
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), _mm_unpacklo_epi8(a, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o + 8), _mm_unpackhi_epi8(a, zero));
            const unsigned mask = unsigned(_mm_movemask_epi8(a));
            if (mask == 0) {
                i += 16;
                o += 16;
                continue;
            }
            const int ascii = __builtin_ctz(mask);
            i += ascii;
            o += ascii;
        }
#endif
        // The sequences from here up to the next ASCII byte (or one ASCII byte near the end).
        do {
            const unsigned b0 = in[i];
            if (b0 < 0x80) {
                out[o++] = char16_t(b0);
                ++i;
                break;
            }
            if (b0 >= 0xC2 && b0 < 0xE0 && i + 1 < size && (in[i + 1] & 0xC0) == 0x80) {
                out[o++] = char16_t((b0 & 0x1F) << 6 | (in[i + 1] & 0x3F));
                i += 2;
                continue;
            }
            char32_t cp;
            const int n = DecodeUtf8Sequence(in + i, size - i, cp);
            if (n == 0) return -1;
            i += n;
            o += PutCodePoint(cp, out + o);
        } while (i < size && in[i] >= 0x80);
    }
    return o;
}

#if defined(__SSE2__)
// True when the eight UTF-16 units in `v` are all ASCII.
inline bool AllAscii(__m128i v) {
    const __m128i high = _mm_and_si128(v, _mm_set1_epi16(short(0xFF80)));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF;
}
#endif

// Bytes of the UTF-8 form of `text`, or -1 when it holds a surrogate without its partner and
// `replaceLone` is off (`firstBad` then gets its position); a replaced one takes three bytes.
qsizetype Utf8Length(const char16_t* in, qsizetype n, bool replaceLone, qsizetype* firstBad) {
    qsizetype bytes = 0, i = 0;
    while (i < n) {
#if defined(__SSE2__)
        while (i + 8 <= n) {
            if (!AllAscii(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)))) break;
            i += 8;
            bytes += 8;
        }
        if (i >= n) break;
#endif
        const char16_t u = in[i];
        if (u < 0x80) {
            bytes += 1;
        } else if (u < 0x800) {
            bytes += 2;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            if (u <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
                bytes += 4;
                ++i;
            } else if (replaceLone) {
                bytes += 3;
            } else {
                if (firstBad) *firstBad = i;
                return -1;
            }
        } else {
            bytes += 3;
        }
        ++i;
    }
    return bytes;
}

// Writes the UTF-8 form whose length Utf8Length gave; a lone surrogate becomes U+FFFD.
void PutUtf8(const char16_t* in, qsizetype n, char* out) {
    unsigned char* o = reinterpret_cast<unsigned char*>(out);
    qsizetype i = 0;
    while (i < n) {
#if defined(__SSE2__)
        while (i + 8 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            if (!AllAscii(v)) break;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(v, v));
            i += 8;
            o += 8;
        }
        if (i >= n) break;
#endif
        char32_t c = in[i++];
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c <= 0xDBFF && i < n && in[i] >= 0xDC00 && in[i] <= 0xDFFF)
                c = 0x10000 + ((c - 0xD800) << 10) + (in[i++] - 0xDC00);
            else c = 0xFFFD;
        }
        if (c < 0x80) {
            *o++ = (unsigned char)c;
        } else if (c < 0x800) {
            *o++ = (unsigned char)(0xC0 | c >> 6);
            *o++ = (unsigned char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *o++ = (unsigned char)(0xE0 | c >> 12);
            *o++ = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
            *o++ = (unsigned char)(0x80 | (c & 0x3F));
        } else {
            *o++ = (unsigned char)(0xF0 | c >> 18);
            *o++ = (unsigned char)(0x80 | ((c >> 12) & 0x3F));
            *o++ = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
            *o++ = (unsigned char)(0x80 | (c & 0x3F));
        }
    }
}

bool EncodeUtf8Into(QStringView text, bool bom, bool replaceLone, QByteArray& out, qsizetype* firstBad) {
    const char16_t* in = reinterpret_cast<const char16_t*>(text.data());
    const qsizetype length = Utf8Length(in, text.size(), replaceLone, firstBad);
    if (length < 0) return false;
    const qsizetype start = bom ? 3 : 0;
    out.resize(start + length);
    if (bom) memcpy(out.data(), kBom, 3);
    PutUtf8(in, text.size(), out.data() + start);
    return true;
}

}  // namespace

TextEncoding DecodeText(const char* data, qsizetype size, QString& out) {
    const bool bom = size >= 3 && memcmp(data, kBom, 3) == 0;
    const qsizetype start = bom ? 3 : 0;
    out.resize(size - start);
    const qsizetype units = DecodeUtf8Into(
        reinterpret_cast<const unsigned char*>(data) + start, size - start, reinterpret_cast<char16_t*>(out.data()));
    if (units >= 0) {
        out.truncate(units);
        return bom ? TextEncoding::Utf8WithBom : TextEncoding::Utf8;
    }
    out.resize(size);
    DecodeAnsiInto(data, size, reinterpret_cast<char16_t*>(out.data()));
    return TextEncoding::Windows1252;
}

bool EncodeText(const QString& text, TextEncoding encoding, QByteArray& out, qsizetype* firstBad) {
    if (encoding == TextEncoding::Windows1252) return EncodeAnsi(text, out, firstBad);
    return EncodeUtf8Into(text, encoding == TextEncoding::Utf8WithBom, false, out, firstBad);
}

bool IsValidUtf8(QByteArrayView bytes) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t cp;
        const int n = DecodeUtf8Sequence(p + i, bytes.size() - i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

QString DecodeUtf8OrAnsi(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    const qsizetype units = DecodeUtf8Into(
        reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), reinterpret_cast<char16_t*>(text.data()));
    if (units < 0) return DecodeAnsi(bytes.data(), bytes.size());
    text.truncate(units);
    return text;
}

QByteArray EncodeUtf8(QStringView text) {
    QByteArray out;
    EncodeUtf8Into(text, false, true, out, nullptr);
    return out;
}

QString DecodeProgramText(const QByteArray& bytes) {
    QString text;
    DecodeText(bytes, text);
    return text;
}

QByteArray EncodeProgramText(const QString& text) {
    return EncodeUtf8(text);
}
