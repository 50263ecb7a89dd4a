#pragma once
// Raw access to the samples of an interleaved PCM block for the effects:
// 8-bit offset binary, 16-bit signed little-endian, as the sound holds them.
// The block's bytes are read and written through memcpy, so any alignment
// of the buffer will do.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace effects {

inline int Sample8(const std::uint8_t* p) { return int(*p) - 128; }
inline void Store8(std::uint8_t* p, int v) { *p = static_cast<std::uint8_t>(v + 128); }
inline int Sample16(const std::uint8_t* p) {
    std::int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void Store16(std::uint8_t* p, int v) {
    const auto s = static_cast<std::int16_t>(v);
    std::memcpy(p, &s, 2);
}
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Samples are worked on in blocks of this many, copied into an array of
// their own type: loops of a fixed length over such arrays are what the
// compiler turns into vector code, and the copies stay in the cache.
inline constexpr std::size_t kBlock = 4096;

// The loops over whole blocks also get a build for processors with AVX2,
// chosen when the program starts.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define EFFECTS_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define EFFECTS_VECTOR_CLONES
#endif

// Signed samples of one block: 16-bit ones as they are, 8-bit ones with the
// offset taken off.
struct Block {
    int n = 0;
    std::int16_t s[kBlock];

    void Load(const std::uint8_t* p, std::size_t count, int bytes) {
        n = int(count);
        if (bytes == 2) {
            std::memcpy(s, p, count * 2);
        } else {
            for (std::size_t i = 0; i < count; ++i) s[i] = std::int16_t(int(p[i]) - 128);
        }
    }
    void Store(std::uint8_t* p, int bytes) const {
        if (bytes == 2) {
            std::memcpy(p, s, std::size_t(n) * 2);
        } else {
            for (int i = 0; i < n; ++i) p[i] = std::uint8_t(s[i] + 128);
        }
    }
};

// The bytes of one block of 8-bit samples, offset binary as stored.
struct Block8 {
    int n = 0;
    std::uint8_t s[kBlock];

    void Load(const std::uint8_t* p, std::size_t count) {
        n = int(count);
        std::memcpy(s, p, count);
    }
    void Store(std::uint8_t* p) const { std::memcpy(p, s, std::size_t(n)); }
};

}  // namespace effects
