// Recording a new sound: the chain of captured buffers, the handling of each
// returned block (boost, level, status) and the join into the new sound; and
// the dispatch of every returned input buffer.

#include "app/main.h"
#include "app/settings.h"
#include "engine/effects/boost.h"
#include "engine/open_device.h"
#include "engine/reclevel.h"
#include "engine/recording_state.h"
#include "engine/recparam.h"
#include "platform/application.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QToolButton>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Runs a recording from the dialog to the finished sound. StartRecording opens the device and
// queues two chunks; each comes back through MMWimData to RecordBlockDone, which measures it and,
// while PlayState is psRecord, queues a successor. Once the state is idle the chain drains, and
// the last chunk to return lets JoinRecording close the device and copy the chain into SampleData.
// These methods share the handle, the chain and its counters, and a null handle or a zero count
// makes later returns ignored. Live input comes through the same message handlers, told apart by
// the handle in WParam.
std::uintptr_t HandleValue(HWAVEIN handle) { return reinterpret_cast<std::uintptr_t>(handle); }

}  // namespace

void TFormMain::ConnectRecordingCommands() {
    connect(ButtonRecord, &QToolButton::clicked, this, [this] { StartRecording(); });
    connect(MenuFileRecord, &QAction::triggered, this, [this] { StartRecording(); });
    // Qt has already inverted the check when triggered fires.
    connect(MenuExtrasLive, &QAction::triggered, this, [this] {
        // The check is already the wanted state here. A request that fails is followed by an
        // explicit switch off.
        if (!SetLiveAudio(MenuExtrasLive->isChecked())) SetLiveAudio(false);
    });
}

