// Any reply must parse without a crash or a write past the batch, and give
// exactly the numbers of its lines up to the first line that is no decimal
// number in the range asked for (runs of line feeds are one break); any
// address must expand with no placeholder left and give a host that holds
// no user name or password; and a message masked for an address (its first
// line) must hold no form of the address's user-info that is three
// characters or more and free of "*".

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

std::string Decoded(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += char(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string Base64(std::string_view s) {
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bits, out;
    for (unsigned char c : s)
        for (int b = 7; b >= 0; --b) bits += char('0' + ((c >> b) & 1));
    while (bits.size() % 6) bits += '0';
    for (std::size_t i = 0; i < bits.size(); i += 6) out += digits[std::stoi(bits.substr(i, 6), nullptr, 2)];
    while (out.size() % 4) out += '=';
    return out;
}

// Every form in which the user-info may come back.
std::vector<std::string> UserInfoForms(std::string_view userInfo) {
    const std::size_t colon = userInfo.find(':');
    const std::string name(userInfo.substr(0, colon));
    const std::string password(colon == std::string_view::npos ? "" : userInfo.substr(colon + 1));
    std::vector<std::string> forms = {std::string(userInfo), name, password, Decoded(name), Decoded(password),
                                      Decoded(name) + (colon == std::string_view::npos ? "" : ":" + Decoded(password))};
    for (const std::string& token : {Base64(name + ":" + password), Base64(Decoded(name) + ":" + Decoded(password))}) {
        forms.push_back(token);
        forms.push_back(token.substr(0, token.find_last_not_of('=') + 1));
    }
    return forms;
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

    const std::size_t lf = text.find('\n');
    if (lf != std::string_view::npos && !ServiceUserInfo(text.substr(0, lf)).empty()) {
        const std::string_view address = text.substr(0, lf);
        const std::string masked = WithoutUserInfo(std::string(text.substr(lf + 1)), address);
        for (const std::string& form : UserInfoForms(ServiceUserInfo(address)))
            if (form.size() >= 3 && form.find('*') == std::string::npos)
                Check(masked.find(form) == std::string::npos, "a form of the user-info in a message");
    }
    return 0;
}
