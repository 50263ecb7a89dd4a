// EVP generation: the start of a run with its pre-fill, the choice of one
// random segment, and the refill of each returned buffer.

#include "app/main.h"
#include "engine/crossfade.h"
#include "engine/feedback.h"
#include "engine/reclevel.h"
#include "random/manual_rng.h"
#include "session/cutback.h"

#include <QCheckBox>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// Sets the flag for the scope of a segment choice, and clears it again also
// when the choice throws (the message loop reports the error and goes on).
class RingFillingScope {
public:
    explicit RingFillingScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~RingFillingScope() { flag_ = false; }
    RingFillingScope(const RingFillingScope&) = delete;
    RingFillingScope& operator=(const RingFillingScope&) = delete;

private:
    bool& flag_;
};

bool IsOn(const QCheckBox* box) { return box->isEnabled() && box->isChecked(); }

// The oldest of the unfinished buffers was sounding and was heard in part.
std::int32_t LastHeard(std::int32_t segmentsQueued, std::int32_t unfinished) {
    return unfinished > 0 ? LastHeardSegmentNumber(segmentsQueued, unfinished) : segmentsQueued;
}

// "Mute when slider not moved" of the manual sweep window.
bool MuteWhenResting() {
    if (!FormManualRandom) return false;
    const auto* mute = FormManualRandom->findChild<QCheckBox*>("CheckBoxMute");
    return mute && mute->isChecked();
}

// Milliseconds of the sound's own rate in frames, at most the whole sound.
std::int32_t MillisecondsToFrames(int ms, std::int32_t rate, std::int32_t sampleCount) {
    return std::int32_t(std::min<frame_t>(frame_t(ms) * rate / 1000, sampleCount));
}

}  // namespace

void TFormMain::CalcMinSegmentLength() {
    MinSegmentLength = MillisecondsToFrames(CSpinEditSegDuration->Value(), FileSampleRate, SampleCount);
}

void TFormMain::CalcMaxSegmentLength() {
    MaxSegmentLength = MillisecondsToFrames(CSpinEditSegDuration2->Value(), FileSampleRate, SampleCount);
}

bool TFormMain::EvpRunGoing() const { return PlayState == psMakeEvp && WaveOutHandle != nullptr && SampleData; }

bool TFormMain::EvpFillGoing() const { return EvpRunGoing() && !AbortEvp; }

void TFormMain::MakeEvp() {
    if (LogEnabled) {
        if (!OpenLogFile(LogFileName, !LogTruncate,
                         QString("Can't open output log file '%1' for writing.").arg(LogFileName)))
            return;
        LogTruncate = false;
    }
    const auto closeLog = [this] { CloseLogFile(); };

    if (!OpenPlaybackDevice()) {
        closeLog();
        return;
    }
    SetPlayState(psMakeEvp);

    if (SessionRecordMode && !BeginSessionSequence()) {
        CloseOutputDevice();
        closeLog();
        return;
    }

    CalcMinSegmentLength();
    CalcMaxSegmentLength();

    if (RadioGroupRandomPlay->ItemIndex() == 1) {
        TimerRandomPlay->setInterval(CSpinEditRandomPlayTime->Value() * 1000);
        TimerRandomPlay->start();
    }

    if (RandomSource == RndSrcManual && FormManualRandom) FormManualRandom->show();
    if (RandomSource == RndSrcSoundcard && FormRecLevel) FormRecLevel->show();

    if (IsOn(CheckBoxUseCueList) && CueCount > 0) {
        BufferCount = 2;
    } else {
        int ms = CSpinEditSegDuration->Value();
        if (IsOn(CheckBoxSegTo)) ms = std::min(ms, CSpinEditSegDuration2->Value());
        BufferCount = std::clamp(200 / std::max(ms, 1), 2, int(kRingSlots));
    }

    if (RandomSource == RndSrcHttp && MenuPrefRndSrcRecNew->isChecked()) {
        RandomIndex = 0;
        RandomCount = 0;
    }

    AbortEvp = false;
    SegmentsQueued = 0;
    EvpSounding = false;
    LastHeardSegment = 0;
    ResetRing(BufferCount);
    PrevSegmentEnd = std::int32_t(NoPrevSegment);

    // Nothing sounds until the ring is full.
    waveOutPause(WaveOutHandle);

    // A Stop, the timer or the closing window can end the run while a source
    // pumps messages inside a draw: the pre-fill then stops at once.
    {
        const RingFillingScope filling(RingFilling);
        FillFreeSlots(0, &TFormMain::QueueRandomSegment, &TFormMain::EvpFillGoing);
    }
    const bool ended = AbortEvp || PlayState != psMakeEvp;

    if (ended && PlayState == psMakeEvp) StopAudio();
    const bool refused = !ended && BuffersQueued == 0;  // every write failed
    if (refused) StopAudio();
    if (PlayState != psMakeEvp) {
        // The queued buffers come back through the general branch; with none
        // queued no completion will come, so the ring is closed here.
        const MMRESULT error = RefusedWrite;
        if (BuffersQueued == 0) CloseDrainedRing();
        ReplayDeferredCompletions();
        if (refused && error != MMSYSERR_NOERROR) ShowWaveOutError(error);
        return;
    }
    ShowSoundingSymbol();
    EvpSounding = true;
    // Pause pressed during the pre-fill holds.
    if (!Paused) waveOutRestart(WaveOutHandle);
    ReplayDeferredCompletions();
}

