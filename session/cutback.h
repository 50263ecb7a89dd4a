#pragma once
// Which recorded segments of a stopped EVP were heard.

#include <cstdint>

// When the device stops, the last `unfinished` segments queued are still in
// the ring and only the oldest of them was sounding (heard in part). A
// recorded segment was heard when its number (its place among all segments
// queued, muted ones included) is at most this value. Numbers, not list
// positions: muted segments are counted but not recorded, so positions run
// behind numbers.
inline std::int32_t LastHeardSegmentNumber(std::int32_t segmentsQueued, std::int32_t unfinished) {
    return segmentsQueued - unfinished + 1;
}
