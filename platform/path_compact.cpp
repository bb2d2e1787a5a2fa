#include "platform/path_compact.h"

namespace {
const QString kDots = QStringLiteral("...");

// The longest k in [0, limit] for which fits(k) holds, assuming fits grows false as k grows;
// -1 when not even fits(0) holds. A cut never splits a surrogate pair.
template <class Fits>
qsizetype LongestFit(const QString& text, qsizetype limit, Fits fits) {
    if (!fits(0)) return -1;
    qsizetype lo = 0, hi = limit;
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (fits(mid)) lo = mid;
        else hi = mid - 1;
    }
    while (lo > 0 && (text.at(lo - 1).isHighSurrogate() || !fits(lo))) --lo;
    return lo;
}
}  // namespace

QString PathCompactPathA(const QFontMetrics& metrics, const QString& path, int widthPx) {
    auto fitsText = [&](const QString& s) { return metrics.horizontalAdvance(s) <= widthPx; };
    if (fitsText(path)) return path;

    const qsizetype sep = path.lastIndexOf(QLatin1Char('/'));
    if (sep >= 0) {
        const QString tail = kDots + path.mid(sep);  // "..." and "/name"
        const qsizetype k = LongestFit(path, sep, [&](qsizetype n) { return fitsText(path.left(n) + tail); });
        if (k >= 0) return path.left(k) + tail;
    }

    const QString name = path.mid(sep + 1);
    const qsizetype k = LongestFit(name, name.size() - 1, [&](qsizetype n) { return fitsText(name.left(n) + kDots); });
    if (k >= 0) return name.left(k) + kDots;
    const qsizetype d = LongestFit(kDots, kDots.size(), [&](qsizetype n) { return n == 0 || fitsText(kDots.left(n)); });
    return kDots.left(d);
}
