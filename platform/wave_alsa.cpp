// The ALSA backend: each open device's PCM thread and the GUI thread's side of it.

#include "platform/wave_alsa.h"

#include "platform/alsa_devices.h"

#include <alsa/asoundlib.h>

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Device buffer. A pause of a device that cannot pause, or a reset, drops at
// most this much of what was already handed over.
constexpr unsigned kLatencyMicroseconds = 100000;

// How long a wave call waits for a device's thread. A device answers within
// one period; one whose thread has been inside a single ALSA call this long
// has stopped answering.
constexpr SteadyClock::duration kAnswerTime = std::chrono::seconds(2);

// How long the start waits to learn whether "default" opens.
constexpr SteadyClock::duration kProbeTime = std::chrono::seconds(1);

std::atomic<int> threadsRunning{0};

// libasound reports what fails (a missing card, an unknown PCM) on stderr;
// here only when asked for, since the start probes devices that may not be
// there and every failure the user meets gets its own box.
void AlsaErrorHandler(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    const char* debug = std::getenv("TROMVALE_ALSA_DEBUG");
    if (!debug || std::strcmp(debug, "1") != 0) return;
    std::fprintf(stderr, "ALSA lib %s:%d:(%s) ", file, line, function);
    std::va_list args;
    va_start(args, fmt);
    std::vfprintf(stderr, fmt, args);
    va_end(args);
    if (err) std::fprintf(stderr, ": %s", snd_strerror(err));
    std::fputc('\n', stderr);
}

void RouteAlsaErrors() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(AlsaErrorHandler); });
}

// PCMs (by configuration and name) whose thread was let go while inside an
// ALSA call and has not come back: opening them again would only hang again.
struct StuckPcms {
    std::mutex mutex;
    std::multiset<std::pair<std::string, std::string>> names;
};

StuckPcms& Stuck() {
    static StuckPcms* stuck = new StuckPcms;  // outlives the detached threads
    return *stuck;
}

bool IsStuck(const std::string& config, const std::string& name) {
    StuckPcms& stuck = Stuck();
    std::lock_guard lock(stuck.mutex);
    return stuck.names.count({config, name}) > 0;
}

enum class Job {
    Probe,  // open and close again: does the PCM exist?
    Query,  // open, set the format, close again
    Run,    // open, set the format, then play or capture until told to quit
};

// What one device's thread shares with the GUI thread. Both hold it and the
// last to let go frees it, so a thread that comes back from a blocked ALSA
// call long after its device was closed still finds it. The PCM is not in
// here: only the thread ever touches it.
struct Shared {
    Shared(Job job, std::string name, std::string config, WaveDirection direction, const WAVEFORMATEX& format,
           WavePort* port)
        : job(job), name(std::move(name)), config(std::move(config)), output(direction == WaveDirection::Output),
          format(format), port(port), wantRun(job == Job::Run && output), requested(wantRun ? 1 : 0) {}

    // Fixed from the start.
    const Job job;
    const std::string name;
    const std::string config;  // added to the system's configuration
    const bool output;
    alignas(4) const WAVEFORMATEX format;

    // Since when the thread has been inside an ALSA call; 0 while it is not.
    std::atomic<SteadyClock::rep> busySince{0};
    // The PCM failed with an error it cannot recover from.
    std::atomic<bool> broken{false};

    std::mutex mutex;
    std::condition_variable cv;
    // Under mutex. No ALSA call is ever made while it is held.
    bool opened = false;  // result, buffer and period are set
    MMRESULT result = MMSYSERR_NOERROR;
    std::uint32_t buffer = 0;  // frames
    std::uint32_t period = 0;
    WavePort* port;            // null once the device has let the thread go
    bool quit = false;
    bool finished = false;     // the PCM is closed
    bool abandoned = false;    // let go before finished: listed in Stuck()
    bool wantRun;              // output plays as soon as it is open
    bool flush = false;
    std::uint64_t requested;
    std::uint64_t applied = 0;
};

