/*
 * Formats times, and reads, writes and searches samples held as raw bytes. The sample functions
 * share one addressing rule: frame times frameSize is a byte offset, and the bytes used there
 * belong to the first channel. Values are signed around 0 at either width, so the search can
 * compare signs.
 */
#include "wave/samples.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::string FormatTimeText(double seconds) {
    // Rounding to whole milliseconds before the split carries a rest of
    // 59.9995 s and more into the next minute instead of printing "60.000".
    if (!std::isfinite(seconds)) seconds = 0.0;
    const bool negative = seconds < 0;
    // At the cap of 1e15 s the product below is 1e18, which still fits a long long.
    const double magnitude = std::min(std::fabs(seconds), 1e15);
    const long long totalMs = std::llround(magnitude * 1000.0);
    const long long ms = totalMs % 1000;
    const long long totalSeconds = totalMs / 1000;
    const long long s = totalSeconds % 60;
    const long long m = totalSeconds / 60 % 60;
    const long long h = totalSeconds / 3600;

    char text[64];
    // -0.0004 s rounds to 0 ms and prints without a minus; 3661.5 s gives 1:01:01.500.
    std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld.%03lld", negative && totalMs != 0 ? "-" : "", h, m, s, ms);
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
