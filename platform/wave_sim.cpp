// The simulated sound devices that tests drive.

#include "platform/wave_sim.h"

#include <algorithm>
#include <sstream>

namespace platform {

// Simulated devices have no clock or thread of their own: time passes only when a caller advances
// them, so a test decides the exact frame at which anything happens. Open checks the format
// through Query and creates a stream, which registers itself in the simulator's list; the advance
// and completion calls look it up there by direction and handle. Run then alternates between
// moving bytes and servicing the port, with played bytes collected per device and captured bytes
// taken from a per-device script. Streams keep a reference to the simulator and unregister through
// it, so it must outlive them.
class SimWave::Stream final : public WaveStream {
public:
    Stream(SimWave& sim, WavePort& port, unsigned device, std::uint32_t period, bool nativeRate)
        : sim(sim), port(port), device(device), period(period), nativeRate(nativeRate) {
        sim.streams_.push_back(this);
    }
    // The list holds raw pointers, so the entry has to go with the object or later lookups would
    // follow a dangling one.
    ~Stream() override { std::erase(sim.streams_, this); }

    std::uint32_t PeriodFrames() const override { return period; }
    std::uint32_t RingFrames() const override { return 4 * period; }
    bool Start() override { return SetRunning(true); }
    bool Stop() override { return SetRunning(false); }
    // A stream holds no audio of its own, so there is nothing to drop; like a start, a flush
    // leaves the device running.
    bool Flush() override { return SetRunning(true); }
    bool Close() override { return Answering(); }
    bool SetRunning(bool on) {
        if (!Answering()) return false;
        running = on;
        return true;
    }
    // Silence is keyed by direction and device number, not by stream, so it also covers streams
    // opened on that device later. Input 0 keeps answering when output 0 is silenced.
    bool Answering() const { return !sim.silent_.count({Index(port.Direction()), device}); }
    bool SetRate(std::uint32_t) override { return nativeRate; }
    MMRESULT Failed() const override { return failure; }
    bool Moving() const { return running && Answering() && failure == MMSYSERR_NOERROR; }

    // Moves the device's time on by frames, stepping to each point the core
    // waits for, so that completions land on the exact frame they are due.
    // move(n) carries the bytes of at most n frames and returns how many.
    template <typename Move>
    void Run(std::uint64_t frames, Move move);
    // Runs until the buffer at the head of the queue is done; false when
    // there is none or the device stands still. advance(n) runs n frames.
    template <typename Advance>
    bool RunToHeadDone(Advance advance);

