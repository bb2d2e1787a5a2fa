#pragma once
#include <QFont>
#include <QString>

// A font of a window design, by the design's family name and point size. "MS Sans Serif" is
// drawn with Arial's metric twin where there is one, so captions fit as designed; the font keeps
// the design's family name.
QFont DesignFont(const QString& family, double points, bool bold = false);