void TFormMain::QueueRandomSegment() {
    if (AbortEvp) return;

    const bool cue = IsOn(CheckBoxUseCueList) && CueCount > 0;
    const bool to = IsOn(CheckBoxSegTo);
    const bool overlap = IsOn(CheckBoxOverlap);
    const bool zc = IsOn(CheckBoxZeroCrossAdjust);
    const bool xf = IsOn(CheckBoxCrossFade);
    const frame_t count = SampleCount;
    std::uint8_t* data = SampleData.get();

    frame_t start = 0;
    frame_t len = 0;
    std::int32_t index = 0;
    std::string label;

    if (cue) {
        const std::int32_t k = GetRandomNumber(CueCount);
        if (!EvpRunGoing()) return;
        const CUEARRAY& c = CueArray[std::size_t(k)];
        // Cue points come from the file unchecked, as unsigned 32-bit values:
        // a region that lies past the end is limited to the sound.
        start = std::min<frame_t>(std::uint32_t(c.Position), count);
        len = c.Length == 0 ? count - start : std::min<frame_t>(std::uint32_t(c.Length), count - start);
        index = k;
        SegmentTotal = CueCount;
        label = c.Label;
    } else {
        frame_t mn = MinSegmentLength;
        frame_t mx = to ? MaxSegmentLength : mn;
        if (mn == mx) {
            len = mn;
        } else {
            len = GetRandomNumber(std::int32_t(std::llabs(mx - mn))) + std::min(mn, mx);
            if (!EvpRunGoing()) return;
        }
        const frame_t q = xf ? 3 : 2;
        mn = std::min(mn, count / q);
        mx = std::min(mx, count / q);
        len = std::min(len, count / q);
        // A sound too short for the minimum (or a rate below 1000 Hz with a
        // 1 ms minimum) gives 0 frames, and the grid divides by it: the
        // shortest segment is one frame.
        mn = std::max<frame_t>(mn, 1);
        mx = std::max<frame_t>(mx, 1);
        len = std::max<frame_t>(len, 1);
        // Room after every start for the piece, and with cross-fade for the
        // continuation the next piece fades out.
        const frame_t span = xf ? 2 * std::max(mn, mx) : mn;
        const frame_t room = std::max<frame_t>(count - span, 0);
        if (overlap)
            start = GetRandomNumber(std::int32_t(room + 1));
        else
            start = frame_t(GetRandomNumber(std::int32_t(room / mn + 1))) * mn;
        if (!EvpRunGoing()) return;
        len = std::min(len, count - start);
        index = std::int32_t(start / mn);
        SegmentTotal = std::int32_t(count / mn);
    }

    if (zc) {
        start = FindZeroCrossing(start);
        if (start + len > count) len = count - start;
        len = FindZeroCrossing(start + len) - start;
    }

    const bool mute = start == LastSegmentStart && MuteWhenResting() && IsManualSweepRunning();
    LastSegmentStart = start;
    const frame_t position = start;

    if (xf) {
        std::int32_t blockStart = std::int32_t(start);
        data = RenderCrossFade(blockStart, std::int32_t(len));
        start = blockStart;
    }

    const MMRESULT written = WriteRingSlot(CurrentBuffer, data ? data + start * FrameSize : nullptr,
                                           mute ? 0 : std::uint32_t(len * FrameSize), std::uintptr_t(index));
    // A segment the device refused is never heard: it is neither numbered
    // nor recorded, and its slot is filled again with the next refill.
    if (written != MMSYSERR_NOERROR) return;
    ++SegmentsQueued;

    if (SequenceRecording && !AbortEvp && !mute)
        AppendSessionSegment(std::int32_t(position), std::int32_t(len), SegmentsQueued, label, xf, index);
}

void TFormMain::RefillEvpSlot(std::int32_t slot) {
    {
        const RingFillingScope filling(RingFilling);
        FillFreeSlots(slot, &TFormMain::QueueRandomSegment, &TFormMain::EvpFillGoing);
    }
    if (AbortEvp && PlayState == psMakeEvp) StopAudio();
    if (PlayState == psMakeEvp && BuffersQueued > 0) {
        ShowSoundingSymbol();
        return;
    }
    const bool refused = PlayState == psMakeEvp;  // the device refused every buffer
    const MMRESULT error = RefusedWrite;
    if (refused) StopAudio();
    if (BuffersQueued == 0 && WaveOutHandle) CloseDrainedRing();
    if (refused && error != MMSYSERR_NOERROR) ShowWaveOutError(error);
}

void TFormMain::NoteLastHeardSegment() {
    if (!EvpSounding) {
        // Stopped during the pre-fill: nothing has sounded.
        LastHeardSegment = 0;
        return;
    }
    // The buffers the device has not finished are the last ones numbered
    // (refused ones get no number); the oldest of them was sounding and was
    // heard in part. A finished one whose completion still waits was heard
    // whole.
    std::int32_t unfinished = 0;
    for (std::int32_t i = 0; i < BuffersQueued; ++i)
        if (!(WaveHeaders[RingOrder[(RingFront + i) % kRingSlots]].dwFlags & WHDR_DONE)) ++unfinished;
    LastHeardSegment = LastHeard(SegmentsQueued, unfinished);
}

void TFormMain::NoteHeardBeforeFailure() {
    if (!EvpSounding) {
        LastHeardSegment = 0;
        return;
    }
    // The failure's message comes before the completions it causes, so every
    // buffer still in the ring was handed back unplayed, but for those whose
    // completions came before and wait for a draw to end: heard whole.
    LastHeardSegment = LastHeard(SegmentsQueued, BuffersQueued - std::int32_t(DeferredCompletions.size()));
}
