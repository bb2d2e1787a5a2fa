#pragma once
#include <QFontMetrics>
#include <QString>

// Shortens `path` to fit `widthPx` pixels in the given font. A path that fits comes back as it is;
// otherwise the middle gives way to "...": the start of the path is kept as far as it fits and
// the file name (after the last "/") is kept whole. When even "..." and the file name do not fit,
// the start of the file name is kept, followed by "...". Never wider than `widthPx`.
QString PathCompactPathA(const QFontMetrics& metrics, const QString& path, int widthPx);
