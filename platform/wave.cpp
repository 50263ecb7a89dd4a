// The waveOut/waveIn calls over the chosen backend: the open devices, their
// header queues, resampling for the playback rate and the wake of the GUI thread.

#include "platform/wave.h"

#include "platform/application.h"
#include "platform/wave_alsa.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <type_traits>
#include <utility>

namespace platform {
namespace {

// Calls on an open handle go through OnDevice, which looks the Device up in the registry and runs
// one action on it. Output flows from queued headers through Feed into the ring, where the
// stream's side takes it with Read; input enters by Write and is copied into the headers by
// Service. The stream's side reports with Progress, which signals the Waker's eventfd once a wake
// point is reached, and the GUI thread answers with Service, which completes headers. Streams must
// go before their backend. Rates are 16.16 fixed point, so 0x10000 is 1.0.
constexpr std::uint32_t kUnitRate = 0x10000;

// 8-bit samples are unsigned (0 to 255) and 16-bit ones signed. The two scales are never mixed, as
// a device keeps one format. memcpy is used because a caller's buffer need not be aligned for
// 16-bit access.
int GetSample(const std::uint8_t* frame, int channel, int bits) {
    if (bits == 8) return frame[channel];
    std::int16_t v;
    std::memcpy(&v, frame + 2 * channel, 2);
    return v;
}

// Casts without clamping, so the value must already fit the sample size. Interpolated values do,
// since they lie between two samples of the same format.
void PutSample(std::uint8_t* frame, int channel, int bits, int value) {
    if (bits == 8) {
        frame[channel] = static_cast<std::uint8_t>(value);
        return;
    }
    const auto v = static_cast<std::int16_t>(value);
    std::memcpy(frame + 2 * channel, &v, 2);
}

}  // namespace

// ---------------------------------------------------------------- WavePort

WavePort::WavePort(WaveDirection direction, std::uintptr_t handle, unsigned deviceId, const WAVEFORMATEX& format)
    : direction_(direction), handle_(handle), deviceId_(deviceId), format_(format),
      frameBytes_(std::max(1u, static_cast<std::uint32_t>(format.nChannels * (format.wBitsPerSample / 8)))) {}

// Defined here, although the base class does not stop the stream: Device does that in its own
// destructor, before this one runs.
WavePort::~WavePort() = default;

// The capacity is a whole number of frames, so a frame never straddles the wrap. The size depends
// on what the opened stream asks for, so this runs after the backend's Open and must come before
// the first Produce or Read.
void WavePort::AllocateRing(std::size_t frames) {
    capacity_ = std::max<std::size_t>(frames, 1) * frameBytes_;
    ring_ = std::make_unique<std::uint8_t[]>(capacity_);
}

// Positions are byte counts that only grow; the place in the ring is the position modulo the
// capacity. Only the producing thread stores head_, so it may read it relaxed, while the acquire
// on tail_ makes sure that the reader is done with the bytes about to be overwritten.
std::size_t WavePort::Produce(const std::uint8_t* src, std::size_t bytes) {
    const std::uint64_t h = head_.load(std::memory_order_relaxed);
    const std::uint64_t t = tail_.load(std::memory_order_acquire);
    std::size_t n = std::min<std::uint64_t>(bytes, capacity_ - (h - t));
    // Takes whole frames only, so head_ stays on a frame boundary. The caller must look at the
    // returned count, which is smaller than asked for, or zero, when the ring is nearly full.
    n -= n % frameBytes_;
    if (n == 0) return 0;
    const std::size_t at = h % capacity_;
    // Copies in two parts when the block passes the ring's end: with a capacity of 12, a head of
    // 22 and 4 bytes to store, 2 bytes go to offset 10 and 2 to offset 0.
    const std::size_t first = std::min(n, capacity_ - at);
    std::memcpy(ring_.get() + at, src, first);
    std::memcpy(ring_.get(), src + first, n - first);
    // Published only after the copies: the release lets a reader that sees the new head see the
    // bytes too.
    head_.store(h + n, std::memory_order_release);
    return n;
}

std::size_t WavePort::Write(const std::uint8_t* src, std::size_t bytes) { return Produce(src, bytes); }

// The reading end of the ring: the stream's side for output, the GUI thread for input. Returns
// whole frames, and zero when nothing is waiting.
std::size_t WavePort::Read(std::uint8_t* dst, std::size_t maxBytes) {
    std::uint64_t t = tail_.load(std::memory_order_relaxed);
    // Skips what DiscardQueued has marked. head_ is loaded after discard_, so it is at least as
    // large as the mark and h - t cannot go below zero.
    t = std::max(t, discard_.load(std::memory_order_acquire));
    const std::uint64_t h = head_.load(std::memory_order_acquire);
    std::size_t n = std::min<std::uint64_t>(maxBytes, h - t);
    n -= n % frameBytes_;
    if (n > 0) {
        const std::size_t at = t % capacity_;
        const std::size_t first = std::min(n, capacity_ - at);
        std::memcpy(dst, ring_.get() + at, first);
        std::memcpy(dst + first, ring_.get(), n - first);
    }
    // Stored even when nothing was copied: this is how a discard reaches tail_ and the skipped
    // bytes become free space for the producer.
    tail_.store(t + n, std::memory_order_release);
    return n;
}

// For the producing thread, which alone moves head_. Bytes that were discarded still count as used
// until the reader's next Read passes them.
std::size_t WavePort::Space() const {
    return capacity_ - (head_.load(std::memory_order_relaxed) - tail_.load(std::memory_order_acquire));
}

// Discarded bytes do not count as readable. The head is loaded last, so that it cannot lie behind
// the position taken before it.
std::size_t WavePort::Readable() const {
    const std::uint64_t t = std::max(tail_.load(std::memory_order_acquire), discard_.load(std::memory_order_acquire));
    return head_.load(std::memory_order_acquire) - t;
}

// The same figure as Space, but with an acquire on both ends, so the caller need not be the thread
// that moves head_.
std::size_t WavePort::Writable() const {
    return capacity_ - (head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_acquire));
}

