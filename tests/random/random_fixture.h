#pragma once
// What the random-source tests share: the engine fixture with a sound, a
// tiny HTTP server on 127.0.0.1, and the simulated port library.

#include "engine/engine_fixture.h"
#include "platform/http.h"
#include "platform/port_library.h"
#include "portlib/port_sim.h"
#include "loopback_socket.h"

#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace random_test {

// One HTTP/1.0-style server on a free loopback port. Each request's path is
// recorded and answered by the handler with a whole raw reply; an empty
// reply keeps the connection open without answering until the server stops.
// With a trickle set, the reply goes out one byte per that many ms.
class LoopbackHttpServer {
public:
    using Handler = std::function<std::string(const std::string& path)>;
    // Also sees the whole request: its line and its headers.
    using RequestHandler = std::function<std::string(const std::string& path, const std::string& request)>;

    explicit LoopbackHttpServer(Handler handler)
        : LoopbackHttpServer(RequestHandler([h = std::move(handler)](const std::string& path, const std::string&) {
              return h(path);
          })) {}
    explicit LoopbackHttpServer(RequestHandler handler) : handler_(std::move(handler)) {
        server_.Start([this](int c) { Serve(c); });
    }

    void Trickle(int ms) { trickleMs_ = ms; }
    int port() const { return server_.port(); }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port()); }
    std::vector<std::string> paths() {
        std::lock_guard lock(mutex_);
        return paths_;
    }

    static std::string Reply(int status, const std::string& body, const std::string& extraHeaders = {}) {
        return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: text/plain\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
    }

private:
    void Serve(int c) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd q{c, POLLIN, 0};
            if (::poll(&q, 1, 1000) <= 0) break;
            const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, std::size_t(n));
        }
        const std::size_t sp1 = request.find(' ');
        const std::size_t sp2 = request.find(' ', sp1 + 1);
        const std::string path = sp1 == std::string::npos ? std::string() : request.substr(sp1 + 1, sp2 - sp1 - 1);
        {
            std::lock_guard lock(mutex_);
            paths_.push_back(path);
        }
        const std::string reply = handler_(path, request);
        if (reply.empty()) {
            // A server that never answers: hold the connection open.
            while (!server_.stopping()) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 20) > 0 && ::recv(c, buffer, sizeof buffer, 0) <= 0) break;
            }
        } else if (trickleMs_ > 0) {
            for (std::size_t i = 0; i < reply.size() && !server_.stopping(); ++i) {
                if (::send(c, reply.data() + i, 1, MSG_NOSIGNAL) != 1) break;
                ::poll(nullptr, 0, trickleMs_);
            }
        } else {
            ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        }
    }

    RequestHandler handler_;
    std::atomic<int> trickleMs_{0};
    std::mutex mutex_;
    std::vector<std::string> paths_;
    LoopbackServer server_{8};  // last: stopped before the members it serves with go
};

// The entries of the simulated port library that the program has loaded.
struct PortSim {
    void* handle = nullptr;
    PortSimSetBiosFn SetBios = nullptr;
    PortSimSetStatusFn SetStatus = nullptr;
    PortSimSetReadCallbackFn SetReadCallback = nullptr;
    PortSimReadsFn Reads = nullptr;

    PortSim() {
        handle = ::dlopen(TROMVALE_PORT_SIM, RTLD_NOW | RTLD_LOCAL);
        SetBios = reinterpret_cast<PortSimSetBiosFn>(::dlsym(handle, "PortSimSetBios"));
        SetStatus = reinterpret_cast<PortSimSetStatusFn>(::dlsym(handle, "PortSimSetStatus"));
        SetReadCallback = reinterpret_cast<PortSimSetReadCallbackFn>(::dlsym(handle, "PortSimSetReadCallback"));
        Reads = reinterpret_cast<PortSimReadsFn>(::dlsym(handle, "PortSimReads"));
        Reset();
    }
    ~PortSim() {
        Reset();
        ::dlclose(handle);
    }
    void Reset() {
        SetBios(0, 0, 0);
        SetStatus(nullptr, 0);
        SetReadCallback(nullptr, nullptr);
    }
    void Status(const std::vector<std::uint8_t>& bytes) { SetStatus(bytes.data(), int(bytes.size())); }
};

// A counter that moves on by a fixed step at every reading.
struct SteppingCounter {
    std::int64_t now = 1000;
    std::int64_t step = 1;
    static std::int64_t Read(void* user) {
        auto* c = static_cast<SteppingCounter*>(user);
        c->now += c->step;
        return c->now;
    }
    void Install(std::int64_t frequency) {
        platform::SetPerformanceCounterHook({frequency, &SteppingCounter::Read, this});
    }
    ~SteppingCounter() { platform::SetPerformanceCounterHook({}); }
};

class RandomTest : public engine_test::EngineTest {
protected:
    void SetUp() override {
        platform::SetPortLibraryPath(TROMVALE_PORT_SIM);
        EngineTest::SetUp();
    }
    void TearDown() override {
        EngineTest::TearDown();
        platform::SetPortLibraryPath({});
        platform::SetHttpTimeouts({});
    }

    // 8000 frames at 8000 Hz, segments of 100 ms (800 frames) without
    // overlap: each start is the draw below 10, times 800.
    void StartSound() {
        StartMono(engine_test::Ramp(8000));
        SetSpin(FormMain->CSpinEditSegDuration, 100);
    }

    void LogTo(const QString& path) {
        FormMain->LogEnabled = true;
        FormMain->LogFileName = path;
        FormMain->LogTruncate = true;
    }
    // Start frames of the buffers queued so far, in slot order.
    std::vector<std::int64_t> QueuedStarts(int count) const {
        std::vector<std::int64_t> starts;
        for (int i = 0; i < count; ++i) {
            const WAVEHDR& h = FormMain->WaveHeaders[i];
            starts.push_back(h.lpData ? (h.lpData - FormMain->SampleData.get()) / frameSize : -1);
        }
        return starts;
    }
    std::string Log(const QString& path) const { return testing_support::ReadBytes(path.toStdString()); }

    PortSim port;
};

}  // namespace random_test
