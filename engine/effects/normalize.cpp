// Normalize: the extremes of a sound and its scaling to full scale.

// The sample loops are worth full vectorisation; the rest of the program
// is built for size and debugging.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

#include "engine/effects/normalize.h"

#include "engine/effects/samples_raw.h"

#include <cmath>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include <cstring>
#include <memory>

using namespace effects;

namespace {

// s * full / peak, truncated toward zero, over a whole block (what lies past
// the samples in use is not stored), without a division per sample. In
// double precision s * (full / peak) is within 1e-11 of the quotient, whose
// fraction is 0 or at least 1 / peak (3e-5) away from a whole number; 1e-7
// more magnitude brings a whole quotient that came out just below it back
// up, and moves no other one across.
EFFECTS_VECTOR_CLONES
void Scale(std::uint8_t* __restrict p, double ratio) {
    for (std::size_t i = 0; i < kBlock; ++i) {
        const double v = Sample16(p + 2 * i) * ratio;
        Store16(p + 2 * i, int(v + std::copysign(1e-7, v)));
    }
}

// Straight from the sound's bytes: a pass that only reads needs no copy.
EFFECTS_VECTOR_CLONES
void Extremes(const std::uint8_t* __restrict p, int n, std::int16_t& lo, std::int16_t& hi) {
    std::int16_t l = lo, h = hi;
    for (int i = 0; i < n; ++i) {
        std::int16_t s;
        std::memcpy(&s, p + 2 * i, 2);
        l = s < l ? s : l;
        h = s > h ? s : h;
    }
    lo = l;
    hi = h;
}

// The same for 8-bit samples on their stored bytes, in single precision:
// (s * 127) * (1 / peak) is within 2e-5 of the quotient, whose fraction is 0
// or at least 1 / 128 away from a whole number, so 1e-3 more magnitude again
// settles every case.
EFFECTS_VECTOR_CLONES
void Scale8(std::uint8_t* __restrict s, float reciprocal) {
    for (std::size_t i = 0; i < kBlock; ++i) {
        const float v = float((int(s[i]) - 128) * 127) * reciprocal;
        s[i] = std::uint8_t(int(v + std::copysign(1e-3f, v)) + 128);
    }
}

// Offset binary keeps the order of the values: the bytes compare as they are.
EFFECTS_VECTOR_CLONES
void Extremes8(const std::uint8_t* __restrict s, int n, std::uint8_t& lo, std::uint8_t& hi) {
    std::uint8_t l = lo, h = hi;
    for (int i = 0; i < n; ++i) {
        l = s[i] < l ? s[i] : l;
        h = s[i] > h ? s[i] : h;
    }
    lo = l;
    hi = h;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The quotient of Scale8 in integers, 32 samples a step: |s - 128| * 127 is
// below 2^14, so the high half of a 16-bit multiply by a reciprocal, shifted,
// gives floor(|x| / peak), and the sign of s - 128 is put back. Run8 uses it
// only where it agrees with Scale8 on every byte value. Here: sixteen samples
// widened to 16 bits.
__attribute__((target("avx2"))) inline __m256i ScaleInt16Lanes(__m256i samples, __m256i m, __m128i shift) {
    const __m256i bias = _mm256_set1_epi16(128);
    const __m256i v = _mm256_sub_epi16(samples, bias);
    const __m256i a = _mm256_mullo_epi16(_mm256_abs_epi16(v), _mm256_set1_epi16(127));
    const __m256i q = _mm256_srl_epi16(_mm256_mulhi_epu16(a, m), shift);
    return _mm256_add_epi16(_mm256_sign_epi16(q, v), bias);
}

__attribute__((target("avx2"))) void ScaleInt8(std::uint8_t* __restrict s, std::size_t n, std::uint16_t multiplier,
                                               int shift) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i m = _mm256_set1_epi16(std::int16_t(multiplier));
    const __m128i count = _mm_cvtsi32_si128(shift);
    for (std::size_t i = 0; i + 32 <= n; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        // Unpacking and packing both work per 128-bit lane, so the order holds.
        const __m256i lo = ScaleInt16Lanes(_mm256_unpacklo_epi8(x, zero), m, count);
        const __m256i hi = ScaleInt16Lanes(_mm256_unpackhi_epi8(x, zero), m, count);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(s + i), _mm256_packus_epi16(lo, hi));
    }
}
#endif

