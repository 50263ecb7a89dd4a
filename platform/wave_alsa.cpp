/*
 * Moves sound between a WavePort's ring and an ALSA PCM, one period at a time, on a thread that
 * each open stream owns. The GUI thread only sets flags under mutex_ and waits until that thread
 * has applied them between two transfers, so while the thread lives it alone starts, stops and
 * feeds the PCM. Transfer exchanges bytes with the ring, advances the port's clock and then
 * signals progress; Pace holds the loop to the wall clock when the device does not block. The
 * backend turns device numbers into PCM names, opens the PCM and hands it to the stream, which
 * closes it.
 */
#include "platform/wave_alsa.h"

#include "platform/alsa_devices.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Device buffer. A pause of a device that cannot pause, or a reset, drops at
// most this much of what was already handed over.
constexpr unsigned kLatencyMicroseconds = 100000;

// The sizes are what ALSA granted, not what was asked for. Nothing here closes the handle: whoever
// receives a filled record must do so.
struct Pcm {
    snd_pcm_t* handle = nullptr;
    std::uint32_t buffer = 0;  // frames
    std::uint32_t period = 0;
};

// Fills *pcm only on success; after a failure the handle is already closed and the caller has
// nothing to release.
MMRESULT OpenPcm(const std::string& name, WaveDirection direction, const WAVEFORMATEX& format, Pcm* pcm) {
    snd_pcm_t* handle = nullptr;
    const snd_pcm_stream_t stream =
        direction == WaveDirection::Output ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
    // Opened without blocking so that a busy device fails at once; the
    // transfers themselves block.
    int err = snd_pcm_open(&handle, name.c_str(), stream, SND_PCM_NONBLOCK);
    if (err < 0) {
        if (err == -EBUSY || err == -EAGAIN) return MMSYSERR_ALLOCATED;
        return err == -ENOMEM ? MMSYSERR_NOMEM : MMSYSERR_NODRIVER;
    }
    // Back to blocking mode, so that reads and writes wait for the device and thereby time the
    // stream's thread.
    snd_pcm_nonblock(handle, 0);
    err = snd_pcm_set_params(handle, format.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE,
                             SND_PCM_ACCESS_RW_INTERLEAVED, format.nChannels, format.nSamplesPerSec,
                             1 /* resample in the plug layer */, kLatencyMicroseconds);
    snd_pcm_uframes_t buffer = 0;
    snd_pcm_uframes_t period = 0;
    if (err == 0) err = snd_pcm_get_params(handle, &buffer, &period);
    if (err < 0) {
        snd_pcm_close(handle);
        return err == -EBUSY ? MMSYSERR_ALLOCATED : WAVERR_BADFORMAT;
    }
    pcm->handle = handle;
    // Both sizes end up at least 1, and the period never exceeds the buffer. A period of 0 would
    // make Transfer move nothing and the loop spin.
    pcm->buffer = static_cast<std::uint32_t>(std::max<snd_pcm_uframes_t>(buffer, 1));
    pcm->period = static_cast<std::uint32_t>(std::clamp<snd_pcm_uframes_t>(period, 1, pcm->buffer));
    return MMSYSERR_NOERROR;
}

class AlsaStream final : public WaveStream {
public:
    AlsaStream(const Pcm& pcm, WavePort& port)
        : pcm_(pcm.handle), port_(port), output_(port.Direction() == WaveDirection::Output),
          buffer_(pcm.buffer), period_(pcm.period), rate_(port.Format().nSamplesPerSec),
          frameBytes_(port.FrameBytes()), silence_(port.Format().wBitsPerSample == 8 ? 0x80 : 0),
          data_(std::size_t{period_} * frameBytes_) {
        // If the query fails, canPause_ stays false and Suspend falls back to dropping.
        snd_pcm_hw_params_t* hw = nullptr;
        if (snd_pcm_hw_params_malloc(&hw) == 0) {
            canPause_ = snd_pcm_hw_params_current(pcm_, hw) == 0 && snd_pcm_hw_params_can_pause(hw);
            snd_pcm_hw_params_free(hw);
        }
        // Started last, because Run uses the fields set above at once.
        thread_ = std::thread([this] { Run(); });
    }