// The clock counts frames of device time apart from the ring's bytes, so it can run on while the
// ring is empty. Headers without data are timed by it.
void WavePort::Advance(std::uint64_t frames) { clock_.fetch_add(frames, std::memory_order_acq_rel); }

// Compares the end that the stream's side moves, the tail for output and the head for input, with
// the wake point set by SetWake. Either the ring position or the clock is enough to raise the
// alert.
void WavePort::Progress() {
    const std::uint64_t pos = direction_ == WaveDirection::Output ? tail_.load(std::memory_order_acquire)
                                                                  : head_.load(std::memory_order_acquire);
    const bool due = pos >= wakePos_.load(std::memory_order_acquire) ||
                     clock_.load(std::memory_order_acquire) >= wakeClock_.load(std::memory_order_acquire);
    if (due) Alert();
}

void WavePort::Alert() {
    // One wake-up at a time: the GUI thread clears the flag when it services.
    // The eventfd allocates nothing here and orders this thread's writes
    // before the GUI thread's reads, also for the thread sanitizer.
    if (wakeFd_ >= 0 && !wakePending_.exchange(true, std::memory_order_acq_rel)) {
        // A write to an eventfd is exactly eight bytes, a number that is added to its counter.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
}

// How far the stream may run before the GUI thread is wanted: 0 means already due, kNever that
// nothing is awaited. The nearer of the ring position and the clock decides.
std::uint64_t WavePort::FramesToNextWake() const {
    std::uint64_t pos = head_.load(std::memory_order_acquire);
    if (direction_ == WaveDirection::Output)
        pos = std::max(tail_.load(std::memory_order_acquire), discard_.load(std::memory_order_acquire));
    std::uint64_t frames = kNever;
    const std::uint64_t wp = wakePos_.load(std::memory_order_acquire);
    // Rounds up, so that the wake point has really been reached: 10 bytes ahead with 4-byte frames
    // gives 3 frames, not 2.
    if (wp != kNever) frames = wp > pos ? (wp - pos + frameBytes_ - 1) / frameBytes_ : 0;
    const std::uint64_t wc = wakeClock_.load(std::memory_order_acquire);
    const std::uint64_t clock = Clock();
    if (wc != kNever) frames = std::min(frames, wc > clock ? wc - clock : 0);
    return frames;
}

// Output only. The GUI thread is the producer here and must not store tail_, so it leaves a mark
// at the present head and the reader jumps to it. What is written afterwards lies beyond the mark
// and is kept.
void WavePort::DiscardQueued() { discard_.store(head_.load(std::memory_order_relaxed), std::memory_order_release); }

// Input only. Here the GUI thread is the reader, so it may move tail_ itself.
void WavePort::DiscardCaptured() {
    tail_.store(head_.load(std::memory_order_acquire), std::memory_order_release);
}

// Only stores the two limits and raises nothing: a limit that has already been passed is noticed
// at the next Progress. kNever in both asks for no wake-up.
void WavePort::SetWake(std::uint64_t ringPos, std::uint64_t clock) {
    wakePos_.store(ringPos, std::memory_order_release);
    wakeClock_.store(clock, std::memory_order_release);
}

// ------------------------------------------------------------------ Device

namespace {

// The core of one open device: the queue of headers and every rule of the
// contract in wave.h. GUI thread only, apart from what WavePort shares.
class Device final : public WavePort {
public:
    // notify may be null, and then headers are completed by their flags alone. The wake descriptor
    // is set here, before Open creates a stream that could raise an alert.
    Device(WaveDirection direction, std::uintptr_t handle, unsigned deviceId, const WAVEFORMATEX& format,
           QObject* notify, int wakeFd)
        : WavePort(direction, handle, deviceId, format), notify_(notify) {
        SetWakeFd(wakeFd);
    }
    // The stream holds a reference to this port, so it goes first, while the queue and the
    // overrides still exist. Left to member order, queue_ would be destroyed before stream_.
    ~Device() override { stream_.reset(); }

    MMRESULT Open(WaveBackend& backend);
    bool Busy() const { return !queue_.empty(); }
    // Failed for good: see the contract in wave.h.
    bool Failed() const { return failed_; }
    // Fails the device when its stream has failed on its own.
    void CheckHealth();
    bool Close();
    void Queue(WAVEHDR* header);
    void Run(bool on);
    void Reset();
    void StopInput();
    void SetRate(std::uint32_t rate);

    void Service() override;
    const WAVEHDR* Head() const override { return queue_.empty() ? nullptr : queue_.front().header; }

private:
    struct Entry {
        // Owned by the caller, who must keep the header and its data in place until Finish hands
        // it back.
        WAVEHDR* header;
        std::uint64_t end;  // output: ring position after its last byte, once fed
    };

    bool Output() const { return Direction() == WaveDirection::Output; }
    // Whole frames only; an incomplete frame at the end is ignored, so 10 bytes of 4-byte frames
    // count as 2 frames.
    std::uint64_t Frames(const WAVEHDR& h) const { return h.dwBufferLength / FrameBytes(); }
    // A header without a single whole frame puts nothing in the ring, so no ring position can tell
    // when it is done; the clock decides instead.
    bool Silent(const WAVEHDR& h) const { return Frames(h) == 0; }
    // Such a header is due one period after the previous completion, and only while the device
    // runs. This spaces out a row of empty headers instead of completing them all at once.
    bool SilentDue() const { return running_ && Clock() >= lastDone_ + period_; }
    // Input: bytes still to be recorded into the header. It cannot go below zero, because each
    // Read is limited to this amount.
    std::size_t Room(const WAVEHDR& h) const { return Frames(h) * FrameBytes() - h.dwBytesRecorded; }
    void Feed();
    bool FeedResampled(const WAVEHDR& h);
    void Fill();
    void Finish();
    void Fail(MMRESULT error);
    void UpdateWake();

    QPointer<QObject> notify_;
    std::unique_ptr<WaveStream> stream_;
    std::deque<Entry> queue_;
    // The fed entries are the first fed_ of the queue, so Finish must lower the count when it
    // removes the front one.
    std::size_t fed_ = 0;         // output: entries wholly in the ring
    std::uint64_t phase_ = 0;     // output: 16.16 frame position in the entry being fed
    std::uint32_t rate_ = kUnitRate;  // applied here; the unit rate when the device does it
    // Two places are enough, since PlainPcm admits only mono and stereo.
    int prev_[2] = {0, 0};        // last frame fed, for interpolation across buffers
    bool havePrev_ = false;
    std::uint32_t period_ = 1;
    std::uint64_t lastDone_ = 0;  // device clock of the last completion
    bool running_ = false;        // output: not paused; input: started
    bool failed_ = false;
};

// A backend that reports success without giving a stream counts as an error.
MMRESULT Device::Open(WaveBackend& backend) {
    const MMRESULT result = backend.Open(Direction(), DeviceId(), Format(), *this, &stream_);
    if (result != MMSYSERR_NOERROR || !stream_) {
        stream_.reset();
        return result != MMSYSERR_NOERROR ? result : MMSYSERR_ERROR;
    }
    period_ = std::max(1u, stream_->PeriodFrames());
    // At least two periods, so that one can be refilled while the other plays, however small a
    // ring the stream asks for.
    AllocateRing(std::max<std::size_t>(stream_->RingFrames(), 2 * std::size_t{period_}));
    // A failure here fails the open; no handle was given out to be told.
    if (Output()) {
        // Output runs from the start and plays as soon as something is queued; input waits for
        // Run(true).
        running_ = true;
        if (!stream_->Start()) failed_ = true;
    }
    UpdateWake();
    return failed_ ? MMSYSERR_ERROR : MMSYSERR_NOERROR;
}

// The end stays kNever until Feed has put the whole entry into the ring. For input, sound captured
// before the first header arrived is dropped, so a recording begins at the present and not with
// old sound.
void Device::Queue(WAVEHDR* header) {
    if (!Output() && queue_.empty()) DiscardCaptured();  // captured while nothing was queued
    queue_.push_back({header, kNever});
    if (Output()) Feed();
    UpdateWake();
}

// Asking for the present state does nothing, so a second pause or restart never reaches the
// stream. A refusal by the stream fails the device for good.
void Device::Run(bool on) {
    if (on == running_ || failed_) return;
    running_ = on;
    if (!(on ? stream_->Start() : stream_->Stop())) Fail(MMSYSERR_ERROR);
}

// Returns false also when the device had failed earlier. The caller must have checked Busy, since
// no header is given back here.
bool Device::Close() {
    // Nothing is queued and the handle goes: no one is left to tell.
    if (!stream_->Close()) failed_ = true;
    return !failed_;
}

void Device::CheckHealth() {
    if (failed_) return;
    // The stream answers zero while it is healthy, otherwise the error code that the failure
    // message will carry.
    if (const MMRESULT error = stream_->Failed()) Fail(error);
}

// The message goes before the completions: the program then ends its run
// before the buffers come back, and does not refill them (drawing numbers
// for segments the device can no longer take) only to see them refused.
void Device::Fail(MMRESULT error) {
    // The flag is set before anything else, so that a second failure reported along the way
    // returns here and the message goes out once.
    if (failed_) return;
    failed_ = true;
    if (Output())
        DiscardQueued();
    else
        Fill();
    if (notify_) PostMessage(notify_, Output() ? MM_WOM_FAILED : MM_WIM_FAILED, Handle(), std::intptr_t(error));
    while (!queue_.empty()) Finish();
    if (!Output()) DiscardCaptured();
    fed_ = 0;
    UpdateWake();
}

// Returns each queued header as done. Output that has not been played is thrown away, while
// captured input is first copied into the headers.
void Device::Reset() {
    if (Output()) {
        DiscardQueued();
        // One request: the flush also ends a pause.
        if (!failed_) {
            running_ = true;
            if (!stream_->Flush()) Fail(MMSYSERR_ERROR);
        }
    } else {
        // If stopping fails, Fail has already emptied the queue, and the steps below find nothing
        // left to do.
        Run(false);
        Fill();
    }
    while (!queue_.empty()) Finish();
    if (!Output()) DiscardCaptured();
    fed_ = 0;
    // Forgets the fraction and the last frame, so that the next sound starts at its own first
    // frame and is not blended with the one cut off.
    phase_ = 0;
    havePrev_ = false;
    lastDone_ = Clock();
    UpdateWake();
}

// Once stopped, Service moves the rest of the captured sound into the headers. The front header
// then goes back even if only partly filled; the empty ones behind it stay queued for the next
// start.
void Device::StopInput() {
    Run(false);
    Service();
    if (!queue_.empty() && queue_.front().header->dwBytesRecorded > 0) Finish();
    UpdateWake();
}

// When the device changes the speed itself, samples are fed unchanged; otherwise Feed resamples.
// That works on data still to be fed, so what is already in the ring keeps the old rate.
void Device::SetRate(std::uint32_t rate) {
    if (!failed_) rate_ = stream_->SetRate(rate) ? kUnitRate : rate;
}

// Moves queued output into the ring, resampled when the rate is not 1.
void Device::Feed() {
    const std::uint32_t fb = FrameBytes();
    while (fed_ < queue_.size()) {
        Entry& entry = queue_[fed_];
        const WAVEHDR& h = *entry.header;
        const std::uint64_t frames = Frames(h);
        // Plain copying needs a whole-frame position. After a change of rate the position may be,
        // say, 2.5 (0x28000); the interpolating path then goes on at the unit rate and keeps the
        // fraction, so the sound does not jump.
        if (rate_ == kUnitRate && (phase_ & 0xFFFF) == 0) {
            std::uint64_t at = phase_ >> 16;
            while (at < frames) {
                // Space can grow while this runs, because the stream reads at the same time, so it
                // is asked again on each round.
                const std::size_t room = Space() / fb;
                if (room == 0) break;
                const std::uint64_t n = std::min<std::uint64_t>(room, frames - at);
                Push(h.lpData + at * fb, n * fb);
                at += n;
            }
            // Remembers the last copied frame in case the rate changes and interpolation has to
            // continue from here.
            if (at > 0 && at <= frames) {
                for (int c = 0; c < Format().nChannels; ++c)
                    prev_[c] = GetSample(h.lpData + (at - 1) * fb, c, Format().wBitsPerSample);
                havePrev_ = true;
            }
            phase_ = std::min(at, frames) << 16;
            // The ring is full. fed_ stays on this entry and phase_ holds the frame to resume at,
            // so the next Feed carries on without a gap.
            if (at < frames) return;
        } else if (!FeedResampled(h)) {
            return;
        }
        // Playback past this position means the entry has been heard by the ring's reader in full;
        // Service compares ReadPos with it.
        entry.end = WritePos();
        ++fed_;
        // Carries the overshoot into the next buffer. At rate 1.5 a 4-frame buffer is sampled at
        // 0, 1.5 and 3, the position ends at 4.5, and the next buffer starts at 0.5.
        phase_ -= std::min(phase_, frames << 16);
    }
}

// Linear interpolation between the frame before each position and the frame
// at it, so that nothing of the next buffer is needed: y(p) = x[i-1] +
// (x[i] - x[i-1]) * frac(p), i = floor(p), x[-1] the previous buffer's last
// frame. Returns false while the ring is full.
bool Device::FeedResampled(const WAVEHDR& h) {
    const std::uint32_t fb = FrameBytes();
    const int bits = Format().wBitsPerSample;
    const int channels = Format().nChannels;
    const std::uint64_t frames = Frames(h);
    // An empty buffer leaves the position and the last frame alone, so the sound continues across
    // it.
    if (frames == 0) return true;
    if (!havePrev_) {
        // The very first buffer has no predecessor; its own first frame stands in, which avoids a
        // ramp up from zero.
        for (int c = 0; c < channels; ++c) prev_[c] = GetSample(h.lpData, c, bits);
        havePrev_ = true;
    }
    std::uint8_t out[4096];
    while ((phase_ >> 16) < frames) {
        const std::size_t room = std::min(Space(), sizeof out) / fb;
        // phase_ is kept, so the next call resumes at the same output frame.
        if (room == 0) return false;
        std::size_t made = 0;
        for (; made < room && (phase_ >> 16) < frames; ++made) {
            const std::uint64_t i = phase_ >> 16;
            const std::int64_t f = phase_ & 0xFFFF;
            for (int c = 0; c < channels; ++c) {
                // At the start of a buffer the earlier neighbour lies in the previous one, which
                // may already be back with the program; hence the copy in prev_.
                const std::int64_t a = i == 0 ? prev_[c] : GetSample(h.lpData + (i - 1) * fb, c, bits);
                const std::int64_t b = GetSample(h.lpData + i * fb, c, bits);
                // With a = 100, b = 200 and f = 0x8000 the result is 100 + (100 * 32768 >> 16) =
                // 150. The 64-bit product cannot overflow.
                PutSample(out + made * fb, c, bits, static_cast<int>(a + (((b - a) * f) >> 16)));
            }
            // The rate is the step through the source: at 0x20000 every second frame is passed
            // over and the sound takes half the time.
            phase_ += rate_;
        }
        Push(out, made * fb);
    }
    // Stored only when the buffer is used up; within it, the earlier frame is read from the buffer
    // itself.
    for (int c = 0; c < channels; ++c) prev_[c] = GetSample(h.lpData + (frames - 1) * fb, c, bits);
    return true;
}

// Input: copies captured frames into the queued headers, in order.
void Device::Fill() {
    // Used when all headers are about to be returned, so unlike Service it completes none. With
    // 600 bytes waiting and headers of 256 bytes, they receive 256, 256 and 88.
    for (Entry& entry : queue_) {
        WAVEHDR& h = *entry.header;
        const std::size_t room = Room(h);
        // Headers that are already full or have no whole frame are passed over, not taken as the
        // end.
        if (room == 0) continue;
        h.dwBytesRecorded += static_cast<std::uint32_t>(Read(h.lpData + h.dwBytesRecorded, room));
        // Not filled to the end means the ring has run dry, so the later headers would get
        // nothing.
        if (h.dwBytesRecorded < Frames(h) * FrameBytes()) return;
    }
}

// Needs a non-empty queue. The entry is removed and its flags are changed before the message is
// posted, so the header is ready to be queued again or unprepared by then.
void Device::Finish() {
    WAVEHDR* h = queue_.front().header;
    queue_.pop_front();
    // Stays at zero for input, and for output entries returned before they were fed.
    if (fed_ > 0) --fed_;
    h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    lastDone_ = Clock();
    // The pointer turns null when the receiving object is destroyed, and the header is then only
    // marked as done.
    if (notify_)
        PostMessage(notify_, Output() ? MM_WOM_DONE : MM_WIM_DATA, Handle(), reinterpret_cast<std::intptr_t>(h));
}

void Device::Service() {
    // Cleared before any work: an alert that comes in while this runs sets the flag again and is
    // not lost.
    ClearWakePending();
    CheckHealth();
    if (Output()) {
        Feed();
        // Nothing completes while paused. Only fed entries are looked at, since the others have no
        // end position yet.
        while (running_ && fed_ > 0) {
            const Entry& head = queue_.front();
            // Completion goes strictly in queue order, so an entry that is not done holds back
            // those behind it.
            if (Silent(*head.header) ? !SilentDue() : ReadPos() < head.end) break;
            Finish();
            // Tops the ring up after each completion, so that entries waiting behind can be fed
            // and perhaps completed in the same pass.
            Feed();
        }
    } else {
        while (!queue_.empty()) {
            WAVEHDR& h = *queue_.front().header;
            if (Room(h) > 0) {
                h.dwBytesRecorded += static_cast<std::uint32_t>(Read(h.lpData + h.dwBytesRecorded, Room(h)));
                // The ring ran dry. The header keeps its partial count and stays at the front for
                // the next round.
                if (Room(h) > 0) break;
            }
            if (Silent(h) && !SilentDue()) break;
            Finish();
        }
        // With no header to take it, captured sound is dropped now, so that it does not fill the
        // ring.
        if (queue_.empty()) DiscardCaptured();
    }
    UpdateWake();
}

// Tells the backend side when the GUI thread has something to do next.
void Device::UpdateWake() {
    // Must run after each change to the queue or to fed_, or the stream's side would go by an
    // outdated wake point.
    std::uint64_t pos = kNever;
    std::uint64_t clock = kNever;
    if (queue_.empty()) {
        SetWake(pos, clock);
        return;
    }
    const WAVEHDR& head = *queue_.front().header;
    if (Output()) {
        if (fed_ > 0) {
            if (Silent(head))
                clock = lastDone_ + period_;
            else
                pos = queue_.front().end;
        }
        if (fed_ < queue_.size()) {  // refill when half the ring has played
            const std::uint64_t w = WritePos();
            // Held at zero near the start: with an 8192-byte ring, a write position of 20000 gives
            // 15904, and one of 1000 gives 0, which is due at once.
            pos = std::min(pos, w - std::min<std::uint64_t>(w, RingBytes() / 2));
        }
    } else if (Silent(head)) {
        clock = lastDone_ + period_;
    } else {
        // Wakes when the header is full or half the ring has been captured, whichever comes first.
        // A header larger than the ring is thus emptied into piece by piece before the ring
        // overflows.
        pos = ReadPos() + std::min<std::uint64_t>(Room(head), RingBytes() / 2);
    }
    SetWake(pos, clock);
}

// --------------------------------------------------------------- registry

// Wakes the GUI thread for the backend threads: they write to its eventfd,
// and the event loop then services the devices that asked. While a device is
// open it also looks at each one's health, so that a device that blocks
// for good fails without a call.
class Waker final : public QObject {
public:
    explicit Waker(QObject* parent);
    ~Waker() override;
    int Fd() const { return fd_; }
    void Watch(bool on);

private:
    void Wake();
    void CheckHealth();

    const int fd_;
    // Stays null when the eventfd could not be made.
    QSocketNotifier* notifier_ = nullptr;
    QTimer* watchdog_ = nullptr;
};

struct Registry {
    std::unique_ptr<WaveBackend> backend;  // declared first: outlives the devices' streams
    // The key is the number inside the caller's handle; it is only looked up, never used as an
    // address.
    std::map<std::uintptr_t, std::unique_ptr<Device>> devices;
    // Raised before each use, so the first handle is 0x1001. Numbers are not reused, and an old
    // handle cannot come to mean a newer device.
    std::uintptr_t lastHandle = 0x1000;
    QPointer<Waker> waker;  // a child of the application
};

// Shared state without a lock: the calls on a device therefore check the thread before they come
// here.
Registry& Reg() {
    static Registry registry;
    return registry;
}

// How often the health of the open devices is looked at.
constexpr int kWatchdogMs = 250;

// Non-blocking, so that the read loop in Wake ends when the counter is empty; close-on-exec, so
// that programs started from here do not inherit it.
Waker::Waker(QObject* parent) : QObject(parent), fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    watchdog_ = new QTimer(this);
    watchdog_->setInterval(kWatchdogMs);
    connect(watchdog_, &QTimer::timeout, this, [this] { CheckHealth(); });
    // The object stays usable without a descriptor, and OpenDevice then refuses to open with
    // MMSYSERR_NOMEM.
    if (fd_ < 0) return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Wake(); });
}

