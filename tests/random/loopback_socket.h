#pragma once
// A server on 127.0.0.1 at a port the system picks, for the test servers
// that stand in for the random-number service.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

namespace random_test {

// Accepts connections on a thread of its own and hands each to the serve
// function given to Start, closing it afterwards. Stop (or destruction)
// ends the thread within a poll's 20 ms; serve should watch stopping().
class LoopbackServer {
public:
    explicit LoopbackServer(int backlog) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, backlog);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~LoopbackServer() {
        Stop();
        ::close(listen_);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    void Start(std::function<void(int connection)> serve) {
        serve_ = std::move(serve);
        thread_ = std::thread([this] { Run(); });
    }
    // Also before the owner frees what serve uses.
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    bool stopping() const { return stop_; }
    int port() const { return port_; }

private:
    void Run() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int c = ::accept(listen_, nullptr, nullptr);
            if (c < 0) continue;
            serve_(c);
            ::close(c);
        }
    }

    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::function<void(int)> serve_;
    std::thread thread_;
};

}  // namespace random_test