    ~AlsaStream() override {
        {
            // Set under the lock, so the thread cannot miss it between testing its wait condition
            // and falling asleep.
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        cv_.notify_all();
        // The join must precede the close, since a transfer still under way uses the PCM and the
        // port.
        thread_.join();
        snd_pcm_drop(pcm_);
        snd_pcm_close(pcm_);
    }

    std::uint32_t PeriodFrames() const override { return period_; }
    // A quarter second of sound or four periods: room for the GUI thread to
    // be late without the device running dry.
    std::uint32_t RingFrames() const override { return std::max(4 * period_, rate_ / 4); }
    void Start() override {
        Request([this] { wantRun_ = true; });
    }
    void Stop() override {
        Request([this] { wantRun_ = false; });
    }
    // Leaves wantRun_ alone, so a running stream carries on with an emptied device.
    void Flush() override {
        Request([this] { flush_ = true; });
    }

private:
    // Makes the change and numbers it under one lock. If requested_ goes from 4 to 5, the wait
    // ends when Apply has set applied_ to 5.
    template <class Change>
    void Request(Change change) {
        std::unique_lock lock(mutex_);
        change();
        ++requested_;
        cv_.notify_all();
        // The thread answers within one period; a device that hangs must not
        // hang the window for good.
        cv_.wait_for(lock, std::chrono::seconds(2), [this] { return applied_ == requested_; });
    }

    void Run();
    void Apply(bool* running);
    void Transfer();
    void WriteAll();
    std::uint32_t ReadAll();
    bool Recover(int err);
    void Suspend();
    void Resume();
    void RestartPacing();
    void Pace(std::unique_lock<std::mutex>& lock);

    snd_pcm_t* const pcm_;
    WavePort& port_;
    const bool output_;
    const std::uint32_t buffer_;
    const std::uint32_t period_;
    const std::uint32_t rate_;
    const std::uint32_t frameBytes_;
    const std::uint8_t silence_;
    bool canPause_ = false;

    // The thread's own.
    std::vector<std::uint8_t> data_;
    bool paused_ = false;  // snd_pcm_pause in effect
    bool broken_ = false;  // the PCM failed for good: keep time without it
    // The pacing clock: paceFrames_ frames have been moved since paceStart_. WriteAll and ReadAll
    // shift it whenever the device itself sets the speed.
    SteadyClock::time_point paceStart_{};
    std::uint64_t paceFrames_ = 0;

    // Shared with the GUI thread, under mutex_.
    std::mutex mutex_;
    // Shared by both directions, requests to the thread and answers from it, hence notify_all and
    // a condition on every wait.
    std::condition_variable cv_;
    bool wantRun_ = false;
    bool flush_ = false;
    bool quit_ = false;
    std::uint64_t requested_ = 0;
    std::uint64_t applied_ = 0;

    std::thread thread_;
};

// Holds mutex_ except while transferring or waiting, so flags change only between periods and
// Apply sees a consistent set.
void AlsaStream::Run() {
    std::unique_lock lock(mutex_);
    bool running = false;
    for (;;) {
        if (applied_ != requested_) Apply(&running);
        if (quit_) return;
        if (!running) {
            cv_.wait(lock, [this] { return quit_ || applied_ != requested_; });
            continue;
        }
        // Released because a transfer can block for about a period; the GUI thread can post a
        // request meanwhile.
        lock.unlock();
        Transfer();
        lock.lock();
        Pace(lock);
    }
}

// Called with mutex_ held. The flush comes before the run change, so a stream that is to start
// afterwards finds the device already emptied.
void AlsaStream::Apply(bool* running) {
    if (flush_) {
        flush_ = false;
        snd_pcm_drop(pcm_);
        // The drop ended any pause; left set, the flag would make Resume try to release a pause
        // that no longer exists.
        paused_ = false;
        // A dropped PCM must be prepared before it takes data again. A stopped one is left as it
        // is, since Resume prepares it.
        if (*running) snd_pcm_prepare(pcm_);
        RestartPacing();
    }
    if (wantRun_ != *running) {
        *running = wantRun_;
        if (*running)
            Resume();
        else
            Suspend();
    }
    // One pass answers every request made so far, because the flags hold their combined result.
    applied_ = requested_;
    cv_.notify_all();
}

// A hardware pause keeps the frames in the device, so output continues where it stopped. Input,
// and output that cannot pause, lose what the device holds.
void AlsaStream::Suspend() {
    if (output_ && canPause_ && snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING && snd_pcm_pause(pcm_, 1) == 0) {
        paused_ = true;
        return;
    }
    snd_pcm_drop(pcm_);
}

void AlsaStream::Resume() {
    // Without this the time spent stopped would count as elapsed, and Pace would let the thread
    // rush to catch up.
    RestartPacing();
    if (paused_) {
        paused_ = false;
        // A released pause leaves the PCM running, so it must not be prepared; that would discard
        // the kept frames.
        if (snd_pcm_pause(pcm_, 0) == 0) return;
        snd_pcm_drop(pcm_);
    }
    if (snd_pcm_state(pcm_) != SND_PCM_STATE_PREPARED) snd_pcm_prepare(pcm_);
}

void AlsaStream::RestartPacing() {
    paceStart_ = SteadyClock::now();
    paceFrames_ = 0;
}

// One period: output plays the ring and silence for what it lacks; input
// hands what it captured to the ring.
void AlsaStream::Transfer() {
    std::uint32_t frames = period_;
    if (output_) {
        // With a period of 1000 frames of 4 bytes and 2400 bytes in the ring, the other 1600 bytes
        // become silence, and the clock still advances by 1000 frames.
        const std::size_t got = port_.Read(data_.data(), data_.size());
        std::memset(data_.data() + got, silence_, data_.size() - got);
        if (!broken_) WriteAll();
    } else if (!broken_) {
        frames = ReadAll();
    } else {
        // A broken input delivers silence, so queued buffers still fill and complete.
        std::memset(data_.data(), silence_, data_.size());
    }
    if (!output_) port_.Write(data_.data(), std::size_t{frames} * frameBytes_);
    // Progress comes last because it compares the point now reached with the one the core waits
    // for; both ring and clock must be up to date.
    port_.Advance(frames);
    port_.Progress();
    paceFrames_ += frames;
}

void AlsaStream::WriteAll() {
    const std::uint8_t* p = data_.data();
    snd_pcm_uframes_t left = period_;
    int failures = 0;
    while (left > 0) {
        // A full device is pacing us; our own clock then follows it.
        const snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_);
        // Too little room means the write will block with the device full. With 44100 frames
        // moved, a buffer of 4410 and a rate of 44100, the start is set 0.9 seconds back, the time
        // the device needed to play 39690 frames.
        if (avail >= 0 && static_cast<snd_pcm_uframes_t>(avail) < left) {
            paceStart_ = SteadyClock::now() -
                         std::chrono::duration_cast<SteadyClock::duration>(
                             std::chrono::duration<double>(double(paceFrames_) - buffer_) / rate_);
        }
        const snd_pcm_sframes_t r = snd_pcm_writei(pcm_, p, left);
        if (r > 0) {
            p += static_cast<std::size_t>(r) * frameBytes_;
            left -= static_cast<snd_pcm_uframes_t>(r);
            // Only failures in a row count: the ninth, or one Recover cannot mend, gives up the
            // PCM. A result of 0 counts too, so a device that takes nothing cannot hold the loop
            // forever.
            failures = 0;
        } else if (++failures > 8 || !Recover(static_cast<int>(r))) {
            broken_ = true;
            return;
        }
    }
}

