#pragma once
#include <QList>
#include <QPalette>
#include <QString>
#include <QWidget>
#include <cstdint>

class ClickLabel;
class QCheckBox;
class QComboBox;
class QFont;
class QFrame;
class QLabel;
class QPushButton;

// Small builders for the windows' controls: name, container and twips geometry.

template <class T>
T* PlaceControl(QWidget* parent, const char* name, double left, double top, double width, double height);

// A label with its caption at the top of its box, left-aligned unless `align` says otherwise.
QLabel* PlaceLabel(QWidget* parent, const char* name, const QString& caption, double left, double top, double width,
                   double height, Qt::Alignment align = Qt::AlignLeft);

// A check box with its caption, unchecked.
QCheckBox* PlaceCheckBox(QWidget* parent, const char* name, const QString& caption, double left, double top,
                         double width, double height);

// A drop-down box the user can type in; typing adds nothing to its list and completes nothing.
QComboBox* PlaceEditableCombo(QWidget* parent, const char* name, double left, double top, double width, double height);

// A bordered, sunken picture box that holds other controls.
QFrame* PlaceContainer(QWidget* parent, const char* name, double left, double top, double width, double height);

// A picture at the box's top-left corner that takes clicks, under the hand pointer.
ClickLabel* PlacePicture(QWidget* parent, const char* name, double left, double top, double width, double height,
                         const QString& picture);

// A push button with its caption and the container's font and colours. It never reacts to Enter:
// the windows have no default button.
QPushButton* PlaceButton(QWidget* parent, const char* name, const QString& caption, double left, double top,
                         double width, double height);

// The same with its caption font and back colour (kButtonFace for the palette's own).
QPushButton* PlaceButton(QWidget* parent, const char* name, const QString& caption, double left, double top,
                         double width, double height, const QFont& font, uint32_t backColor);

// A picture beside the button's caption, drawn `pixels` square.
void SetButtonPicture(QPushButton* button, const QString& picture, int pixels = 16);

// A text colour that shows while the control is enabled; a disabled control keeps the greyed look.
void SetForeColor(QWidget* control, uint32_t color);

// Fills a palette role (Window, Base, Button...) with a window colour value.
void SetBackColor(QWidget* control, QPalette::ColorRole role, uint32_t color);

// A label sized to its caption; a right-aligned one keeps its right edge, any other its left edge.
void SizeLabelToCaption(QLabel* label);

// Our fonts are not quite the Windows ones: a right-aligned caption wider than its label widens the
// label to the left, but never past the inside edge of its container.
void WidenLeftToCaption(QLabel* label);

// Focus moves through the controls in this order; controls that take no focus are passed over.
// The first control that takes the focus has it when the window opens.
void ChainTabOrder(const QList<QWidget*>& order);

#include "platform/control_geometry.h"
template <class T>
T* PlaceControl(QWidget* parent, const char* name, double left, double top, double width, double height) {
    T* control = new T(parent);
    control->setObjectName(QLatin1String(name));
    SetTwipsGeometry(control, left, top, width, height);
    return control;
}
