// Frame positions of top-level windows, whatever the window manager does.

#include "platform/window_frame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdint>

namespace platform {
namespace {

std::optional<QMargins> g_simulated;
// The frame last seen around any window: the guess for a window not shown
// yet, as a window manager draws a program's windows alike.
std::optional<QMargins> g_lastSeen;

QPoint Corner(const QMargins& m) { return {m.left(), m.top()}; }

bool Exposed(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    return handle && handle->isExposed();
}

QMargins Observed(const QWidget* window) {
    return g_simulated ? *g_simulated : window->windowHandle()->frameMargins();
}

// Qt's setGeometry also marks the size as the program's own, which keeps a
// window that has not shown yet from taking its layout's size.
void MoveClient(QWidget* window, QPoint client) {
    const bool resized = window->testAttribute(Qt::WA_Resized);
    window->setGeometry(QRect(client, window->size()));
    window->setAttribute(Qt::WA_Resized, resized);
}

QMargins KnownFrame(const QWidget* window);

// Where the frame asked for at `frame` shows its title bar, by the window's
// size and frame known now.
QPoint OnScreen(const QWidget* window, QPoint frame) {
    const QMargins known = KnownFrame(window);
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens << screen->geometry();
    return TitleBarOnScreen(frame, window->size().grownBy(known), known.top(), screens);
}

// Follows one window: the frame seen around it (kept while it is hidden,
// when the window manager has taken the frame away), and a place asked for
// before its frame was known.
class FrameKeeper : public QObject {
    Q_OBJECT
public:
    explicit FrameKeeper(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
        Watch();
    }

    static FrameKeeper* Of(const QWidget* window) {
        return window->findChild<FrameKeeper*>(QString(), Qt::FindDirectChildrenOnly);
    }

    // The native window exists from the first show on.
    void Watch() {
        QWindow* handle = window_->windowHandle();
        if (!handle || handle == watched_) return;
        handle->installEventFilter(this);
        watched_ = handle;
    }

    // A place asked for before the frame was known, moved onto the screens
    // where that was asked. Until the window shows only the program moves
    // it, and only through here.
    std::optional<QPoint> Pending() const {
        if (!pending_) return std::nullopt;
        return Wanted(*pending_);
    }
    void Ask(QPoint frame, bool onScreen) {
        onScreen_ = onScreen;
        pending_ = frame;
        MoveClient(window_, Wanted(frame) + Corner(KnownFrame(window_)));
        // A window on the screen has its frame already; any other one is
        // checked when it next shows.
        if (Exposed(window_)) pending_.reset();
    }

    std::optional<QMargins> seen;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object == window_) {
            if (event->type() == QEvent::Show) Showing();
            if (event->type() == QEvent::Move && Exposed(window_)) Learn();
        } else if (object == watched_ && event->type() == QEvent::Expose && watched_->isExposed()) {
            Framed();
        }
        return false;
    }

private:
    QPoint Wanted(QPoint asked) const { return onScreen_ ? OnScreen(window_, asked) : asked; }

    void Learn() {
        seen = Observed(window_);
        g_lastSeen = seen;
    }

    void MoveTo(QPoint client) {
        if (window_->geometry().topLeft() != client) MoveClient(window_, client);
    }

    // The window has its size for the screen now: a place kept on the
    // screens is checked by it before the window is mapped.
    void Showing() {
        Watch();
        if (pending_ && onScreen_) MoveTo(Wanted(*pending_) + Corner(KnownFrame(window_)));
    }

    // The window manager has put its frame around the window: a place asked
    // for before now is corrected by the real frame.
    void Framed() {
        Learn();
        const std::optional<QPoint> wanted = Pending();
        pending_.reset();
        if (wanted) MoveTo(*wanted + Corner(*seen));
    }

    QWidget* window_;
    QPointer<QWindow> watched_;
    std::optional<QPoint> pending_;
    bool onScreen_ = false;
};

QMargins KnownFrame(const QWidget* window) {
    if (Exposed(window)) return Observed(window);
    if (const FrameKeeper* keeper = FrameKeeper::Of(window); keeper && keeper->seen) return *keeper->seen;
    return g_lastSeen.value_or(QMargins());
}

FrameKeeper* KeeperOf(QWidget* window) {
    FrameKeeper* keeper = FrameKeeper::Of(window);
    if (!keeper) keeper = new FrameKeeper(window);
    keeper->Watch();
    return keeper;
}

// The nearest start to `start` of a span `length` long that covers as much
// of [low, low + room) as it can.
int Fit(int start, int length, int low, int room) {
    const int a = low, b = low + room - length;
    return std::clamp(start, std::min(a, b), std::max(a, b));
}

}  // namespace

QPoint FramePosition(const QWidget* window) {
    if (const FrameKeeper* keeper = FrameKeeper::Of(window))
        if (const std::optional<QPoint> pending = keeper->Pending()) return *pending;
    return window->geometry().topLeft() - Corner(KnownFrame(window));
}

QRect FrameGeometry(const QWidget* window) {
    const QMargins frame = KnownFrame(window);
    return {FramePosition(window), window->size().grownBy(frame)};
}

void MoveFrame(QWidget* window, QPoint frame) { KeeperOf(window)->Ask(frame, false); }

void MoveFrameOnScreen(QWidget* window, QPoint frame) { KeeperOf(window)->Ask(frame, true); }

QPoint TitleBarOnScreen(QPoint frame, QSize outer, int titleHeight, const QList<QRect>& screens) {
    const QSize bar(std::max(outer.width(), 1), std::max(titleHeight, 1));
    QRegion all;
    for (const QRect& screen : screens) all += screen;
    // Any part of the title bar on a screen can be taken to drag the window:
    // that place is the user's and stays.
    if (screens.isEmpty() || all.intersects(QRect(frame, bar))) return frame;
    QPoint nearest = frame;
    std::int64_t best = -1;
    for (const QRect& screen : screens) {
        const QPoint p(Fit(frame.x(), bar.width(), screen.left(), screen.width()),
                       Fit(frame.y(), bar.height(), screen.top(), screen.height()));
        const std::int64_t dx = p.x() - frame.x(), dy = p.y() - frame.y();
        const std::int64_t distance = dx * dx + dy * dy;
        if (best < 0 || distance < best) {
            best = distance;
            nearest = p;
        }
    }
    return nearest;
}

void ForgetWindowFrames() { g_lastSeen.reset(); }

void SimulateWindowFrames(std::optional<QMargins> frame) {
    g_simulated = frame;
    ForgetWindowFrames();
}

}  // namespace platform

#include "window_frame.moc"
