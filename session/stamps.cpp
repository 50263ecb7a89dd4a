// Making, parsing and showing a session entry's date stamp.

#include "session/stamps.h"

#include "session/scan_int.h"

#include <cstdio>


// Date stamps are six numbers parted by blanks, year first: tm_year 124 and tm_mon 2 begin "2024
// 03". The display and file name forms are both made by parsing that stamp again and reordering
// its fields.
std::string FormatDateStamp(const std::tm& local) {
    char text[96];
    std::snprintf(text, sizeof text, "%4.4d %2.2d %2.2d %2.2d %2.2d %2.2d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::array<int, 6> ParseDateStamp(const std::string& stamp) {
    std::array<int, 6> fields{};
    std::size_t at = 0;
    // Fields from the first unreadable one on stay 0, so a damaged stamp still gives a text: "2024
    // 03" shows as "00.03.2024 00:00:00".
    for (int& field : fields)
        if (!ScanInt(stamp, at, field)) break;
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
