#pragma once
#include <QFont>
#include <QString>

// A window's font, by its Windows family name and point size. "MS Sans Serif" is drawn with
// Arial's metric twin where there is one, so captions fit their controls; the font keeps the
// Windows family name.
QFont WindowFont(const QString& family, double points, bool bold = false);
