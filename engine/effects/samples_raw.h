#pragma once
// Raw access to the samples of an interleaved PCM block for the effects:
// 8-bit offset binary, 16-bit signed little-endian, as the sound holds them.
// The block's bytes are read and written through memcpy, so any alignment
// of the buffer will do.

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

}  // namespace effects
