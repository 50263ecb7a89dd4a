// Replaying recorded session EVPs sample for sample through the output ring.

#include "app/main.h"

#include "engine/feedback.h"

#include <algorithm>

namespace {

void ShowSymbol(const WAVEHDR& header) {
    // dwUser holds the segment index; -1 (no index) comes back as -1.
    if (FormVisualFeedbackWindow)
        FormVisualFeedbackWindow->ShowSegmentSymbol(static_cast<int>(static_cast<std::intptr_t>(header.dwUser)));
}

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
    BufferCount = kRingSlots;
    BuffersQueued = 0;
    PrevSegmentEnd = -1;

    waveOutPause(WaveOutHandle);
    for (CurrentBuffer = 0; CurrentBuffer < kRingSlots; ++CurrentBuffer) {
        QueueSequenceSegment();
        if (CurrentBuffer == 0 && BuffersQueued > 0) ShowSymbol(WaveHeaders[0]);
    }

    if (BuffersQueued == 0) {
        // Every entry to play was empty.
        waveOutClose(WaveOutHandle);
        WaveOutHandle = nullptr;
        SetPlayState(psIdle);
        return;
    }
    CurrentBuffer = 0;
    waveOutRestart(WaveOutHandle);
}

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

        WAVEHDR& header = WaveHeaders[CurrentBuffer];
        header = WAVEHDR{};
        header.lpData = data + static_cast<std::ptrdiff_t>(start) * FrameSize;
        header.dwBufferLength = static_cast<std::uint32_t>(static_cast<std::int64_t>(len) * FrameSize);
        header.dwUser = static_cast<std::uintptr_t>(static_cast<std::intptr_t>(segment.SegmentIndex));
        waveOutPrepareHeader(WaveOutHandle, &header, sizeof(WAVEHDR));
        // Only a buffer the device took comes back to be counted off.
        if (waveOutWrite(WaveOutHandle, &header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR) ++BuffersQueued;
        return;
    }
}

void TFormMain::SequenceReplayStep() {
    if (BuffersQueued > 0) {
        QueueSequenceSegment();
        CurrentBuffer = (CurrentBuffer + 1) % BufferCount;
        ShowSymbol(WaveHeaders[CurrentBuffer]);
        return;
    }
    CloseDrainedRing();
}
