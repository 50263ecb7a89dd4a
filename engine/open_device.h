#pragma once
// Opening a wave device in two steps: a format query first, so that a format
// the device refuses never leaves it half open, then the open that reports to
// the window. The handle is null after any failure.

#include "platform/wave.h"

class QObject;

template <class Handle>
MMRESULT OpenWithFormatQuery(MMRESULT (*open)(Handle*, unsigned, const WAVEFORMATEX*, QObject*, std::uintptr_t,
                                              std::uint32_t),
                             Handle& handle, unsigned device, const WAVEFORMATEX& format, QObject* window) {
    MMRESULT result = open(&handle, device, &format, nullptr, 0, WAVE_FORMAT_QUERY);
    if (result == MMSYSERR_NOERROR) result = open(&handle, device, &format, window, 0, CALLBACK_WINDOW);
    if (result != MMSYSERR_NOERROR) handle = nullptr;
    return result;
}
