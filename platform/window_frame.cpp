// Frame positions of top-level windows, whatever the window manager does.

#include "platform/window_frame.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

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

    // A place asked for before the frame was known. Until the window shows
    // only the program moves it, and only through here.
    std::optional<QPoint> Pending() const { return pending_; }
    void Place(QPoint frame, QPoint client) {
        MoveClient(window_, client);
        // A window on the screen has its frame already; any other one is
        // checked when it next shows.
        if (Exposed(window_))
            pending_.reset();
        else
            pending_ = frame;
    }

    std::optional<QMargins> seen;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object == window_) {
            if (event->type() == QEvent::Show) Watch();
            if (event->type() == QEvent::Move && Exposed(window_)) Learn();
        } else if (object == watched_ && event->type() == QEvent::Expose && watched_->isExposed()) {
            Framed();
        }
        return false;
    }

private:
    void Learn() {
        seen = Observed(window_);
        g_lastSeen = seen;
    }

    // The window manager has put its frame around the window: a place asked
    // for before now is corrected by the real frame.
    void Framed() {
        Learn();
        const std::optional<QPoint> wanted = Pending();
        pending_.reset();
        if (!wanted) return;
        const QPoint client = *wanted + Corner(*seen);
        if (window_->geometry().topLeft() != client) Place(*wanted, client);
    }

    QWidget* window_;
    QPointer<QWindow> watched_;
    std::optional<QPoint> pending_;
};

QMargins KnownFrame(const QWidget* window) {
    if (Exposed(window)) return Observed(window);
    if (const FrameKeeper* keeper = FrameKeeper::Of(window); keeper && keeper->seen) return *keeper->seen;
    return g_lastSeen.value_or(QMargins());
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

void MoveFrame(QWidget* window, QPoint frame) {
    FrameKeeper* keeper = FrameKeeper::Of(window);
    if (!keeper) keeper = new FrameKeeper(window);
    keeper->Watch();
    keeper->Place(frame, frame + Corner(KnownFrame(window)));
}

void ForgetWindowFrames() { g_lastSeen.reset(); }

void SimulateWindowFrames(std::optional<QMargins> frame) {
    g_simulated = frame;
    ForgetWindowFrames();
}

}  // namespace platform

#include "window_frame.moc"
