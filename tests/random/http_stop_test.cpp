// Ending the wait for the Internet source: Stop, its key, its menu item and
// the close box end it at once; anything else the user does is dropped, and
// what was posted meanwhile comes afterwards.

#include "platform/application.h"
#include "platform/http.h"
#include "platform/paint_only_wait.h"
#include "random/write_rn.h"
#include "random_fixture.h"

#include <QAction>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <netdb.h>
#include <thread>

using namespace engine_test;
using namespace random_test;

namespace {

// A name server that never answers, for one name: its lookup blocks until
// the test lets it go (10 s at most), as getaddrinfo does while it waits
// for a dead server. The HTTP client looks names up on a thread of its own.
constexpr const char* kHungHost = "lookup-hangs.invalid";

struct HungLookup {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int running = 0;
    std::function<void()> onEnter;
};
HungLookup g_hungLookup;

}  // namespace

// Stands in for the C library's lookup in this test binary.
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
    using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto real = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    if (!node || std::strcmp(node, kHungHost) != 0) return real(node, service, hints, result);
    std::unique_lock lock(g_hungLookup.mutex);
    ++g_hungLookup.running;
    if (g_hungLookup.onEnter) g_hungLookup.onEnter();
    g_hungLookup.changed.wait_for(lock, std::chrono::seconds(10), [] { return g_hungLookup.released; });
    --g_hungLookup.running;
    g_hungLookup.changed.notify_all();
    return EAI_AGAIN;
}

namespace {

// Records the window messages and the key presses it gets.
class Recorder : public QWidget {
public:
    std::vector<std::pair<platform::MessageId, std::uintptr_t>> messages;
    std::vector<int> keys;

protected:
    bool event(QEvent* e) override {
        if (const auto* m = dynamic_cast<platform::MessageEvent*>(e)) {
            messages.emplace_back(m->Message, m->WParam);
            return true;
        }
        if (e->type() == QEvent::KeyPress) keys.push_back(static_cast<QKeyEvent*>(e)->key());
        return QWidget::event(e);
    }
};

// Work for the wait that runs act on the GUI thread inside the wait, then
// ends by itself once the events act posted have been through the wait, or
// at once when the wait is cancelled.
class ActingWork {
public:
    explicit ActingWork(std::function<void()> act) : act_(std::move(act)) {}

    void operator()() {
        QMetaObject::invokeMethod(&context_, act_, Qt::QueuedConnection);
        // Posted from inside the wait, so that it comes after what act posts.
        QMetaObject::invokeMethod(
            &context_, [this] { QMetaObject::invokeMethod(&context_, [this] { Finish(); }, Qt::QueuedConnection); },
            Qt::QueuedConnection);
        std::unique_lock lock(mutex_);
        // The bound only keeps a broken wait from hanging the test.
        finished_.wait_for(lock, std::chrono::seconds(10), [this] { return done_; });
    }
    void Finish() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        finished_.notify_one();
    }
    int cancels = 0;

private:
    std::function<void()> act_;
    // Calls still queued when the test is over go with it.
    QObject context_;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
};

platform::WaitEnd Wait(ActingWork& work) {
    return platform::RunWhilePainting(std::ref(work), [&work] {
        ++work.cancels;
        work.Finish();
    });
}

