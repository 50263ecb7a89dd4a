/*
 * Finds quiet gaps in a sound in two passes: the samples are reduced to one percentage per n
 * frames, then that short list is scanned for places where it drops and climbs again. The
 * threshold is chosen between the passes and may be the mean of the list. Both passes need the
 * same n, since cuts are envelope indexes scaled back to sound frames.
 */
#include "engine/effects/envelope.h"

#include "engine/effects/samples_raw.h"

#include <cstdlib>

using namespace effects;

std::vector<std::uint16_t> AmplitudeEnvelope(const std::uint8_t* data, frame_t frames, int channels, int bits,
                                             frame_t n) {
    std::vector<std::uint16_t> envelope;
    if (!data || n < 1 || frames < n || (channels != 1 && channels != 2) || (bits != 8 && bits != 16))
        return envelope;
    const int bytes = bits / 8;
    const int frameSize = bytes * channels;
    const int half = 1 << (bits - 1);
    auto magnitude = [&](const std::uint8_t* p) { return std::abs(bytes == 1 ? Sample8(p) : Sample16(p)); };
    const frame_t count = frames / n;
    envelope.resize(std::size_t(count));
    const std::uint8_t* p = data;
    for (frame_t k = 0; k < count; ++k) {
        int m = 0;
        for (frame_t f = 0; f < n; ++f, p += frameSize) {
            int a = magnitude(p);
            // Averaging magnitudes, not samples, keeps channels of opposite sign from cancelling
            // out.
            if (channels == 2) a = (a + magnitude(p + bytes)) / 2;
            if (a > m) m = a;
        }
        envelope[std::size_t(k)] = static_cast<std::uint16_t>((m * 100) / half);
    }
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
