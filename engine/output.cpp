// The playback device and its ring of buffer headers: opening, playing the
// whole sound, pause, stop, and the handling of every returned buffer.

#include "app/main.h"
#include "app/settings.h"
#include "engine/feedback.h"
#include "engine/open_device.h"
#include "engine/ring_state.h"
#include "platform/application.h"
#include "platform/dialogs.h"

#include <QTimer>

bool TFormMain::OpenPlaybackDevice() {
    const unsigned device = FormSettings ? SelectedDevice(FormSettings->ComboBoxDevicePlayback) : WAVE_MAPPER;
    ApplySpeed();
    const MMRESULT result = OpenWithFormatQuery(waveOutOpen, WaveOutHandle, device, WaveFormat, this);
    if (result != MMSYSERR_NOERROR) ShowWaveOutError(result);
    return result == MMSYSERR_NOERROR;
}

void TFormMain::CloseOutputDevice() {
    waveOutClose(WaveOutHandle);
    WaveOutHandle = nullptr;
    SetPlayState(psIdle);
}

// The whole sound goes out as one buffer in slot 0. When it comes back, BufferDone finds the ring
// empty and closes the device; if the write fails no completion will come, so the device is closed
// here.
void TFormMain::PlayWavFile() {
    if (!OpenPlaybackDevice()) return;
    SetPlayState(psPlayWav);

    CurrentBuffer = 0;
    ResetRing(kRingSlots);
    const MMRESULT result = WriteRingSlot(0, SampleData.get(), std::uint32_t(DataSize), 0);
    if (result != MMSYSERR_NOERROR) {
        ShowWaveOutError(result);
        waveOutReset(WaveOutHandle);
        CloseOutputDevice();
    }
}

void RingState::ResetRing(std::int32_t count) {
    BufferCount = count;
    BuffersQueued = 0;
    RingFront = 0;
    RefusedWrite = MMSYSERR_NOERROR;
    DeferredCompletions.clear();
}

MMRESULT RingState::WriteRingSlot(std::int32_t slot, std::uint8_t* data, std::uint32_t bytes, std::uintptr_t user) {
    WAVEHDR& header = WaveHeaders[slot];
    header = WAVEHDR{};
    header.lpData = data;
    header.dwBufferLength = bytes;
    header.dwUser = user;
    MMRESULT result = waveOutPrepareHeader(WaveOutHandle, &header, sizeof header);
    if (result == MMSYSERR_NOERROR) {
        result = waveOutWrite(WaveOutHandle, &header, sizeof header);
        // Only a buffer the device took comes back; the slot is free again.
        if (result != MMSYSERR_NOERROR) waveOutUnprepareHeader(WaveOutHandle, &header, sizeof header);
    }
    if (result != MMSYSERR_NOERROR) {
        RefusedWrite = result;
        return result;
    }
    RingOrder[(RingFront + BuffersQueued) % kRingSlots] = slot;
    ++BuffersQueued;
    return MMSYSERR_NOERROR;
}

bool RingState::SlotInRing(std::int32_t slot) const {
    for (std::int32_t i = 0; i < BuffersQueued; ++i)
        if (RingOrder[(RingFront + i) % kRingSlots] == slot) return true;
    return false;
}

std::int32_t RingState::SoundingSlot() const { return BuffersQueued > 0 ? RingOrder[RingFront] : -1; }

std::int32_t RingState::TakeReturnedSlot(const WAVEHDR* header) {
    std::int32_t slot = -1;
    for (std::int32_t k = 0; k < kRingSlots; ++k)
        if (header == &WaveHeaders[k]) slot = k;
    std::int32_t at = -1;
    for (std::int32_t i = 0; slot >= 0 && i < BuffersQueued && at < 0; ++i)
        if (RingOrder[(RingFront + i) % kRingSlots] == slot) at = i;
    if (at < 0) return -1;
    // The device returns its buffers in the order they were written, so this
    // is the oldest; were it not, the older ones keep their order.
    for (std::int32_t i = at; i > 0; --i)
        RingOrder[(RingFront + i) % kRingSlots] = RingOrder[(RingFront + i - 1) % kRingSlots];
    RingFront = (RingFront + 1) % kRingSlots;
    --BuffersQueued;
    waveOutUnprepareHeader(WaveOutHandle, &WaveHeaders[slot], sizeof(WAVEHDR));
    return slot;
}

// Visits each slot once, starting at first: with BufferCount 4 and first 2 the order is 2, 3, 0,
// 1. The going test is repeated before each slot because queue may pump messages, and a Stop
// handled there ends the run. A slot whose write failed stays free and is tried again at the next
// call.
void TFormMain::FillFreeSlots(std::int32_t first, void (TFormMain::*queue)(), bool (TFormMain::*going)() const) {
    for (std::int32_t i = 0; i < BufferCount && (this->*going)(); ++i) {
        const std::int32_t slot = (first + i) % BufferCount;
        if (SlotInRing(slot)) continue;
        // The segment and its cross-faded block go into slot CurrentBuffer.
        CurrentBuffer = slot;
        (this->*queue)();
    }
    if (BuffersQueued > 0) CurrentBuffer = SoundingSlot();
}

