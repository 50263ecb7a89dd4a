#pragma once
// Sample access on buffers laid out like the sound: frames one after another,
// the first channel first; 8-bit offset binary, 16-bit signed little-endian.

#include "wave/wave_types.h"

#include <cstdint>
#include <string>

// "%d:%02d:%06.3f" of the hours and minutes, both truncated, and the seconds
// left over; seconds that print as 60.000 carry into the minutes.
std::string FormatTimeText(double seconds);

int GetSampleAt(const std::uint8_t* buffer, frame_t frame, int frameSize, int bitsPerSample);
void PutSampleAt(std::uint8_t* buffer, frame_t frame, int frameSize, int bitsPerSample, int value);
// The first rising zero crossing of the first channel at or after start, or start.
frame_t FindRisingZeroCrossing(const std::uint8_t* data, frame_t sampleCount, frame_t start, int frameSize,
                               int bitsPerSample);
