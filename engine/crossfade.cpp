#include "engine/crossfade.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// 1/r of the trapezoids 10% .. 90% as extended reals. The product with t is
// taken in extended precision and rounded to double before it is compared
// with 1; a plain double division gives other last bits (trapezoid 70% at
// t = 0.7 then reaches 1, while here it stays just below).
constexpr long double TrapezoidSlope[9] = {
    10.0L,
    5.0L,
    3.333333333333333333333333333333L,
    2.5L,
    2.0L,
    1.666666666666666666666666666667L,
    1.428571428571428571428571428571L,
    1.25L,
    1.111111111111111111111111111111L,
};

inline int ReadSample8(const std::uint8_t* p) { return int(p[0]) - 128; }

inline int ReadSample16(const std::uint8_t* p) { return std::int16_t(std::uint16_t(p[0] | (p[1] << 8))); }

inline void WriteSample8(std::uint8_t* p, int v) { p[0] = std::uint8_t(std::clamp(v, -128, 127) + 128); }

inline void WriteSample16(std::uint8_t* p, int v) {
    const auto u = std::uint16_t(std::clamp(v, -32768, 32767));
    p[0] = std::uint8_t(u);
    p[1] = std::uint8_t(u >> 8);
}

template <int Bits>
inline int ReadSample(const std::uint8_t* p) {
    if constexpr (Bits == 8) return ReadSample8(p);
    else return ReadSample16(p);
}

template <int Bits>
inline void WriteSample(std::uint8_t* p, int v) {
    if constexpr (Bits == 8) WriteSample8(p, v);
    else WriteSample16(p, v);
}

// The factors of a whole block, kept for the last shape and length: an EVP
// renders block after block of one length, and the sine shapes would
// otherwise cost two sine evaluations per frame. Long session segments are
// not tabled, so the table stays below 8 MB.
constexpr frame_t MaxTabledFrames = frame_t(1) << 19;

const FadeFactors* FadeTable(TFadeShape shape, frame_t n) {
    if (n > MaxTabledFrames) return nullptr;
    if (shape < 0 || shape >= FadeShapeCount) shape = fsLinear;
    thread_local TFadeShape tabledShape = -1;
    thread_local std::vector<FadeFactors> table;
    if (tabledShape != shape || frame_t(table.size()) != n) {
        table.resize(std::size_t(n));
        for (frame_t i = 0; i < n; ++i) table[std::size_t(i)] = FadeFactorsAt(shape, FadePosition(i, n));
        tabledShape = shape;
    }
    return table.data();
}

template <int Bits, bool Stereo>
void RenderFrames(const SoundView& sound, frame_t start, frame_t n, frame_t prevSegmentEnd, TFadeShape shape,
                  std::uint8_t* out) {
    const FadeFactors* table = FadeTable(shape, n);
    const frame_t frameSize = sound.FrameSize;
    const frame_t half = frameSize / 2;
    const bool fadeOut = prevSegmentEnd != NoPrevSegment;
    const auto inside = [&](frame_t f) { return f >= 0 && f < sound.SampleCount; };

    for (frame_t i = 0; i < n; ++i) {
        const FadeFactors k = table ? table[i] : FadeFactorsAt(shape, FadePosition(i, n));
        int left = 0;
        int right = 0;
        const frame_t a = start + i;
        if (inside(a)) {
            const std::uint8_t* p = sound.Data + a * frameSize;
            left = int(ReadSample<Bits>(p) * k.In);
            if constexpr (Stereo) right = int(ReadSample<Bits>(p + half) * k.In);
        }
        if (fadeOut) {
            const frame_t b = prevSegmentEnd + i;
            if (inside(b)) {
                const std::uint8_t* p = sound.Data + b * frameSize;
                left += int(ReadSample<Bits>(p) * k.Out);
                if constexpr (Stereo) right += int(ReadSample<Bits>(p + half) * k.Out);
            }
        }
        std::uint8_t* q = out + i * frameSize;
        WriteSample<Bits>(q, left);
        if constexpr (Stereo) WriteSample<Bits>(q + half, right);
    }
}

}  // namespace

FadeFactors FadeFactorsAt(TFadeShape shape, double t) {
    switch (shape) {
    case fsSine:
        return {(std::sin(3.1416 * t - 1.5708) + 1) * 0.5, (std::sin(3.1416 * t + 1.5708) + 1) * 0.5};
    case fsSineHalf:
        return {std::sin(1.5708 * t), std::sin(1.5708 * t + 1.5708)};
    case fsTrapez10:
    case fsTrapez20:
    case fsTrapez30:
    case fsTrapez40:
    case fsTrapez50:
    case fsTrapez60:
    case fsTrapez70:
    case fsTrapez80:
    case fsTrapez90: {
        const double in = std::min(double(t * TrapezoidSlope[shape - fsTrapez10]), 1.0);
        return {in, 1 - in};
    }
    default:
        return {t, 1 - t};
    }
}

double FadePosition(frame_t i, frame_t n) { return n > 1 ? double(i) / double(n - 1) : 0.0; }

frame_t RenderCrossFadeInto(const SoundView& sound, frame_t start, frame_t n, frame_t prevSegmentEnd,
                            TFadeShape shape, std::uint8_t* out) {
    if (n < 1) return start;
    const bool stereo = sound.Channels == 2;
    const bool usable = sound.Data != nullptr && (sound.BitsPerSample == 8 || sound.BitsPerSample == 16) &&
                        sound.FrameSize >= sound.BitsPerSample / 8 * (stereo ? 2 : 1);
    if (!usable) {
        // No samples to read; the block still has to be silence of its size.
        if (sound.FrameSize > 0)
            std::memset(out, sound.BitsPerSample == 8 ? 0x80 : 0, std::size_t(n * sound.FrameSize));
        return start + n;
    }
    if (sound.BitsPerSample == 8) {
        if (stereo) RenderFrames<8, true>(sound, start, n, prevSegmentEnd, shape, out);
        else RenderFrames<8, false>(sound, start, n, prevSegmentEnd, shape, out);
    } else {
        if (stereo) RenderFrames<16, true>(sound, start, n, prevSegmentEnd, shape, out);
        else RenderFrames<16, false>(sound, start, n, prevSegmentEnd, shape, out);
    }
    return start + n;
}

frame_t RenderCrossFadeBlock(const SoundView& sound, frame_t start, frame_t n, frame_t prevSegmentEnd,
                             TFadeShape shape, std::vector<std::uint8_t>& block) {
    block.resize(n > 0 && sound.FrameSize > 0 ? std::size_t(n * sound.FrameSize) : 0);
    return RenderCrossFadeInto(sound, start, n, prevSegmentEnd, shape, block.data());
}
