#pragma once
// Sound devices: the part of the Windows waveOut/waveIn interface the engine
// uses, with the same names, flags and result numbers, over a backend chosen
// at run time (ALSA for the program, a simulation for tests).
//
// Device contract
// - Threads: every function below is called on the GUI thread (the thread of
//   the QCoreApplication), and completions are handled there too. A backend's
//   own thread only moves bytes through the device's ring (WavePort) and
//   wakes the GUI thread; it never touches a header or sample memory.
// - Completions: a buffer completes by getting WHDR_DONE (WHDR_INQUEUE
//   cleared) on the GUI thread while the event loop runs. With CALLBACK_WINDOW
//   each completion is also posted to the notification object as a
//   platform::MessageEvent: MM_WOM_DONE / MM_WIM_DATA, WParam = the handle
//   value, LParam = the WAVEHDR*. Nothing is ever delivered inside a wave call.
// - Order: buffers complete strictly in the order they were written or added,
//   each exactly once (by playing/filling, a reset or a failure).
// - Reset marks every queued buffer done (the playing/filling one with what
//   was played or recorded so far; dwBytesRecorded for input) and posts all
//   their completions, in queue order, before it returns. It may be called
//   from a completion handler. A reset also ends an output pause; input is
//   stopped by it.
// - Pause stops output at once and keeps the queue and position; a device can
//   be paused before the first write; writes while paused only queue.
// - A zero-length buffer (shorter than one frame) completes in its turn, but
//   no sooner than one device period after the completion before it (or the
//   open, or the last reset), so a ring of silent buffers cannot spin.
// - Buffers are consumed in whole frames; a partial frame at a buffer's end
//   is not played, and an input buffer counts as full when no whole frame
//   fits any more.
// - Input: a buffer completes only when full (or by stop/reset); what the
//   device captures while no buffer is queued is dropped.
// - Ownership: a queued header and its sample memory must stay valid until
//   the header is done. Output bytes may be read at any time until then, so
//   they must not change; input bytes are written only while queued. When
//   the notification object is destroyed first, later completions are not
//   posted (those already posted vanish with it).
// - Handles: opaque, never dereferenced, never reused in a process. Any call
//   on a closed or unknown handle fails harmlessly with MMSYSERR_INVALHANDLE.
//   Unprepare of a queued header and close with queued headers fail with
//   WAVERR_STILLPLAYING.
// - The playback rate (16.16 fixed point, relative to the opened rate) is
//   applied by this layer, by linear interpolation, when the backend cannot.
// - Bounded: every call returns within about two seconds, whatever the
//   driver or sound server does. An open or format query that does not
//   answer in that time fails with MMSYSERR_ERROR.
// - Failure: a device fails for good when its backend has been inside one
//   call for about two seconds (a read or write that blocks for good), or
//   reports an error it cannot recover from (the device is gone). It is
//   noticed without any call: the GUI thread looks at every open device a
//   few times a second, and a backend error wakes it at once. The layer then
//   posts MM_WOM_FAILED / MM_WIM_FAILED (WParam = the handle value, LParam =
//   the MMRESULT), and then completes every queued buffer as a reset does
//   (input with what was captured until then): the message arrives before
//   those completions. Without CALLBACK_WINDOW only the buffers show it. A
//   call that waits for a device that does not answer fails it the same way,
//   and returns MMSYSERR_ERROR. Every later call on a failed handle returns
//   MMSYSERR_ERROR; reset still completes what is queued, close still closes
//   the handle, and unprepare still clears the prepared flag; it takes no
//   more buffers. The backend's thread is then left to finish on its own; it
//   owns what it still uses and never touches the device's memory again.
//   While such a thread has not come back, its device refuses opens and
//   format queries at once with MMSYSERR_ERROR. No lock is held across a
//   backend call that can block.

#include "wave/wave_types.h"

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QObject;

using MMRESULT = std::uint32_t;

inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
inline constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
inline constexpr MMRESULT MMSYSERR_BADERRNUM = 9;
inline constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT MMSYSERR_HANDLEBUSY = 12;
inline constexpr MMRESULT WAVERR_BADFORMAT = 32;
inline constexpr MMRESULT WAVERR_STILLPLAYING = 33;
inline constexpr MMRESULT WAVERR_UNPREPARED = 34;

inline constexpr unsigned WAVE_MAPPER = UINT_MAX;  // -1: the system's default device

inline constexpr std::uint32_t WAVE_FORMAT_QUERY = 0x0001;
inline constexpr std::uint32_t CALLBACK_NULL = 0x00000000;
inline constexpr std::uint32_t CALLBACK_WINDOW = 0x00010000;

inline constexpr std::uint32_t WHDR_DONE = 0x01;
inline constexpr std::uint32_t WHDR_PREPARED = 0x02;
inline constexpr std::uint32_t WHDR_BEGINLOOP = 0x04;
inline constexpr std::uint32_t WHDR_ENDLOOP = 0x08;
inline constexpr std::uint32_t WHDR_INQUEUE = 0x10;

// The buffer header. The driver's private links of the Windows record are
// left out, so on x86-64 it has the 32 bytes the engine passes as its size.
struct WAVEHDR {
    std::uint8_t* lpData;
    std::uint32_t dwBufferLength;
    std::uint32_t dwBytesRecorded;
    std::uintptr_t dwUser;
    std::uint32_t dwFlags;
    std::uint32_t dwLoops;
};
static_assert(sizeof(WAVEHDR) == 32);

inline constexpr std::size_t MAXPNAMELEN = 32;

// Capability records with the Windows layout (52 and 48 bytes); only the
// product name, the channels and the formats are filled.
struct WAVEOUTCAPS {
    std::uint16_t wMid;
    std::uint16_t wPid;
    std::uint32_t vDriverVersion;
    char szPname[MAXPNAMELEN];
    std::uint32_t dwFormats;
    std::uint16_t wChannels;
    std::uint16_t wReserved1;
    std::uint32_t dwSupport;
};
static_assert(sizeof(WAVEOUTCAPS) == 52);

struct WAVEINCAPS {
    std::uint16_t wMid;
    std::uint16_t wPid;
    std::uint32_t vDriverVersion;
    char szPname[MAXPNAMELEN];
    std::uint32_t dwFormats;
    std::uint16_t wChannels;
    std::uint16_t wReserved1;
};
static_assert(sizeof(WAVEINCAPS) == 48);

struct HWAVEOUT__;
struct HWAVEIN__;
using HWAVEOUT = HWAVEOUT__*;
using HWAVEIN = HWAVEIN__*;

unsigned waveOutGetNumDevs();
MMRESULT waveOutGetDevCaps(unsigned deviceId, WAVEOUTCAPS* caps, unsigned size);
// callback: the notification object for CALLBACK_WINDOW, ignored otherwise.
// With WAVE_FORMAT_QUERY only the format is checked; nothing is opened and
// *handle is left alone. On failure *handle is left alone too.
MMRESULT waveOutOpen(HWAVEOUT* handle, unsigned deviceId, const WAVEFORMATEX* format, QObject* callback,
                     std::uintptr_t instance, std::uint32_t flags);
MMRESULT waveOutPrepareHeader(HWAVEOUT handle, WAVEHDR* header, unsigned size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, WAVEHDR* header, unsigned size);
MMRESULT waveOutWrite(HWAVEOUT handle, WAVEHDR* header, unsigned size);
MMRESULT waveOutPause(HWAVEOUT handle);
MMRESULT waveOutRestart(HWAVEOUT handle);
MMRESULT waveOutReset(HWAVEOUT handle);
MMRESULT waveOutClose(HWAVEOUT handle);
MMRESULT waveOutSetPlaybackRate(HWAVEOUT handle, std::uint32_t rate);
// Copies the text for a result into text (at most size - 1 characters and a
// terminating zero); an unknown result gives MMSYSERR_BADERRNUM and a text
// that names the number.
MMRESULT waveOutGetErrorText(MMRESULT error, char* text, unsigned size);

