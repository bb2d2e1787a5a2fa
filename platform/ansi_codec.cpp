/*
 * Converts between Windows-1252 bytes and UTF-16, one byte to one unit in both directions.
 * Decoding goes through a 256-entry table built on first use, with an SSE2 path for blocks of
 * sixteen bytes. Encoding tests ranges and then searches the same kHigh list backwards, so that
 * list is the single source for both directions. EncodeAnsi and IsAnsiRepresentable stop at the
 * first unit that AnsiByteFor rejects.
 */
#include "platform/ansi_codec.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// 0x80..0x9F of Windows-1252; the undefined five map to the C1 control of the same value.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

struct Tables {
    char16_t decode[256];
    Tables() {
        for (int b = 0; b < 256; ++b) decode[b] = char16_t(b);
        // Overwrites the identity mapping just written for 0x80-0x9F, so this loop has to run
        // second.
        for (int b = 0; b < 32; ++b) decode[0x80 + b] = kHigh[b];
    }
};
const Tables& tables() {
    // Built by the first caller; C++ makes the initialisation of a local static thread-safe.
    static const Tables t;
    return t;
}
}  // namespace

void DecodeAnsiInto(const char* data, qsizetype size, char16_t* out) {
    const unsigned char* in = reinterpret_cast<const unsigned char*>(data);
    const char16_t* dec = tables().decode;
    qsizetype i = 0;
#if defined(__SSE2__)
    // Every byte but 0x80-0x9F stands for the character of the same value: widen sixteen bytes
    // at a time, then look up the few in that range.
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi8(char(0x80));
    const __m128i limit = _mm_set1_epi8(0x20);
    while (i + 16 <= size) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
        // 0x80-0x9F become 0x00-0x1F, every other byte a negative number or 0x20 and above.
        const __m128i shifted = _mm_sub_epi8(bytes, bias);
        // The comparisons are signed. Byte 0x85 becomes 5 and is in range; 0x41 becomes -63 and
        // 0xA0 becomes 32, so both stay out.
        const __m128i inRange =
            _mm_and_si128(_mm_cmplt_epi8(shifted, limit), _mm_cmpgt_epi8(shifted, _mm_set1_epi8(-1)));
        // Bit k stands for byte k of the block, and `mask &= mask - 1` clears the lowest set bit,
        // so only the marked bytes are looked up.
        for (unsigned mask = unsigned(_mm_movemask_epi8(inRange)); mask; mask &= mask - 1) {
            const int k = __builtin_ctz(mask);
            out[i + k] = dec[in[i + k]];
        }
        i += 16;
    }
#endif
    // Handles the last 0 to 15 bytes, or the whole input without SSE2.
    for (; i < size; ++i) out[i] = dec[in[i]];
}

QString DecodeAnsi(const char* data, qsizetype size) {
    QString s(size, Qt::Uninitialized);
    DecodeAnsiInto(data, size, reinterpret_cast<char16_t*>(s.data()));
    return s;
}

int AnsiByteFor(char16_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
    if (u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D) return u;
    if (u < 0xA0) return -1;  // the other C1 controls have no byte
    // The index gives the byte: U+20AC is entry 0 and yields 0x80, U+2122 is entry 25 and yields
    // 0x99.
    for (int b = 0; b < 32; ++b)
        if (kHigh[b] == u) return 0x80 + b;
    return -1;
}

bool EncodeAnsi(const QString& text, QByteArray& out, qsizetype* firstBad) {
    const qsizetype n = text.size();
    out.resize(n);
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    char* o = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = in[i];
        if (u < 0x80) {
            o[i] = char(u);
            continue;
        }
        const int b = AnsiByteFor(u);
        if (b < 0) {
            // Counts UTF-16 units, not characters, and is left untouched on success.
            if (firstBad) *firstBad = i;
            return false;
        }
        o[i] = char(b);
    }
    return true;
}

bool IsAnsiRepresentable(const QString& text, qsizetype* firstBad) {
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (in[i] >= 0x80 && AnsiByteFor(in[i]) < 0) {
            if (firstBad) *firstBad = i;
            return false;
        }
    }
    return true;
}
