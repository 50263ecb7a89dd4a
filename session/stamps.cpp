#include "session/stamps.h"

#include <cctype>
#include <climits>
#include <cstdio>

namespace {

// One integer as %d takes it: leading white space, an optional sign, digits.
bool ReadInt(const std::string& s, std::size_t& at, int& value) {
    std::size_t i = at;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    long long v = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (negative) v = -v;
    if (v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    at = i;
    return true;
}

}  // namespace

std::string FormatDateStamp(const std::tm& local) {
    char text[96];
    std::snprintf(text, sizeof text, "%4.4d %2.2d %2.2d %2.2d %2.2d %2.2d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::array<int, 6> ParseDateStamp(const std::string& stamp) {
    std::array<int, 6> fields{};
    std::size_t at = 0;
    for (int& field : fields)
        if (!ReadInt(stamp, at, field)) break;
    return fields;
}

std::string DateStampToDisplay(const std::string& stamp) {
    const auto [year, month, day, hour, minute, second] = ParseDateStamp(stamp);
    char text[96];
    std::snprintf(text, sizeof text, "%2.2d.%2.2d.%4.4d %2.2d:%2.2d:%2.2d", day, month, year, hour, minute, second);
    return text;
}

std::string DateStampToFileName(const std::string& stamp) {
    const auto [year, month, day, hour, minute, second] = ParseDateStamp(stamp);
    char text[96];
    std::snprintf(text, sizeof text, "%4.4d%2.2d%2.2d_%2.2d%2.2d%2.2d", year, month, day, hour, minute, second);
    return text;
}
