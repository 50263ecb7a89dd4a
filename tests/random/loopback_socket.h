#pragma once
// A listening socket on 127.0.0.1 at a port the system picks, for the test
// servers that stand in for the random-number service.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace random_test {

// The socket, with the port it listens on in port.
inline int ListenOnLoopback(int& port, int backlog) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(s, backlog);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return s;
}

}  // namespace random_test