// Waits until done() or the device has stopped answering: kAnswerTime (or
// bound) from now, or kAnswerTime after the thread entered the ALSA call it
// is still in, whichever comes first.
template <class Done>
bool WaitForAnswer(Shared& s, std::unique_lock<std::mutex>& lock, Done done, SteadyClock::duration bound = kAnswerTime) {
    const SteadyClock::time_point giveUp = SteadyClock::now() + bound;
    while (!done()) {
        SteadyClock::time_point until = giveUp;
        if (const SteadyClock::rep busy = s.busySince.load(std::memory_order_acquire))
            until = std::min(until, SteadyClock::time_point(SteadyClock::duration(busy)) + kAnswerTime);
        if (SteadyClock::now() >= until) return false;
        s.cv.wait_until(lock, until);
    }
    return true;
}

// The GUI thread lets the device's thread go, with the lock held. A thread
// still inside ALSA then keeps its PCM listed as stuck until it finishes.
void LetGo(Shared& s) {
    s.quit = true;
    s.port = nullptr;
    s.cv.notify_all();
    if (s.finished || s.abandoned) return;
    s.abandoned = true;
    StuckPcms& stuck = Stuck();
    std::lock_guard lock(stuck.mutex);
    stuck.names.insert({s.config, s.name});
}

// Whether the thread has been inside one ALSA call for longer than a device
// takes to answer.
bool Hung(const Shared& s) {
    const SteadyClock::rep busy = s.busySince.load(std::memory_order_acquire);
    return busy != 0 && SteadyClock::now() >= SteadyClock::time_point(SteadyClock::duration(busy)) + kAnswerTime;
}

// Marks the thread as inside ALSA for the scope.
class InsideAlsa {
public:
    explicit InsideAlsa(Shared& s) : s_(s) {
        s_.busySince.store(std::max<SteadyClock::rep>(SteadyClock::now().time_since_epoch().count(), 1),
                           std::memory_order_release);
    }
    ~InsideAlsa() { s_.busySince.store(0, std::memory_order_release); }
    InsideAlsa(const InsideAlsa&) = delete;
    InsideAlsa& operator=(const InsideAlsa&) = delete;

private:
    Shared& s_;
};

// The system's configuration with text added.
snd_config_t* LocalConfig(const std::string& text) {
    snd_config_t* top = nullptr;
    if (snd_config_update_ref(&top) < 0) return nullptr;
    snd_config_t* local = nullptr;
    const int copied = snd_config_copy(&local, top);
    snd_config_unref(top);
    if (copied < 0) return nullptr;
    snd_input_t* in = nullptr;
    int err = snd_input_buffer_open(&in, text.data(), static_cast<ssize_t>(text.size()));
    if (err == 0) {
        err = snd_config_load(local, in);
        snd_input_close(in);
    }
    if (err < 0) {
        snd_config_delete(local);
        return nullptr;
    }
    return local;
}

// The device's own thread: opens the PCM, plays or captures, closes it.
class PcmThread {
public:
    explicit PcmThread(std::shared_ptr<Shared> shared)
        : s_(std::move(shared)), frameBytes_(std::max(1, s_->format.nChannels * (s_->format.wBitsPerSample / 8))),
          rate_(std::max(1u, s_->format.nSamplesPerSec)), silence_(s_->format.wBitsPerSample == 8 ? 0x80 : 0) {}
    void Main();

private:
    MMRESULT Open();
    void Close();
    void Loop();
    void Apply(std::unique_lock<std::mutex>& lock, bool* running);
    std::size_t Transfer(std::size_t got);
    void WriteAll();
    std::size_t ReadAll();
    bool Recover(int err);
    void Suspend();
    void Resume();
    void RestartPacing();
    void Pace(std::unique_lock<std::mutex>& lock);

    const std::shared_ptr<Shared> s_;
    const std::uint32_t frameBytes_;
    const std::uint32_t rate_;
    const std::uint8_t silence_;
    snd_pcm_t* pcm_ = nullptr;
    std::uint32_t buffer_ = 1;
    std::uint32_t period_ = 1;
    bool canPause_ = false;
    std::vector<std::uint8_t> data_;
    bool paused_ = false;  // snd_pcm_pause in effect
    bool broken_ = false;  // the PCM failed for good
    // The pacing clock: paceFrames_ frames have been moved since paceStart_. WriteAll and ReadAll
    // shift it whenever the device itself sets the speed.
    SteadyClock::time_point paceStart_{};
    std::uint64_t paceFrames_ = 0;
};

