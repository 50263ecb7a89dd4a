// Auto-cut: the amplitude envelope, its mean and the cut positions.

// The sample loops are worth full vectorisation; the rest of the program
// is built for size and debugging.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

#include "engine/effects/envelope.h"

#include "engine/effects/samples_raw.h"

using namespace effects;

namespace {

// The largest magnitude of n frames; of a stereo frame, the mean of its two.
template <int Bits, int Channels>
EFFECTS_VECTOR_CLONES int Loudest(const std::uint8_t* p, frame_t n) {
    const auto magnitude = [p](frame_t k) {
        const int s = Bits == 8 ? Sample8(p + k) : Sample16(p + 2 * k);
        return s < 0 ? -s : s;
    };
    int m = 0;
    for (frame_t f = 0; f < n; ++f) {
        // Magnitudes are never negative: halving is a shift.
        const int a = Channels == 2 ? (magnitude(2 * f) + magnitude(2 * f + 1)) >> 1 : magnitude(f);
        m = a > m ? a : m;
    }
    return m;
}

template <int Bits, int Channels>
void Envelope(const std::uint8_t* data, frame_t n, std::vector<std::uint16_t>& envelope) {
    constexpr frame_t frameSize = Bits / 8 * Channels;
    constexpr int half = 1 << (Bits - 1);
    for (std::size_t k = 0; k < envelope.size(); ++k) {
        const int m = Loudest<Bits, Channels>(data + frame_t(k) * n * frameSize, n);
        envelope[k] = static_cast<std::uint16_t>((m * 100) / half);
    }
}

}  // namespace

std::vector<std::uint16_t> AmplitudeEnvelope(const std::uint8_t* data, frame_t frames, int channels, int bits,
                                             frame_t n) {
    std::vector<std::uint16_t> envelope;
    if (!data || n < 1 || frames < n || (channels != 1 && channels != 2) || (bits != 8 && bits != 16))
        return envelope;
    envelope.resize(std::size_t(frames / n));
    if (bits == 8)
        channels == 2 ? Envelope<8, 2>(data, n, envelope) : Envelope<8, 1>(data, n, envelope);
    else
        channels == 2 ? Envelope<16, 2>(data, n, envelope) : Envelope<16, 1>(data, n, envelope);
    return envelope;
}

int EnvelopeMean(const std::vector<std::uint16_t>& envelope) {
    if (envelope.empty()) return 0;
    // 64 bits: a long sound in short frames sums beyond 2^31.
    std::uint64_t sum = 0;
    for (std::uint16_t v : envelope) sum += v;
    return int(sum / envelope.size());
}

std::vector<frame_t> CutPositions(const std::vector<std::uint16_t>& envelope, int threshold, frame_t n) {
    std::vector<frame_t> cuts;
    if (envelope.empty()) return cuts;
    int prev = envelope[0];
    frame_t rise = -1, fall = -1;
    for (std::size_t k = 1; k < envelope.size(); ++k) {
        const int cur = envelope[k];
        if (prev <= threshold && threshold < cur)
            rise = frame_t(k);
        else if (prev >= threshold && threshold > cur)
            fall = frame_t(k);
        prev = cur;
        // A rise needs an earlier fall, so quiet at the very start or end yields no cut. With
        // threshold 10, n = 100 and envelope 50, 5, 5, 40, fall is 1 and rise 3: the cut is 200 +
        // 50 = 250.
        if (rise != -1 && fall != -1 && rise > fall) {
            cuts.push_back((n * rise + n * fall) / 2 + n / 2);
            rise = fall = -1;
        }
    }
    return cuts;
}
