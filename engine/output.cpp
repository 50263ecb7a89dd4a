// The playback device and its ring of buffer headers: opening, playing the
// whole sound, pause, stop, and the handling of every returned buffer.

#include "app/main.h"
#include "app/settings.h"
#include "platform/application.h"
#include "platform/dialogs.h"

#include <QTimer>

bool TFormMain::OpenPlaybackDevice() {
    const int item = FormSettings ? FormSettings->ComboBoxDevicePlayback->currentIndex() : -1;
    const unsigned device = item < 0 ? WAVE_MAPPER : unsigned(item);
    ApplySpeed();
    MMRESULT result = waveOutOpen(&WaveOutHandle, device, &WaveFormat, nullptr, 0, WAVE_FORMAT_QUERY);
    if (result == MMSYSERR_NOERROR)
        result = waveOutOpen(&WaveOutHandle, device, &WaveFormat, this, 0, CALLBACK_WINDOW);
    if (result != MMSYSERR_NOERROR) {
        WaveOutHandle = nullptr;
        ShowWaveOutError(result);
        return false;
    }
    return true;
}

void TFormMain::PlayWavFile() {
    if (!OpenPlaybackDevice()) return;
    SetPlayState(psPlayWav);

    CurrentBuffer = 0;
    WAVEHDR& header = WaveHeaders[0];
    header = WAVEHDR{};
    header.lpData = SampleData.get();
    header.dwBufferLength = std::uint32_t(DataSize);

    MMRESULT result = waveOutPrepareHeader(WaveOutHandle, &header, sizeof header);
    if (result != MMSYSERR_NOERROR) {
        ShowWaveOutError(result);
        waveOutClose(WaveOutHandle);
        WaveOutHandle = nullptr;
        SetPlayState(psIdle);
        return;
    }
    result = waveOutWrite(WaveOutHandle, &header, sizeof header);
    if (result != MMSYSERR_NOERROR) {
        ShowWaveOutError(result);
        waveOutReset(WaveOutHandle);
        waveOutUnprepareHeader(WaveOutHandle, &header, sizeof header);
        waveOutClose(WaveOutHandle);
        WaveOutHandle = nullptr;
        SetPlayState(psIdle);
        return;
    }
    BufferCount = kRingSlots;
    BuffersQueued = 1;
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

void TFormMain::StopAudio() {
    if (PlayState == psRecord) {
        PlayState = psIdle;
        waveInReset(WaveInHandle);
        return;
    }
    // The controls keep the playing configuration until the ring has drained.
    PlayState = psIdle;
    if (WaveOutHandle) waveOutReset(WaveOutHandle);
    Paused = false;
    ButtonPause->setChecked(false);
    MenuFilePause->setChecked(false);
    TimerRandomPlay->stop();
    if (LogEnabled && LogFile) {
        std::fclose(LogFile);
        LogFile = nullptr;
    }
    if (NoiseDeviceOpen) CloseNoiseDevice();
}

void TFormMain::MMWomDone(const platform::MessageEvent& message) {
    if (message.Message != platform::MM_WOM_DONE) return;
    if (RingFilling) {
        ++DeferredCompletions;
        return;
    }
    BufferDone();
    ReplayDeferredCompletions();
}

void TFormMain::ReplayDeferredCompletions() {
    while (!RingFilling && DeferredCompletions > 0) {
        --DeferredCompletions;
        BufferDone();
    }
}

void TFormMain::BufferDone() {
    // A completion that no queued buffer stands for (the ring has drained
    // already) changes nothing.
    if (!WaveOutHandle || BuffersQueued <= 0 || BufferCount <= 0) return;
    waveOutUnprepareHeader(WaveOutHandle, &WaveHeaders[CurrentBuffer], sizeof(WAVEHDR));
    --BuffersQueued;
    switch (PlayState) {
    case psMakeEvp:
        RefillEvpSlot();
        break;
    case psPlaySequences:
        SequenceReplayStep();
        break;
    default:
        CurrentBuffer = (CurrentBuffer + 1) % BufferCount;
        if (BuffersQueued == 0) CloseDrainedRing();
        break;
    }
}

void TFormMain::CloseDrainedRing() {
    waveOutClose(WaveOutHandle);
    WaveOutHandle = nullptr;
    DeferredCompletions = 0;
    SetPlayState(psIdle);
    if (SequenceRecording) EndSessionSequence();
    for (std::vector<std::uint8_t>& block : SlotData) std::vector<std::uint8_t>().swap(block);
    Paused = false;
    ButtonPause->setChecked(false);
    MenuFilePause->setChecked(false);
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
