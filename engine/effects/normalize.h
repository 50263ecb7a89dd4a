#pragma once
// Normalize: a sound scaled so that its loudest sample reaches full scale.

#include "wave/wave_types.h"

#include <cstdint>

// One peak for all channels (the larger of the maximum and minus the
// minimum), so that the balance stays; every sample s becomes
// s * full / peak truncated toward zero, full being 127 or 32767 (so minus
// the peak becomes -full, not the most negative value). Returns false and
// changes nothing when there are no frames or every sample is 0.
bool NormalizeSamples(std::uint8_t* data, frame_t frames, int channels, int bits);