// A timer already running is left alone; starting it again would put off the next check each time
// a device is opened.
void Waker::Watch(bool on) {
    if (!on)
        watchdog_->stop();
    else if (!watchdog_->isActive())
        watchdog_->start();
}

void Waker::CheckHealth() {
    if (Reg().devices.empty()) Watch(false);
    for (auto& [handle, device] : Reg().devices) device->CheckHealth();
}

// The application is going away: stop every backend thread before the fd goes.
Waker::~Waker() {
    // The streams go first, because their threads write to this descriptor; then the notifier that
    // watches it, and the descriptor last.
    Reg().devices.clear();
    delete notifier_;
    if (fd_ >= 0) ::close(fd_);
}

void Waker::Wake() {
    std::uint64_t count = 0;
    // One read resets the counter; the next one fails and ends the loop. This comes before the
    // servicing, so that a later alert makes the descriptor readable again.
    while (::read(fd_, &count, sizeof count) > 0) {
    }
    // The descriptor does not say which device asked; the flag of each one does. The map must not
    // change during this loop.
    for (auto& [handle, device] : Reg().devices)
        if (device->WakePending()) device->Service();
}

WaveBackend& Backend() {
    Registry& r = Reg();
    // Made on first use, unless SetWaveBackend has already put one in place.
    if (!r.backend) r.backend = MakeAlsaWaveBackend();
    return *r.backend;
}

