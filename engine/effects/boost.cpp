// The boost factor of the slider, the meter's level of a peak, and boosting a block
// while its peak is measured.

#include "engine/effects/boost.h"

#include "engine/effects/samples_raw.h"

#include <cmath>
#include <cstdlib>

using namespace effects;

int BoostFactor(int position) {
    // Position 70 gives 10^1 = 10, 84 gives 1.99 cut to 1, and 0 gives 31622.
    const double factor = std::trunc(std::pow(10.0, (90 - position) * 0.05));
    return factor < 1.0 ? 1 : int(factor);
}

int InputLevel(int peak, int bits) {
    if (bits != 8 && bits != 16) return 0;
    // |peak| <= 32768 and 32768 * 300 fit 32 bits; the most negative int does not.
    const std::int64_t magnitude = std::llabs(std::int64_t{peak});
    // A 16-bit peak of 16384 reads 16384 * 300 / 32768 = 150.
    return int(magnitude * 300 / (std::int64_t{1} << (bits - 1)));
}

int BoostAndMeasure(std::uint8_t* data, std::uint32_t frames, int channels, int bits, bool boost, int factor) {
    if (!data || (bits != 8 && bits != 16) || channels < 1) return 0;
    const int bytes = bits / 8;
    const int lo = -(1 << (bits - 1)), hi = (1 << (bits - 1)) - 1;
    const std::uint64_t samples = std::uint64_t{frames} * unsigned(channels);
    int peak = 0;
    std::uint8_t* p = data;
    for (std::uint64_t k = 0; k < samples; ++k, p += bytes) {
        int s = bytes == 1 ? Sample8(p) : Sample16(p);
        if (boost) {
            // 64 bits: 32768 * 31622 fits 32 bits, a larger factor would not.
            const std::int64_t v = std::int64_t{s} * factor;
            s = int(v < lo ? lo : (v > hi ? hi : v));
            bytes == 1 ? Store8(p, s) : Store16(p, s);
        }
        // Taken after clamping; a sample at lo gives 32768 in 16 bits, one more than hi.
        const int a = std::abs(s);
        if (a > peak) peak = a;
    }
    return peak;
}
