// The Internet source against a loopback HTTP server started by the test,
// and the pure template, host and reply rules.

#include "platform/application.h"
#include "platform/http.h"
#include "random/http_reply.h"
#include "random_fixture.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

using namespace engine_test;
using namespace random_test;

namespace {

TEST(ServiceAddress, PlaceholdersAreReplacedInAnyCase) {
    EXPECT_EQ(ExpandServiceTemplate("http://h/?n=%NUM%&a=%min%&b=%Max%&c=%num%", 1024, 0, 999999999),
              "http://h/?n=1024&a=0&b=999999999&c=1024");
    EXPECT_EQ(ExpandServiceTemplate("http://h/plain", 1, 2, 3), "http://h/plain");
}

TEST(ServiceAddress, HostShowsNeitherPathNorCredentials) {
    const struct {
        const char* address;
        const char* host;
    } cases[] = {
        {"https://www.random.org/integers/?num=%num%", "www.random.org"},
        {"http://127.0.0.1:8080/a/b?c", "127.0.0.1:8080"},
        {"http://user:secret@rng.example:81/x", "rng.example:81"},
        {"host.example/x?y", "host.example"},
        {"host.example?y=/z", "host.example"},
        {"name@host", "host"},
        // A user-info ends at the last "@", whatever it holds.
        {"http://user:s3cret?PW@host.example/x", "host.example"},
        {"http://user:s3/cr?et@host.example:81/x?y", "host.example:81"},
        {"http://us@er:p@ss@host.example/", "host.example"},
        {"https://user:pa#ss@host.example/", "host.example"},
        {"http://:pw@host.example", "host.example"},
        {"http://user:pw@", ""},
        // So an "@" after the host is read as the end of a user-info too.
        {"http://host.example/?mail=a@b.example", "b.example"},
    };
    for (const auto& c : cases) EXPECT_EQ(ServiceHost(c.address), c.host) << c.address;
}

TEST(ServiceAddress, MessagesLoseEveryPartOfTheUserInfo) {
    const struct {
        const char* address;
        const char* message;
        const char* shown;
    } cases[] = {
        {"http://alice:s3cret@h/", "bad alice:s3cret in alice or s3cret", "bad *** in *** or ***"},
        {"http://alice:s3cret?PW@h/", "Could not resolve host: alice, port s3cret?PW", "Could not resolve host: ***, port ***"},
        {"http://bob@h/", "user bob", "user ***"},
        // Three characters are enough for a part to be masked on its own.
        {"http://bob:s3cret@h/", "bob, not s3cret", "***, not ***"},
        {"http://al:pw@h/", "Failed at all: al:pw", "Failed at all: ***"},
        // A user-info ends at the last "@": a password may hold one.
        {"http://us@er:p@ss@host/", "us@er:p@ss@host, p@ss, us@er", "***@host, ***, ***"},
        // As the client decodes it, and as its Basic token, padded or not.
        {"http://us%65r:s%65cret99@h/", "401 for user:secret99 (user, secret99)", "401 for *** (***, ***)"},
        {"http://us%65r:s%65cret99@h/", "Basic dXNlcjpzZWNyZXQ5OQ== or dXNlcjpzZWNyZXQ5OQ", "Basic *** or ***"},
        {"http://us%65r:s%65cret99@h/", "raw dXMlNjVyOnMlNjVjcmV0OTk=", "raw ***"},
        {"http://bob@h/", "Authorization: Basic Ym9iOg==", "Authorization: Basic ***"},
        {"http://bob:s3cret@h/", "Ym9iOnMzY3JldA==", "***"},
        // A "%" without two hex digits stays as it is.
        {"http://a%zzb:pw%41@h/", "a%zzb pwA YSV6emI6cHdB", "*** *** ***"},
        // The client ends the authority at the first "/", "?" or "#" and
        // sends alice:s3cret; the user-info up to the last "@" is masked too.
        {"http://alice:s3cret@h.example/?mail=a@b.example", "no s3cret for alice: YWxpY2U6czNjcmV0",
         "no *** for ***: ***"},
        {"http://alice:s3cret@h.example#x@y", "wrong s3cret", "wrong ***"},
        {"http://h/", "h said no", "h said no"},
    };
    for (const auto& c : cases) EXPECT_EQ(WithoutUserInfo(c.message, c.address), c.shown) << c.address;
}

TEST(ServiceReply, NumbersUntilTheFirstPieceThatIsNoneOrOutOfRange) {
    struct Case {
        std::string reply;
        std::vector<std::int32_t> values;
    };
    const Case cases[] = {
        {"12\n7\nabc\n5\n", {12, 7}},
        {"\n\n3\n\n\n4", {3, 4}},
        {"", {}},
        {"Error: quota used up\n1\n", {}},
        {"1\r\n2\r\n", {}},
        {"5\n999999999\n1000000000\n6\n", {5, 999999999}},
        {"8\n-1\n", {8}},
        {"9 \n", {}},
        {"99999999999999999999\n", {}},
    };
    for (const Case& c : cases) {
        std::int32_t values[4] = {};
        const std::int32_t n = ParseRandomNumbers(c.reply, values, 4, kServiceMin, kServiceMax);
        EXPECT_EQ(std::vector<std::int32_t>(values, values + n), c.values) << c.reply;
    }
    std::string many;
    for (int i = 0; i < 2000; ++i) many += std::to_string(i) + "\n";
    std::vector<std::int32_t> batch(kServiceBatch + 1, -7);
    EXPECT_EQ(ParseRandomNumbers(many, batch.data(), kServiceBatch, kServiceMin, kServiceMax), kServiceBatch);
    EXPECT_EQ(batch[kServiceBatch - 1], 1023);
    EXPECT_EQ(batch[kServiceBatch], -7);
}

class HttpSourceTest : public RandomTest {
protected:
    void SetUp() override {
        RandomTest::SetUp();
        StartSound();
    }
    void Use(const std::string& address) {
        FormMain->SelectRandomSource(RndSrcHttp, QString(), QString::fromStdString(address), false);
    }
    static std::string Lines(const std::vector<long long>& values) {
        std::string s;
        for (long long v : values) s += std::to_string(v) + "\n";
        return s;
    }
};

TEST_F(HttpSourceTest, MakeEvpDrawsEachBatchForTheWholeRangeAndReducesItToTheBound) {
    LoopbackHttpServer server([](const std::string&) {
        return LoopbackHttpServer::Reply(200, Lines({123456789, 999999999, 40}));
    });
    Use(server.base() + "/integers/?num=%num%&min=%min%&max=%max%&col=1");
    EXPECT_EQ(FormMain->MenuPrefRndSrcHttp->text(), QString("I&nternet [127.0.0.1:%1] ...").arg(server.port()));
    const QString log = dir.file("log.txt");
    LogTo(log);
    const QString caption = FormMain->windowTitle();

    FormMain->ButtonRndPlay->click();
    ASSERT_EQ(FormMain->PlayState, psMakeEvp);
    // Bound 10: 123456789 mod 10 and 999999999 mod 10.
    EXPECT_EQ(QueuedStarts(2), (std::vector<std::int64_t>{9 * 800, 9 * 800}));
    PlayHead();
    EXPECT_EQ(QueuedStarts(1), (std::vector<std::int64_t>{0}));
    // The batch is used up: the next draw asks again.
    PlayHead();
    FormMain->ButtonStop->click();
    Deliver();
    EXPECT_EQ(server.paths(), (std::vector<std::string>(2, "/integers/?num=1024&min=0&max=999999999&col=1")));
    EXPECT_EQ(Log(log), "123456789\r\n999999999\r\n40\r\n123456789\r\n");
    EXPECT_EQ(FormMain->windowTitle(), caption);
    EXPECT_EQ(platform::ApplicationTitle(), caption);
}

TEST_F(HttpSourceTest, OverlappingStartsSpreadOverTheWholeSoundAfterASmallBound) {
    // A small bound for the length first, then a wide one for the start: a
    // batch asked for the first bound only would keep every start near 0.
    LoopbackHttpServer server([](const std::string&) {
        return LoopbackHttpServer::Reply(200, Lines({5, 7000, 6, 7100}));
    });
    Use(server.base() + "/?max=%max%");
    FormMain->CheckBoxOverlap->setChecked(true);
    FormMain->CheckBoxSegTo->setChecked(true);
    SetSpin(FormMain->CSpinEditSegDuration2, 110);
    FormMain->ButtonRndPlay->click();
    ASSERT_EQ(FormMain->PlayState, psMakeEvp);
    // Lengths 800 + v mod 80; starts v mod (8000 - 800 + 1).
    EXPECT_EQ(QueuedStarts(2), (std::vector<std::int64_t>{7000, 7100}));
    EXPECT_EQ(FormMain->WaveHeaders[0].dwBufferLength, (800u + 5) * 2);
    FormMain->ButtonStop->click();
    Deliver();
}

TEST_F(HttpSourceTest, RetrieveNewNumbersForEachEvpDropsTheBatch) {
    LoopbackHttpServer server(
        [](const std::string&) { return LoopbackHttpServer::Reply(200, Lines({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})); });
    Use(server.base() + "/");
    std::vector<std::size_t> requests;
    for (bool fresh : {false, false, true}) {
        FormMain->MenuPrefRndSrcRecNew->setChecked(fresh);
        FormMain->ButtonRndPlay->click();
        FormMain->ButtonStop->click();
        Deliver();
        requests.push_back(server.paths().size());
    }
    // Each EVP draws two numbers before it sounds.
    EXPECT_EQ(requests, (std::vector<std::size_t>{1, 1, 2}));
    EXPECT_EQ(FormMain->RandomIndex, 2);
}

TEST_F(HttpSourceTest, EveryFailedRequestShowsItsBoxStopsTheEvpAndLogsNothing) {
    platform::SetHttpTimeouts({.connectMs = 2000, .totalMs = 400});
    struct Case {
        const char* name;
        std::string reply;  // empty: the server never answers
        QString text;
    };
    const QString failed = "Failed to retrieve random numbers from the Internet: ";
    const QString none = "Couldn't retrieve any random numbers from the Internet.";
    const Case cases[] = {
        {"503", LoopbackHttpServer::Reply(503, "Error: The server is busy.\n"),
         failed + "The server replied with HTTP status 503. Error: The server is busy."},
        {"404", LoopbackHttpServer::Reply(404, ""), failed + "The server replied with HTTP status 404."},
        {"error body", LoopbackHttpServer::Reply(200, "Error: You have used your quota.\n"), none},
        {"garbage", LoopbackHttpServer::Reply(200, "\x01\x02<html>"), none},
        {"empty", LoopbackHttpServer::Reply(200, ""), none},
        {"out of range", LoopbackHttpServer::Reply(200, "1000000000\n"), none},
        {"silent", "", failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server([&](const std::string&) { return c.reply; });
        Use(server.base() + "/");
        const QString log = dir.file(std::string(c.name) + ".log");
        LogTo(log);
        const QString caption = FormMain->windowTitle();
        ui.AnswerBox(platform::IDOK);
        FormMain->ButtonRndPlay->click();
        Deliver();
        ASSERT_FALSE(ui.boxes.empty());
        EXPECT_EQ(ui.boxes.back().caption, "Error");
        EXPECT_EQ(ui.boxes.back().flags, platform::MB_OK | platform::MB_ICONERROR);
        if (QString(c.name) == "silent")
            EXPECT_TRUE(ui.boxes.back().text.startsWith(failed) && ui.boxes.back().text.contains("timed out"))
                << ui.boxes.back().text.toStdString();
        else
            EXPECT_EQ(ui.boxes.back().text, c.text);
        EXPECT_TRUE(Idle());
        EXPECT_EQ(FormMain->windowTitle(), caption);
        EXPECT_EQ(Log(log), "");
        FormMain->LogEnabled = false;
    }
}

TEST_F(HttpSourceTest, CaptionShowsTheRequestAndAFailedOneLeavesTheBatchToAskAgain) {
    // The window is blocked while the request runs; the server sees the
    // taskbar text, which the program takes from the window's caption.
    std::mutex mutex;
    std::vector<QString> taskbar;
    std::atomic<bool> refuse = false;
    LoopbackHttpServer server([&](const std::string&) {
        std::lock_guard lock(mutex);
        taskbar.push_back(platform::ApplicationTitle());
        return refuse ? LoopbackHttpServer::Reply(503, "Error: busy\n") : LoopbackHttpServer::Reply(200, "5\n6\n");
    });
    Use(server.base() + "/");
    const QString caption = FormMain->windowTitle();
    EXPECT_EQ(FormMain->GetRandomNumber(100), 5);
    EXPECT_EQ(FormMain->GetRandomNumber(4), 2);
    refuse = true;
    ui.AnswerBox(platform::IDOK);
    EXPECT_EQ(FormMain->GetRandomNumber(4), 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(FormMain->windowTitle(), caption);
    EXPECT_EQ(platform::ApplicationTitle(), caption);
    // The used-up batch stays as it was, so the next draw asks again.
    EXPECT_EQ(FormMain->RandomIndex, 2);
    EXPECT_EQ(FormMain->RandomCount, 2);
    refuse = false;
    FormMain->AbortEvp = false;
    EXPECT_EQ(FormMain->GetRandomNumber(100), 5);
    std::lock_guard lock(mutex);
    EXPECT_EQ(taskbar, std::vector<QString>(3, "Retrieving Random Numbers via HTTP ..."));
}

TEST_F(HttpSourceTest, ARedirectIsFollowed) {
    LoopbackHttpServer server([](const std::string& path) {
        if (path == "/old") return LoopbackHttpServer::Reply(302, "", "Location: /new\r\n");
        return LoopbackHttpServer::Reply(200, "77\n");
    });
    Use(server.base() + "/old");
    EXPECT_EQ(FormMain->GetRandomNumber(100), 77);
    EXPECT_EQ(server.paths(), (std::vector<std::string>{"/old", "/new"}));
}

TEST_F(HttpSourceTest, CredentialsInTheAddressAreNeverShown) {
    // A port where nothing listens: the request fails at once.
    int port = 0;
    { LoopbackHttpServer probe([](const std::string&) { return std::string(); }); port = probe.port(); }
    const std::string host = "127.0.0.1:" + std::to_string(port);
    const std::string addresses[] = {
        "http://alice:s3cret@" + host + "/?n=%num%",
        "http://alice:s3cret?PW@" + host + "/?n=%num%",
        "http://alice:s3/cret@" + host + "/",
        "http://alice:s3cret#PW@" + host + "/",
        "http://alice@" + host + "/",
        "HTTP://alice:s3cret@@" + host,
    };
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        Use(address);
        EXPECT_EQ(FormMain->MenuPrefRndSrcHttp->text(), QString::fromStdString("I&nternet [" + host + "] ..."));
        ui.boxes.clear();
        ui.AnswerBox(platform::IDOK);
        FormMain->AbortEvp = false;
        EXPECT_EQ(FormMain->GetRandomNumber(10), 0);
        ASSERT_EQ(ui.boxes.size(), 1u);
        const QString text = ui.boxes[0].text;
        EXPECT_TRUE(text.startsWith("Failed to retrieve random numbers from the Internet: "));
        for (const char* secret : {"alice", "s3cret", "cret", "PW"})
            EXPECT_FALSE(text.contains(secret)) << text.toStdString();
    }
}

TEST_F(HttpSourceTest, CredentialsThatTheServerQuotesBackAreNeverShown) {
    // The refusal's first line, which the box quotes, holds the Basic token
    // the server got and the user name and password it decodes from it,
    // after "pad=" dots where the path asks for them.
    LoopbackHttpServer server([](const std::string& path, const std::string& request) {
        const std::string key = "Authorization: Basic ";
        const std::size_t at = request.find(key);
        const std::size_t from = at + key.size();
        const std::string token = at == std::string::npos ? "none" : request.substr(from, request.find("\r\n", from) - from);
        const QByteArray plain = QByteArray::fromBase64(QByteArray::fromStdString(token));
        const std::size_t pad = path.find("pad=");
        const std::string dots(pad == std::string::npos ? 0 : std::stoul(path.substr(pad + 4)), '.');
        return LoopbackHttpServer::Reply(401, "Refused " + dots + token + " of " + plain.toStdString() + "\n");
    });
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    const struct {
        std::string address;
        std::vector<const char*> secrets;
        std::size_t dots = 0;
    } cases[] = {
        {"http://us%65r:s%65cret99@" + host + "/", {"user", "secret99", "dXNlcjpzZWNyZXQ5OQ"}},
        {"http://bob:s3cret@" + host + "/", {"bob", "s3cret", "Ym9iOnMzY3JldA"}},
        // The client sends a name without a password with an empty one.
        {"http://bob@" + host + "/", {"bob", "Ym9iOg"}},
        // An "@" in the query ends no user-info: the client sends bob:s3cret.
        {"http://bob:s3cret@" + host + "/?mail=a@b.example", {"bob", "s3cret", "Ym9iOnMzY3JldA"}},
        // A long line is shortened only once masked: no start of a token is left.
        {"http://bob:s3cret@" + host + "/?pad=180", {"bob", "s3c", "Ym9iOnMz"}, 180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        Use(c.address);
        ui.boxes.clear();
        ui.AnswerBox(platform::IDOK);
        FormMain->AbortEvp = false;
        EXPECT_EQ(FormMain->GetRandomNumber(10), 0);
        ASSERT_EQ(ui.boxes.size(), 1u);
        const QString text = ui.boxes[0].text;
        EXPECT_TRUE(text.startsWith("Failed to retrieve random numbers from the Internet: "
                                    "The server replied with HTTP status 401. Refused " +
                                    QString(c.dots, '.') + "*** of ***"))
            << text.toStdString();
        for (const char* secret : c.secrets) EXPECT_FALSE(text.contains(secret)) << text.toStdString();
    }
}

// Counts the paint events it gets.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// Records the window messages posted to it.
class MessageRecorder : public QObject {
public:
    std::vector<platform::MessageId> received;

protected:
    bool event(QEvent* e) override {
        if (const auto* m = dynamic_cast<platform::MessageEvent*>(e)) {
            received.push_back(m->Message);
            return true;
        }
        return QObject::event(e);
    }
};

TEST_F(HttpSourceTest, AStalledOrTricklingServerEndsInTheBoxWhileOnlyPaintingRuns) {
    struct Case {
        const char* name;
        int trickleMs;  // 0: the server never answers
        platform::HttpTimeouts limits;
        const char* detail;  // in the box, after the failure's text
    };
    const Case cases[] = {
        {"never answers", 0, {.connectMs = 2000, .stalledSeconds = 1, .totalMs = 20000}, "too slow"},
        {"a byte at a time", 50, {.connectMs = 2000, .stalledSeconds = 10, .totalMs = 1500}, "timed out"},
    };
    PaintCounter window;
    window.resize(50, 50);
    window.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::SetHttpTimeouts(c.limits);
        LoopbackHttpServer server([&c](const std::string&) {
            return c.trickleMs ? LoopbackHttpServer::Reply(200, std::string(300, '7') + "\n") : std::string();
        });
        server.Trickle(c.trickleMs);
        Use(server.base() + "/");
        const QString caption = FormMain->windowTitle();
        QCoreApplication::processEvents();

        // Waiting when the request starts: a repaint, two device completions
        // and a timer that is due at once.
        window.paints = 0;
        window.update();
        MessageRecorder device;
        platform::PostMessage(&device, platform::MM_WOM_DONE);
        platform::PostMessage(&device, platform::MM_WIM_DATA);
        int fired = 0;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
        timer.start(0);

        ui.boxes.clear();
        ui.AnswerBox(platform::IDOK);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(FormMain->GetRandomNumber(10), 0);
        EXPECT_LT(clock.elapsed(), 8000);
        EXPECT_GT(window.paints, 0) << "the window repaints during the request";
        EXPECT_TRUE(device.received.empty()) << "no completion runs inside the request";
        EXPECT_EQ(fired, 0);

        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].caption, "Error");
        EXPECT_EQ(ui.boxes[0].flags, platform::MB_OK | platform::MB_ICONERROR);
        EXPECT_TRUE(ui.boxes[0].text.startsWith("Failed to retrieve random numbers from the Internet: "));
        EXPECT_TRUE(ui.boxes[0].text.contains(c.detail)) << ui.boxes[0].text.toStdString();
        EXPECT_TRUE(FormMain->AbortEvp);
        EXPECT_EQ(FormMain->RandomCount, 0);
        EXPECT_EQ(FormMain->RandomIndex, 0);
        EXPECT_EQ(FormMain->windowTitle(), caption);

        // What was held back comes afterwards, in its order, and once.
        for (clock.restart(); (device.received.size() < 2 || fired == 0) && clock.elapsed() < 2000;)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(device.received, (std::vector<platform::MessageId>{platform::MM_WOM_DONE, platform::MM_WIM_DATA}));
        EXPECT_EQ(fired, 1);
        FormMain->AbortEvp = false;
    }
}

