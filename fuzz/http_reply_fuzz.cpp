// Any reply must parse without a crash or a write past the batch, and give
// only values in the range asked for; any address must expand and give a
// host that holds no user name or password.

#include "random/http_reply.h"

#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::int32_t values[kServiceBatch + 1];
    values[kServiceBatch] = -7;
    const std::int32_t n = ParseRandomNumbers(text, values, kServiceBatch, kServiceMin, kServiceMax);
    if (n < 0 || n > kServiceBatch || values[kServiceBatch] != -7) std::abort();
    for (std::int32_t i = 0; i < n; ++i)
        if (values[i] < kServiceMin || values[i] > kServiceMax) std::abort();
    const std::string expanded = ExpandServiceTemplate(text, kServiceBatch, kServiceMin, kServiceMax);
    const std::string host = ServiceHost(expanded);
    if (host.find('@') != std::string::npos || host.find('/') != std::string::npos) std::abort();
    return 0;
}
