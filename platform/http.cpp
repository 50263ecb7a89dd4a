// The blocking HTTP GET over libcurl, which the user can end, and the
// messages for its failures.

#include "platform/http.h"

#include "platform/paint_only_wait.h"

#include <curl/curl.h>

#include <atomic>
#include <cctype>
#include <mutex>

namespace platform {

namespace {

HttpTimeouts g_timeouts;

// Redirects are followed (the plain-HTTP address of a service may only point
// to its HTTPS one), but never into another scheme.
constexpr long kMaxRedirects = 5;
// 1,048,576 bytes; a body of exactly this size still passes.
constexpr std::size_t kMaxBody = 1 << 20;

void GlobalInit() {
    static std::once_flag once;
    // Global set-up has to precede the first handle, and call_once makes threads that arrive
    // together wait until it is done.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
    std::string body;
    bool tooLarge = false;
};

std::size_t Write(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    // Tested before appending, so the body never grows past the limit: the chunk that would cross
    // it is dropped whole.
    if (sink->body.size() + n > kMaxBody) {
        sink->tooLarge = true;
        return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    sink->body.append(data, n);
    return n;
}

// Runs the transfer of the one easy handle in multi until it is done or
// stopped is set; a wake-up of multi makes the loop see stopped at once.
CURLcode Transfer(CURLM* multi, const std::atomic<bool>& stopped) {
    int running = 1;
    while (!stopped) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) return CURLE_FAILED_INIT;
        if (running == 0) break;
        if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) return CURLE_FAILED_INIT;
    }
    if (stopped) return CURLE_ABORTED_BY_CALLBACK;
    int left = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi, &left))
        if (message->msg == CURLMSG_DONE) return message->data.result;
    return CURLE_FAILED_INIT;
}

bool HasHttpScheme(const std::string& url) {
    auto starts = [&](const char* prefix) {
        const std::string p(prefix);
        if (url.size() < p.size()) return false;
        for (std::size_t i = 0; i < p.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
        return true;
    };
    return starts("http://") || starts("https://");
}

}  // namespace

void SetHttpTimeouts(HttpTimeouts timeouts) { g_timeouts = timeouts; }
HttpTimeouts GetHttpTimeouts() { return g_timeouts; }

HttpReply HttpGet(const std::string& url) {
    HttpReply reply;
    if (!HasHttpScheme(url)) {
        reply.error = "Only http:// and https:// addresses can be used.";
        return reply;
    }
    GlobalInit();
    CURL* curl = curl_easy_init();
    if (!curl) {
        reply.error = "The HTTP client could not be started.";
        return reply;
    }
    Sink sink;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, g_timeouts.connectMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, g_timeouts.totalMs);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, g_timeouts.stalledSeconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
    // A name lookup runs on a thread of its own, which the cleanup after a
    // stop or a time-out would otherwise join: a name server that does not
    // answer would hold the window until the lookup gives up. The thread is
    // left to end by itself.
    curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
#endif
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Tromvale/2.5");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    struct curl_slist* headers = curl_slist_append(nullptr, "Accept: text/plain, text/html, */*");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    CURLM* const multi = curl_multi_init();
    if (!multi) {
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        reply.error = "The HTTP client could not be started.";
        return reply;
    }
    curl_multi_add_handle(multi, curl);
    // The request stays on the wait's thread; a stop only tells it to end.
    std::atomic<bool> stopped = false;
    CURLcode result = CURLE_OK;
    const WaitEnd end = RunWhilePainting([&] { result = Transfer(multi, stopped); },
                                         [&] {
                                             stopped = true;
                                             curl_multi_wakeup(multi);
                                         });
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    if (end != WaitEnd::Done) {
        reply.stopped = true;
        reply.error = "The request was stopped.";
        return reply;
    }
    reply.body = std::move(sink.body);
    if (sink.tooLarge) {
        reply.error = "The reply is too large.";
    } else if (result != CURLE_OK) {
        reply.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(result);
        if (result == CURLE_OPERATION_TIMEDOUT && !errorBuffer[0]) reply.error = "The request timed out.";
    } else if (status < 200 || status > 299) {
        reply.error = "The server replied with HTTP status " + std::to_string(status) + ".";
        // The service explains a refusal in the first line of its body. It
        // is quoted whole: it may quote the credentials it was sent, and a
        // cut before they are masked could leave a part of them.
        const std::string first = reply.body.substr(0, reply.body.find_first_of("\r\n"));
        if (!first.empty()) reply.error += " " + first;
    } else {
        reply.ok = true;
    }
    return reply;
}

}  // namespace platform
