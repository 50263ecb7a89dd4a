#pragma once
// One blocking HTTP GET, the reply body as text. Any failure (no connection,
// a time-out, a scheme other than http or https, a certificate that does not
// verify, a status other than success) comes back as an error message that
// describes it. The message never repeats the address, so that a user name or
// password written into it is not shown; it may quote the first line of a
// refusal whole, which the caller masks and shortens.

#include <string>

namespace platform {

struct HttpReply {
    bool ok = false;
    // The user ended the wait (a stop or a close); error is set, but there
    // is nothing to tell the user, who asked for it.
    bool stopped = false;
    std::string body;   // the body as received (also of a failed status, for its first line)
    std::string error;  // set when !ok
};

// A server that accepts and never answers, or answers a byte at a time, may
// not hold the window for long.
struct HttpTimeouts {
    long connectMs = 15000;
    // No byte at all for this long ends the request.
    long stalledSeconds = 15;
    long totalMs = 30000;
};

// The window keeps repainting while the request runs, and nothing else of
// the program runs inside it; the user's Stop or close of the window ends
// the request at once (see RunWhilePainting).
HttpReply HttpGet(const std::string& url);

// For tests: shorter time-outs, so that a server that never answers fails quickly.
void SetHttpTimeouts(HttpTimeouts timeouts);
HttpTimeouts GetHttpTimeouts();

}  // namespace platform
