#include "engine/effects/reverse.h"

#include <cstring>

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

}  // namespace

void ReverseFrames(std::uint8_t* data, frame_t frames, int frameSize) {
    if (!data || frames < 2) return;
    switch (frameSize) {
    case 1: ReverseUnits<1>(data, frames); break;
    case 2: ReverseUnits<2>(data, frames); break;
    case 4: ReverseUnits<4>(data, frames); break;
    default: break;
    }
}