void PcmThread::Main() {
    // A "file" PCM writing into a pipe whose reader has gone must fail the
    // write, not end the program.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    const MMRESULT result = Open();
    // Closed before the answer, so that the open which follows a probe, a
    // query or a failure finds the device free.
    if (s_->job != Job::Run || result != MMSYSERR_NOERROR) Close();
    bool run = false;
    {
        std::lock_guard lock(s_->mutex);
        s_->result = result;
        s_->buffer = buffer_;
        s_->period = period_;
        s_->opened = true;
        run = s_->job == Job::Run && result == MMSYSERR_NOERROR && !s_->quit;
        s_->cv.notify_all();
    }
    if (run) Loop();
    Close();
    std::lock_guard lock(s_->mutex);
    s_->finished = true;
    s_->cv.notify_all();
    if (s_->abandoned) {
        StuckPcms& stuck = Stuck();
        std::lock_guard stuckLock(stuck.mutex);
        stuck.names.erase(stuck.names.find({s_->config, s_->name}));
    }
}

MMRESULT PcmThread::Open() {
    InsideAlsa inside(*s_);
    snd_config_t* local = nullptr;
    if (!s_->config.empty() && !(local = LocalConfig(s_->config))) return MMSYSERR_NODRIVER;
    const snd_pcm_stream_t stream = s_->output ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
    // Opened without blocking so that a busy device fails at once; the
    // transfers themselves block.
    int err = local ? snd_pcm_open_lconf(&pcm_, s_->name.c_str(), stream, SND_PCM_NONBLOCK, local)
                    : snd_pcm_open(&pcm_, s_->name.c_str(), stream, SND_PCM_NONBLOCK);
    if (local) snd_config_delete(local);
    if (err < 0) {
        pcm_ = nullptr;
        if (err == -EBUSY || err == -EAGAIN) return MMSYSERR_ALLOCATED;
        return err == -ENOMEM ? MMSYSERR_NOMEM : MMSYSERR_NODRIVER;
    }
    if (s_->job == Job::Probe) return MMSYSERR_NOERROR;
    snd_pcm_nonblock(pcm_, 0);
    err = snd_pcm_set_params(pcm_, s_->format.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE,
                             SND_PCM_ACCESS_RW_INTERLEAVED, s_->format.nChannels, s_->format.nSamplesPerSec,
                             1 /* resample in the plug layer */, kLatencyMicroseconds);
    snd_pcm_uframes_t buffer = 0;
    snd_pcm_uframes_t period = 0;
    if (err == 0) err = snd_pcm_get_params(pcm_, &buffer, &period);
    if (err < 0) return err == -EBUSY ? MMSYSERR_ALLOCATED : WAVERR_BADFORMAT;
    buffer_ = static_cast<std::uint32_t>(std::max<snd_pcm_uframes_t>(buffer, 1));
    period_ = static_cast<std::uint32_t>(std::clamp<snd_pcm_uframes_t>(period, 1, buffer_));
    snd_pcm_hw_params_t* hw = nullptr;
    if (snd_pcm_hw_params_malloc(&hw) == 0) {
        canPause_ = snd_pcm_hw_params_current(pcm_, hw) == 0 && snd_pcm_hw_params_can_pause(hw);
        snd_pcm_hw_params_free(hw);
    }
    data_.assign(std::size_t{period_} * frameBytes_, silence_);
    return MMSYSERR_NOERROR;
}

void PcmThread::Close() {
    if (!pcm_) return;
    InsideAlsa inside(*s_);
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
}

// The port is touched only under the lock and while the device holds the
// thread; every ALSA call is made without the lock.
void PcmThread::Loop() {
    std::unique_lock lock(s_->mutex);
    bool running = false;
    for (;;) {
        if (s_->quit) return;
        if (broken_) {
            // Failed for good: requests are answered, nothing moves any more.
            s_->applied = s_->requested;
            s_->cv.notify_all();
            s_->cv.wait(lock, [this] { return s_->quit || s_->applied != s_->requested; });
            continue;
        }
        if (s_->applied != s_->requested) {
            Apply(lock, &running);
            continue;
        }
        if (!running) {
            s_->cv.wait(lock, [this] { return s_->quit || s_->applied != s_->requested; });
            continue;
        }
        const std::size_t got = s_->output ? s_->port->Read(data_.data(), data_.size()) : 0;
        lock.unlock();
        const std::size_t moved = Transfer(got);
        lock.lock();
        if (s_->quit) return;
        if (!s_->output) s_->port->Write(data_.data(), moved);
        if (broken_) {
            s_->broken.store(true, std::memory_order_release);
            s_->port->Alert();
            continue;
        }
        s_->port->Advance(period_);
        s_->port->Progress();
        paceFrames_ += period_;
        Pace(lock);
    }
}

