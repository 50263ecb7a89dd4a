#pragma once
// The output device and the ring of buffers it plays from. TFormMain
// inherits it and holds the operations.

#include "platform/wave.h"

#include <cstdint>
#include <deque>
#include <vector>

struct RingState {
    static constexpr int kRingSlots = 20;
    HWAVEOUT WaveOutHandle = nullptr;
    bool Paused = false;
    std::int32_t BufferCount = 0;
    WAVEHDR WaveHeaders[kRingSlots] = {};
    std::int32_t CurrentBuffer = 0;
    // Per slot, the cross-faded copy rendered for it, or empty.
    std::vector<std::uint8_t> SlotData[kRingSlots];
    std::int32_t BuffersQueued = 0;
    // The slots of the buffers the device holds, in the order they were
    // written, from RingOrder[RingFront]: the oldest is the one sounding.
    // A write the device refuses leaves its slot free, so the order of the
    // slots need not be the order of the ring.
    std::int32_t RingOrder[kRingSlots] = {};
    std::int32_t RingFront = 0;

    // A random source may pump messages while the pre-fill or a refill
    // chooses a segment. Completions delivered then are only kept, and
    // handled in their order once the slot's header has been written, so no
    // slot is unprepared or refilled twice.
    bool RingFilling = false;
    std::deque<const WAVEHDR*> DeferredCompletions;
};