TEST(PaintOnlyWait, PostedMessagesComeAfterwardsInOrderAndInputNever) {
    Recorder recorder;
    ActingWork work([&] {
        // Two of one kind, which a held-back timer would merge.
        platform::PostMessage(&recorder, platform::MM_WOM_DONE, 1);
        platform::PostMessage(&recorder, platform::MM_WOM_DONE, 2);
        platform::PostMessage(&recorder, platform::MM_WIM_DATA, 3);
        QCoreApplication::postEvent(&recorder, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    });
    EXPECT_EQ(Wait(work), platform::WaitEnd::Done);
    EXPECT_TRUE(recorder.messages.empty()) << "nothing posted runs inside the wait";
    Deliver();
    using Message = std::pair<platform::MessageId, std::uintptr_t>;
    EXPECT_EQ(recorder.messages,
              (std::vector<Message>{
                  {platform::MM_WOM_DONE, 1}, {platform::MM_WOM_DONE, 2}, {platform::MM_WIM_DATA, 3}}));
    EXPECT_TRUE(recorder.keys.empty()) << "input of the wait is dropped, not replayed";
    // The same key outside a wait does arrive.
    QCoreApplication::postEvent(&recorder, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    Deliver();
    EXPECT_EQ(recorder.keys, std::vector<int>{Qt::Key_A});
}

// A window with a stop button and a stop item on F8, and a button and an
// item that do not stop.
class StopWindow : public QWidget {
public:
    StopWindow() {
        resize(200, 60);
        stop->setGeometry(0, 0, 40, 40);
        other->setGeometry(100, 0, 40, 40);
        stopItem->setShortcut(Qt::Key_F8);
        otherItem->setShortcut(Qt::Key_F7);
        addAction(stopItem);
        addAction(otherItem);
        menu->addAction(otherItem);
        menu->addAction(stopItem);
        platform::SetWaitStops({this, {stop}, {stopItem}});
    }
    void OpenMenu() {
        menu->popup(mapToGlobal(QPoint(0, 50)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    }
    void ClickItem(QAction* item) {
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }
    ~StopWindow() override { platform::SetWaitStops({}); }

    QToolButton* stop = new QToolButton(this);
    QToolButton* other = new QToolButton(this);
    QAction* stopItem = new QAction("S&top", this);
    QAction* otherItem = new QAction("&Other", this);
    QMenu* menu = new QMenu(this);
};

TEST(PaintOnlyWait, OnlyAnEnabledStopOrTheCloseBoxEndsIt) {
    struct Case {
        const char* name;
        std::function<void(StopWindow&)> act;
        platform::WaitEnd end;
        bool inMenu = false;  // with the menu open
    };
    const auto click = [](QWidget* button) {
        QTest::mouseClick(button->window()->windowHandle(), Qt::LeftButton, {},
                          button->mapTo(button->window(), button->rect().center()));
    };
    const auto key = [](StopWindow& w, Qt::Key k) { QTest::keyClick(w.windowHandle(), k); };
    const Case cases[] = {
        {"stop button", [&](StopWindow& w) { click(w.stop); }, platform::WaitEnd::Stopped},
        {"other button", [&](StopWindow& w) { click(w.other); }, platform::WaitEnd::Done},
        {"disabled stop button",
         [&](StopWindow& w) {
             w.stop->setEnabled(false);
             click(w.stop);
         },
         platform::WaitEnd::Done},
        {"right button on stop",
         [](StopWindow& w) { QTest::mouseClick(w.windowHandle(), Qt::RightButton, {}, w.stop->geometry().center()); },
         platform::WaitEnd::Done},
        {"stop key", [&](StopWindow& w) { key(w, Qt::Key_F8); }, platform::WaitEnd::Stopped},
        {"other key", [&](StopWindow& w) { key(w, Qt::Key_F7); }, platform::WaitEnd::Done},
        {"disabled stop key", [&](StopWindow& w) { w.stopItem->setEnabled(false); key(w, Qt::Key_F8); },
         platform::WaitEnd::Done},
        {"stop item in a menu", [](StopWindow& w) { w.ClickItem(w.stopItem); }, platform::WaitEnd::Stopped, true},
        {"other item in a menu", [](StopWindow& w) { w.ClickItem(w.otherItem); }, platform::WaitEnd::Done, true},
        {"disabled stop item in a menu", [](StopWindow& w) { w.stopItem->setEnabled(false); w.ClickItem(w.stopItem); },
         platform::WaitEnd::Done, true},
        {"stop item by its letter", [](StopWindow& w) { QTest::keyClick(w.menu->windowHandle(), Qt::Key_T, {}); },
         platform::WaitEnd::Stopped, true},
        {"highlighted stop item by Return",
         [](StopWindow& w) {
             w.menu->setActiveAction(w.stopItem);
             QTest::keyClick(w.menu->windowHandle(), Qt::Key_Return);
         },
         platform::WaitEnd::Stopped, true},
        {"close box", [](StopWindow& w) { w.windowHandle()->close(); }, platform::WaitEnd::Closed},
        {"close by the program", [](StopWindow& w) { w.close(); }, platform::WaitEnd::Closed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StopWindow window;
        int otherClicks = 0, otherItems = 0, stopItems = 0;
        QObject::connect(window.other, &QToolButton::clicked, [&] { ++otherClicks; });
        QObject::connect(window.otherItem, &QAction::triggered, [&] { ++otherItems; });
        QObject::connect(window.stopItem, &QAction::triggered, [&] { ++stopItems; });
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        if (c.inMenu) window.OpenMenu();

        ActingWork work([&] { c.act(window); });
        EXPECT_EQ(Wait(work), c.end);
        EXPECT_EQ(work.cancels, c.end == platform::WaitEnd::Done ? 0 : 1);
        EXPECT_TRUE(window.isVisible()) << "the window stays while the wait runs";
        Deliver();
        // The press that ended the wait runs no command; nothing else runs at all.
        EXPECT_EQ(stopItems, 0);
        EXPECT_EQ(otherClicks, 0);
        EXPECT_EQ(otherItems, 0);
        EXPECT_EQ(window.isVisible(), c.end != platform::WaitEnd::Closed) << "a close is done after the wait";
        if (c.inMenu)
            EXPECT_EQ(window.menu->isVisible(), c.end == platform::WaitEnd::Done) << "a chosen item closes its menu";
    }
}

class HttpStopTest : public RandomTest {
protected:
    void SetUp() override {
        RandomTest::SetUp();
        StartSound();
        FormMain->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(FormMain));
        // Far beyond the server's deadline below: the program may not hang
        // up on its own, and a request that was not stopped ends in the
        // failure box, which these tests do not answer.
        platform::SetHttpTimeouts({.connectMs = 2000, .stalledSeconds = 30, .totalMs = 30000});
    }

    // Starts an EVP from a server that takes the request and never answers;
    // act runs inside the wait once the request has come. Whether the
    // program hung up before the server's deadline of 5 s.
    bool MakeEvpAndWhileWaiting(std::function<void()> act) {
        return StartAndWhileWaiting([] { FormMain->ButtonRndPlay->click(); }, std::move(act));
    }
    bool StartAndWhileWaiting(const std::function<void()>& start, std::function<void()> act) {
        std::atomic<int> requests = 0;
        std::atomic<bool> hungUp = false;
        LoopbackServer server(4);
        server.Start([&](int c) {
            if (requests++ == 0) QMetaObject::invokeMethod(qApp, act, Qt::QueuedConnection);
            char buffer[4096];
            for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                 std::chrono::steady_clock::now() < deadline && !server.stopping();) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 20) > 0 && ::recv(c, buffer, sizeof buffer, 0) <= 0) {
                    hungUp = true;
                    return;
                }
            }
        });
        FormMain->SelectRandomSource(RndSrcHttp, QString(), QString("http://127.0.0.1:%1/").arg(server.port()), false);
        caption = FormMain->windowTitle();
        start();
        EXPECT_EQ(requests, 1);
        EXPECT_EQ(FormMain->PlayState, psIdle);
        EXPECT_EQ(FormMain->windowTitle(), caption);
        EXPECT_EQ(platform::ApplicationTitle(), caption);
        // The server sees the hang-up within its poll.
        for (int i = 0; i < 100 && !hungUp; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return hungUp;
    }

    // A click as the system delivers it: to the window, at a point of it.
    static void Click(QWidget* window, QPoint at) { QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at); }
    static QPoint CenterOf(QWidget* widget) { return widget->mapTo(widget->window(), widget->rect().center()); }

    QString caption;
};