// Without an application object there is no GUI thread to compare with, and each thread is
// accepted.
bool OnGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// Gives null for an unknown or closed handle, and also for an input handle passed to an output
// call or the reverse.
Device* Find(WaveDirection direction, std::uintptr_t handle) {
    const auto it = Reg().devices.find(handle);
    if (it == Reg().devices.end() || it->second->Direction() != direction) return nullptr;
    return it->second.get();
}

std::string DeviceText(unsigned deviceId) {
    return " dev=" + (deviceId == WAVE_MAPPER ? std::string("-1") : std::to_string(deviceId));
}

std::string HeaderText(const WAVEHDR* header) {
    return header ? " " + std::to_string(header->dwBufferLength) : std::string(" null");
}

// Common steps of every call on a handle: thread, announcement, handle. The
// detail of the announcement is a text or a function that makes it, called
// only when the backend takes announcements.
template <class Detail, class Action>
MMRESULT OnDevice(WaveDirection direction, const void* handle, const char* name, const Detail& detail,
                  Action&& action) {
    // Comes before the registry is touched, which is not protected against other threads.
    if (!OnGuiThread()) return MMSYSERR_HANDLEBUSY;
    Device* device = Find(direction, reinterpret_cast<std::uintptr_t>(handle));
    if (WaveBackend& backend = Backend(); backend.InterceptsCalls()) {
        // An unknown handle is announced too, as "dev=?", before the call is refused below.
        std::string line = name + (device ? DeviceText(device->DeviceId()) : std::string(" dev=?"));
        if constexpr (std::is_invocable_v<const Detail&>)
            line += detail();
        else
            line += detail;
        // A nonzero answer from the backend becomes the result, and the action is not run.
        if (const MMRESULT r = backend.Intercept(line)) return r;
    }
    if (!device) return MMSYSERR_INVALHANDLE;
    const MMRESULT result = action(*device);
    // The action may have closed the device.
    device = Find(direction, reinterpret_cast<std::uintptr_t>(handle));
    // Actions such as Run and Reset return no status of their own, so a failure during them shows
    // up here. An error code from the action itself is passed on unchanged.
    return result == MMSYSERR_NOERROR && device && device->Failed() ? MMSYSERR_ERROR : result;
}