std::uint32_t AlsaStream::ReadAll() {
    std::uint8_t* p = data_.data();
    snd_pcm_uframes_t got = 0;
    int failures = 0;
    while (got < period_) {
        const snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_);
        // The read is going to wait for the device. After the restart Transfer counts one period,
        // which Pace allows without a delay.
        if (avail >= 0 && static_cast<snd_pcm_uframes_t>(avail) < period_ - got) RestartPacing();
        const snd_pcm_sframes_t r = snd_pcm_readi(pcm_, p, period_ - got);
        if (r > 0) {
            p += static_cast<std::size_t>(r) * frameBytes_;
            got += static_cast<snd_pcm_uframes_t>(r);
            failures = 0;
        } else if (++failures > 8 || !Recover(static_cast<int>(r))) {
            broken_ = true;
            // Keeps the frames already captured and fills up the rest, so the caller still gets a
            // whole period.
            std::memset(p, silence_, (period_ - got) * frameBytes_);
            return period_;
        }
    }
    return period_;
}

// Underrun or overrun: prepare again. Suspended (the machine slept): resume,
// or prepare when the device cannot.
bool AlsaStream::Recover(int err) {
    // True means that the transfer may be tried again; nothing needs repair in these cases.
    if (err == 0 || err == -EINTR || err == -EAGAIN) return true;
    if (err == -EPIPE) return snd_pcm_prepare(pcm_) == 0;
    if (err == -ESTRPIPE) {
        int e = snd_pcm_resume(pcm_);
        // Waits about a second at most for the device to wake.
        for (int i = 0; e == -EAGAIN && i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            e = snd_pcm_resume(pcm_);
        }
        return e == 0 || snd_pcm_prepare(pcm_) == 0;
    }
    return false;
}

