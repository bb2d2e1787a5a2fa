#pragma once
#include <QList>
#include <QPalette>
#include <QString>
#include <QWidget>
#include <cstdint>

class QCheckBox;
class QFont;
class QLabel;
class QPushButton;

// Small builders for the windows' controls: name, container and twips geometry.

template <class T>
T* PlaceControl(QWidget* parent, const char* name, double left, double top, double width, double height);

QLabel* PlaceLabel(QWidget* parent, const char* name, const QString& caption, double left, double top, double width,
                   double height);

// A check box with its caption, unchecked.
QCheckBox* PlaceCheckBox(QWidget* parent, const char* name, const QString& caption, double left, double top,
                         double width, double height);

// A push button with its caption font and back colour (kButtonFace for the palette's own). It never
// reacts to Enter: the windows have no default button.
QPushButton* PlaceButton(QWidget* parent, const char* name, const QString& caption, double left, double top,
                         double width, double height, const QFont& font, uint32_t backColor);

// A text colour that shows while the control is enabled.
void SetForeColor(QWidget* control, uint32_t color);

// Fills a palette role (Window, Base, Button...) with a window colour value.
void SetBackColor(QWidget* control, QPalette::ColorRole role, uint32_t color);

// A label sized to its caption, keeping its top-left corner.
void SizeLabelToCaption(QLabel* label);

// Focus moves through the controls in this order; controls that take no focus are passed over.
void ChainTabOrder(const QList<QWidget*>& order);

#include "platform/control_geometry.h"
template <class T>
T* PlaceControl(QWidget* parent, const char* name, double left, double top, double width, double height) {
    T* control = new T(parent);
    control->setObjectName(QLatin1String(name));
    SetTwipsGeometry(control, left, top, width, height);
    return control;
}
