// Filling in the service address template, the host and user info of an address,
// and parsing the service's reply.

#include "random/http_reply.h"

#include <cctype>
#include <charconv>

namespace {

std::string ReplaceNoCase(std::string_view text, std::string_view key, const std::string& with) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        bool match = i + key.size() <= text.size();
        for (std::size_t k = 0; match && k < key.size(); ++k)
            match = std::tolower(static_cast<unsigned char>(text[i + k])) == key[k];
        if (match) {
            out += with;
            i += key.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace

std::string ExpandServiceTemplate(std::string_view address, std::int32_t num, std::int64_t min, std::int64_t max) {
    std::string a = ReplaceNoCase(address, "%num%", std::to_string(num));
    a = ReplaceNoCase(a, "%min%", std::to_string(min));
    return ReplaceNoCase(a, "%max%", std::to_string(max));
}

namespace {

// Where the authority starts: after the first "//", or at the start.
std::size_t AuthorityStart(std::string_view address) {
    const std::size_t p = address.find("//");
    return p == std::string_view::npos ? 0 : p + 2;
}

void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
    if (what.empty()) return;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + with.size()))
        text.replace(p, what.size(), with);
}

}  // namespace

std::string_view ServiceUserInfo(std::string_view address) {
    const std::size_t begin = AuthorityStart(address);
    const std::size_t at = address.rfind('@');
    if (at == std::string_view::npos || at < begin) return {};
    return address.substr(begin, at - begin);
}

std::string ServiceHost(std::string_view address) {
    std::string_view host = address.substr(AuthorityStart(address));
    if (const std::size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
    if (const std::size_t p = host.find('/'); p != std::string_view::npos) host = host.substr(0, p);
    if (const std::size_t p = host.find('?'); p != std::string_view::npos) host = host.substr(0, p);
    return std::string(host);
}

std::string WithoutUserInfo(std::string message, std::string_view address) {
    const std::string_view userInfo = ServiceUserInfo(address);
    if (userInfo.empty()) return message;
    // The whole first, then the name and the password on their own; a part
    // of one or two characters would blank out half the message's words.
    ReplaceAll(message, userInfo, "***");
    const std::size_t colon = userInfo.find(':');
    for (const std::string_view part :
         {userInfo.substr(0, colon), colon == std::string_view::npos ? std::string_view() : userInfo.substr(colon + 1)})
        if (part.size() >= 3) ReplaceAll(message, part, "***");
    return message;
}

std::int32_t ParseRandomNumbers(std::string_view reply, std::int32_t* values, std::int32_t max, std::int64_t min,
                                std::int64_t maxValue) {
    std::int32_t count = 0;
    std::size_t i = 0;
    while (count < max && i < reply.size()) {
        if (reply[i] == '\n') {
            ++i;
            continue;
        }
        std::size_t end = reply.find('\n', i);
        if (end == std::string_view::npos) end = reply.size();
        const std::string_view piece = reply.substr(i, end - i);
        i = end;
        std::int64_t v = 0;
        const auto [stop, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
        if (ec != std::errc() || stop != piece.data() + piece.size() || v < min || v > maxValue) break;
        values[count++] = static_cast<std::int32_t>(v);
    }
    return count;
}
