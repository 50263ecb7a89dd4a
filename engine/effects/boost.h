#pragma once
// The input boost and the level meter's arithmetic, shared by recording and
// the sound-card random source.

#include <cstdint>

// The integer gain of a boost slider position 0..90 (90 - position decibels):
// trunc(10^((90 - position) / 20)), at least 1.
int BoostFactor(int position);

// The meter reading 0..300 of a peak magnitude (its sign is ignored) for
// samples of bits: |peak| * 300 / 2^(bits - 1), truncated.
int InputLevel(int peak, int bits);

// Multiplies each sample of `frames` whole frames by factor (when boost is
// on), clamped to the range of bits, and returns the largest magnitude after
// the boost. 8-bit samples are offset binary, 16-bit ones signed.
int BoostAndMeasure(std::uint8_t* data, std::uint32_t frames, int channels, int bits, bool boost, int factor);
