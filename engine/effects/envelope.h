#pragma once
// Auto-cut: the amplitude envelope of a sound and the cut positions in its
// quiet gaps.

#include "wave/wave_types.h"

#include <cstdint>
#include <vector>

// One value per whole envelope frame of n sound frames (frames after the last
// whole one are not measured): the largest magnitude in it, of channel 0, or
// for stereo of the mean of both channels' magnitudes (truncated), as a
// percentage of half the range (128 or 32768), truncated: 0..100.
std::vector<std::uint16_t> AmplitudeEnvelope(const std::uint8_t* data, frame_t frames, int channels, int bits,
                                             frame_t n);

// The mean of the envelope, truncated; 0 for an empty one.
int EnvelopeMean(const std::vector<std::uint16_t>& envelope);

// The start frames of the cues after frame 0: one in the middle of every
// stretch where the envelope falls below the threshold and rises above it
// again. A value equal to the threshold is neither below nor above: going
// from it to a higher value is a rise, to a lower one a fall. The position is
// (n * rise + n * fall) / 2 + n / 2, rise and fall being the envelope frames
// where the envelope crossed.
std::vector<frame_t> CutPositions(const std::vector<std::uint16_t>& envelope, int threshold, frame_t n);
