// Reverse: the frames of a sound reversed in place.

// The sample loops are worth full vectorisation; the rest of the program
// is built for size and debugging.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

#include "engine/effects/reverse.h"

#include "engine/effects/samples_raw.h"

#include <cstring>
#include <memory>

using namespace effects;

namespace {

// A frame is moved as one unit of its size, which keeps channels in place.
template <int Size>
void ReverseUnits(std::uint8_t* data, frame_t frames) {
    std::uint8_t* a = data;
    std::uint8_t* b = data + (frames - 1) * Size;
    for (frame_t i = 0; i < frames / 2; ++i, a += Size, b -= Size) {
        std::uint8_t x[Size], y[Size];
        std::memcpy(x, a, Size);
        std::memcpy(y, b, Size);
        std::memcpy(a, y, Size);
        std::memcpy(b, x, Size);
    }
}

// Bytes: a block from each end is copied out and written back reversed into
// the other, which vector code does far faster than one byte at a time.
EFFECTS_VECTOR_CLONES
void ReverseInto(std::uint8_t* __restrict to, const std::uint8_t* __restrict from) {
    for (std::size_t i = 0; i < kBlock; ++i) to[i] = from[kBlock - 1 - i];
}

void ReverseBytes(std::uint8_t* data, frame_t frames) {
    auto front = std::make_unique<Block8>();
    auto back = std::make_unique<Block8>();
    auto turned = std::make_unique<Block8>();
    std::size_t lo = 0, hi = std::size_t(frames);
    while (hi - lo >= 2 * kBlock) {
        std::memcpy(front->s, data + lo, kBlock);
        std::memcpy(back->s, data + hi - kBlock, kBlock);
        ReverseInto(turned->s, back->s);
        std::memcpy(data + lo, turned->s, kBlock);
        ReverseInto(turned->s, front->s);
        std::memcpy(data + hi - kBlock, turned->s, kBlock);
        lo += kBlock;
        hi -= kBlock;
    }
    ReverseUnits<1>(data + lo, frame_t(hi - lo));
}

}  // namespace

void ReverseFrames(std::uint8_t* data, frame_t frames, int frameSize) {
    if (!data || frames < 2) return;
    switch (frameSize) {
    case 1: ReverseBytes(data, frames); break;
    case 2: ReverseUnits<2>(data, frames); break;
    case 4: ReverseUnits<4>(data, frames); break;
    default: break;
    }
}
