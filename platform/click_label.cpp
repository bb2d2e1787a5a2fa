/*
 * The press handler leaves its verdict in pressed_; the release handler tests and clears it.
 */
#include "platform/click_label.h"
#include <QMouseEvent>

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent) {}

void ClickLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click =
        pressed_ && event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    // Emitted last, so no member is touched after the slots run.
    if (click) emit clicked();
}
