#pragma once
// Echo: a feedback echo added to a sound in place.

#include "wave/wave_types.h"

#include <cstdint>

// For every frame i from delay on, in increasing order, each channel's sample
// becomes s[i] + s[i - delay] * decay / 100 (the quotient truncated toward
// zero), clamped to the range of bits. The loop runs forward over the samples
// it has already changed, so the echo repeats every delay frames, scaled by
// decay / 100 each time. delay 0 adds each sample's own scaled value; a delay
// beyond the sound changes nothing.
void AddFeedbackEcho(std::uint8_t* data, frame_t frames, int channels, int bits, frame_t delay, int decay);