void TFormMain::ShowSoundingSymbol() const {
    const std::int32_t slot = SoundingSlot();
    // dwUser holds the segment index; -1 (none kept) comes back as -1.
    if (slot >= 0 && FormVisualFeedbackWindow)
        FormVisualFeedbackWindow->ShowSegmentSymbol(int(std::intptr_t(WaveHeaders[slot].dwUser)));
}

void TFormMain::TogglePause() {
    if (Paused) {
        waveOutRestart(WaveOutHandle);
        Paused = false;
    } else {
        waveOutPause(WaveOutHandle);
        Paused = true;
    }
    // Qt has already toggled the control that was clicked; both follow Paused.
    ButtonPause->setChecked(Paused);
    MenuFilePause->setChecked(Paused);
}

void TFormMain::ClearPause() {
    Paused = false;
    ButtonPause->setChecked(false);
    MenuFilePause->setChecked(false);
}

void TFormMain::StopAudio() {
    if (PlayState == psRecord) {
        PlayState = psIdle;
        waveInReset(WaveInHandle);
        return;
    }
    if (PlayState == psMakeEvp) NoteLastHeardSegment();
    // The controls keep the playing configuration until the ring has drained.
    PlayState = psIdle;
    if (WaveOutHandle) waveOutReset(WaveOutHandle);
    ClearPause();
    TimerRandomPlay->stop();
    if (LogEnabled && LogFile) CloseLogFile();
    if (NoiseDeviceOpen) CloseNoiseDevice();
}

void TFormMain::MMWomDone(const platform::MessageEvent& message) {
    if (message.Message != platform::MM_WOM_DONE) return;
    // A completion from a device closed since belongs to no ring: handles
    // are never reused.
    if (!WaveOutHandle || message.WParam != reinterpret_cast<std::uintptr_t>(WaveOutHandle)) return;
    const auto* header = reinterpret_cast<const WAVEHDR*>(message.LParam);
    // A random source can pump messages while a segment is being chosen. Handling a completion
    // then would start a second fill inside the first and change CurrentBuffer under it, so the
    // header waits in order of arrival.
    if (RingFilling) {
        DeferredCompletions.push_back(header);
        return;
    }
    BufferDone(header);
    ReplayDeferredCompletions();
}

void TFormMain::MMWomFailed(const platform::MessageEvent& message) {
    if (message.Message != platform::MM_WOM_FAILED) return;
    // Only a run still going ends here: after a Stop or a refused write the
    // run has ended already, and its ring drains as usual.
    if (!WaveOutHandle || message.WParam != reinterpret_cast<std::uintptr_t>(WaveOutHandle)) return;
    if (PlayState != psPlayWav && PlayState != psMakeEvp && PlayState != psPlaySequences) return;
    if (PlayState == psMakeEvp) {
        NoteHeardBeforeFailure();
        // So that the stop keeps what was just noted.
        PlayState = psIdle;
    }
    StopAudio();
    // Stopped first: the buffers handed back drain the ring while the box is
    // shown, and none is refilled.
    ShowWaveOutError(static_cast<MMRESULT>(message.LParam));
}

void TFormMain::ReplayDeferredCompletions() {
    while (!RingFilling && !DeferredCompletions.empty()) {
        const WAVEHDR* header = DeferredCompletions.front();
        // Taken off the list before it is handled, because BufferDone can close the ring and clear
        // the list.
        DeferredCompletions.pop_front();
        BufferDone(header);
    }
}

void TFormMain::BufferDone(const WAVEHDR* header) {
    if (!WaveOutHandle || BufferCount <= 0) return;
    const std::int32_t slot = TakeReturnedSlot(header);
    if (slot < 0) return;
    switch (PlayState) {
    case psMakeEvp:
        RefillEvpSlot(slot);
        return;
    case psPlaySequences:
        SequenceReplayStep(slot);
        return;
    case psNone:
    case psIdle:
    case psPlayWav:
    case psRecord:
        break;
    }
    // A plain play, or a run that has ended: the ring drains.
    if (BuffersQueued > 0)
        CurrentBuffer = SoundingSlot();
    else
        CloseDrainedRing();
}

void TFormMain::CloseDrainedRing() {
    DeferredCompletions.clear();
    CloseOutputDevice();
    if (SequenceRecording) EndSessionSequence();
    for (std::vector<std::uint8_t>& block : SlotData) std::vector<std::uint8_t>().swap(block);
    ClearPause();
}

void TFormMain::ShowWaveOutError(MMRESULT error) {
    char text[256];
    waveOutGetErrorText(error, text, sizeof text);
    platform::MessageBox(this, QString::fromLocal8Bit(text), "Wave Out Error",
                         platform::MB_OK | platform::MB_ICONERROR);
}

void TFormMain::ShowWaveInError(MMRESULT error) {
    char text[256];
    waveInGetErrorText(error, text, sizeof text);
    platform::MessageBox(this, QString::fromLocal8Bit(text), "Record In Error",
                         platform::MB_OK | platform::MB_ICONERROR);
}
