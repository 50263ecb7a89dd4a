#pragma once
// What the tests on ALSA's "null" devices share: the format they probe with,
// and running the event loop while the backend's threads move the sound.

#include "platform/wave.h"
#include "platform/wave_alsa.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace engine_test {

// CI (CI=true) must exercise the real ALSA path, so there a missing "null"
// device fails the test instead of skipping it.
inline bool AlsaRequired() {
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

// Ends the test (or its SetUp) when the probe of the null device failed.
#define REQUIRE_ALSA_NULL(probeResult, device)                                             \
    do {                                                                                   \
        if ((probeResult) != MMSYSERR_NOERROR) {                                           \
            if (::engine_test::AlsaRequired()) FAIL() << "ALSA cannot open " device " in CI"; \
            GTEST_SKIP() << "ALSA cannot open " device " here";                            \
        }                                                                                  \
    } while (0)

inline WAVEFORMATEX Mono16At8000() {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 1;
    f.nSamplesPerSec = 8000;
    f.wBitsPerSample = 16;
    f.nBlockAlign = 2;
    f.nAvgBytesPerSec = 16000;
    return f;
}

// Installs the real backend over "null" in both directions; false where
// ALSA cannot open it here.
inline bool UseAlsaNull() {
    platform::SetWaveBackend(platform::MakeAlsaWaveBackend({"null"}, {"null"}));
    const WAVEFORMATEX f = Mono16At8000();
    return waveOutOpen(nullptr, 0, &f, nullptr, 0, WAVE_FORMAT_QUERY) == MMSYSERR_NOERROR &&
           waveInOpen(nullptr, 0, &f, nullptr, 0, WAVE_FORMAT_QUERY) == MMSYSERR_NOERROR;
}

// Runs the event loop until done() or the deadline; done() at the end.
inline bool RunUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}

}  // namespace engine_test
