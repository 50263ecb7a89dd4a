#pragma once
// One integer as "%d" reads it from a text line: leading white space, an
// optional sign, digits. Shared by the date stamps and the session file's
// segment lines.

#include <climits>
#include <cstddef>
#include <string_view>

// Reads at `at` and moves `at` past the digits. False, with `at` and `value`
// unchanged, when no integer starts there. A number too large for 32 bits is
// read whole and gives 0, so that the numbers after it still read as they
// stand.
inline bool ScanInt(std::string_view s, std::size_t& at, int& value) {
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = at;
    while (i < s.size() && space(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i >= s.size() || !digit(s[i])) return false;
    long long v = 0;
    bool fits = true;
    for (; i < s.size() && digit(s[i]); ++i) {
        if (fits) v = v * 10 + (s[i] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1) fits = false;
    }
    if (negative) v = -v;
    if (v < INT_MIN || v > INT_MAX) fits = false;
    value = fits ? static_cast<int>(v) : 0;
    at = i;
    return true;
}