// Leaves format untouched when the rate is not a whole number, which the editable list allows. The
// item order of both radio groups is part of the arithmetic: index 1 gives 2 channels, and 1 * 8 +
// 8 gives 16 bits.
bool TFormMain::RecordingParameterFormat(WAVEFORMATEX& format) {
    bool ok = false;
    const int rate = FormRecParam->ComboBoxSampleRate->currentText().toInt(&ok);
    if (!ok) {
        platform::ErrorBox(this, "Invalid sample rate.");
        return false;
    }
    format = WAVEFORMATEX{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<std::uint16_t>(FormRecParam->RadioGroupChannels->ItemIndex() + 1);
    format.nSamplesPerSec = static_cast<std::uint32_t>(rate);
    format.wBitsPerSample = static_cast<std::uint16_t>(FormRecParam->RadioGroupResolution->ItemIndex() * 8 + 8);
    // Must precede the byte rate, which uses it. For 16-bit stereo at 44100 Hz it is 2 * (16 / 8)
    // = 4, giving 176400 bytes a second.
    format.nBlockAlign = static_cast<std::uint16_t>(format.nChannels * (format.wBitsPerSample / 8));
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    format.cbSize = 0;
    return true;
}

// The caller passes the dialog method that selects its option group; it has to run before the
// modal dialog opens. On false the caller must not open an input.
bool TFormMain::AskInputFormat(void (TFormRecParam::*showOptions)(), WAVEFORMATEX& format) {
    if (CloseWav() == 1) return false;
    (FormRecParam->*showOptions)();
    if (platform::ShowModal(*FormRecParam) != platform::mrOk) return false;
    if (!RecordingParameterFormat(format)) return false;
    // The input belongs to the caller from here on.
    if (NoiseDeviceOpen) CloseNoiseDevice();
    return true;
}

// Shows the error itself, so a caller only has to return on false.
bool TFormMain::OpenInputDevice(HWAVEIN& handle, const QComboBox* deviceList, const WAVEFORMATEX& format) {
    const MMRESULT result = OpenWithFormatQuery(waveInOpen, handle, SelectedDevice(deviceList), format, this);
    if (result != MMSYSERR_NOERROR) ShowWaveInError(result);
    return result == MMSYSERR_NOERROR;
}

void TFormMain::StartRecording() {
    if (!AskInputFormat(&TFormRecParam::ShowRecordingOptions, WaveFormat)) return;
    if (!OpenInputDevice(WaveInHandle, FormSettings->ComboBoxDeviceRecord, WaveFormat)) return;

    SetPlayState(psRecord);
    LevelWindowWasVisible = FormRecLevel->isVisible();
    FormRecLevel->show();
    RecordChainHead = RecordChainTail = nullptr;
    RecordChunksQueued = 0;
    RecordBytesCommitted = 0;
    DataSize = 0;
    PeakLevel = 0;
    // Computed in 64 bits, since milliseconds times rate can exceed 32. With 100 ms at 22050 Hz
    // this is 2205 frames, or 4410 bytes in 16-bit mono; counting whole frames first keeps a frame
    // from being split between two chunks.
    const std::int64_t frames =
        std::int64_t{FormSettings->EditRecBufferTimeMilliseconds->Value()} * WaveFormat.nSamplesPerSec / 1000;
    const std::int64_t limit = std::min<std::int64_t>(RecordLimitBytes, INT32_MAX);
    // Rounded down to whole frames: with 4-byte frames, 2147483647 becomes 2147483644.
    RecordMaxBytes = limit - limit % WaveFormat.nBlockAlign;
    RecordBufferSize = static_cast<std::int32_t>(std::min(frames * WaveFormat.nBlockAlign, RecordMaxBytes));

    MMRESULT result = MMSYSERR_NOERROR;
    // With two chunks queued, the device still has one to fill while the other is being processed.
    for (int i = 0; i < 2; ++i) {
        result = AddRecordBuffer();
        if (result != MMSYSERR_NOERROR) {
            FinishRecordingEarly(result);
            return;
        }
    }
    result = waveInStart(WaveInHandle);
    if (result != MMSYSERR_NOERROR) {
        // Nothing was recorded: the queued chunks are dropped with the device,
        // whose returns are then ignored.
        ShowWaveInError(result);
        // The reset comes first because waveInClose refuses a device that still holds buffers. The
        // chain is freed only after both, as the device writes into its memory.
        waveInReset(WaveInHandle);
        waveInClose(WaveInHandle);
        WaveInHandle = nullptr;
        FreeRecordChain();
        if (!LevelWindowWasVisible) FormRecLevel->close();
        ClearWav();
        SetPlayState(psIdle);
        return;
    }
    ShowRecordStatus();
}

// Appends one chunk and hands it to the device. On failure the chain and its counters are as they
// were before the call, so the caller can still finish with what is queued. The last chunk may be
// shorter: with RecordMaxBytes at 10000 and buffers of 4410, the sizes are 4410, 4410 and 1180.
MMRESULT TFormMain::AddRecordBuffer() {
    const std::int64_t size = std::min<std::int64_t>(RecordBufferSize, RecordMaxBytes - RecordBytesCommitted);
    auto* chunk = new (std::nothrow) RecordChunk;
    if (chunk) chunk->Data.reset(new (std::nothrow) std::uint8_t[std::size_t(std::max<std::int64_t>(size, 1))]);
    if (!chunk || !chunk->Data) {
        delete chunk;
        return MMSYSERR_NOMEM;
    }
    chunk->Header.lpData = chunk->Data.get();
    chunk->Header.dwBufferLength = static_cast<std::uint32_t>(size);
    chunk->Header.dwUser = reinterpret_cast<std::uintptr_t>(chunk);
    // Silence is 0x80 for unsigned 8-bit samples and 0 for signed 16-bit ones.
    std::memset(chunk->Data.get(), WaveFormat.wBitsPerSample == 8 ? 0x80 : 0, std::size_t(size));
    (RecordChainTail ? RecordChainTail->Next : RecordChainHead) = chunk;
    RecordChunk* previous = RecordChainTail;
    RecordChainTail = chunk;

    waveInPrepareHeader(WaveInHandle, &chunk->Header, sizeof(WAVEHDR));
    const MMRESULT result = waveInAddBuffer(WaveInHandle, &chunk->Header, sizeof(WAVEHDR));
    if (result != MMSYSERR_NOERROR) {
        // A chunk the device does not hold would never come back: it leaves
        // the chain, so that the last queued one still ends the recording.
        waveInUnprepareHeader(WaveInHandle, &chunk->Header, sizeof(WAVEHDR));
        (previous ? previous->Next : RecordChainHead) = nullptr;
        RecordChainTail = previous;
        delete chunk;
        return result;
    }
    // Counts the whole buffer rather than what will be recorded into it, so chunks still queued
    // cannot carry DataSize past RecordMaxBytes.
    RecordBytesCommitted += size;
    ++RecordChunksQueued;
    return result;
}

void TFormMain::MMWimData(const platform::MessageEvent& message) {
    if (message.Message != platform::MM_WIM_DATA) return;
    auto* header = reinterpret_cast<WAVEHDR*>(message.LParam);
    // Handles are never reused, so a block of a device closed since (its
    // memory may be gone) matches neither and is dropped unread.
    if (LiveWaveInHandle && message.WParam == HandleValue(LiveWaveInHandle)) {
        if (header == &LiveHeader) LiveBufferDone();
        return;
    }
    if (WaveInHandle && message.WParam == HandleValue(WaveInHandle) && RecordChunksQueued > 0) RecordBlockDone(header);
}

void TFormMain::MMWimFailed(const platform::MessageEvent& message) {
    if (message.Message != platform::MM_WIM_FAILED) return;
    const auto error = static_cast<MMRESULT>(message.LParam);
    if (LiveWaveInHandle && message.WParam == HandleValue(LiveWaveInHandle)) {
        if (!LiveActive) return;
        // As when the live buffer cannot be queued again: a run cut from the
        // buffer ends with it.
        StopAudio();
        SetLiveAudio(false);
        ShowWaveInError(error);
        return;
    }
    if (!WaveInHandle || message.WParam != HandleValue(WaveInHandle) || PlayState != psRecord) return;
    // The chunks the failure handed back come next; the last of them joins
    // the recording as after a Stop.
    PlayState = psIdle;
    // The state is already idle when the box opens, so a block dispatched meanwhile takes the
    // stopped path of RecordBlockDone and queues no successor.
    platform::MessageBox(this,
                         "The recording ended because the sound device stopped answering. "
                         "Everything recorded until then is kept.",
                         "Record In Error", platform::MB_OK | platform::MB_ICONERROR);
}

// The chunk stays in the chain for JoinRecording; only its header is released here, while the
// device is still open. The count drops before the branches, so zero below means that no other
// chunk is outstanding.
void TFormMain::RecordBlockDone(WAVEHDR* header) {
    waveInUnprepareHeader(WaveInHandle, header, sizeof(WAVEHDR));
    --RecordChunksQueued;
    DataSize += static_cast<std::int32_t>(header->dwBytesRecorded);
    ProcessRecordedBlock(header);

    if (PlayState == psRecord) {
        if (RecordBytesCommitted < RecordMaxBytes) {
            const MMRESULT result = AddRecordBuffer();
            if (result != MMSYSERR_NOERROR) {
                FinishRecordingEarly(result);
                return;
            }
            ShowRecordStatus();
            return;
        }
        ShowRecordStatus();
        // No further chunk fits, but one queued earlier may still be filling. Its return passes
        // through here again and ends the recording.
        if (RecordChunksQueued > 0) return;
        // Everything that fits into a sound has been recorded.
        PlayState = psIdle;
        JoinRecording();
        platform::MessageBox(this,
                             "The recording has reached the largest size a WAV file can hold and was stopped. "
                             "Everything recorded so far is kept.",
                             "Info", platform::MB_OK | platform::MB_ICONINFORMATION);
        return;
    }

    // Stopped: the device was reset and hands back what it still held.
    ShowRecordStatus();
    if (!LevelWindowWasVisible) FormRecLevel->close();
    if (RecordChunksQueued > 0) return;
    JoinRecording();
}

// The state goes idle before the reset, so that returning chunks are not replaced. If the very
// first chunk could not be queued, the count is 0 and the join runs at once, leaving no sound; if
// only the second failed, the return of the first triggers the join.
void TFormMain::FinishRecordingEarly(MMRESULT error) {
    PlayState = psIdle;
    if (RecordChunksQueued > 0)
        waveInReset(WaveInHandle);  // the last chunk to come back joins
    else
        JoinRecording();
    ShowWaveInError(error);
}

// Works on the chunk's own memory, which JoinRecording copies later. An incomplete frame at the
// end is not measured: 4411 bytes of 2-byte frames count as 2205.
void TFormMain::ProcessRecordedBlock(WAVEHDR* header) {
    const int factor = FormRecLevel->GetBoostFactor();
    const std::uint32_t frames = WaveFormat.nBlockAlign ? header->dwBytesRecorded / WaveFormat.nBlockAlign : 0;
    FrameSize = (WaveFormat.wBitsPerSample / 8) * WaveFormat.nChannels;
    PeakLevel = BoostAndMeasure(header->lpData, frames, WaveFormat.nChannels, WaveFormat.wBitsPerSample,
                                FormRecLevel->CheckBoxBoost->isChecked(), factor);
}

void TFormMain::ShowRecordStatus() {
    setWindowTitle("Recording ...");
    platform::SetApplicationTitle("Recording ...");
    StatusBarPanels[0]->setText(QString("Sample: %1 Hz \u00B7 %2 Bit \u00B7 %3")
                                    .arg(WaveFormat.nSamplesPerSec)
                                    .arg(WaveFormat.wBitsPerSample)
                                    .arg(WaveFormat.nChannels == 1 ? "Mono" : "Stereo"));
    StatusBarPanels[1]->setText(QString("%1 KB").arg(DataSize / 1024));
    // For 16-bit mono at 22050 Hz, 4410 bytes are 4410 / 44100 = 0.1 seconds.
    const double seconds = WaveFormat.nAvgBytesPerSec ? double(DataSize) / WaveFormat.nAvgBytesPerSec : 0.0;
    StatusBarPanels[2]->setText("Time: " + FormatTime(seconds));
    FormRecLevel->ShowInputLevel(PeakLevel, WaveFormat.wBitsPerSample);
}

// Expects every chunk to be back from the device. With nothing recorded, or no memory for the
// joined block, the chain is dropped and the sound cleared; only the memory failure shows a box.
void TFormMain::JoinRecording() {
    waveInClose(WaveInHandle);
    WaveInHandle = nullptr;
    if (!LevelWindowWasVisible) FormRecLevel->close();

    std::int64_t total = 0;
    // Sums the bytes actually recorded, since a chunk cut off by a reset can be partly filled.
    for (const RecordChunk* c = RecordChainHead; c; c = c->Next) total += c->Header.dwBytesRecorded;
    std::unique_ptr<std::uint8_t[]> joined;
    if (total > 0) {
        joined.reset(new (std::nothrow) std::uint8_t[std::size_t(total)]);
        if (!joined) platform::ErrorBox(this, "Failed to allocate memory.");
    }
    if (joined) {
        setWindowTitle("Copying ...");
        platform::SetApplicationTitle("Copying ...");
        // Paints at once, because the copy below does not return to the event loop.
        repaint();
        std::int64_t at = 0;
        while (RecordChainHead) {
            RecordChunk* c = RecordChainHead;
            std::memcpy(joined.get() + at, c->Data.get(), c->Header.dwBytesRecorded);
            // Recorded lengths of 4410, 4410 and 1200 land at offsets 0, 4410 and 8820. Each chunk
            // is freed right after its copy, so the memory held shrinks as the join proceeds.
            at += c->Header.dwBytesRecorded;
            RecordChainHead = c->Next;
            delete c;
        }
    }
    FreeRecordChain();

    if (joined) {
        SampleData = std::move(joined);
        DataSize = static_cast<std::int32_t>(total);
        ShowWavInfo(QString(), true);
        WavModified = true;
        if (FormRecParam->CheckBoxNormalize->isChecked()) {
            // Read after ShowWavInfo, so the caption put back is the one in place for the new
            // sound.
            const QString caption = windowTitle();
            setWindowTitle("Normalizing ...");
            platform::SetApplicationTitle("Normalizing ...");
            repaint();
            NormalizeSignal();
            setWindowTitle(caption);
            platform::SetApplicationTitle(caption);
        }
    } else {
        ClearWav();
    }
    SetPlayState(psIdle);
}

// The device must no longer hold any chunk. An empty chain is fine: JoinRecording calls this after
// emptying it, to reset the tail and the counters.
void RecordingState::FreeRecordChain() {
    // One by one: a chain of hours holds some hundred thousand chunks.
    while (RecordChainHead) {
        RecordChunk* c = RecordChainHead;
        RecordChainHead = c->Next;
        delete c;
    }
    RecordChainTail = nullptr;
    RecordChunksQueued = 0;
    RecordBytesCommitted = 0;
}

// Drops a running recording without joining it.
void TFormMain::CloseInputDevices() {
    // Iterates over the addresses of the members, so that clearing *handle clears the member
    // itself and late messages no longer match.
    for (HWAVEIN* handle : {&WaveInHandle, &LiveWaveInHandle}) {
        if (!*handle) continue;
        waveInReset(*handle);
        waveInClose(*handle);
        *handle = nullptr;
    }
    FreeRecordChain();
    LiveActive = false;
    LiveBufferPending = false;
    if (NoiseDeviceOpen) CloseNoiseDevice();
}
