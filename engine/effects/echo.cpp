// Echo: the feedback echo over 8-bit and 16-bit samples.

// The sample loops are worth full vectorisation; the rest of the program
// is built for size and debugging.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

#include "engine/effects/echo.h"

#include "engine/effects/samples_raw.h"

#include <memory>

using namespace effects;

namespace {

// out[i] += in[i] * decay / 100, truncated toward zero, clamped to lo..hi;
// over whole blocks (what lies past the samples in use is not stored). The
// product stays below 2^24, so a float holds it exactly, and the correctly
// rounded quotient truncates to the exact one: a fraction is 0 or at least
// 0.01 away from a whole number, far more than the rounding error.
template <int Lo, int Hi>
EFFECTS_VECTOR_CLONES void Combine(std::int16_t* __restrict out, const std::int16_t* __restrict in, int decay) {
    const float d = float(decay);
    for (std::size_t i = 0; i < kBlock; ++i) {
        const int v = out[i] + int((float(in[i]) * d) / 100.0f);
        out[i] = std::int16_t(v < Lo ? Lo : (v > Hi ? Hi : v));
    }
}

// The same for 8-bit samples, on their stored bytes, in integers: the
// quotient is exact, and the division by the constant is a multiplication.
// Lanes of 16 bits, twice as many per vector, hold the product of a sample
// and a decay of at most 255 (the dialog offers 0 to 100); 64 bits hold any.
template <class Lane>
EFFECTS_VECTOR_CLONES void Combine8(std::uint8_t* __restrict out, const std::uint8_t* __restrict in, Lane decay) {
    for (std::size_t i = 0; i < kBlock; ++i) {
        const auto term = Lane(Lane((Lane(in[i]) - 128) * decay) / 100);
        const int v = out[i] + term;
        out[i] = std::uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

template <class B, class F>
void Echo(std::uint8_t* data, std::size_t samples, std::size_t distance, int bytes, F combine) {
    auto out = std::make_unique<B>();
    if (distance == 0) {
        // Each sample echoes itself.
        auto in = std::make_unique<B>();
        for (std::size_t at = 0; at < samples; at += kBlock) {
            const std::size_t n = std::min(kBlock, samples - at);
            out->Load(data + at * bytes, n);
            *in = *out;
            combine(out->s, in->s);
            out->Store(data + at * bytes);
        }
        return;
    }
    // A block of echoing samples never reaches the block it takes the echo
    // from, which is final already: both are copied out, combined, and the
    // first copied back, a block at a time.
    auto in = std::make_unique<B>();
    const std::size_t step = std::min(kBlock, distance);
    for (std::size_t at = distance; at < samples; at += step) {
        const std::size_t n = std::min(step, samples - at);
        out->Load(data + at * bytes, n);
        in->Load(data + (at - distance) * bytes, n);
        combine(out->s, in->s);
        out->Store(data + at * bytes);
    }
}

// Block with the loading and storing of 16-bit samples in the shape Echo uses.
struct Block16 : Block {
    void Load(const std::uint8_t* p, std::size_t count) { Block::Load(p, count, 2); }
    void Store(std::uint8_t* p) const { Block::Store(p, 2); }
};

}  // namespace

void AddFeedbackEcho(std::uint8_t* data, frame_t frames, int channels, int bits, frame_t delay, int decay) {
    if (!data || frames <= 0 || delay < 0 || delay >= frames || (channels != 1 && channels != 2)) return;
    if (bits != 8 && bits != 16) return;
    // Channel c of frame i and of frame i - delay lie delay * channels samples apart.
    const std::size_t samples = std::size_t(frames) * std::size_t(channels);
    const std::size_t distance = std::size_t(delay) * std::size_t(channels);
    if (bits == 8 && decay >= -255 && decay <= 255)
        Echo<Block8>(data, samples, distance, 1, [decay](std::uint8_t* out, const std::uint8_t* in) {
            Combine8(out, in, std::int16_t(decay));
        });
    else if (bits == 8)
        Echo<Block8>(data, samples, distance, 1,
                     [decay](std::uint8_t* out, const std::uint8_t* in) { Combine8(out, in, std::int64_t{decay}); });
    else
        Echo<Block16>(data, samples, distance, 2, [decay](std::int16_t* out, const std::int16_t* in) {
            Combine<-32768, 32767>(out, in, decay);
        });
}
