// Waiting for work on another thread while the window only repaints.

#include "platform/paint_only_wait.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QInputEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QShortcutEvent>
#include <QThread>
#include <QTimerEvent>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <memory>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

namespace platform {
namespace {

// What it takes to bring the picture up to date, and nothing that runs a
// handler of the program.
bool Paints(QEvent::Type type) {
    switch (type) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::Expose:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::LayoutRequest:
    case QEvent::Polish:
    case QEvent::PolishRequest:
    case QEvent::PlatformSurface:
    case QEvent::ScreenChangeInternal:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
    case QEvent::ChildRemoved:
        return true;
    default:
        return false;
    }
}

bool IsInput(QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::Shortcut:
        return true;
    default:
        return dynamic_cast<QInputEvent*>(event) != nullptr;
    }
}

// The program's stop controls; read and written on the GUI thread only.
struct Stops {
    QPointer<QWidget> window;
    std::vector<QPointer<QAbstractButton>> buttons;
    std::vector<QPointer<QAction>> items;
};
Stops g_stops;

bool IsStopItem(const QAction* action) {
    if (!action) return false;
    for (const QPointer<QAction>& item : g_stops.items)
        if (item == action) return item->isEnabled();
    return false;
}

// The stop window itself, as a widget or as the window the system talks to.
bool IsStopWindow(QObject* receiver) {
    QWidget* const window = g_stops.window;
    return window && (receiver == window || receiver == window->windowHandle());
}

// The widget an event goes to, or the top-level widget of the window it goes to.
QWidget* WidgetOf(QObject* receiver) {
    if (auto* widget = qobject_cast<QWidget*>(receiver)) return widget;
    auto* window = qobject_cast<QWindow*>(receiver);
    if (!window) return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == window) return widget;
    return nullptr;
}

// A press of the left button on an enabled stop button, or on a stop item
// of an open menu.
bool ClickStops(QObject* receiver, const QMouseEvent* mouse) {
    if (mouse->button() != Qt::LeftButton) return false;
    QWidget* const widget = WidgetOf(receiver);
    if (!widget) return false;
    const QPoint at = mouse->position().toPoint();
    QWidget* const child = widget->childAt(at);
    QWidget* const target = child ? child : widget;
    for (const QPointer<QAbstractButton>& button : g_stops.buttons)
        if (button && (button == target || button->isAncestorOf(target)))
            return button->isEnabled() && button->isVisible();
    if (auto* menu = qobject_cast<QMenu*>(target)) return IsStopItem(menu->actionAt(menu->mapFrom(widget, at)));
    return false;
}

// A stop item chosen in an open menu by Return or by its underlined letter,
// or the key of an enabled stop item pressed in the stop window. (In a menu
// the key comes as the item's shortcut event, which Qt sends only where the
// item's key counts.)
bool KeyStops(QObject* receiver, const QKeyEvent* key) {
    auto* const menu = qobject_cast<QMenu*>(WidgetOf(receiver));
    if (menu && key->type() == QEvent::KeyPress) {
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) return IsStopItem(menu->activeAction());
        if (key->text().size() == 1) {
            const int letter = key->text().at(0).toUpper().unicode();
            for (QAction* action : menu->actions()) {
                const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
                if (!mnemonic.isEmpty() && mnemonic[0].key() == letter && IsStopItem(action)) return true;
            }
        }
    }
    QWidget* const window = g_stops.window;
    auto* const widget = qobject_cast<QWidget*>(receiver);
    if (!window || !(IsStopWindow(receiver) || (widget && widget->window() == window))) return false;
    const QKeySequence pressed(key->keyCombination());
    for (const QPointer<QAction>& item : g_stops.items)
        if (item && item->isEnabled() && item->shortcuts().contains(pressed)) return true;
    return false;
}

// Whether an input event is the user asking to stop.
bool AsksToStop(QObject* receiver, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return ClickStops(receiver, static_cast<QMouseEvent*>(event));
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        return KeyStops(receiver, static_cast<QKeyEvent*>(event));
    case QEvent::Shortcut:
        return IsStopItem(qobject_cast<QAction*>(receiver));
    default:
        return false;
    }
}

