// Live audio input: one capture buffer that is the sound itself, refilled by
// the live-source device without end while EVPs are cut from it.

#include "app/main.h"
#include "app/settings.h"
#include "engine/recparam.h"
#include "platform/application.h"
#include "platform/dialogs.h"

#include <QAction>

#include <new>

bool TFormMain::SetLiveAudio(bool on) {
    MenuExtrasLive->setChecked(on);
    if (!on) {
        if (LiveActive) {
            LiveActive = false;
            // The reset hands the buffer back before it returns; its message
            // comes from a closed device and is dropped.
            waveInReset(LiveWaveInHandle);
            LiveBufferPending = false;
            waveInUnprepareHeader(LiveWaveInHandle, &LiveHeader, sizeof(WAVEHDR));
            waveInClose(LiveWaveInHandle);
            LiveWaveInHandle = nullptr;
            ClearWav();
        }
        SetPlayState(psIdle);
        return true;
    }

    if (!AskInputFormat(&TFormRecParam::ShowLiveAudioSourceOptions, LiveFormat)) return false;
    WaveFormat = LiveFormat;
    if (!OpenInputDevice(LiveWaveInHandle, FormSettings->ComboBoxDeviceLiveAudioSource, LiveFormat)) return false;
    LiveActive = true;

    // DataSize counts bytes in 32 signed bits.
    const std::int64_t size = std::int64_t{FormRecParam->CSpinEditLiveAudioSourceTimeSeconds->Value()} *
                              LiveFormat.nSamplesPerSec * LiveFormat.nBlockAlign;
    SampleData.reset();
    if (size <= 0 || size > INT32_MAX) {
        platform::ErrorBox(this,
                           QString("A live audio buffer of %1 bytes is too large. Choose a shorter buffer time or a "
                                   "lower sample rate.")
                               .arg(size));
        SetLiveAudio(false);
        return false;
    }
    SampleData.reset(new (std::nothrow) std::uint8_t[std::size_t(size)]);
    if (!SampleData) {
        platform::ErrorBox(this, "Failed to allocate memory.");
        SetLiveAudio(false);
        return false;
    }
    DataSize = static_cast<std::int32_t>(size);
    FrameSize = (LiveFormat.wBitsPerSample / 8) * LiveFormat.nChannels;
    SampleCount = DataSize / FrameSize;
    FileSampleRate = static_cast<std::int32_t>(LiveFormat.nSamplesPerSec);
    if (!StartLiveBuffer()) {
        SetLiveAudio(false);
        return false;
    }
    SetPlayState(psIdle);
    setWindowTitle("Initializing Live Audio Mode ...");
    platform::SetApplicationTitle("Initializing Live Audio Mode ...");
    return true;
}

bool TFormMain::StartLiveBuffer() {
    LiveHeader = WAVEHDR{};
    LiveHeader.lpData = SampleData.get();
    LiveHeader.dwBufferLength = static_cast<std::uint32_t>(DataSize);
    MMRESULT result = waveInPrepareHeader(LiveWaveInHandle, &LiveHeader, sizeof(WAVEHDR));
    if (result == MMSYSERR_NOERROR) result = waveInAddBuffer(LiveWaveInHandle, &LiveHeader, sizeof(WAVEHDR));
    if (result != MMSYSERR_NOERROR) {
        ShowWaveInError(result);
        return false;
    }
    // Queued: from now on the device owns the buffer, whatever the start does.
    LiveBufferPending = true;
    result = waveInStart(LiveWaveInHandle);
    if (result != MMSYSERR_NOERROR) {
        ShowWaveInError(result);
        return false;
    }
    return true;
}

void TFormMain::LiveBufferDone() {
    LiveBufferPending = false;
    waveInUnprepareHeader(LiveWaveInHandle, &LiveHeader, sizeof(WAVEHDR));
    if (!LiveActive) return;
    ShowWavInfo("Live Audio Source", false);
    // Between a Stop and the return of the last output buffer the controls
    // keep the playing configuration; enabling them early would let a new
    // playback open a second device over the draining one.
    if (!(PlayState == psIdle && WaveOutHandle)) SetPlayState(PlayState);
    if (!StartLiveBuffer()) {
        StopAudio();
        SetLiveAudio(false);
    }
}
