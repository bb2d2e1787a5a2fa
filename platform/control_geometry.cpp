/*
 * Converts between twips and the whole pixels that Qt stores, for controls in a container and for
 * windows on the screen. A control's position is shifted by its container's border when written
 * and shifted back when read, so both directions use the same origin; sizes need no shift. Window
 * values are read from OuterGeometry and written through the window's WindowFrame, one edge at a
 * time.
 */
#include "platform/control_geometry.h"
#include "platform/twips.h"
#include "platform/window_frame.h"
#include <QFrame>
#include <cmath>

namespace {
// The width of the container's border, which lies outside its inside area.
int InsetOf(const QWidget* container) {
    // The cast gives null for a container that is not a QFrame and also for a null one, so a
    // control without a parent has an inset of 0.
    const auto* frame = qobject_cast<const QFrame*>(container);
    return frame ? frame->frameWidth() : 0;
}

int Inset(const QWidget* control) {
    return InsetOf(control->parentWidget());
}

bool IsValidSize(double twips) {
    // Infinity would pass the comparison alone, hence the separate test. Zero is a valid size.
    return std::isfinite(twips) && twips >= 0;
}

}  // namespace

double TwipsLeft(const QWidget* control) {
    // In a container with a 2-pixel border, a control at x = 12 reads as (12 - 2) * 15 = 150
    // twips.
    return PxToTwips(control->x() - Inset(control));
}
double TwipsTop(const QWidget* control) {
    return double(control->y() - Inset(control)) * kTwipsPerPixelY;
}
double TwipsWidth(const QWidget* control) {
    return PxToTwips(control->width());
}
double TwipsHeight(const QWidget* control) {
    return double(control->height()) * kTwipsPerPixelY;
}

void SetTwipsLeft(QWidget* control, double left) {
    control->move(TwipsToPx(left) + Inset(control), control->y());
}

void SetTwipsTop(QWidget* control, double top) {
    control->move(control->x(), TwipsToPxY(top) + Inset(control));
}

bool SetTwipsWidth(QWidget* control, double width) {
    // The test comes before the conversion, so a refused value never reaches the pixel arithmetic
    // or the widget.
    if (!IsValidSize(width)) return false;
    control->resize(TwipsToPx(width), control->height());
    return true;
}

bool SetTwipsHeight(QWidget* control, double height) {
    if (!IsValidSize(height)) return false;
    control->resize(control->width(), TwipsToPxY(height));
    return true;
}

void SetTwipsGeometry(QWidget* control, double left, double top, double width, double height) {
    // The border is added after rounding: 150 twips become 10 pixels, and a 2-pixel border puts
    // the control at 12, which TwipsLeft reads back as 150.
    const int inset = Inset(control);
    control->setGeometry(TwipsToPx(left) + inset, TwipsToPxY(top) + inset, TwipsToPx(width), TwipsToPxY(height));
}

double OuterWidthTwips(const QWidget* window) {
    return PxToTwips(OuterGeometry(window).width());
}

double OuterHeightTwips(const QWidget* window) {
    return double(OuterGeometry(window).height()) * kTwipsPerPixelY;
}

double OuterLeftTwips(const QWidget* window) {
    return PxToTwips(OuterGeometry(window).x());
}

double OuterTopTwips(const QWidget* window) {
    return double(OuterGeometry(window).y()) * kTwipsPerPixelY;
}

void SetOuterLeftTwips(QWidget* window, double left) {
    WindowFrame::Of(window)->SetOuter(WindowFrame::Edge::Left, TwipsToPx(left));
}

void SetOuterTopTwips(QWidget* window, double top) {
    WindowFrame::Of(window)->SetOuter(WindowFrame::Edge::Top, TwipsToPxY(top));
}

bool SetOuterWidthTwips(QWidget* window, double width) {
    if (!IsValidSize(width)) return false;
    WindowFrame::Of(window)->SetOuter(WindowFrame::Edge::Width, TwipsToPx(width));
    return true;
}

bool SetOuterHeightTwips(QWidget* window, double height) {
    if (!IsValidSize(height)) return false;
    WindowFrame::Of(window)->SetOuter(WindowFrame::Edge::Height, TwipsToPxY(height));
    return true;
}