// Devices that never block (the "null" PCM, a broken device) would run as
// fast as the processor: keep within one device buffer of the wall clock.
void AlsaStream::Pace(std::unique_lock<std::mutex>& lock) {
    // Output may run ahead by what the device can hold. At a rate of 44100 with a buffer of 4410,
    // 8820 frames are due 0.1 seconds after paceStart_. A request or quit ends the wait early.
    const std::uint64_t ahead = output_ ? buffer_ : period_;
    if (paceFrames_ <= ahead) return;
    const auto due = paceStart_ + std::chrono::duration_cast<SteadyClock::duration>(
                                      std::chrono::duration<double>(double(paceFrames_ - ahead) / rate_));
    cv_.wait_until(lock, due, [this] { return quit_ || applied_ != requested_; });
}

class AlsaBackend final : public WaveBackend {
public:
    AlsaBackend() = default;
    // The given names serve both as the shown text and as the PCMs to open; listed_ keeps ALSA
    // from being asked for its own.
    AlsaBackend(std::vector<std::string> outputs, std::vector<std::string> inputs) {
        names_[0] = pcms_[0] = std::move(outputs);
        names_[1] = pcms_[1] = std::move(inputs);
        listed_ = true;
    }

    std::vector<std::string> DeviceNames(WaveDirection direction) override {
        List();
        return names_[Index(direction)];
    }

    // Really opens the device and closes it again, so a busy one answers MMSYSERR_ALLOCATED
    // whatever the format.
    MMRESULT Query(WaveDirection direction, unsigned deviceId, const WAVEFORMATEX& format) override {
        Pcm pcm;
        const MMRESULT r = OpenPcm(Name(direction, deviceId), direction, format, &pcm);
        if (r == MMSYSERR_NOERROR) snd_pcm_close(pcm.handle);
        return r;
    }

    MMRESULT Open(WaveDirection direction, unsigned deviceId, const WAVEFORMATEX& format, WavePort& port,
                  std::unique_ptr<WaveStream>* stream) override {
        Pcm pcm;
        const MMRESULT r = OpenPcm(Name(direction, deviceId), direction, format, &pcm);
        if (r != MMSYSERR_NOERROR) return r;
        *stream = std::make_unique<AlsaStream>(pcm, port);
        return MMSYSERR_NOERROR;
    }

private:
    static int Index(WaveDirection direction) { return direction == WaveDirection::Output ? 0 : 1; }

    std::string Name(WaveDirection direction, unsigned deviceId) {
        List();
        const auto& pcms = pcms_[Index(direction)];
        // WAVE_MAPPER is the largest unsigned value and so always lands on "default", as does any
        // number past the list.
        return deviceId < pcms.size() ? pcms[deviceId] : std::string("default");
    }

    // Read once, so that device numbers keep their meaning for the whole run.
    void List() {
        if (listed_) return;
        // Set before asking, so a failed query is not repeated and the lists stay empty for the
        // run.
        listed_ = true;
        void** hints = nullptr;
        if (snd_device_name_hint(-1, "pcm", &hints) < 0) return;
        std::vector<PcmHint> found;
        for (void** h = hints; *h; ++h) {
            char* name = snd_device_name_get_hint(*h, "NAME");
            char* desc = snd_device_name_get_hint(*h, "DESC");
            char* ioid = snd_device_name_get_hint(*h, "IOID");  // null: both directions
            if (name) found.push_back({name, desc ? desc : "", ioid ? ioid : ""});
            // ALSA allocates these strings for the caller; free accepts the null of an absent
            // hint.
            std::free(name);
            std::free(desc);
            std::free(ioid);
        }
        snd_device_name_free_hint(hints);
        for (int i = 0; i < 2; ++i)
            for (PcmChoice& choice : ChoosePcmDevices(found, i == 0, SoundServerRunning)) {
                // Both lists grow together, so one device number selects the shown name and the
                // PCM that belongs to it.
                names_[i].push_back(std::move(choice.shown));
                pcms_[i].push_back(std::move(choice.pcm));
            }
    }

    bool listed_ = false;
    std::vector<std::string> names_[2];  // as the lists show them
    std::vector<std::string> pcms_[2];   // what each opens
};

}  // namespace

std::unique_ptr<WaveBackend> MakeAlsaWaveBackend() { return std::make_unique<AlsaBackend>(); }

std::unique_ptr<WaveBackend> MakeAlsaWaveBackend(std::vector<std::string> outputs, std::vector<std::string> inputs) {
    return std::make_unique<AlsaBackend>(std::move(outputs), std::move(inputs));
}

}  // namespace platform
