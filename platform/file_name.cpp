#include "platform/file_name.h"
#include "platform/text_codec.h"

namespace {
constexpr char16_t kEscapeBase = 0xDC00;  // U+DC80 to U+DCFF stand for the bytes 0x80 to 0xFF

// Unit i stands for a byte: U+DC80 to U+DCFF and not the second half of a surrogate pair.
bool IsEscape(const char16_t* u, qsizetype i) {
    return u[i] >= 0xDC80 && u[i] <= 0xDCFF && !(i > 0 && QChar::isHighSurrogate(u[i - 1]));
}
}  // namespace

QString DecodeFileName(QByteArrayView bytes) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n && p[i] < 0x80) ++i;
    if (i == n) return QString::fromLatin1(bytes.data(), n);
    QString name = QString::fromLatin1(bytes.data(), i);
    name.reserve(n);
    while (i < n) {
        char32_t cp;
        const int len = DecodeUtf8Sequence(p + i, n - i, cp);
        if (len == 0) {
            name.append(QChar(char16_t(kEscapeBase + p[i])));
            ++i;
            continue;
        }
        name.append(QChar::fromUcs4(cp));
        i += len;
    }
    return name;
}

QByteArray EncodeFileName(QStringView name) {
    const char16_t* u = reinterpret_cast<const char16_t*>(name.data());
    const qsizetype n = name.size();
    qsizetype i = 0;
    while (i < n && u[i] < 0x80) ++i;
    if (i == n) return name.toLatin1();
    QByteArray out = name.first(i).toLatin1();
    out.reserve(n * 3);
    // Runs without escapes go through the UTF-8 encoder; each escape is its own byte.
    while (i < n) {
        if (IsEscape(u, i)) {
            out.append(char(u[i] - kEscapeBase));
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && !IsEscape(u, j)) ++j;
        out.append(EncodeUtf8(name.sliced(i, j - i)));
        i = j;
    }
    return out;
}

bool HasEscapedBytes(QStringView name) {
    const char16_t* u = reinterpret_cast<const char16_t*>(name.data());
    for (qsizetype i = 0; i < name.size(); ++i)
        if (IsEscape(u, i)) return true;
    return false;
}