unsigned waveInGetNumDevs();
MMRESULT waveInGetDevCaps(unsigned deviceId, WAVEINCAPS* caps, unsigned size);
MMRESULT waveInOpen(HWAVEIN* handle, unsigned deviceId, const WAVEFORMATEX* format, QObject* callback,
                    std::uintptr_t instance, std::uint32_t flags);
MMRESULT waveInPrepareHeader(HWAVEIN handle, WAVEHDR* header, unsigned size);
MMRESULT waveInUnprepareHeader(HWAVEIN handle, WAVEHDR* header, unsigned size);
MMRESULT waveInAddBuffer(HWAVEIN handle, WAVEHDR* header, unsigned size);
// Capture runs from start until stop or reset. Stop completes a partly filled
// buffer and keeps the empty ones queued.
MMRESULT waveInStart(HWAVEIN handle);
MMRESULT waveInStop(HWAVEIN handle);
MMRESULT waveInReset(HWAVEIN handle);
MMRESULT waveInClose(HWAVEIN handle);
MMRESULT waveInGetErrorText(MMRESULT error, char* text, unsigned size);

namespace platform {

enum class WaveDirection { Output, Input };

// One open device as its backend stream sees it: a single-producer,
// single-consumer byte ring (output: the core produces, the backend
// consumes; input: the reverse), the device clock and the wake-up of the GUI
// thread. The ring holds whole frames only.
class WavePort {
public:
    static constexpr std::uint64_t kNever = UINT64_MAX;

    WavePort(WaveDirection direction, std::uintptr_t handle, unsigned deviceId, const WAVEFORMATEX& format);
    virtual ~WavePort();
    WavePort(const WavePort&) = delete;
    WavePort& operator=(const WavePort&) = delete;

    WaveDirection Direction() const { return direction_; }
    std::uintptr_t Handle() const { return handle_; }
    unsigned DeviceId() const { return deviceId_; }  // as opened; WAVE_MAPPER possible
    const WAVEFORMATEX& Format() const { return format_; }
    std::uint32_t FrameBytes() const { return frameBytes_; }

    // --- backend side; any one thread at a time ---
    // Output: takes up to maxBytes of whole frames to play.
    std::size_t Read(std::uint8_t* dst, std::size_t maxBytes);
    // Input: stores captured whole frames; what does not fit is dropped.
    std::size_t Write(const std::uint8_t* src, std::size_t bytes);
    // Frames the device played (silence included) or captured.
    void Advance(std::uint64_t frames);
    // Wakes the GUI thread when the core waits for the point now reached.
    void Progress();
    // Wakes the GUI thread whatever it waits for: the stream has failed.
    void Alert();

    // --- GUI thread ---
    // Completes, refills or fills headers and posts their completions.
    virtual void Service() = 0;
    virtual const WAVEHDR* Head() const = 0;
    std::size_t Readable() const;  // output bytes waiting to be played
    std::size_t Writable() const;  // input bytes the ring can still take
    std::uint64_t Clock() const { return clock_.load(std::memory_order_acquire); }
    // Frames the device can move before the core needs Service again.
    std::uint64_t FramesToNextWake() const;
    bool WakePending() const { return wakePending_.load(std::memory_order_acquire); }

protected:
    // Core side of the ring (GUI thread).
    void AllocateRing(std::size_t frames);
    std::size_t RingBytes() const { return capacity_; }
    std::size_t Push(const std::uint8_t* src, std::size_t bytes) { return Produce(src, bytes); }
    std::size_t Space() const;  // output: bytes Push can take
    std::uint64_t WritePos() const { return head_.load(std::memory_order_acquire); }
    std::uint64_t ReadPos() const { return tail_.load(std::memory_order_acquire); }
    void DiscardQueued();   // output: the consumer skips what is in the ring now
    void DiscardCaptured(); // input: the consumer (GUI) drops what is in the ring
    void SetWake(std::uint64_t ringPos, std::uint64_t clock);
    void ClearWakePending() { wakePending_.store(false, std::memory_order_release); }
    void SetWakeFd(int fd) { wakeFd_ = fd; }

private:
    std::size_t Produce(const std::uint8_t* src, std::size_t bytes);

