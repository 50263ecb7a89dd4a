#pragma once
// Live input: the device fills one buffer that is the sound itself, again and
// again. TFormMain inherits it.

#include "platform/wave.h"

struct LiveInputState {
    alignas(4) WAVEFORMATEX LiveFormat{};
    WAVEHDR LiveHeader{};
    HWAVEIN LiveWaveInHandle = nullptr;
    bool LiveActive = false;
    bool LiveBufferPending = false;
};
