#include "engine/effects/echo.h"

#include "engine/effects/samples_raw.h"

#include <algorithm>
#include <vector>

using namespace effects;

namespace {

// The echo term of every possible sample value, (s * decay) / 100 truncated.
std::vector<int> EchoTable(int bits, int decay) {
    const int half = 1 << (bits - 1);
    std::vector<int> table(std::size_t(2 * half));
    for (int s = -half; s < half; ++s) table[std::size_t(s + half)] = (s * decay) / 100;
    return table;
}

template <int Bytes>
void Run(std::uint8_t* data, frame_t samples, frame_t distance, int decay) {
    constexpr int bits = Bytes * 8;
    constexpr int half = 1 << (bits - 1);
    const std::vector<int> table = EchoTable(bits, decay);
    const int* term = table.data() + half;
    auto get = [](const std::uint8_t* p) { return Bytes == 1 ? Sample8(p) : Sample16(p); };
    auto put = [](std::uint8_t* p, int v) { Bytes == 1 ? Store8(p, v) : Store16(p, v); };
    std::uint8_t* out = data + distance * Bytes;
    const std::uint8_t* in = data;
    for (frame_t k = distance; k < samples; ++k, out += Bytes, in += Bytes)
        put(out, Clamp(get(out) + term[get(in)], -half, half - 1));
}

}  // namespace

void AddFeedbackEcho(std::uint8_t* data, frame_t frames, int channels, int bits, frame_t delay, int decay) {
    if (!data || frames <= 0 || delay < 0 || delay >= frames || (channels != 1 && channels != 2)) return;
    // Channel c of frame i and of frame i - delay lie delay * channels samples apart.
    const frame_t samples = frames * channels;
    const frame_t distance = delay * channels;
    if (bits == 8)
        Run<1>(data, samples, distance, decay);
    else if (bits == 16)
        Run<2>(data, samples, distance, decay);
}
