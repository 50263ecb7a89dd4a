#include "engine/effects/normalize.h"

#include "engine/effects/samples_raw.h"

#include <vector>

using namespace effects;

namespace {

template <int Bytes>
bool Run(std::uint8_t* data, frame_t samples) {
    constexpr int full = (1 << (Bytes * 8 - 1)) - 1;
    auto get = [](const std::uint8_t* p) { return Bytes == 1 ? Sample8(p) : Sample16(p); };
    auto put = [](std::uint8_t* p, int v) { Bytes == 1 ? Store8(p, v) : Store16(p, v); };
    int lo = get(data), hi = lo;
    const std::uint8_t* end = data + samples * Bytes;
    for (const std::uint8_t* p = data; p < end; p += Bytes) {
        const int s = get(p);
        lo = s < lo ? s : lo;
        hi = s > hi ? s : hi;
    }
    const int peak = hi > -lo ? hi : -lo;
    if (peak == 0) return false;
    // Every sample lies in -peak..peak: one table of the scaled values
    // instead of a division per sample.
    std::vector<int> table(std::size_t(2 * peak + 1));
    for (int s = -peak; s <= peak; ++s) table[std::size_t(s + peak)] = (s * full) / peak;
    const int* scaled = table.data() + peak;
    for (std::uint8_t* p = data; p < end; p += Bytes) put(p, scaled[get(p)]);
    return true;
}

}  // namespace

bool NormalizeSamples(std::uint8_t* data, frame_t frames, int channels, int bits) {
    if (!data || frames <= 0 || (channels != 1 && channels != 2)) return false;
    const frame_t samples = frames * channels;
    if (bits == 8) return Run<1>(data, samples);
    if (bits == 16) return Run<2>(data, samples);
    return false;
}
