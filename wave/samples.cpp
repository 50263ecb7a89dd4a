// Reading and writing one sample of a frame, rising zero crossings, and time texts.

#include "wave/samples.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

std::string FormatTimeText(double seconds) {
    if (!std::isfinite(seconds)) seconds = 0.0;
    const bool negative = seconds < 0;
    const double magnitude = std::min(std::fabs(seconds), 1e15);
    // Hours and minutes truncate; the rest is printed with three decimals.
    long long h = static_cast<long long>(magnitude / 3600);
    long long m = static_cast<long long>((magnitude - 3600.0 * double(h)) / 60);
    const double rest = std::max(0.0, magnitude - (3600.0 * double(h) + 60.0 * double(m)));
    // "%06.3f" without the locale's decimal point.
    char restText[32] = "00";
    char digits[24];
    const auto printed = std::to_chars(digits, digits + sizeof digits, rest, std::chars_format::fixed, 3);
    const std::size_t length = static_cast<std::size_t>(printed.ptr - digits);
    const std::size_t pad = length < 6 ? 6 - length : 0;
    std::memcpy(restText + pad, digits, length);
    restText[pad + length] = '\0';
    // A rest of 59.9995 s or more prints as "60.000": carry it into the
    // minutes, and those into the hours, so that no time reads "0:00:60.000".
    if (std::strcmp(restText, "60.000") == 0) {
        std::strcpy(restText, "00.000");
        ++m;
    }
    h += m / 60;
    m %= 60;

    const bool zero = h == 0 && m == 0 && std::strcmp(restText, "00.000") == 0;
    char text[64];
    std::snprintf(text, sizeof text, "%s%lld:%02lld:%s", negative && !zero ? "-" : "", h, m, restText);
    return text;
}

int GetSampleAt(const std::uint8_t* buffer, frame_t frame, int frameSize, int bitsPerSample) {
    const std::uint8_t* p = buffer + frame * frameSize;
    switch (bitsPerSample) {
        case 8: return int(p[0]) - 128;
        case 16: return std::int16_t(std::uint16_t(p[0] | p[1] << 8));
        default: return 0;
    }
}

void PutSampleAt(std::uint8_t* buffer, frame_t frame, int frameSize, int bitsPerSample, int value) {
    std::uint8_t* p = buffer + frame * frameSize;
    switch (bitsPerSample) {
        // Clamped before the shift to offset binary: 200 becomes 127 and is stored as 255.
        case 8: p[0] = std::uint8_t(std::clamp(value, -128, 127) + 128); break;
        case 16: {
            const auto v = std::uint16_t(std::int16_t(std::clamp(value, -32768, 32767)));
            p[0] = std::uint8_t(v & 0xFF);
            p[1] = std::uint8_t(v >> 8);
            break;
        }
        default: break;
    }
}

frame_t FindRisingZeroCrossing(const std::uint8_t* data, frame_t sampleCount, frame_t start, int frameSize,
                               int bitsPerSample) {
    if (!data || start < 0 || start >= sampleCount) return start;
    // Before frame 0 the signal counts as 0, so a first sample of 0 or more is itself the
    // crossing.
    int prev = start > 0 ? GetSampleAt(data, start - 1, frameSize, bitsPerSample) : 0;
    for (frame_t i = start; i < sampleCount; ++i) {
        const int s = GetSampleAt(data, i, frameSize, bitsPerSample);
        if (s >= 0 && prev <= 0) return i;
        prev = s;
    }
    return start;
}
