// Filling in the service address template, the host and user info of an address,
// and parsing the service's reply.

#include "random/http_reply.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

namespace {

// The key must be in lower case, as only the text is folded. Inserted text is not scanned again in
// the same pass.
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

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%XX" becomes its byte; a "%" without two hex digits stays, as the HTTP
// client leaves it.
std::string PercentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int high = text[i] == '%' && i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
        if (low >= 0) {
            out += char(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string Base64(std::string_view bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k) out += k <= n ? digits[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// The user-info as the HTTP client reads it, which sends it as the
// credentials: its authority ends at the first "/", "?" or "#", so an "@" in
// the path or query ends no user-info of its own.
std::string_view SentUserInfo(std::string_view address) {
    std::string_view authority = address.substr(AuthorityStart(address));
    authority = authority.substr(0, authority.find_first_of("/?#"));
    const std::size_t at = authority.rfind('@');
    return at == std::string_view::npos ? std::string_view() : authority.substr(0, at);
}

// Every form in which a server may quote a user-info it was sent: as
// written, as the client decodes it, its name and password, and its Basic
// token, which always holds the ":".
void AddUserInfoForms(std::string_view userInfo, std::vector<std::string>& forms) {
    if (userInfo.empty()) return;
    const std::size_t colon = userInfo.find(':');
    const std::string_view name = userInfo.substr(0, colon);
    const std::string_view password = colon == std::string_view::npos ? std::string_view() : userInfo.substr(colon + 1);
    const std::string decodedName = PercentDecoded(name);
    const std::string decodedPassword = PercentDecoded(password);
    const std::string decoded = colon == std::string_view::npos ? decodedName : decodedName + ":" + decodedPassword;
    for (std::string form : {std::string(userInfo), decoded, std::string(name), std::string(password), decodedName,
                             decodedPassword})
        forms.push_back(std::move(form));
    for (const std::string& credentials :
         {std::string(name) + ":" + std::string(password), decodedName + ":" + decodedPassword}) {
        const std::string token = Base64(credentials);
        forms.push_back(token);
        // Also where the padding was left off.
        forms.push_back(token.substr(0, token.find_last_not_of('=') + 1));
    }
}

}  // namespace

std::string WithoutUserInfo(std::string message, std::string_view address) {
    // Both readings of the address: the user-info up to the last "@", which
    // keeps every part of a password, and the one the client really sends
    // when the path or the query holds an "@" too.
    std::vector<std::string> forms;
    AddUserInfoForms(ServiceUserInfo(address), forms);
    if (SentUserInfo(address) != ServiceUserInfo(address)) AddUserInfoForms(SentUserInfo(address), forms);
    if (forms.empty()) return message;
    // The longer forms go first, so that a part replaced on its own cannot
    // leave the rest of a whole that holds it standing.
    std::stable_sort(forms.begin(), forms.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    // A form of one or two characters would blank out half the message's words.
    for (const std::string& form : forms)
        if (form.size() >= 3) ReplaceAll(message, form, "***");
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
        // Leaves i on the line feed, which the next round skips.
        i = end;
        std::int64_t v = 0;
        const auto [stop, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
        if (ec != std::errc() || stop != piece.data() + piece.size() || v < min || v > maxValue) break;
        // The cast keeps the value only while min and maxValue fit in 32 bits, as 0..999999999
        // does.
        values[count++] = static_cast<std::int32_t>(v);
    }
    return count;
}
