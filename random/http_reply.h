#pragma once
// The address template of the Internet random-number service and its reply.

#include <cstdint>
#include <string>
#include <string_view>

// Every batch is asked for this one range, whatever bound the draw needs, and
// each value is reduced to the bound when it is drawn.
inline constexpr std::int64_t kServiceMin = 0;
inline constexpr std::int64_t kServiceMax = 999999999;
inline constexpr std::int32_t kServiceBatch = 1024;

// Replaces "%num%", then "%min%", then "%max%", each without regard to case.
std::string ExpandServiceTemplate(std::string_view address, std::int32_t num, std::int64_t min, std::int64_t max);

// The user name and password in front of the host ("user:pass@"), without
// its "@"; empty when there is none. It ends at the last "@" after the first
// "//" (or in the whole address without one), whatever "/", "?" or "#" it
// holds, so that no part of a password is ever taken for the host or the path.
std::string_view ServiceUserInfo(std::string_view address);

// The host (with its port) that a caption shows: the text after the first
// "//" and after the user-info, before the first "/" and then before the
// first "?".
std::string ServiceHost(std::string_view address);

// message with every appearance of the address's user-info, of its user name
// and of its password, each as written and percent-decoded, and of the Basic
// token made of them, replaced by "***". Where the path or the query holds
// an "@" too, the user-info that the HTTP client sends (its authority ends at
// the first "/", "?" or "#") is masked as well. A form shorter than three
// characters is left: it would blank out half the message's words.
std::string WithoutUserInfo(std::string message, std::string_view address);

// Fills values (at most max) from a reply of one decimal integer per line
// (runs of line feeds count as one); stops at the first piece that is no
// number, or whose value lies outside min..max. Returns the count stored.
std::int32_t ParseRandomNumbers(std::string_view reply, std::int32_t* values, std::int32_t max, std::int64_t min,
                                std::int64_t maxValue);