// The sample code relies on these limits: one or two channels, 8 or 16 bits, and frames without
// padding, which the block size confirms.
bool PlainPcm(const WAVEFORMATEX& f) {
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
           (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nSamplesPerSec > 0 &&
           f.nBlockAlign == f.nChannels * (f.wBitsPerSample / 8);
}

template <class Handle>
MMRESULT OpenDevice(WaveDirection direction, const char* name, Handle* handle, unsigned deviceId,
                    const WAVEFORMATEX* format, QObject* callback, std::uint32_t flags) {
    // The checks run in a fixed order: flags, pointers, device number, then format. The
    // announcement comes before them, so a call with bad arguments is announced as well.
    if (!OnGuiThread()) return MMSYSERR_HANDLEBUSY;
    const bool query = (flags & WAVE_FORMAT_QUERY) != 0;
    WaveBackend& backend = Backend();
    if (backend.InterceptsCalls()) {
        std::string line = name + DeviceText(deviceId);
        line += format ? " " + std::to_string(format->nSamplesPerSec) + "/" + std::to_string(format->wBitsPerSample) +
                             "/" + std::to_string(format->nChannels)
                       : std::string(" null");
        if (query) line += " query";
        if (flags & CALLBACK_WINDOW) line += " window";
        if (const MMRESULT r = backend.Intercept(line)) return r;
    }

    if (flags & ~(WAVE_FORMAT_QUERY | CALLBACK_WINDOW)) return MMSYSERR_INVALFLAG;
    if (!format || (!query && !handle)) return MMSYSERR_INVALPARAM;
    if (!query && (flags & CALLBACK_WINDOW) && !callback) return MMSYSERR_INVALPARAM;
    // WAVE_MAPPER is no index into the list of names and is let through for the backend to
    // resolve.
    if (deviceId != WAVE_MAPPER && deviceId >= backend.DeviceNames(direction).size()) return MMSYSERR_BADDEVICEID;
    if (!PlainPcm(*format)) return WAVERR_BADFORMAT;
    // A query only asks about the format; it creates no device and leaves the handle untouched.
    if (query) return backend.Query(direction, deviceId, *format);
    if (!QCoreApplication::instance()) return MMSYSERR_ERROR;

    Registry& r = Reg();
    // The pointer is null at first and again after an application object has gone, so a new waker
    // is made for the next one.
    if (!r.waker) r.waker = new Waker(QCoreApplication::instance());
    if (r.waker->Fd() < 0) return MMSYSERR_NOMEM;
    const std::uintptr_t value = ++r.lastHandle;  // skipped for good when the open fails
    // Held locally until it is open: a failure on the next line destroys the device with its
    // stream, and nothing is registered.
    auto device = std::make_unique<Device>(direction, value, deviceId, *format,
                                           (flags & CALLBACK_WINDOW) ? callback : nullptr, r.waker->Fd());
    if (const MMRESULT result = device->Open(backend)) return result;
    r.devices.emplace(value, std::move(device));
    r.waker->Watch(true);
    *handle = reinterpret_cast<Handle>(value);
    return MMSYSERR_NOERROR;
}

MMRESULT Prepare(WaveDirection direction, const void* handle, WAVEHDR* header, unsigned size, const char* name) {
    return OnDevice(direction, handle, name, [header] { return HeaderText(header); }, [&](Device& device) {
        if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
        // A failed device takes no new headers, while Unprepare has no such check, so that the
        // program can still clean up.
        if (device.Failed()) return MMSYSERR_ERROR;
        header->dwFlags |= WHDR_PREPARED;
        return MMSYSERR_NOERROR;
    });
}

MMRESULT Unprepare(WaveDirection direction, const void* handle, WAVEHDR* header, unsigned size, const char* name) {
    return OnDevice(direction, handle, name, [header] { return HeaderText(header); }, [&](Device&) {
        if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
        // The device still holds a pointer to this header; it must come back through Finish first.
        if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
        header->dwFlags &= ~WHDR_PREPARED;
        return MMSYSERR_NOERROR;
    });
}

MMRESULT Enqueue(WaveDirection direction, const void* handle, WAVEHDR* header, unsigned size, const char* name) {
    return OnDevice(direction, handle, name, [header] { return HeaderText(header); }, [&](Device& device) {
        if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
        // The flags keep the order of calls: prepare, queue, wait for the return, then queue again
        // or unprepare. A header already queued is refused, since it would stand in the queue
        // twice.
        if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
        if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
        // A null data pointer is accepted for a length of zero; such a header only takes up time.
        if (!header->lpData && header->dwBufferLength > 0) return MMSYSERR_INVALPARAM;
        if (device.Failed()) return MMSYSERR_ERROR;
        header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
        // Recording appends at this count, so a header used again has to start from zero.
        if (direction == WaveDirection::Input) header->dwBytesRecorded = 0;
        device.Queue(header);
        return MMSYSERR_NOERROR;
    });
}

MMRESULT Close(WaveDirection direction, const void* handle, const char* name) {
    return OnDevice(direction, handle, name, "", [&](Device& device) {
        // Refused while headers are queued; the program resets the device first to get them back.
        if (device.Busy()) return WAVERR_STILLPLAYING;
        const bool answered = device.Close();
        Registry& r = Reg();
        // The device is destroyed here even when its stream reported an error, so its result is
        // taken beforehand and the reference is not used afterwards.
        r.devices.erase(device.Handle());
        if (r.devices.empty() && r.waker) r.waker->Watch(false);
        return answered ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
    });
}

template <class Caps>
MMRESULT DevCaps(WaveDirection direction, unsigned deviceId, Caps* caps, unsigned size) {
    if (!OnGuiThread()) return MMSYSERR_HANDLEBUSY;
    if (!caps) return MMSYSERR_INVALPARAM;
    const std::vector<std::string> names = Backend().DeviceNames(direction);
    if (deviceId >= names.size()) return MMSYSERR_BADDEVICEID;
    Caps c{};
    // The record holds 31 bytes of name; do not cut a UTF-8 sequence.
    std::size_t n = std::min(names[deviceId].size(), MAXPNAMELEN - 1);
    // Steps back over continuation bytes only when the name is really cut: a two-byte character
    // starting at byte 30 would lose its second half, so the name ends after 30 bytes.
    if (n < names[deviceId].size())
        while (n > 0 && (static_cast<unsigned char>(names[deviceId][n]) & 0xC0) == 0x80) --n;
    std::memcpy(c.szPname, names[deviceId].data(), n);
    c.dwFormats = 0xFFF;  // every 11/22/44 kHz, 8/16-bit, mono/stereo format
    c.wChannels = 2;
    // A caller with a shorter record gets only the part that fits.
    std::memcpy(caps, &c, std::min<std::size_t>(size, sizeof c));
    return MMSYSERR_NOERROR;
}

// Returns null for a number it does not know, which GetErrorText turns into a general message.
const char* ErrorText(MMRESULT error) {
    switch (error) {
    case MMSYSERR_NOERROR: return "The operation completed successfully.";
    case MMSYSERR_ERROR: return "The sound device stopped answering or reported an unspecified error.";
    case MMSYSERR_BADDEVICEID: return "The sound device number is out of range.";
    case MMSYSERR_NOTENABLED: return "The sound device driver is not enabled.";
    case MMSYSERR_ALLOCATED: return "The sound device is already in use. Close the other program that uses it and try again.";
    case MMSYSERR_INVALHANDLE: return "The sound device is not open.";
    case MMSYSERR_NODRIVER: return "No sound device is present, or the device could not be opened.";
    case MMSYSERR_NOMEM: return "There is not enough memory for the sound device.";
    case MMSYSERR_NOTSUPPORTED: return "The sound device does not support this function.";
    case MMSYSERR_BADERRNUM: return "The error number is out of range.";
    case MMSYSERR_INVALFLAG: return "An invalid flag was passed to the sound device.";
    case MMSYSERR_INVALPARAM: return "An invalid parameter was passed to the sound device.";
    case MMSYSERR_HANDLEBUSY: return "The sound device is in use by another thread.";
    case WAVERR_BADFORMAT: return "The sound device does not support the requested sample format.";
    case WAVERR_STILLPLAYING: return "Buffers are still queued on the sound device.";
    case WAVERR_UNPREPARED: return "The sound buffer has not been prepared.";
    default: return nullptr;
    }
}

// Cuts the message to size - 1 bytes and always ends it with a zero; a size of 1 gives an empty
// text. An unknown number still fills the text but returns MMSYSERR_BADERRNUM.
MMRESULT GetErrorText(MMRESULT error, char* text, unsigned size) {
    if (!text || size == 0) return MMSYSERR_INVALPARAM;
    const char* known = ErrorText(error);
    const std::string message = known ? known : "Unknown sound device error " + std::to_string(error) + ".";
    const std::size_t n = std::min<std::size_t>(message.size(), size - 1);
    std::memcpy(text, message.data(), n);
    text[n] = '\0';
    return known ? MMSYSERR_NOERROR : MMSYSERR_BADERRNUM;
}

constexpr WaveDirection kOut = WaveDirection::Output;
constexpr WaveDirection kIn = WaveDirection::Input;

}  // namespace

