// Cross-fade rendering: the fade shapes and the mixing of one block.

// The frame loop is worth full vectorisation; the rest of the program is
// built for size and debugging.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

#include "engine/crossfade.h"

#include "engine/effects/samples_raw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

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

// The factors of whole blocks, one table per shape and length in use: an EVP
// renders block after block of one length, or with "To" of a few hundred,
// and the sine shapes cost two sine evaluations per frame. Long session
// segments are not tabled, and the least recently used tables go when all
// of them pass 16 MB.
constexpr frame_t MaxTabledFrames = frame_t(1) << 19;
constexpr std::size_t TableBudgetBytes = std::size_t(16) << 20;

struct FadeTable {
    std::vector<double> In, Out;
    std::uint64_t LastUse = 0;
    std::size_t Bytes() const { return (In.size() + Out.size()) * sizeof(double); }
};

class FadeTables {
public:
    const FadeTable* Find(TFadeShape shape, frame_t n) {
        if (n > MaxTabledFrames) return nullptr;
        const std::uint64_t key = std::uint64_t(n) * FadeShapeCount + std::uint64_t(shape);
        auto it = tables_.find(key);
        if (it == tables_.end()) {
            const std::size_t bytes = std::size_t(n) * 2 * sizeof(double);
            while (!tables_.empty() && bytes_ + bytes > TableBudgetBytes) {
                const auto oldest = std::min_element(tables_.begin(), tables_.end(), [](const auto& a, const auto& b) {
                    return a.second.LastUse < b.second.LastUse;
                });
                bytes_ -= oldest->second.Bytes();
                tables_.erase(oldest);
            }
            it = tables_.emplace(key, FadeTable{}).first;
            FadeTable& t = it->second;
            t.In.resize(std::size_t(n));
            t.Out.resize(std::size_t(n));
            for (frame_t i = 0; i < n; ++i) {
                const FadeFactors k = FadeFactorsAt(shape, FadePosition(i, n));
                t.In[std::size_t(i)] = k.In;
                t.Out[std::size_t(i)] = k.Out;
            }
            bytes_ += t.Bytes();
        }
        it->second.LastUse = ++clock_;
        return &it->second;
    }

private:
    std::unordered_map<std::uint64_t, FadeTable> tables_;
    std::size_t bytes_ = 0;
    std::uint64_t clock_ = 0;
};

// One set a thread, whatever the format: the factors do not depend on it,
// and the budget holds for all of them.
FadeTables& ThreadFadeTables() {
    thread_local FadeTables tables;
    return tables;
}

// Frames are mixed a chunk at a time, in the sound's own layout.
constexpr frame_t ChunkFrames = 1024;

template <int Bits>
inline int SampleAt(const std::uint8_t* p, int k) {
    if constexpr (Bits == 8) return effects::Sample8(p + k);
    else return effects::Sample16(p + 2 * k);
}

template <int Bits>
inline void StoreAt(std::uint8_t* p, int k, int v) {
    if constexpr (Bits == 8) effects::Store8(p + k, v);
    else effects::Store16(p + 2 * k, v);
}

// m frames: each sample of the piece times its frame's fade-in factor and
// the continuation's times the fade-out factor, each product truncated
// toward zero, the sum clipped to the sample range.
template <int Bits, int Channels>
EFFECTS_VECTOR_CLONES void MixChunk(const std::uint8_t* __restrict piece, const std::uint8_t* __restrict cont,
                                    const double* __restrict in, const double* __restrict out, int m,
                                    std::uint8_t* __restrict dst) {
    constexpr int Lo = -(1 << (Bits - 1)), Hi = (1 << (Bits - 1)) - 1;
    const auto clip = [](int v) { return v < Lo ? Lo : (v > Hi ? Hi : v); };
    if constexpr (Bits == 16 && Channels == 2) {
        // The usual format: a frame read and written as one word gives the
        // compiler better vector code than its two samples one by one.
        for (int j = 0; j < m; ++j) {
            std::uint32_t a, b;
            std::memcpy(&a, piece + 4 * j, 4);
            std::memcpy(&b, cont + 4 * j, 4);
            const int left = clip(int(std::int16_t(a) * in[j]) + int(std::int16_t(b) * out[j]));
            const int right = clip(int((std::int32_t(a) >> 16) * in[j]) + int((std::int32_t(b) >> 16) * out[j]));
            const std::uint32_t frame = (std::uint32_t(left) & 0xFFFF) | std::uint32_t(right) << 16;
            std::memcpy(dst + 4 * j, &frame, 4);
        }
    } else {
        for (int j = 0; j < m; ++j) {
            for (int c = 0; c < Channels; ++c) {
                const int k = j * Channels + c;
                const int v = int(SampleAt<Bits>(piece, k) * in[j]) + int(SampleAt<Bits>(cont, k) * out[j]);
                StoreAt<Bits>(dst, k, clip(v));
            }
        }
    }
}

