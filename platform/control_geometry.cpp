#include "platform/control_geometry.h"
#include "platform/twips.h"
#include <QFrame>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace {
// The width of the container's border, which lies outside its inside area.
int InsetOf(const QWidget* container) {
    const auto* frame = qobject_cast<const QFrame*>(container);
    return frame ? frame->frameWidth() : 0;
}

int Inset(const QWidget* control) {
    return InsetOf(control->parentWidget());
}

bool IsValidSize(double twips) {
    return std::isfinite(twips) && twips >= 0;
}

// The room the window's frame takes around its client area, in pixels. Qt learns the frame when the
// window is shown; before that the platform window (created here if need be) tells it.
QSize FrameExtent(QWidget* window) {
    if (!window->isVisible() && window->frameGeometry().size() == window->size()) {
        window->winId();
        const QMargins m = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
        return {m.left() + m.right(), m.top() + m.bottom()};
    }
    return window->frameGeometry().size() - window->size();
}
}  // namespace

double TwipsLeft(const QWidget* control) {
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
    const int inset = Inset(control);
    control->setGeometry(TwipsToPx(left) + inset, TwipsToPxY(top) + inset, TwipsToPx(width), TwipsToPxY(height));
}

double OuterWidthTwips(const QWidget* window) {
    return PxToTwips(window->frameGeometry().width());
}

double OuterHeightTwips(const QWidget* window) {
    return double(window->frameGeometry().height()) * kTwipsPerPixelY;
}

double OuterLeftTwips(const QWidget* window) {
    return PxToTwips(window->frameGeometry().x());
}

double OuterTopTwips(const QWidget* window) {
    return double(window->frameGeometry().y()) * kTwipsPerPixelY;
}

void SetOuterLeftTwips(QWidget* window, double left) {
    window->move(TwipsToPx(left), window->y());
}

void SetOuterTopTwips(QWidget* window, double top) {
    window->move(window->x(), TwipsToPxY(top));
}

bool SetOuterWidthTwips(QWidget* window, double width) {
    if (!IsValidSize(width)) return false;
    window->resize(std::max(0, TwipsToPx(width) - FrameExtent(window).width()), window->height());
    return true;
}

bool SetOuterHeightTwips(QWidget* window, double height) {
    if (!IsValidSize(height)) return false;
    window->resize(window->width(), std::max(0, TwipsToPxY(height) - FrameExtent(window).height()));
    return true;
}
