#pragma once
#include <QMargins>
#include <array>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <optional>

class QWidget;
class QWindow;

// The margins of the frame around a top-level window's client area, as the window system reports
// them now; none before the window's platform window exists.
QMargins FrameMargins(const QWidget* window);
// A top-level window's outer rectangle on the screen: its client area and the frame around it.
QRect OuterGeometry(const QWidget* window);

// The frame that the window system draws around a top-level window, and the window's placement by
// its outer edges. An X11 window manager frames a window only when it maps it: until then Qt
// reports no frame, and an outer position or size applied then comes out shifted and grown by the
// frame. So an outer value set before the window is framed is applied at once as far as the frame
// is known, kept, and applied again with the real frame as soon as the window is framed and in its
// normal state. Whenever the frame's margins change, the window's own resize handling runs again,
// since it reads the outer size.
class WindowFrame : public QObject {
    Q_OBJECT

public:
    // The window's watcher, made on first use; it lives as long as the window.
    static WindowFrame* Of(QWidget* window);

    enum class Edge { Left, Top, Width, Height };
    // Sets one value of the outer rectangle, in pixels; the others stay.
    void SetOuter(Edge edge, int px);

    // Runs after the frame's margins have changed, also when the window is first framed.
    void OnFrameChanged(std::function<void()> handler) { handler_ = std::move(handler); }

private:
    explicit WindowFrame(QWidget* window);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void WatchPlatformWindow();
    // Notices a new frame, and applies what was asked for before it.
    void Check();
    using Wanted = std::array<std::optional<int>, 4>;  // by Edge
    // The client rectangle that gives the window the outer values asked for, around the frame it
    // has now.
    QRect ClientFor(const Wanted& wanted) const;
    // Applies values asked for once the window is framed, and notes them until they hold.
    void Settle(const Wanted& wanted);
    // Whether a value asked for now is in place for good: the frame is known.
    bool Settled() const;

    QWidget* window_;
    QPointer<QWindow> watchedHandle_;
    bool framed_ = false;  // the window system has framed the window (or shown it without a frame)
    QMargins seen_;        // the margins when last looked at
    Wanted wanted_;        // outer values still to apply once the window is framed
    struct Settling {
        Wanted wanted;
        QRect client;  // what they gave the window
    };
    std::optional<Settling> settling_;  // applied while the frame may still change
    std::function<void()> handler_;
};