void PcmThread::Apply(std::unique_lock<std::mutex>& lock, bool* running) {
    const bool flush = std::exchange(s_->flush, false);
    const bool wantRun = s_->wantRun;
    const std::uint64_t target = s_->requested;
    lock.unlock();
    {
        InsideAlsa inside(*s_);
        if (flush) {
            snd_pcm_drop(pcm_);
            paused_ = false;
            if (*running) snd_pcm_prepare(pcm_);
            RestartPacing();
        }
        if (wantRun != *running) {
            *running = wantRun;
            if (*running)
                Resume();
            else
                Suspend();
        }
    }
    lock.lock();
    s_->applied = target;
    s_->cv.notify_all();
}

void PcmThread::Suspend() {
    if (s_->output && canPause_ && snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING && snd_pcm_pause(pcm_, 1) == 0) {
        paused_ = true;
        return;
    }
    snd_pcm_drop(pcm_);
}

void PcmThread::Resume() {
    RestartPacing();
    if (paused_) {
        paused_ = false;
        if (snd_pcm_pause(pcm_, 0) == 0) return;
        snd_pcm_drop(pcm_);
    }
    if (snd_pcm_state(pcm_) != SND_PCM_STATE_PREPARED) snd_pcm_prepare(pcm_);
}

void PcmThread::RestartPacing() {
    paceStart_ = SteadyClock::now();
    paceFrames_ = 0;
}

// One period: output plays the got bytes of the ring and silence for what
// they lack; input fills data_ and returns the bytes it captured.
std::size_t PcmThread::Transfer(std::size_t got) {
    InsideAlsa inside(*s_);
    if (!s_->output) return ReadAll();
    std::memset(data_.data() + got, silence_, data_.size() - got);
    WriteAll();
    return got;
}

void PcmThread::WriteAll() {
    const std::uint8_t* p = data_.data();
    snd_pcm_uframes_t left = period_;
    int failures = 0;
    while (left > 0) {
        // A full device is pacing us; our own clock then follows it.
        const snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_);
        if (avail >= 0 && static_cast<snd_pcm_uframes_t>(avail) < left) {
            paceStart_ = SteadyClock::now() -
                         std::chrono::duration_cast<SteadyClock::duration>(
                             std::chrono::duration<double>(double(paceFrames_) - buffer_) / rate_);
        }
        const snd_pcm_sframes_t r = snd_pcm_writei(pcm_, p, left);
        if (r > 0) {
            p += static_cast<std::size_t>(r) * frameBytes_;
            left -= static_cast<snd_pcm_uframes_t>(r);
            failures = 0;
        } else if (++failures > 8 || !Recover(static_cast<int>(r))) {
            broken_ = true;
            return;
        }
    }
}

std::size_t PcmThread::ReadAll() {
    std::uint8_t* p = data_.data();
    snd_pcm_uframes_t got = 0;
    int failures = 0;
    while (got < period_) {
        const snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_);
        if (avail >= 0 && static_cast<snd_pcm_uframes_t>(avail) < period_ - got) RestartPacing();
        const snd_pcm_sframes_t r = snd_pcm_readi(pcm_, p, period_ - got);
        if (r > 0) {
            p += static_cast<std::size_t>(r) * frameBytes_;
            got += static_cast<snd_pcm_uframes_t>(r);
            failures = 0;
        } else if (++failures > 8 || !Recover(static_cast<int>(r))) {
            broken_ = true;
            break;
        }
    }
    return std::size_t{got} * frameBytes_;
}