// Silence adds nothing to a sum: 0 times any factor truncates to 0.
template <int Bits>
constexpr std::uint8_t SilenceByte = Bits == 8 ? 0x80 : 0;

template <int Bits, int Channels>
class Renderer {
public:
    explicit Renderer(const SoundView& sound) : sound_(sound), half_(sound.FrameSize / 2) {}

    // The sample bytes of m frames from frame `from` on, packed: straight
    // from the sound where it holds them all packed, else copied into
    // scratch with silence for the frames outside it.
    const std::uint8_t* Frames(frame_t from, int m, std::uint8_t* scratch) const {
        if (packed_ && from >= 0 && from <= sound_.SampleCount - m) return sound_.Data + from * kPacked;
        for (int j = 0; j < m; ++j) {
            std::uint8_t* q = scratch + j * kPacked;
            const frame_t f = from + j;
            if (f < 0 || f >= sound_.SampleCount) {
                std::memset(q, SilenceByte<Bits>, kPacked);
                continue;
            }
            const std::uint8_t* p = sound_.Data + f * sound_.FrameSize;
            for (int c = 0; c < Channels; ++c) std::memcpy(q + c * kBytes, p + c * half_, kBytes);
        }
        return scratch;
    }

    void Render(frame_t start, frame_t n, frame_t prevSegmentEnd, TFadeShape shape, std::uint8_t* out) {
        if (shape < 0 || shape >= FadeShapeCount) shape = fsLinear;
        const FadeTable* table = ThreadFadeTables().Find(shape, n);
        const bool fadeOut = prevSegmentEnd != NoPrevSegment;
        if (!fadeOut) std::memset(silence_, SilenceByte<Bits>, sizeof silence_);
        for (frame_t i = 0; i < n; i += ChunkFrames) {
            const int m = int(std::min(ChunkFrames, n - i));
            const double* in = table ? table->In.data() + i : in_;
            const double* outFactor = table ? table->Out.data() + i : out_;
            if (!table) {
                for (int j = 0; j < m; ++j) {
                    const FadeFactors k = FadeFactorsAt(shape, FadePosition(i + j, n));
                    in_[j] = k.In;
                    out_[j] = k.Out;
                }
            }
            const std::uint8_t* piece = Frames(start + i, m, piece_);
            const std::uint8_t* cont = fadeOut ? Frames(prevSegmentEnd + i, m, cont_) : silence_;
            std::uint8_t* dst = packed_ ? out + i * kPacked : mixed_;
            MixChunk<Bits, Channels>(piece, cont, in, outFactor, m, dst);
            if (packed_) continue;
            // Wider frames: each sample goes to its place, the other bytes stay.
            for (int j = 0; j < m; ++j)
                for (int c = 0; c < Channels; ++c)
                    std::memcpy(out + (i + j) * sound_.FrameSize + c * half_, mixed_ + j * kPacked + c * kBytes,
                                kBytes);
        }
    }

private:
    static constexpr int kBytes = Bits / 8;
    static constexpr int kPacked = kBytes * Channels;

    const SoundView& sound_;
    const int half_;  // where the right channel's sample lies in a frame
    const bool packed_ = sound_.FrameSize == kPacked;
    std::uint8_t piece_[ChunkFrames * kPacked];
    std::uint8_t cont_[ChunkFrames * kPacked];
    std::uint8_t silence_[ChunkFrames * kPacked];
    std::uint8_t mixed_[ChunkFrames * kPacked];
    double in_[ChunkFrames];
    double out_[ChunkFrames];
};

template <int Bits, int Channels>
void RenderFrames(const SoundView& sound, frame_t start, frame_t n, frame_t prevSegmentEnd, TFadeShape shape,
                  std::uint8_t* out) {
    Renderer<Bits, Channels>(sound).Render(start, n, prevSegmentEnd, shape, out);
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
        if (stereo) RenderFrames<8, 2>(sound, start, n, prevSegmentEnd, shape, out);
        else RenderFrames<8, 1>(sound, start, n, prevSegmentEnd, shape, out);
    } else {
        if (stereo) RenderFrames<16, 2>(sound, start, n, prevSegmentEnd, shape, out);
        else RenderFrames<16, 1>(sound, start, n, prevSegmentEnd, shape, out);
    }
    return start + n;
}

frame_t RenderCrossFadeBlock(const SoundView& sound, frame_t start, frame_t n, frame_t prevSegmentEnd,
                             TFadeShape shape, std::vector<std::uint8_t>& block) {
    block.resize(n > 0 && sound.FrameSize > 0 ? std::size_t(n * sound.FrameSize) : 0);
    return RenderCrossFadeInto(sound, start, n, prevSegmentEnd, shape, block.data());
}
