/*
 * Builds a font from a family name, a fractional point size and a weight.
 */
#include "platform/window_font.h"
#include <QStringList>

QFont WindowFont(const QString& family, double points, bool bold) {
    // The static's initializer runs once, on the first call.
    static const bool substituted = [] {
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
        return true;
    }();
    (void)substituted;
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}
