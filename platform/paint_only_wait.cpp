// Waiting for work on another thread while the window only repaints.

#include "platform/paint_only_wait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QInputEvent>
#include <QPointer>
#include <QThread>
#include <QTimerEvent>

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

class PaintOnlyFilter : public QObject {
public:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (Paints(event->type())) return false;
        // A queued call cannot be copied, and a deferred delete belongs to
        // the loop level that asked for it: holding either back would lose
        // it, so both run.
        if (event->type() == QEvent::MetaCall || event->type() == QEvent::DeferredDelete) return false;
        if (IsInput(event)) return true;
        if (HeldAlready(receiver, event)) return true;
        std::unique_ptr<QEvent> copy(event->clone());
        // A class without its own clone() copies only its QEvent part.
        if (typeid(*copy) == typeid(*event)) deferred_.push_back({receiver, std::move(copy)});
        return true;
    }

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

    struct Deferred {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    std::vector<Deferred> deferred_;
};

}  // namespace

void RunWhilePainting(const std::function<void()>& work) {
    QCoreApplication* const app = QCoreApplication::instance();
    QAbstractEventDispatcher* const dispatcher = QAbstractEventDispatcher::instance();
    if (!app || !dispatcher || QThread::currentThread() != app->thread()) {
        work();
        return;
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
    PaintOnlyFilter filter;
    app->installEventFilter(&filter);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
        // Events that are held back come again at once (a socket that stays
        // readable, a timer of no interval): a short pause keeps the wait
        // from spinning.
        std::unique_lock lock(mutex);
        if (finished.wait_for(lock, std::chrono::milliseconds(5), [&] { return done; })) break;
    }
    app->removeEventFilter(&filter);
    worker.join();
    filter.Release();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace platform