    const WaveDirection direction_;
    const std::uintptr_t handle_;
    const unsigned deviceId_;
    alignas(4) const WAVEFORMATEX format_;
    const std::uint32_t frameBytes_;
    int wakeFd_ = -1;  // an eventfd the GUI thread watches
    std::unique_ptr<std::uint8_t[]> ring_;
    std::size_t capacity_ = 0;
    std::atomic<std::uint64_t> head_{0};     // bytes ever written
    std::atomic<std::uint64_t> tail_{0};     // bytes ever read
    std::atomic<std::uint64_t> discard_{0};  // output: the consumer skips up to here
    std::atomic<std::uint64_t> clock_{0};
    std::atomic<std::uint64_t> wakePos_{kNever};
    std::atomic<std::uint64_t> wakeClock_{kNever};
    std::atomic<bool> wakePending_{false};
};

// A backend's running device. Output may already play when it is made (the
// core's start at once then has nothing to wait for); input starts on
// waveInStart. Start, Stop, Flush and Close return true when the device has
// done them, false when it did not answer in time: it has then stopped
// answering for good. After Stop, Close and destruction the stream makes no
// more port calls.
class WaveStream {
public:
    virtual ~WaveStream() = default;
    virtual std::uint32_t PeriodFrames() const = 0;
    virtual std::uint32_t RingFrames() const = 0;
    // Output: plays the ring, and silence while it is empty. Input: captures.
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    // Output: drops what the device holds but has not played yet, and plays
    // on (a pause ends).
    virtual bool Flush() = 0;
    // Lets the device go; destruction does it too.
    virtual bool Close() { return true; }
    // True when the device applies the rate itself.
    virtual bool SetRate(std::uint32_t /*rate*/) { return false; }
    // Not MMSYSERR_NOERROR once the device has failed for good on its own:
    // it has been inside one call too long, or reported an error it cannot
    // recover from. GUI thread; it must not wait for the device.
    virtual MMRESULT Failed() const { return MMSYSERR_NOERROR; }
};

class WaveBackend {
public:
    virtual ~WaveBackend() = default;
    // The device list, fixed for the backend's lifetime.
    virtual std::vector<std::string> DeviceNames(WaveDirection direction) = 0;
    // deviceId is in range or WAVE_MAPPER; the format is PCM 8/16 bit, mono
    // or stereo, with a consistent block alignment.
    virtual MMRESULT Query(WaveDirection direction, unsigned deviceId, const WAVEFORMATEX& format) = 0;
    virtual MMRESULT Open(WaveDirection direction, unsigned deviceId, const WAVEFORMATEX& format, WavePort& port,
                          std::unique_ptr<WaveStream>* stream) = 0;
    // While this is true, every call that opens or acts on a device is
    // announced to Intercept first as one line ("waveOutWrite dev=0 4410");
    // another result than MMSYSERR_NOERROR makes the call fail with it,
    // without effect. The lines are not built for a backend that takes none.
    virtual bool InterceptsCalls() const { return false; }
    virtual MMRESULT Intercept(const std::string& /*call*/) { return MMSYSERR_NOERROR; }
};

// Installs the backend for all later calls; null goes back to the default
// (ALSA), made on first use. Devices still open are closed first, without
// completions.
void SetWaveBackend(std::unique_ptr<WaveBackend> backend);

}  // namespace platform