// Open devices are destroyed before the backend that made their streams. Their handles become
// invalid, and headers still queued are not reported as done. With a null backend, the next call
// that needs one makes the ALSA backend.
void SetWaveBackend(std::unique_ptr<WaveBackend> backend) {
    Registry& r = Reg();
    r.devices.clear();
    if (r.waker) r.waker->Watch(false);
    r.backend = std::move(backend);
}

}  // namespace platform

using platform::kIn;
using platform::kOut;

unsigned waveOutGetNumDevs() { return static_cast<unsigned>(platform::Backend().DeviceNames(kOut).size()); }

MMRESULT waveOutGetDevCaps(unsigned deviceId, WAVEOUTCAPS* caps, unsigned size) {
    return platform::DevCaps(kOut, deviceId, caps, size);
}

MMRESULT waveOutOpen(HWAVEOUT* handle, unsigned deviceId, const WAVEFORMATEX* format, QObject* callback,
                     std::uintptr_t /*instance*/, std::uint32_t flags) {
    return platform::OpenDevice(kOut, "waveOutOpen", handle, deviceId, format, callback, flags);
}

MMRESULT waveOutPrepareHeader(HWAVEOUT handle, WAVEHDR* header, unsigned size) {
    return platform::Prepare(kOut, handle, header, size, "waveOutPrepareHeader");
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, WAVEHDR* header, unsigned size) {
    return platform::Unprepare(kOut, handle, header, size, "waveOutUnprepareHeader");
}

