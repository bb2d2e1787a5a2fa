#include "platform/window_frame.h"
#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <utility>

QMargins FrameMargins(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

QRect OuterGeometry(const QWidget* window) {
    // Qt's own frame geometry of a widget is refreshed only when the window moves or is resized,
    // so it misses a frame that the window manager adds later; the platform window knows it.
    return window->geometry().marginsAdded(FrameMargins(window));
}

WindowFrame* WindowFrame::Of(QWidget* window) {
    auto* frame = window->findChild<WindowFrame*>(QString(), Qt::FindDirectChildrenOnly);
    return frame ? frame : new WindowFrame(window);
}

WindowFrame::WindowFrame(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
    WatchPlatformWindow();
}

bool WindowFrame::Settled() const {
    return framed_ && window_->windowState() == Qt::WindowNoState;
}

void WindowFrame::SetOuter(Edge edge, int px) {
    wanted_[size_t(edge)] = px;
    if (Settled()) {
        Settle(std::exchange(wanted_, {}));
    } else {
        const QRect client = ClientFor(wanted_);
        if (client != window_->geometry()) window_->setGeometry(client);
    }
}

QRect WindowFrame::ClientFor(const Wanted& wanted) const {
    QRect outer = OuterGeometry(window_);
    if (const auto& left = wanted[size_t(Edge::Left)]) outer.moveLeft(*left);
    if (const auto& top = wanted[size_t(Edge::Top)]) outer.moveTop(*top);
    if (const auto& width = wanted[size_t(Edge::Width)]) outer.setWidth(*width);
    if (const auto& height = wanted[size_t(Edge::Height)]) outer.setHeight(*height);
    const QMargins m = FrameMargins(window_);
    return {outer.left() + m.left(),
            outer.top() + m.top(),
            std::max(0, outer.width() - m.left() - m.right()),
            std::max(0, outer.height() - m.top() - m.bottom())};
}

void WindowFrame::Settle(const Wanted& wanted) {
    // Moving and resizing comes back to Check, which must find the values already noted.
    const QRect client = ClientFor(wanted);
    settling_ = Settling{wanted, client};
    if (client != window_->geometry()) window_->setGeometry(client);
}

void WindowFrame::WatchPlatformWindow() {
    QWindow* handle = window_->windowHandle();
    if (!handle || handle == watchedHandle_) return;
    if (watchedHandle_) watchedHandle_->removeEventFilter(this);
    watchedHandle_ = handle;
    handle->installEventFilter(this);
}

bool WindowFrame::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::WinIdChange:
    case QEvent::Show:
        WatchPlatformWindow();
        Check();
        break;
    case QEvent::Expose:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        // Only the widget's own move and resize: the widget learns its new geometry after its
        // platform window's events have passed here.
        if (watched == window_ || event->type() == QEvent::Expose) Check();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void WindowFrame::Check() {
    const QWindow* handle = window_->windowHandle();
    if (!handle || !window_->isVisible()) return;
    const QMargins m = handle->frameMargins();
    // Without a window manager there is no frame: the window counts as framed once it is shown.
    if (!framed_ && m.isNull() && !handle->isExposed()) return;
    framed_ = true;
    const bool changed = m != seen_;
    seen_ = m;
    if (!Settled()) {
        // A maximized or minimized window keeps the values until it is back in its normal state.
        settling_.reset();
    } else if (wanted_ != Wanted{}) {
        Settle(std::exchange(wanted_, {}));
    } else if (settling_) {
        // Coming back from maximized, the window manager may report the normal frame only after
        // the values were applied around the maximized one: apply them once more. Once the window
        // is moved or resized by anyone else, the values are done with.
        if (changed) {
            Settle(settling_->wanted);
        } else if (window_->geometry() != settling_->client) {
            settling_.reset();
        }
    }
    if (changed && handler_) handler_();
}
