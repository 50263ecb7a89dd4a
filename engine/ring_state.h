#pragma once
// The output device and the ring of buffers it plays from, and the
// operations on the ring alone. TFormMain inherits it.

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
    // The last write the device refused since the ring was reset: a run
    // whose every write is refused ends with its box.
    MMRESULT RefusedWrite = MMSYSERR_NOERROR;

    // A random source may pump messages while the pre-fill or a refill
    // chooses a segment. Completions delivered then are only kept, and
    // handled in their order once the slot's header has been written, so no
    // slot is unprepared or refilled twice.
    bool RingFilling = false;
    std::deque<const WAVEHDR*> DeferredCompletions;

    // An empty ring of count slots.
    void ResetRing(std::int32_t count);
    // Zeroes the slot's header, fills it, prepares and writes it; a buffer the
    // device takes joins the ring. The device's result.
    MMRESULT WriteRingSlot(std::int32_t slot, std::uint8_t* data, std::uint32_t bytes, std::uintptr_t user);
    bool SlotInRing(std::int32_t slot) const;
    // The slot whose buffer sounds (completes next), or -1 with none held.
    std::int32_t SoundingSlot() const;
    // Takes a returned buffer off the ring and unprepares it: its slot, or -1
    // for a header the ring does not hold.
    std::int32_t TakeReturnedSlot(const WAVEHDR* header);
};
