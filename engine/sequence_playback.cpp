// Replaying recorded session EVPs sample for sample through the output ring.

#include "app/main.h"
#include "engine/evp_state.h"

#include <algorithm>

namespace {

// Done with the entry being queued: on to the next one, if any is left.
void FinishPlayEntry(TFormMain& f) {
    --f.SequencesLeft;
    if (f.SequencesLeft <= 0) return;
    f.PlaySequence = f.PlaySequence ? f.PlaySequence->Next : nullptr;
    if (!f.PlaySequence)
        f.SequencesLeft = 0;
    else
        f.PlaySegment = f.PlaySequence->Segments;
}

}  // namespace

void TFormMain::PlaySequences(SEQUENCE* first, std::int32_t count) {
    if (!OpenPlaybackDevice()) return;
    SetPlayState(psPlaySequences);

    SequencesLeft = count;
    PlaySequence = first;
    PlaySegment = first ? first->Segments : nullptr;
    ResetRing(kRingSlots);
    PrevSegmentEnd = -1;

    waveOutPause(WaveOutHandle);
    FillFreeSlots(0, &TFormMain::QueueSequenceSegment, &TFormMain::ReplayFillGoing);
    if (BuffersQueued == 0) {
        // Every entry to play was empty, or the device refused every write.
        const MMRESULT error = RefusedWrite;
        CloseOutputDevice();
        if (error != MMSYSERR_NOERROR) ShowWaveOutError(error);
        return;
    }
    ShowSoundingSymbol();
    waveOutRestart(WaveOutHandle);
}

bool TFormMain::ReplayFillGoing() const { return PlayState == psPlaySequences && SequencesLeft > 0; }

void TFormMain::QueueSequenceSegment() {
    for (;;) {
        if (SequencesLeft <= 0) return;
        while (!PlaySegment) {
            FinishPlayEntry(*this);
            if (SequencesLeft <= 0) return;
        }
        const SEGMENT& segment = *PlaySegment;
        PlaySegment = segment.Next;
        if (!PlaySegment) FinishPlayEntry(*this);

        // Stored positions and lengths were never checked against this
        // sound. Nothing may be read outside it: a plain segment is cut to
        // the sound, and skipped when nothing of it is left; the renderer
        // reads silence outside the sound for a cross-faded one.
        if (segment.Length <= 0) continue;
        std::int32_t start = segment.Position;
        std::int32_t len = segment.Length;
        std::uint8_t* data = SampleData.get();
        if (segment.CrossFade) {
            data = RenderCrossFade(start, len);
            if (!data) continue;
        } else {
            const std::int64_t begin = std::max<std::int64_t>(start, 0);
            const std::int64_t end = std::min<std::int64_t>(std::int64_t{start} + len, SampleCount);
            if (!data || end <= begin) continue;
            start = static_cast<std::int32_t>(begin);
            len = static_cast<std::int32_t>(end - begin);
        }

        // A segment the device refuses is passed over; its slot takes the
        // next one with the next refill.
        WriteRingSlot(CurrentBuffer, data + static_cast<std::ptrdiff_t>(start) * FrameSize,
                      static_cast<std::uint32_t>(static_cast<std::int64_t>(len) * FrameSize),
                      static_cast<std::uintptr_t>(static_cast<std::intptr_t>(segment.SegmentIndex)));
        return;
    }
}

void TFormMain::SequenceReplayStep(std::int32_t slot) {
    FillFreeSlots(slot, &TFormMain::QueueSequenceSegment, &TFormMain::ReplayFillGoing);
    if (BuffersQueued > 0) {
        ShowSoundingSymbol();
        return;
    }
    // The replay has played out, or the device refused every write.
    const MMRESULT error = ReplayFillGoing() ? RefusedWrite : MMSYSERR_NOERROR;
    CloseDrainedRing();
    if (error != MMSYSERR_NOERROR) ShowWaveOutError(error);
}
