// Normalize: the extremes of a sound and its scaling to full scale.

// The sample loops are worth full vectorisation; the rest of the program
// is built for size and debugging.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

#include "engine/effects/normalize.h"

#include "engine/effects/samples_raw.h"

#include <cmath>
#include <cstring>
#include <memory>

using namespace effects;

namespace {

// s * full / peak, truncated toward zero, over a whole block (what lies past
// the samples in use is not stored), without a division per sample. In
// double precision s * (full / peak) is within 1e-11 of the quotient, whose
// fraction is 0 or at least 1 / peak (3e-5) away from a whole number; 1e-7
// more magnitude brings a whole quotient that came out just below it back
// up, and moves no other one across.
EFFECTS_VECTOR_CLONES
void Scale(std::uint8_t* __restrict p, double ratio) {
    for (std::size_t i = 0; i < kBlock; ++i) {
        const double v = Sample16(p + 2 * i) * ratio;
        Store16(p + 2 * i, int(v + std::copysign(1e-7, v)));
    }
}

// Straight from the sound's bytes: a pass that only reads needs no copy.
EFFECTS_VECTOR_CLONES
void Extremes(const std::uint8_t* __restrict p, int n, std::int16_t& lo, std::int16_t& hi) {
    std::int16_t l = lo, h = hi;
    for (int i = 0; i < n; ++i) {
        std::int16_t s;
        std::memcpy(&s, p + 2 * i, 2);
        l = s < l ? s : l;
        h = s > h ? s : h;
    }
    lo = l;
    hi = h;
}

// The same for 8-bit samples on their stored bytes, in single precision:
// (s * 127) * (1 / peak) is within 2e-5 of the quotient, whose fraction is 0
// or at least 1 / 128 away from a whole number, so 1e-3 more magnitude again
// settles every case.
EFFECTS_VECTOR_CLONES
void Scale8(std::uint8_t* __restrict s, float reciprocal) {
    for (std::size_t i = 0; i < kBlock; ++i) {
        const float v = float((int(s[i]) - 128) * 127) * reciprocal;
        s[i] = std::uint8_t(int(v + std::copysign(1e-3f, v)) + 128);
    }
}

// Offset binary keeps the order of the values: the bytes compare as they are.
EFFECTS_VECTOR_CLONES
void Extremes8(const std::uint8_t* __restrict s, int n, std::uint8_t& lo, std::uint8_t& hi) {
    std::uint8_t l = lo, h = hi;
    for (int i = 0; i < n; ++i) {
        l = s[i] < l ? s[i] : l;
        h = s[i] > h ? s[i] : h;
    }
    lo = l;
    hi = h;
}

bool Run8(std::uint8_t* data, std::size_t samples) {
    std::uint8_t lo = data[0], hi = data[0];
    for (std::size_t at = 0; at < samples; at += kBlock)
        Extremes8(data + at, int(std::min(kBlock, samples - at)), lo, hi);
    const int peak = std::max(int(hi) - 128, 128 - int(lo));
    if (peak == 0) return false;
    // Whole blocks in place; the last part block through a copy.
    std::size_t at = 0;
    for (; at + kBlock <= samples; at += kBlock) Scale8(data + at, 1.0f / float(peak));
    if (at < samples) {
        auto block = std::make_unique<Block8>();
        block->Load(data + at, samples - at);
        Scale8(block->s, 1.0f / float(peak));
        block->Store(data + at);
    }
    return true;
}

}  // namespace

bool NormalizeSamples(std::uint8_t* data, frame_t frames, int channels, int bits) {
    if (!data || frames <= 0 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return false;
    const std::size_t samples = std::size_t(frames) * std::size_t(channels);
    if (bits == 8) return Run8(data, samples);
    const int bytes = 2;

    std::int16_t lo = std::int16_t(Sample16(data)), hi = lo;
    for (std::size_t at = 0; at < samples; at += kBlock)
        Extremes(data + at * bytes, int(std::min(kBlock, samples - at)), lo, hi);
    const int peak = hi > -lo ? hi : -lo;
    if (peak == 0) return false;

    const double ratio = 32767.0 / peak;
    std::size_t at = 0;
    for (; at + kBlock <= samples; at += kBlock) Scale(data + at * bytes, ratio);
    if (at < samples) {
        auto block = std::make_unique<Block>();
        block->Load(data + at * bytes, samples - at, bytes);
        Scale(reinterpret_cast<std::uint8_t*>(block->s), ratio);
        block->Store(data + at * bytes, bytes);
    }
    return true;
}
