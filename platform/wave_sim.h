#pragma once
// A sound-device backend for tests: no threads, devices and formats chosen by
// the test, and time that moves only when the test advances a device. It logs
// every device call, keeps the bytes each output device played, feeds
// scripted bytes to input devices, and can make any call fail.
//
//   platform::SimWave& sim = platform::InstallSimulatedWave();
//   sim.SetDevices(platform::WaveDirection::Output, {"Speakers"});
//   ... the program opens device 0 and writes buffers ...
//   sim.CompleteHead(handle);               // or AdvanceOutput(frames)
//   QCoreApplication::sendPostedEvents();   // delivers MM_WOM_DONE
//
// Advancing services the device at once, so completions are already marked
// done and posted when it returns. Nothing moves while an output device is
// paused or an input device is not started.

#include "platform/wave.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class SimWave final : public WaveBackend {
public:
    // Whether a device (its number; WAVE_MAPPER is device 0) takes a format.
    using FormatPolicy = std::function<bool(unsigned device, const WAVEFORMATEX& format)>;

    SimWave();
    ~SimWave() override;

    // --- set-up ---
    // Defaults: one output "Simulated output", one input "Simulated input",
    // every PCM format accepted, a period of 256 frames.
    void SetDevices(WaveDirection direction, std::vector<std::string> names);
    void SetFormatPolicy(WaveDirection direction, FormatPolicy accepts);
    void SetPeriodFrames(std::uint32_t frames);  // for devices opened afterwards
    // The device applies the playback rate itself (the layer then does not
    // resample, and the played bytes keep the written ones).
    void SetNativeRate(bool native);
    // Calls whose log line holds every word of pattern (the first word is the
    // call name, e.g. "waveOutOpen window") fail with result, the next times
    // times, or always with -1.
    void Fail(const std::string& pattern, MMRESULT result, int times = -1);
    void ClearFailures();
    // Device `device` (open or opened later) stops answering, as a driver
    // that blocks for good: it moves no more frames, and the layer's requests
    // to it (start, stop, flush, close) get no answer.
    void StopAnswering(WaveDirection direction, unsigned device);
    // The open streams of device `device` fail for good with error, as a
    // device that is pulled out while it runs: the layer notices at once
    // (GUI thread), and they move no more frames.
    void FailDevice(WaveDirection direction, unsigned device, MMRESULT error);
    // The call log is on from the start. A benchmark turns it off, and the
    // layer then builds no call lines, as with a real device, while no
    // failure is set.
    void SetCallLog(bool on);

    // --- driving (GUI thread) ---
    // Plays frames of the device's time: bytes of the queued buffers, or
    // silence while there are none. False for a handle that is not open.
    bool AdvanceOutput(HWAVEOUT handle, std::uint64_t frames);
    void AdvanceOutput(std::uint64_t frames);  // every open output device
    // Plays until the buffer at the head of the queue is done; false when
    // there is none or the device is paused.
    bool CompleteHead(HWAVEOUT handle);
    // Captures frames: scripted bytes first, then silence.
    bool AdvanceInput(HWAVEIN handle, std::uint64_t frames);
    void AdvanceInput(std::uint64_t frames);
    bool CompleteHead(HWAVEIN handle);
    // Bytes that input device `device` captures next, in order.
    void AppendInput(unsigned device, std::string_view bytes);

    // --- observing ---
    // One line per call, e.g. "waveOutOpen dev=0 44100/16/2 window",
    // "waveOutWrite dev=0 4410", "waveInReset dev=?" (a handle not open).
    std::vector<std::string> log;
    // The bytes output device `device` took from buffers, in order, without
    // the silence it played while none was queued.
    std::string Played(unsigned device) const;
    void ClearPlayed();
    std::vector<HWAVEOUT> OpenOutputs() const;
    std::vector<HWAVEIN> OpenInputs() const;

    // --- WaveBackend ---
    std::vector<std::string> DeviceNames(WaveDirection direction) override;
    MMRESULT Query(WaveDirection direction, unsigned deviceId, const WAVEFORMATEX& format) override;
    MMRESULT Open(WaveDirection direction, unsigned deviceId, const WAVEFORMATEX& format, WavePort& port,
                  std::unique_ptr<WaveStream>* stream) override;
    bool InterceptsCalls() const override { return callLog_ || !failures_.empty(); }
    MMRESULT Intercept(const std::string& call) override;

private:
    class Stream;
    struct Failure {
        std::vector<std::string> words;
        MMRESULT result;
        int times;
    };
    struct Script {
        std::string bytes;
        std::size_t at = 0;
    };

    static int Index(WaveDirection direction) { return direction == WaveDirection::Output ? 0 : 1; }
    Stream* Find(WaveDirection direction, std::uintptr_t handle) const;
    void Capture(Stream& stream, std::uint64_t frames);

    std::vector<std::string> names_[2];
    FormatPolicy policy_[2];
    std::uint32_t period_ = 256;
    bool nativeRate_ = false;
    bool callLog_ = true;
    std::vector<Failure> failures_;
    std::set<std::pair<int, unsigned>> silent_;  // direction index, device
    std::map<unsigned, std::string> played_;
    std::map<unsigned, Script> input_;
    std::vector<Stream*> streams_;
};

// Installs a fresh simulated backend (closing every open device) and returns
// it; the reference holds until the next InstallSimulatedWave or SetWaveBackend.
SimWave& InstallSimulatedWave();

}  // namespace platform