MMRESULT waveOutWrite(HWAVEOUT handle, WAVEHDR* header, unsigned size) {
    return platform::Enqueue(kOut, handle, header, size, "waveOutWrite");
}

// Queued headers keep their place, and none is completed until a restart or a reset.
MMRESULT waveOutPause(HWAVEOUT handle) {
    return platform::OnDevice(kOut, handle, "waveOutPause", "", [](auto& d) {
        d.Run(false);
        return MMSYSERR_NOERROR;
    });
}

MMRESULT waveOutRestart(HWAVEOUT handle) {
    return platform::OnDevice(kOut, handle, "waveOutRestart", "", [](auto& d) {
        d.Run(true);
        return MMSYSERR_NOERROR;
    });
}

// Also ends a pause: the device is running again afterwards, with an empty queue.
MMRESULT waveOutReset(HWAVEOUT handle) {
    return platform::OnDevice(kOut, handle, "waveOutReset", "", [](auto& d) {
        d.Reset();
        return MMSYSERR_NOERROR;
    });
}

MMRESULT waveOutClose(HWAVEOUT handle) { return platform::Close(kOut, handle, "waveOutClose"); }

MMRESULT waveOutSetPlaybackRate(HWAVEOUT handle, std::uint32_t rate) {
    // A function instead of a text, so the string is built only when the call is announced.
    const auto detail = [rate] { return " " + std::to_string(rate); };
    return platform::OnDevice(kOut, handle, "waveOutSetPlaybackRate", detail, [&](auto& d) {
        // With a step of zero the resampler would never move past its current frame, and the
        // buffer would never end.
        if (rate == 0) return MMSYSERR_INVALPARAM;
        d.SetRate(rate);
        return MMSYSERR_NOERROR;
    });
}