// Underrun or overrun: prepare again. Suspended (the machine slept): resume,
// or prepare when the device cannot. Anything else (-ENODEV: the device is
// gone; -EBADFD) fails the device for good.
bool PcmThread::Recover(int err) {
    if (err == 0 || err == -EINTR || err == -EAGAIN) return true;
    if (err == -EPIPE) return snd_pcm_prepare(pcm_) == 0;
    if (err == -ESTRPIPE) {
        int e = snd_pcm_resume(pcm_);
        for (int i = 0; e == -EAGAIN && i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            e = snd_pcm_resume(pcm_);
        }
        return e == 0 || snd_pcm_prepare(pcm_) == 0;
    }
    return false;
}

// Devices that never block (the "null" PCM) would run as
// fast as the processor: keep within one device buffer of the wall clock.
void PcmThread::Pace(std::unique_lock<std::mutex>& lock) {
    const std::uint64_t ahead = s_->output ? buffer_ : period_;
    if (paceFrames_ <= ahead) return;
    const auto due = paceStart_ + std::chrono::duration_cast<SteadyClock::duration>(
                                      std::chrono::duration<double>(double(paceFrames_ - ahead) / rate_));
    s_->cv.wait_until(lock, due, [this] { return s_->quit || s_->applied != s_->requested; });
}

// Starts a thread on the job. Null when no thread can be made.
std::shared_ptr<Shared> Launch(Job job, const std::string& name, const std::string& config, WaveDirection direction,
                               const WAVEFORMATEX& format, WavePort* port) {
    auto shared = std::make_shared<Shared>(job, name, config, direction, format, port);
    threadsRunning.fetch_add(1, std::memory_order_acq_rel);
    try {
        std::thread([shared] {
            PcmThread(shared).Main();
            threadsRunning.fetch_sub(1, std::memory_order_acq_rel);
        }).detach();
    } catch (const std::system_error&) {
        threadsRunning.fetch_sub(1, std::memory_order_acq_rel);
        return nullptr;
    }
    return shared;
}

// The job's open result; MMSYSERR_ERROR when the PCM did not answer in time,
// and the thread is then let go to finish on its own.
MMRESULT AwaitOpen(Shared& s, SteadyClock::duration bound = kAnswerTime) {
    std::unique_lock lock(s.mutex);
    if (WaitForAnswer(s, lock, [&s] { return s.opened; }, bound)) return s.result;
    LetGo(s);
    return MMSYSERR_ERROR;
}

// The GUI thread's side of a running device.
class AlsaStream final : public WaveStream {
public:
    explicit AlsaStream(std::shared_ptr<Shared> shared)
        : s_(std::move(shared)), period_(std::max(1u, s_->period)), rate_(s_->format.nSamplesPerSec),
          running_(s_->output) {}
    ~AlsaStream() override { Close(); }

    std::uint32_t PeriodFrames() const override { return period_; }
    // A quarter second of sound or four periods: room for the GUI thread to
    // be late without the device running dry.
    std::uint32_t RingFrames() const override { return std::max(4 * period_, rate_ / 4); }
    bool Start() override { return Run(true); }
    bool Stop() override { return Run(false); }
    bool Flush() override {
        running_ = true;
        return Request([](Shared& s) {
            s.flush = true;
            s.wantRun = true;
        });
    }
    bool Close() override {
        if (closed_) return !failed_;
        closed_ = true;
        std::unique_lock lock(s_->mutex);
        s_->quit = true;
        s_->port = nullptr;
        s_->cv.notify_all();
        // Waits for the PCM to be closed, so that the device can be opened
        // again at once.
        if (!failed_ && !WaitForAnswer(*s_, lock, [this] { return s_->finished; })) failed_ = true;
        LetGo(*s_);
        return !failed_;
    }
    MMRESULT Failed() const override {
        return s_->broken.load(std::memory_order_acquire) || Hung(*s_) ? MMSYSERR_ERROR : MMSYSERR_NOERROR;
    }

private:
    bool Run(bool on) {
        if (on == running_) return !failed_;
        running_ = on;
        return Request([on](Shared& s) { s.wantRun = on; });
    }

    template <class Change>
    bool Request(Change change) {
        if (failed_) return false;
        std::unique_lock lock(s_->mutex);
        change(*s_);
        const std::uint64_t mine = ++s_->requested;
        s_->cv.notify_all();
        if (!WaitForAnswer(*s_, lock, [&] { return s_->applied >= mine; })) failed_ = true;
        return !failed_;
    }