TEST_F(HttpStopTest, StopItsKeyAndItsMenuItemEndTheRunWithoutABox) {
    struct Case {
        const char* name;
        std::function<void()> act;
        bool openMenu = false;
    };
    const Case cases[] = {
        {"button", [] { Click(FormMain, CenterOf(FormMain->ButtonStop)); }},
        {"F8", [] { QTest::keyClick(FormMain->windowHandle(), Qt::Key_F8); }},
        {"menu item",
         [] { Click(FormMain->MenuFile, FormMain->MenuFile->actionGeometry(FormMain->MenuFileStop).center()); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.openMenu) {
            FormMain->MenuFile->popup(FormMain->mapToGlobal(QPoint(0, 20)));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(FormMain->MenuFile));
        }
        EXPECT_TRUE(MakeEvpAndWhileWaiting(c.act)) << "the request ends with the stop";
        ASSERT_TRUE(ui.boxes.empty());
        EXPECT_TRUE(FormMain->AbortEvp);
        Deliver();
        EXPECT_TRUE(Idle());
        EXPECT_FALSE(FormMain->MenuFile->isVisible());
        EXPECT_TRUE(FormMain->isVisible());
        EXPECT_EQ(FormMain->RandomCount, 0);
    }
}

TEST_F(HttpStopTest, TheCloseBoxEndsTheRunAndThenClosesTheWindow) {
    EXPECT_TRUE(MakeEvpAndWhileWaiting([] { FormMain->windowHandle()->close(); })) << "the request ends with the close";
    ASSERT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(FormMain->isVisible()) << "nothing of the close runs inside the wait";
    EXPECT_TRUE(FormMain->FormAlive);
    Deliver();
    EXPECT_TRUE(sim->OpenOutputs().empty());
    EXPECT_FALSE(FormMain->isVisible());
    EXPECT_FALSE(FormMain->FormAlive);
}

