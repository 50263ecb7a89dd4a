// Any reply must parse without a crash or a write past the batch, and give
// exactly the numbers of its lines up to the first line that is no decimal
// number in the range asked for (runs of line feeds are one break); any
// address must expand with no placeholder left and give a host that holds
// no user name or password.

#include "random/http_reply.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "service reply: %s\n", what);
        std::abort();
    }
}

// The numbers of the reply's lines, read here on their own.
std::vector<std::int64_t> Expected(std::string_view reply) {
    std::vector<std::int64_t> numbers;
    while (!reply.empty() && numbers.size() < std::size_t(kServiceBatch)) {
        const std::size_t lf = reply.find('\n');
        std::string_view piece = reply.substr(0, lf);
        reply.remove_prefix(lf == std::string_view::npos ? reply.size() : lf + 1);
        if (piece.empty()) continue;
        const bool negative = piece.front() == '-';
        if (negative) piece.remove_prefix(1);
        if (piece.empty() || piece.find_first_not_of("0123456789") != std::string_view::npos) break;
        while (piece.size() > 1 && piece.front() == '0') piece.remove_prefix(1);
        if (piece.size() > 18) break;
        const std::int64_t v = (negative ? -1 : 1) * std::strtoll(std::string(piece).c_str(), nullptr, 10);
        if (v < kServiceMin || v > kServiceMax) break;
        numbers.push_back(v);
    }
    return numbers;
}

bool HasPlaceholder(std::string_view s) {
    for (std::size_t i = 0; i + 5 <= s.size(); ++i) {
        std::string five(s.substr(i, 5));
        for (char& c : five) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (five == "%num%" || five == "%min%" || five == "%max%") return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::int32_t values[kServiceBatch + 1];
    values[kServiceBatch] = -7;
    const std::int32_t n = ParseRandomNumbers(text, values, kServiceBatch, kServiceMin, kServiceMax);
    Check(values[kServiceBatch] == -7, "write past the batch");
    const std::vector<std::int64_t> expected = Expected(text);
    Check(n == std::int32_t(expected.size()), "count of the numbers");
    for (std::int32_t i = 0; i < n; ++i) Check(values[i] == expected[i], "a number of the reply");

    const std::string expanded = ExpandServiceTemplate(text, kServiceBatch, kServiceMin, kServiceMax);
    Check(!HasPlaceholder(expanded), "a placeholder left");
    const std::string host = ServiceHost(expanded);
    Check(host.find('@') == std::string::npos && host.find('/') == std::string::npos, "user-info or path in the host");
    return 0;
}