    const std::shared_ptr<Shared> s_;
    const std::uint32_t period_;
    const std::uint32_t rate_;
    bool running_;         // as last asked for
    bool failed_ = false;  // the device stopped answering
    bool closed_ = false;
};

class AlsaBackend final : public WaveBackend {
public:
    explicit AlsaBackend(std::string config) : config_(std::move(config)) {}
    AlsaBackend(std::vector<std::string> outputs, std::vector<std::string> inputs, std::string config)
        : config_(std::move(config)) {
        names_[0] = pcms_[0] = std::move(outputs);
        names_[1] = pcms_[1] = std::move(inputs);
        listed_ = true;
    }

    std::vector<std::string> DeviceNames(WaveDirection direction) override {
        List();
        return names_[Index(direction)];
    }

    MMRESULT Query(WaveDirection direction, unsigned deviceId, const WAVEFORMATEX& format) override {
        const std::string name = Name(direction, deviceId);
        if (IsStuck(config_, name)) return MMSYSERR_ERROR;
        const auto shared = Launch(Job::Query, name, config_, direction, format, nullptr);
        return shared ? AwaitOpen(*shared) : MMSYSERR_NOMEM;
    }

    MMRESULT Open(WaveDirection direction, unsigned deviceId, const WAVEFORMATEX& format, WavePort& port,
                  std::unique_ptr<WaveStream>* stream) override {
        const std::string name = Name(direction, deviceId);
        if (IsStuck(config_, name)) return MMSYSERR_ERROR;
        auto shared = Launch(Job::Run, name, config_, direction, format, &port);
        if (!shared) return MMSYSERR_NOMEM;
        if (const MMRESULT r = AwaitOpen(*shared)) return r;
        *stream = std::make_unique<AlsaStream>(std::move(shared));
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
        listed_ = true;
        // Both directions of "default" at once, while the hints are read.
        WAVEFORMATEX none{};
        std::shared_ptr<Shared> probes[2] = {
            Launch(Job::Probe, "default", config_, WaveDirection::Output, none, nullptr),
            Launch(Job::Probe, "default", config_, WaveDirection::Input, none, nullptr)};
        const SteadyClock::time_point probeEnd = SteadyClock::now() + kProbeTime;

        std::vector<PcmHint> found;
        void** hints = nullptr;
        if (snd_device_name_hint(-1, "pcm", &hints) == 0) {
            for (void** h = hints; *h; ++h) {
                char* name = snd_device_name_get_hint(*h, "NAME");
                char* desc = snd_device_name_get_hint(*h, "DESC");
                char* ioid = snd_device_name_get_hint(*h, "IOID");  // null: both directions
                if (name) found.push_back({name, desc ? desc : "", ioid ? ioid : ""});
                std::free(name);
                std::free(desc);
                std::free(ioid);
            }
            snd_device_name_free_hint(hints);
        }
        for (int i = 0; i < 2; ++i) {
            const auto left = std::max(probeEnd - SteadyClock::now(), SteadyClock::duration::zero());
            const MMRESULT probed = probes[i] ? AwaitOpen(*probes[i], left) : MMSYSERR_NOMEM;
            // A device in use by another program is there all the same.
            const bool defaultOpens = probed == MMSYSERR_NOERROR || probed == MMSYSERR_ALLOCATED;
            for (PcmChoice& choice : ChoosePcmDevices(found, i == 0, SoundServerRunning, defaultOpens)) {
                names_[i].push_back(std::move(choice.shown));
                pcms_[i].push_back(std::move(choice.pcm));
            }
        }
    }

    const std::string config_;
    bool listed_ = false;
    std::vector<std::string> names_[2];  // as the lists show them
    std::vector<std::string> pcms_[2];   // what each opens
};

}  // namespace

std::unique_ptr<WaveBackend> MakeAlsaWaveBackend(std::string config) {
    RouteAlsaErrors();
    return std::make_unique<AlsaBackend>(std::move(config));
}

std::unique_ptr<WaveBackend> MakeAlsaWaveBackend(std::vector<std::string> outputs, std::vector<std::string> inputs,
                                                 std::string config) {
    RouteAlsaErrors();
    return std::make_unique<AlsaBackend>(std::move(outputs), std::move(inputs), std::move(config));
}

int AlsaThreadsRunning() { return threadsRunning.load(std::memory_order_acquire); }

}  // namespace platform
