#pragma once
// Cross-fading one piece of the sound into the continuation of the piece
// before it: the fade factors and the rendering of one block. Plain functions
// over sample buffers, so that TFormMain::RenderCrossFade, the session replay
// and the WAV export share them and tests need no window.

#include "engine/fade_shape.h"
#include "wave/wave_types.h"

#include <cstdint>
#include <vector>

// No previous piece: the next block only fades in from silence.
inline constexpr frame_t NoPrevSegment = -1;

struct FadeFactors {
    double In;   // weight of the new piece
    double Out;  // weight of the previous piece's continuation
};

// Factors at position t (0 at the first frame of the block, 1 at the last).
// The sine shapes use the decimal constants 3.1416 and 1.5708, not pi, so
// their ends are a hair short of 0 and 1; results depend on that.
FadeFactors FadeFactorsAt(TFadeShape shape, double t);

// t of frame i in a block of n frames: i / (n - 1). A block of one frame gets
// t = 0 (it is the first frame), which avoids 0/0.
double FadePosition(frame_t i, frame_t n);

// A sound laid out like SampleData: SampleCount frames of FrameSize bytes,
// 8-bit offset binary or 16-bit signed little-endian, 1 or 2 channels.
struct SoundView {
    const std::uint8_t* Data = nullptr;
    frame_t SampleCount = 0;
    int FrameSize = 0;
    int BitsPerSample = 16;
    int Channels = 1;
};

// Renders n frames of the sound from frame start into out (n * FrameSize
// bytes, caller-owned): the piece fades in, and when prevSegmentEnd is not
// NoPrevSegment the frames from prevSegmentEnd fade out over the same length.
// Each product is truncated toward zero, the sum clipped to the sample range.
// Frames before 0 or at and past SampleCount read as silence: stored session
// segments and options changed during a run can point outside the sound.
// Returns the new PrevSegmentEnd, start + n (start for n < 1, which renders
// nothing).
frame_t RenderCrossFadeInto(const SoundView& sound, frame_t start, frame_t n, frame_t prevSegmentEnd,
                            TFadeShape shape, std::uint8_t* out);

// The same into a block that is resized to n * FrameSize bytes; a slot's
// block is reused from one rendering to the next.
frame_t RenderCrossFadeBlock(const SoundView& sound, frame_t start, frame_t n, frame_t prevSegmentEnd,
                             TFadeShape shape, std::vector<std::uint8_t>& block);
