#pragma once
// Reverse: the frames of a sound in the opposite order, in place.

#include "wave/wave_types.h"

#include <cstdint>

// Reverses the order of the first `frames` whole frames of frameSize bytes
// (1, 2 or 4: mono or stereo, 8 or 16 bit); each channel's sample stays in
// its channel, and bytes after the last whole frame are left alone.
void ReverseFrames(std::uint8_t* data, frame_t frames, int frameSize);
