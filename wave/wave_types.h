#pragma once
// The plain records of the wave document, shared by the file reader and
// writer, the engine and the main window.

#include <cstdint>
#include <string>

// Sample positions and counts of long sounds overflow 32 bits once multiplied
// by a frame size or a rate; arithmetic on frames is done in this signed type.
using frame_t = std::int64_t;

// The PCM format as a RIFF "fmt " chunk holds it (the Windows WAVEFORMATEX
// layout: little-endian, packed, 18 bytes). Being packed, the type itself is
// byte-aligned: declare stored values alignas(4), so that the 32-bit fields
// are aligned wherever code takes a reference to them.
#pragma pack(push, 1)
struct WAVEFORMATEX {
    std::uint16_t wFormatTag;
    std::uint16_t nChannels;
    std::uint32_t nSamplesPerSec;
    std::uint32_t nAvgBytesPerSec;
    std::uint16_t nBlockAlign;
    std::uint16_t wBitsPerSample;
    std::uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;

// One cue of the sound. Position and length come unchanged from the file and
// may lie outside the sound. The texts are the bytes the file holds; they are
// converted only to be shown (DisplayText).
struct CueRecord {
    std::int32_t Position = 0;
    std::int32_t Length = 0;   // 0: to the end of the sound
    std::uint32_t Id = 0;      // 0 matches no label chunk
    std::string Label;
    std::string Note;
    std::string Purpose;       // "rgn" for a region
};