// Scale8's result for every byte value: the sound goes through it where the
// integer form cannot run, exact by construction.
struct ByteTable {
    std::unique_ptr<Block8> block = std::make_unique<Block8>();
    explicit ByteTable(float reciprocal) {
        for (std::size_t i = 0; i < kBlock; ++i) block->s[i] = std::uint8_t(i);
        Scale8(block->s, reciprocal);
    }
    void Map(std::uint8_t* data, std::size_t from, std::size_t to) const {
        for (std::size_t i = from; i < to; ++i) data[i] = block->s[data[i]];
    }
};

#if defined(__x86_64__) && defined(__GNUC__)
// Scales the sound in integers when the machine has the instructions and the
// integer form gives Scale8's own result on every byte value; false
// otherwise. The few bytes past the last whole step are looked up.
bool ScaleInIntegers(std::uint8_t* data, std::size_t samples, int peak, const ByteTable& table) {
    if (!__builtin_cpu_supports("avx2")) return false;
    // The largest shift whose multiplier fits 16 bits keeps the most precision.
    int shift = 15;
    std::uint64_t m = 0;
    for (; shift >= 0; --shift) {
        m = ((std::uint64_t(1) << (16 + shift)) + std::uint64_t(peak) - 1) / std::uint64_t(peak);
        if (m < (1u << 16)) break;
    }
    if (shift < 0) return false;
    alignas(32) std::uint8_t tried[256];
    for (int i = 0; i < 256; ++i) tried[i] = std::uint8_t(i);
    ScaleInt8(tried, 256, std::uint16_t(m), shift);
    if (std::memcmp(tried, table.block->s, 256) != 0) return false;
    ScaleInt8(data, samples, std::uint16_t(m), shift);
    table.Map(data, samples - samples % 32, samples);
    return true;
}
#else
bool ScaleInIntegers(std::uint8_t*, std::size_t, int, const ByteTable&) { return false; }
#endif

bool Run8(std::uint8_t* data, std::size_t samples) {
    std::uint8_t lo = data[0], hi = data[0];
    for (std::size_t at = 0; at < samples; at += kBlock)
        Extremes8(data + at, int(std::min(kBlock, samples - at)), lo, hi);
    const int peak = std::max(int(hi) - 128, 128 - int(lo));
    if (peak == 0) return false;
    const ByteTable table(1.0f / float(peak));
    if (!ScaleInIntegers(data, samples, peak, table)) table.Map(data, 0, samples);
    return true;
}

}  // namespace

bool NormalizeSamples(std::uint8_t* data, frame_t frames, int channels, int bits) {
    if (!data || frames <= 0 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return false;
    const std::size_t samples = std::size_t(frames) * std::size_t(channels);
    if (bits == 8) return Run8(data, samples);
    const int bytes = 2;

    std::int16_t lo = std::int16_t(Sample16(data)), hi = lo;
    for (std::size_t at = 0; at < samples; at += kBlock)
        Extremes(data + at * bytes, int(std::min(kBlock, samples - at)), lo, hi);
    const int peak = hi > -lo ? hi : -lo;
    if (peak == 0) return false;

    const double ratio = 32767.0 / peak;
    std::size_t at = 0;
    for (; at + kBlock <= samples; at += kBlock) Scale(data + at * bytes, ratio);
    if (at < samples) {
        auto block = std::make_unique<Block>();
        block->Load(data + at * bytes, samples - at, bytes);
        Scale(reinterpret_cast<std::uint8_t*>(block->s), ratio);
        block->Store(data + at * bytes, bytes);
    }
    return true;
}
