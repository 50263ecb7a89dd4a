// Echo: the feedback echo over 8-bit and 16-bit samples.

// The sample loops are worth full vectorisation; the rest of the program
// is built for size and debugging.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

#include "engine/effects/echo.h"

#include "engine/effects/samples_raw.h"

#include <algorithm>

using namespace effects;

namespace {

// Each sample format says how a sample is read and stored in the sound's
// bytes and what a sample becomes with the echo of another one added. The
// arithmetic of each is chosen so that it gives the exact integer result,
// truncated toward zero and clamped, in the narrowest lanes it fits.

// 16-bit samples and a decay of 0 to 100, all in 16-bit lanes. With
// |from| = 100 q + r, |from| * decay / 100 = q * decay + r * decay / 100:
// q * decay is whole and at most 32700, r * decay below 10000, so every step
// fits 16 bits unsigned, the divisions by a constant are multiplications, and
// the magnitude (at most |from|) takes the sign of from again: the quotient
// truncated toward zero. The sum is clamped in 16 bits as well.
struct Pcm16 {
    static constexpr std::size_t kBytes = 2;
    using Value = std::int16_t;
    using Decay = std::uint16_t;
    static Value Load(const std::uint8_t* p) { return Value(Sample16(p)); }
    static void Store(std::uint8_t* p, Value v) { Store16(p, v); }
    static Value Echoed(Value s, Value from, Decay decay) {
        const auto a = std::uint16_t(from < 0 ? -from : from);
        const auto q = std::uint16_t(a / 100);
        const auto r = std::uint16_t(a - q * 100);
        const auto t = std::uint16_t(q * decay + std::uint16_t(r * decay) / 100);
        const auto term = std::uint16_t(from < 0 ? -t : t);
        // The sum wraps where it leaves the range, and then its sign differs
        // from that of both addends: it becomes the limit on the side of s.
        const auto u = std::uint16_t(s);
        const auto sum = std::uint16_t(u + term);
        const bool wrapped = std::int16_t((u ^ sum) & (term ^ sum)) < 0;
        return Value(wrapped ? std::uint16_t((u >> 15) + 0x7FFF) : sum);
    }
};

// 8-bit samples on their stored bytes and a decay of -255 to 255: the
// product of a sample and the decay fits 16 bits signed, so a vector holds
// twice as many as in 32-bit lanes.
struct Pcm8 {
    static constexpr std::size_t kBytes = 1;
    using Value = std::uint8_t;
    using Decay = std::int16_t;
    static Value Load(const std::uint8_t* p) { return *p; }
    static void Store(std::uint8_t* p, Value v) { *p = v; }
    static Value Echoed(Value s, Value from, Decay decay) {
        const auto term = std::int16_t(std::int16_t((std::int16_t(from) - 128) * decay) / 100);
        const int v = s + term;
        return Value(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
};

// Any decay, in 64 bits; the dialog never offers one that comes here.
template <int Bits>
struct AnyDecay {
    static constexpr std::size_t kBytes = Bits / 8;
    using Value = int;
    using Decay = std::int64_t;
    static Value Load(const std::uint8_t* p) { return Bits == 8 ? Sample8(p) : Sample16(p); }
    static void Store(std::uint8_t* p, Value v) { Bits == 8 ? Store8(p, v) : Store16(p, v); }
    static Value Echoed(Value s, Value from, Decay decay) {
        constexpr std::int64_t lo = -(1 << (Bits - 1)), hi = (1 << (Bits - 1)) - 1;
        return Value(std::clamp(s + from * decay / 100, lo, hi));
    }
};

// Each of n samples of out with the echo of the sample as far into in: the
// two never overlap, so the loop is one of vectors.
template <class F>
void EchoApart(std::uint8_t* __restrict out, const std::uint8_t* __restrict in, std::size_t n,
               typename F::Decay decay) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = i * F::kBytes;
        F::Store(out + at, F::Echoed(F::Load(out + at), F::Load(in + at), decay));
    }
}

// A stretch of distance samples takes its echo from the stretch just before
// it, which is final already.
template <class F>
EFFECTS_VECTOR_CLONES void EchoStretches(std::uint8_t* data, std::size_t samples, std::size_t distance,
                                         typename F::Decay decay) {
    constexpr std::size_t b = F::kBytes;
    for (std::size_t at = distance; at < samples; at += distance)
        EchoApart<F>(data + at * b, data + (at - distance) * b, std::min(distance, samples - at), decay);
}

// Every sample with its own echo.
template <class F>
EFFECTS_VECTOR_CLONES void EchoSelf(std::uint8_t* __restrict p, std::size_t n, typename F::Decay decay) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = i * F::kBytes;
        const typename F::Value s = F::Load(p + at);
        F::Store(p + at, F::Echoed(s, s, decay));
    }
}

// Below this many samples apart the echo is a chain too short for vectors.
constexpr std::size_t kShortDistance = 32;

template <class F>
void Echo(std::uint8_t* data, std::size_t samples, std::size_t distance, typename F::Decay decay) {
    constexpr std::size_t b = F::kBytes;
    if (distance == 0) {
        EchoSelf<F>(data, samples, decay);
    } else if (distance < kShortDistance) {
        for (std::size_t i = distance; i < samples; ++i)
            F::Store(data + i * b, F::Echoed(F::Load(data + i * b), F::Load(data + (i - distance) * b), decay));
    } else {
        EchoStretches<F>(data, samples, distance, decay);
    }
}

}  // namespace

void AddFeedbackEcho(std::uint8_t* data, frame_t frames, int channels, int bits, frame_t delay, int decay) {
    if (!data || frames <= 0 || delay < 0 || delay >= frames || (channels != 1 && channels != 2)) return;
    if (bits != 8 && bits != 16) return;
    // Channel c of frame i and of frame i - delay lie delay * channels samples apart.
    const std::size_t samples = std::size_t(frames) * std::size_t(channels);
    const std::size_t distance = std::size_t(delay) * std::size_t(channels);
    if (bits == 16 && decay >= 0 && decay <= 100)
        Echo<Pcm16>(data, samples, distance, Pcm16::Decay(decay));
    else if (bits == 8 && decay >= -255 && decay <= 255)
        Echo<Pcm8>(data, samples, distance, Pcm8::Decay(decay));
    else if (bits == 16)
        Echo<AnyDecay<16>>(data, samples, distance, decay);
    else
        Echo<AnyDecay<8>>(data, samples, distance, decay);
}