TEST(HttpGet, EveryRequestIsBoundedByDefault) {
    const platform::HttpTimeouts limits;
    EXPECT_EQ(limits.connectMs, 15000);
    EXPECT_EQ(limits.stalledSeconds, 15);
    EXPECT_EQ(limits.totalMs, 30000);
    platform::SetHttpTimeouts({});
    EXPECT_EQ(platform::GetHttpTimeouts().totalMs, 30000);
}

TEST(HttpGet, OnlyHttpAndHttpsAreRequested) {
    for (const char* address : {"file:///etc/passwd", "ftp://127.0.0.1/", "gopher://x", "127.0.0.1/"}) {
        const platform::HttpReply reply = platform::HttpGet(address);
        EXPECT_FALSE(reply.ok) << address;
        EXPECT_EQ(reply.error, "Only http:// and https:// addresses can be used.");
    }
}

TEST(HttpGet, AServerThatSpeaksNoTlsFailsOverHttps) {
    // A plain-HTTP server spoken to over TLS cannot complete the handshake.
    LoopbackHttpServer server([](const std::string&) { return LoopbackHttpServer::Reply(200, "1\n"); });
    platform::SetHttpTimeouts({.connectMs = 2000, .totalMs = 2000});
    const platform::HttpReply reply = platform::HttpGet("https://127.0.0.1:" + std::to_string(server.port()) + "/");
    platform::SetHttpTimeouts({});
    EXPECT_FALSE(reply.ok);
    EXPECT_FALSE(reply.error.empty());
}

}  // namespace
