#pragma once
#include "platform/control_geometry.h"
#include <QLatin1String>
#include <QPalette>
#include <QString>
#include <QWidget>
#include <cstdint>

class QCheckBox;
class QLabel;
class QPushButton;

// Building a window's controls from its design: name, position and size in twips.

template <class T>
T* MakeControl(QWidget* parent, const char* name, double left, double top, double width, double height) {
    T* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    SetTwipsGeometry(w, left, top, width, height);
    return w;
}

QLabel* MakeCaptionLabel(QWidget* parent, const char* name, const QString& caption, double left, double top,
                         double width, double height, Qt::Alignment align = Qt::AlignLeft);
QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const QString& caption, double left, double top,
                        double width, double height);
// A push button in the given back colour (a design colour, kButtonFace for the palette's face),
// with an optional icon drawn at iconPx pixels.
QPushButton* MakePushButton(QWidget* parent, const char* name, const QString& caption, double left, double top,
                            double width, double height, uint32_t backColor, const QString& icon = {}, int iconPx = 16);

// A text colour (a design colour) shown while the control is enabled; a disabled control keeps
// the greyed look.
void SetControlTextColor(QWidget* w, QPalette::ColorRole role, uint32_t color);
// Fills the control's background with a design colour.
void SetControlBackColor(QWidget* w, QPalette::ColorRole role, uint32_t color);

// Chains the tab order through the controls in the given order, passing over those that take no
// focus.
void ChainTabOrder(const QList<QWidget*>& order);
