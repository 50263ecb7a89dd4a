// The sound-card random source: one small capture of input noise for every
// number drawn, boosted and shown on the level meter like a recording.

#include "app/main.h"
#include "app/settings.h"
#include "engine/effects/boost.h"
#include "engine/reclevel.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "random/manual_rng.h"
#include "random/random_service.h"
#include "random/random_state.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace {

constexpr std::uint32_t kNoiseBytes = 64;  // 32 samples of 16 bits

void FillNoiseFormat(WAVEFORMATEX& format, std::uint32_t rate) {
    format = WAVEFORMATEX{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = rate;
    format.nAvgBytesPerSec = rate * 2;
    format.nBlockAlign = 2;
    format.wBitsPerSample = 16;
    format.cbSize = 0;
}

}  // namespace

bool TFormMain::RefillNoiseSamples(std::int32_t need) {
    // Two devices on one input would take it from each other.
    if (WaveInHandle || LiveActive) {
        AbortEvp = true;
        // A Stop now would end the recording, which must go on.
        if (PlayState != psRecord) StopAudio();
        platform::ErrorBox(this,
                           "The sound card input is in use by the recording or the live audio source. "
                           "Choose another random source.");
        return false;
    }

    if (!NoiseDeviceOpen) {
        const std::uint32_t loaded = WavLoaded ? WaveFormat.nSamplesPerSec : 0;
        FillNoiseFormat(NoiseFormat, MenuPrefRndSrcRecBest->isChecked() || loaded == 0 ? 44100 : loaded);
        const unsigned device = SelectedDevice(FormSettings->ComboBoxDeviceRandomSource);
        MMRESULT result = waveInOpen(&NoiseWaveInHandle, device, &NoiseFormat, nullptr, 0, WAVE_FORMAT_QUERY);
        if (result != MMSYSERR_NOERROR) {
            FillNoiseFormat(NoiseFormat, loaded);
            result = waveInOpen(&NoiseWaveInHandle, device, &NoiseFormat, nullptr, 0, WAVE_FORMAT_QUERY);
            if (result != MMSYSERR_NOERROR) return NoiseCaptureFailed(result);
        }
        result = waveInOpen(&NoiseWaveInHandle, device, &NoiseFormat, this, 0, CALLBACK_NULL);
        if (result != MMSYSERR_NOERROR) {
            NoiseWaveInHandle = nullptr;
            return NoiseCaptureFailed(result);
        }
        NoiseDeviceOpen = true;
    }

    NoiseHeader = WAVEHDR{};
    NoiseHeader.lpData = reinterpret_cast<std::uint8_t*>(RandomSamples);
    NoiseHeader.dwBufferLength = kNoiseBytes;
    for (MMRESULT (*step)(HWAVEIN, WAVEHDR*, unsigned) : {waveInPrepareHeader, waveInAddBuffer})
        if (const MMRESULT result = step(NoiseWaveInHandle, &NoiseHeader, sizeof(WAVEHDR)))
            return NoiseCaptureFailed(result);
    if (const MMRESULT result = waveInStart(NoiseWaveInHandle)) return NoiseCaptureFailed(result);

    // The window stays responsive while the input fills the buffer; the
    // ticks bring the loop back to look at the flag and the clock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(NoiseTimeoutMs);
    QTimer tick;
    tick.start(5);
    bool timedOut = false;
    while (!(NoiseHeader.dwFlags & WHDR_DONE) && NoiseDeviceOpen) {
        if (std::chrono::steady_clock::now() >= deadline) {
            timedOut = true;
            break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (!NoiseDeviceOpen) {
        // Stopped meanwhile: the run ends, nothing to report.
        AbortEvp = true;
        return false;
    }
    const std::int32_t samples = timedOut ? 0 : std::int32_t(NoiseHeader.dwBytesRecorded / 2);
    if (!timedOut) waveInUnprepareHeader(NoiseWaveInHandle, &NoiseHeader, sizeof(WAVEHDR));
    if (samples < need) {
        AbortEvp = true;
        StopAudio();
        platform::ErrorBox(this, "Couldn't read any wave data from the sound card.");
        return false;
    }

    const int peak = BoostAndMeasure(NoiseHeader.lpData, std::uint32_t(samples), 1, 16,
                                     FormRecLevel->CheckBoxBoost->isChecked(), FormRecLevel->GetBoostFactor());
    FormRecLevel->ShowInputLevel(peak, 16);
    RandomCount = samples;
    RandomIndex = 0;
    return true;
}

bool TFormMain::NoiseCaptureFailed(MMRESULT error) {
    AbortEvp = true;
    StopAudio();
    ShowWaveInError(error);
    return false;
}

void RandomState::CloseNoiseDevice() {
    // The reset hands the buffer back done, with what it holds so far.
    waveInReset(NoiseWaveInHandle);
    waveInClose(NoiseWaveInHandle);
    NoiseWaveInHandle = nullptr;
    NoiseDeviceOpen = false;
}

bool RandomState::SetUpNoiseSource() { return true; }

bool TFormMain::DrawNoiseNumber(std::int32_t n, std::int32_t need, RandomDraw& draw) {
    // A fresh capture on every call.
    return RefillNoiseSamples(need) && DrawSampleNumber(n, need, draw);
}