MMRESULT waveOutGetErrorText(MMRESULT error, char* text, unsigned size) {
    return platform::GetErrorText(error, text, size);
}

unsigned waveInGetNumDevs() { return static_cast<unsigned>(platform::Backend().DeviceNames(kIn).size()); }

MMRESULT waveInGetDevCaps(unsigned deviceId, WAVEINCAPS* caps, unsigned size) {
    return platform::DevCaps(kIn, deviceId, caps, size);
}

MMRESULT waveInOpen(HWAVEIN* handle, unsigned deviceId, const WAVEFORMATEX* format, QObject* callback,
                    std::uintptr_t /*instance*/, std::uint32_t flags) {
    return platform::OpenDevice(kIn, "waveInOpen", handle, deviceId, format, callback, flags);
}

MMRESULT waveInPrepareHeader(HWAVEIN handle, WAVEHDR* header, unsigned size) {
    return platform::Prepare(kIn, handle, header, size, "waveInPrepareHeader");
}

MMRESULT waveInUnprepareHeader(HWAVEIN handle, WAVEHDR* header, unsigned size) {
    return platform::Unprepare(kIn, handle, header, size, "waveInUnprepareHeader");
}

// Headers may be added before or during recording; they are filled in the order in which they were
// added.
MMRESULT waveInAddBuffer(HWAVEIN handle, WAVEHDR* header, unsigned size) {
    return platform::Enqueue(kIn, handle, header, size, "waveInAddBuffer");
}

MMRESULT waveInStart(HWAVEIN handle) {
    return platform::OnDevice(kIn, handle, "waveInStart", "", [](auto& d) {
        d.Run(true);
        return MMSYSERR_NOERROR;
    });
}

MMRESULT waveInStop(HWAVEIN handle) {
    return platform::OnDevice(kIn, handle, "waveInStop", "", [](auto& d) {
        d.StopInput();
        return MMSYSERR_NOERROR;
    });
}

// Unlike waveInStop, this returns all queued headers, including those into which nothing was
// recorded.
MMRESULT waveInReset(HWAVEIN handle) {
    return platform::OnDevice(kIn, handle, "waveInReset", "", [](auto& d) {
        d.Reset();
        return MMSYSERR_NOERROR;
    });
}

MMRESULT waveInClose(HWAVEIN handle) { return platform::Close(kIn, handle, "waveInClose"); }

MMRESULT waveInGetErrorText(MMRESULT error, char* text, unsigned size) {
    return platform::GetErrorText(error, text, size);
}