    SimWave& sim;
    WavePort& port;
    const unsigned device;  // resolved: WAVE_MAPPER is device 0
    const std::uint32_t period;
    const bool nativeRate;
    bool running = false;
    MMRESULT failure = MMSYSERR_NOERROR;
};

namespace {

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The frames to move next: up to the point the core waits for.
std::uint64_t Step(std::uint64_t left, std::uint64_t toWake) {
    // With 100 frames left and a wake in 30, the step is 30; with no wake pending it is all 100. A
    // wake distance of 0 counts as 1, since a step of 0 would never use up the frames.
    return toWake == WavePort::kNever ? left : std::min(left, std::max<std::uint64_t>(toWake, 1));
}

}  // namespace

// Moving() is tested again before each step, so a device that stops or fails midway leaves the
// remaining frames unmoved. move must return between 1 and the count it was offered: 0 would make
// no progress, and more could wrap the unsigned remainder.
template <typename Move>
void SimWave::Stream::Run(std::uint64_t frames, Move move) {
    port.Service();
    while (frames > 0 && Moving()) {
        const std::uint64_t n = move(Step(frames, port.FramesToNextWake()));
        port.Advance(n);
        frames -= n;
        port.Service();
    }
}

template <typename Advance>
bool SimWave::Stream::RunToHeadDone(Advance advance) {
    if (!Moving()) return false;
    const WAVEHDR* head = port.Head();
    if (!head) return false;
    // The head is compared by address only and not read, so it does not matter what becomes of the
    // header once it has left the queue.
    while (port.Head() == head) {
        const std::uint64_t n = port.FramesToNextWake();
        if (n == WavePort::kNever) return false;
        advance(std::max<std::uint64_t>(n, 1));
    }
    return true;
}

SimWave::SimWave() {
    names_[0] = {"Simulated output"};
    names_[1] = {"Simulated input"};
}

SimWave::~SimWave() = default;

void SimWave::SetDevices(WaveDirection direction, std::vector<std::string> names) {
    names_[Index(direction)] = std::move(names);
}

void SimWave::SetFormatPolicy(WaveDirection direction, FormatPolicy accepts) {
    policy_[Index(direction)] = std::move(accepts);
}

// Each stream copies the period when it opens, so a change reaches only streams opened afterwards.
// The minimum of 1 keeps the ring, four periods long, from being empty.
void SimWave::SetPeriodFrames(std::uint32_t frames) { period_ = std::max(1u, frames); }

void SimWave::SetNativeRate(bool native) { nativeRate_ = native; }

void SimWave::Fail(const std::string& pattern, MMRESULT result, int times) {
    failures_.push_back({Words(pattern), result, times});
}

void SimWave::ClearFailures() { failures_.clear(); }

void SimWave::StopAnswering(WaveDirection direction, unsigned device) { silent_.insert({Index(direction), device}); }

// Only streams open now are marked; one opened later starts without an error. Passing
// MMSYSERR_NOERROR clears the mark and lets the stream move again.
void SimWave::FailDevice(WaveDirection direction, unsigned device, MMRESULT error) {
    for (Stream* s : streams_) {
        if (s->port.Direction() != direction || s->device != device) continue;
        s->failure = error;
        s->port.Service();
    }
}

void SimWave::SetCallLog(bool on) { callLog_ = on; }

SimWave::Stream* SimWave::Find(WaveDirection direction, std::uintptr_t handle) const {
    for (Stream* s : streams_)
        if (s->port.Direction() == direction && s->port.Handle() == handle) return s;
    return nullptr;
}

bool SimWave::AdvanceOutput(HWAVEOUT handle, std::uint64_t frames) {
    Stream* s = Find(WaveDirection::Output, reinterpret_cast<std::uintptr_t>(handle));
    if (!s) return false;
    WavePort& port = s->port;
    const std::uint32_t fb = port.FrameBytes();
    std::string& played = played_[s->device];
    // With 100 frames asked for and 40 readable, this step plays 40 and Run comes back for the
    // rest. Frames that pass with nothing readable advance time but add nothing to the played
    // bytes.
    s->Run(frames, [&](std::uint64_t n) {
        const std::uint64_t ready = port.Readable() / fb;
        if (ready == 0) return n;  // silence while no buffer is queued
        n = std::min(n, ready);
        const std::size_t at = played.size();
        played.resize(at + n * fb);
        port.Read(reinterpret_cast<std::uint8_t*>(played.data() + at), n * fb);
        return n;
    });
    return true;
}

void SimWave::AdvanceOutput(std::uint64_t frames) {
    // OpenOutputs returns a copy of the handles and each is looked up afresh, so the stream list
    // may change during the loop.
    for (HWAVEOUT h : OpenOutputs()) AdvanceOutput(h, frames);
}

bool SimWave::CompleteHead(HWAVEOUT handle) {
    Stream* s = Find(WaveDirection::Output, reinterpret_cast<std::uintptr_t>(handle));
    return s && s->RunToHeadDone([&](std::uint64_t n) { AdvanceOutput(handle, n); });
}

void SimWave::Capture(Stream& s, std::uint64_t frames) {
    WavePort& port = s.port;
    const std::uint32_t fb = port.FrameBytes();
    const char silence = port.Format().wBitsPerSample == 8 ? '\x80' : '\0';
    Script& script = input_[s.device];
    std::string chunk;
    s.Run(frames, [&](std::uint64_t n) {
        // Without room for even one frame, n stays as it is, so that the device's time still moves
        // on.
        if (port.Writable() >= fb) n = std::min<std::uint64_t>(n, port.Writable() / fb);
        chunk.assign(n * fb, silence);
        // The script supplies what it has left and silence fills the rest: for a 200-byte chunk
        // with 50 bytes left, 50 are scripted and 150 silent. script.at never passes the end, so
        // the subtraction cannot wrap.
        const std::size_t scripted = std::min(chunk.size(), script.bytes.size() - script.at);
        std::copy_n(script.bytes.data() + script.at, scripted, chunk.data());
        script.at += scripted;
        port.Write(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size());
        return n;
    });
}

bool SimWave::AdvanceInput(HWAVEIN handle, std::uint64_t frames) {
    Stream* s = Find(WaveDirection::Input, reinterpret_cast<std::uintptr_t>(handle));
    if (!s) return false;
    Capture(*s, frames);
    return true;
}

void SimWave::AdvanceInput(std::uint64_t frames) {
    for (HWAVEIN h : OpenInputs()) AdvanceInput(h, frames);
}

bool SimWave::CompleteHead(HWAVEIN handle) {
    Stream* s = Find(WaveDirection::Input, reinterpret_cast<std::uintptr_t>(handle));
    return s && s->RunToHeadDone([&](std::uint64_t n) { Capture(*s, n); });
}

// The read position is untouched, so bytes can be added before the device opens or in the middle
// of a capture.
void SimWave::AppendInput(unsigned device, std::string_view bytes) { input_[device].bytes.append(bytes); }

std::string SimWave::Played(unsigned device) const {
    const auto it = played_.find(device);
    return it == played_.end() ? std::string() : it->second;
}

// The bytes go, their room stays for the next ones.
void SimWave::ClearPlayed() {
    for (auto& [device, bytes] : played_) bytes.clear();
}

std::vector<HWAVEOUT> SimWave::OpenOutputs() const {
    std::vector<HWAVEOUT> handles;
    for (const Stream* s : streams_)
        if (s->port.Direction() == WaveDirection::Output) handles.push_back(reinterpret_cast<HWAVEOUT>(s->port.Handle()));
    return handles;
}

std::vector<HWAVEIN> SimWave::OpenInputs() const {
    std::vector<HWAVEIN> handles;
    for (const Stream* s : streams_)
        if (s->port.Direction() == WaveDirection::Input) handles.push_back(reinterpret_cast<HWAVEIN>(s->port.Handle()));
    return handles;
}

std::vector<std::string> SimWave::DeviceNames(WaveDirection direction) { return names_[Index(direction)]; }

MMRESULT SimWave::Query(WaveDirection direction, unsigned deviceId, const WAVEFORMATEX& format) {
    const auto& names = names_[Index(direction)];
    if (names.empty()) return MMSYSERR_NODRIVER;
    const unsigned device = deviceId == WAVE_MAPPER ? 0 : deviceId;
    const FormatPolicy& accepts = policy_[Index(direction)];
    // With no policy set, every format is accepted. A policy sees the mapper as device 0.
    return !accepts || accepts(device, format) ? MMSYSERR_NOERROR : WAVERR_BADFORMAT;
}

MMRESULT SimWave::Open(WaveDirection direction, unsigned deviceId, const WAVEFORMATEX& format, WavePort& port,
                       std::unique_ptr<WaveStream>* stream) {
    if (const MMRESULT r = Query(direction, deviceId, format)) return r;
    const unsigned device = deviceId == WAVE_MAPPER ? 0 : deviceId;
    *stream = std::make_unique<Stream>(*this, port, device, period_, nativeRate_);
    return MMSYSERR_NOERROR;
}

MMRESULT SimWave::Intercept(const std::string& call) {
    // Logged before the failures are tried, so a call that is made to fail appears in the log too.
    if (callLog_) log.push_back(call);
    if (failures_.empty()) return MMSYSERR_NOERROR;
    const std::vector<std::string> words = Words(call);
    for (Failure& f : failures_) {
        // The first word must match the call's first word; the others may stand anywhere after it,
        // so "open 1" matches "open output 1" but not "open output 10". Entries are tried in the
        // order they were added and the first match decides.
        if (f.times == 0 || f.words.empty() || words.empty() || f.words[0] != words[0]) continue;
        const bool all = std::all_of(f.words.begin() + 1, f.words.end(), [&](const std::string& w) {
            return std::find(words.begin() + 1, words.end(), w) != words.end();
        });
        if (!all) continue;
        // A count that reaches 0 disables the entry; a negative one is never lowered and so fails
        // the call every time.
        if (f.times > 0) --f.times;
        return f.result;
    }
    return MMSYSERR_NOERROR;
}

SimWave& InstallSimulatedWave() {
    auto sim = std::make_unique<SimWave>();
    // Taken before the move, which hands over ownership but leaves the object at the same address.
    SimWave& ref = *sim;
    SetWaveBackend(std::move(sim));
    return ref;
}

}  // namespace platform