TEST_F(HttpStopTest, OtherInputIsDroppedAndTheRequestRunsOn) {
    platform::SetHttpTimeouts({.connectMs = 2000, .stalledSeconds = 1, .totalMs = 10000});
    int pauses = 0;
    QObject::connect(FormMain->ButtonPause, &QToolButton::clicked, [&] { ++pauses; });
    QObject::connect(FormMain->MenuFilePause, &QAction::triggered, [&] { ++pauses; });
    ui.AnswerBox(platform::IDOK);
    // Pause's button and key, both enabled while the EVP runs.
    MakeEvpAndWhileWaiting([] {
        Click(FormMain, CenterOf(FormMain->ButtonPause));
        QTest::keyClick(FormMain->windowHandle(), Qt::Key_F7);
    });
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.startsWith("Failed to retrieve random numbers from the Internet: "));
    Deliver();
    EXPECT_EQ(pauses, 0);
    EXPECT_TRUE(Idle());
}

TEST_F(HttpStopTest, ADumpGoesOnWithTheKeyOfTheDisabledStopAndEndsWithTheCloseBox) {
    const QString path = dir.file("dump.txt");
    const auto dump = [&] {
        ui.AnswerModal([](QDialog&) {
            FormWriteRN->CSpinEditSamples->SetValue(10);
            return int(platform::mrOk);
        });
        ui.AnswerFile(path);
        FormMain->MenuExtrasWriteRN->trigger();
    };
    ASSERT_FALSE(FormMain->MenuFileStop->isEnabled());

    platform::SetHttpTimeouts({.connectMs = 2000, .stalledSeconds = 1, .totalMs = 10000});
    ui.AnswerBox(platform::IDOK);
    StartAndWhileWaiting(dump, [] { QTest::keyClick(FormMain->windowHandle(), Qt::Key_F8); });
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.startsWith("Failed to retrieve random numbers from the Internet: "));

    platform::SetHttpTimeouts({.connectMs = 2000, .stalledSeconds = 30, .totalMs = 30000});
    EXPECT_TRUE(StartAndWhileWaiting(dump, [] { FormMain->windowHandle()->close(); }));
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(FormMain->LogFile, nullptr) << "the dump has ended and closed its file";
    EXPECT_EQ(Log(path), "");
    EXPECT_TRUE(FormMain->isVisible());
    Deliver();
    EXPECT_FALSE(FormMain->isVisible());
}

TEST_F(HttpStopTest, StopEndsTheRunAtOnceWhileTheHostNameIsStillLookedUp) {
    platform::SetHttpTimeouts({.connectMs = 8000, .stalledSeconds = 30, .totalMs = 30000});
    {
        std::lock_guard lock(g_hungLookup.mutex);
        g_hungLookup.released = false;
        g_hungLookup.onEnter = [] {
            QMetaObject::invokeMethod(
                qApp, [] { QTest::keyClick(FormMain->windowHandle(), Qt::Key_F8); }, Qt::QueuedConnection);
        };
    }
    FormMain->SelectRandomSource(RndSrcHttp, QString(), QString("http://%1/").arg(kHungHost), false);
    QElapsedTimer clock;
    clock.start();
    FormMain->ButtonRndPlay->click();
    const qint64 elapsed = clock.elapsed();
    bool lookupRan = false;
    {
        std::unique_lock lock(g_hungLookup.mutex);
        lookupRan = g_hungLookup.running > 0;
        g_hungLookup.released = true;
        g_hungLookup.onEnter = nullptr;
        g_hungLookup.changed.notify_all();
        // The lookup's thread ends once it is let go.
        g_hungLookup.changed.wait_for(lock, std::chrono::seconds(10), [] { return g_hungLookup.running == 0; });
    }
    EXPECT_TRUE(lookupRan) << "the stop came while the name was looked up";
    // The lookup would have held the window for 10 s.
    EXPECT_LT(elapsed, 3000) << "the window waited for the lookup";
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(FormMain->AbortEvp);
    Deliver();
    EXPECT_TRUE(Idle());
}

}  // namespace