class PaintOnlyFilter : public QObject {
public:
    explicit PaintOnlyFilter(std::function<void()> stop) : stop_(std::move(stop)) {}

    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (Paints(event->type())) return false;
        // A queued call cannot be copied, and a deferred delete belongs to
        // the loop level that asked for it: holding either back would lose
        // it, so both run.
        if (event->type() == QEvent::MetaCall || event->type() == QEvent::DeferredDelete) return false;
        if (stop_ && event->type() == QEvent::Close && IsStopWindow(receiver)) {
            // The window stays until the wait is over; then it is asked again.
            event->ignore();
            Stop(WaitEnd::Closed);
            return true;
        }
        if (IsInput(event)) {
            if (stop_ && AsksToStop(receiver, event)) {
                Stop(WaitEnd::Stopped);
                if (qobject_cast<QMenu*>(WidgetOf(receiver))) inMenu_ = true;
            }
            return true;
        }
        if (HeldAlready(receiver, event)) return true;
        std::unique_ptr<QEvent> copy(event->clone());
        // A class without its own clone() copies only its QEvent part.
        if (typeid(*copy) == typeid(*event)) deferred_.push_back({receiver, std::move(copy)});
        return true;
    }

    WaitEnd End() const { return end_; }
    // The stop was chosen in an open menu.
    bool InMenu() const { return inMenu_; }

    // Posts what was held back, in the order it came.
    void Release() {
        for (Deferred& d : deferred_)
            if (d.receiver) QCoreApplication::postEvent(d.receiver, d.event.release());
        deferred_.clear();
    }

private:
    // A timer that comes due again and again during the wait, or a socket
    // that stays readable, is held once; each posted message of the program
    // is held on its own.
    bool HeldAlready(QObject* receiver, QEvent* event) const {
        if (event->type() >= QEvent::User) return false;
        const auto timerId = [](QEvent* e) {
            return e->type() == QEvent::Timer ? static_cast<QTimerEvent*>(e)->timerId() : 0;
        };
        for (const Deferred& d : deferred_)
            if (d.receiver == receiver && d.event->type() == event->type() &&
                timerId(d.event.get()) == timerId(event))
                return true;
        return false;
    }

    // A close wins over a stop: the window goes either way.
    void Stop(WaitEnd end) {
        if (end_ == WaitEnd::Done) stop_();
        if (end_ != WaitEnd::Closed) end_ = end;
    }

    struct Deferred {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    std::vector<Deferred> deferred_;
    std::function<void()> stop_;
    WaitEnd end_ = WaitEnd::Done;
    bool inMenu_ = false;
};

}  // namespace

void SetWaitStops(const WaitStops& stops) {
    g_stops = Stops{stops.window, {}, {}};
    for (QAbstractButton* button : stops.buttons) g_stops.buttons.emplace_back(button);
    for (QAction* item : stops.items) g_stops.items.emplace_back(item);
}

WaitEnd RunWhilePainting(const std::function<void()>& work, const std::function<void()>& cancel) {
    QCoreApplication* const app = QCoreApplication::instance();
    QAbstractEventDispatcher* const dispatcher = QAbstractEventDispatcher::instance();
    if (!app || !dispatcher || QThread::currentThread() != app->thread()) {
        work();
        return WaitEnd::Done;
    }
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        finished.notify_one();
        dispatcher->wakeUp();
    });
    PaintOnlyFilter filter(cancel);
    app->installEventFilter(&filter);
    for (;;) {
        // User input is taken too, so that a stop is seen at once; the filter
        // drops the rest of it.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Events that are held back come again at once (a socket that stays
        // readable, a timer of no interval): a short pause keeps the wait
        // from spinning.
        std::unique_lock lock(mutex);
        if (finished.wait_for(lock, std::chrono::milliseconds(5), [&] { return done; })) break;
    }
    app->removeEventFilter(&filter);
    worker.join();
    filter.Release();
    const WaitEnd end = filter.End();
    // Choosing an item closes its menu, and the menus it was opened from.
    if (filter.InMenu())
        for (int i = 0; i < 8 && QApplication::activePopupWidget(); ++i) QApplication::activePopupWidget()->close();
    if (QWidget* const window = g_stops.window; end == WaitEnd::Closed && window)
        QMetaObject::invokeMethod(window, [window] { window->close(); }, Qt::QueuedConnection);
    if (failure) std::rethrow_exception(failure);
    return end;
}

}  // namespace platform
