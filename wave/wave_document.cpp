// The sound in memory: loading a WAV file into it, clearing it, sample access,
// the caption and the status texts.

#include "app/main.h"

#include "app/wait_cursor.h"
#include "platform/application.h"
#include "platform/byte_text.h"
#include "platform/dialogs.h"
#include "platform/open_file.h"
#include "wave/samples.h"
#include "wave/riff_message.h"
#include "wave/wav_reader.h"
#include "wave/wave_state.h"

#include <climits>
#include <cstdio>
#include <string>

// Clearing alone would keep the vector's capacity; shrink_to_fit asks for that memory back as
// well. CueCount is reset along with it because it says how many records are valid.
void WaveState::FreeCueArray() {
    CueArray.clear();
    CueArray.shrink_to_fit();
    CueCount = 0;
}

QString WaveState::FormatTime(double seconds) const { return QString::fromStdString(FormatTimeText(seconds)); }

// Derives the frame size, the sample count and the status texts from WaveFormat, DataSize and
// CueCount, so a caller sets those first.
void TFormMain::ShowWavInfo(const QString& path, bool takeSampleRate) {
    WavFileName = path;
    WavLoaded = true;
    WavModified = false;
    // 16-bit stereo gives 16 / 8 * 2 = 4 bytes a frame; 10 bytes of data then count as 2 frames
    // and the last 2 bytes are left out. A frame size of 0 gives 0 frames instead of a division by
    // zero.
    FrameSize = (WaveFormat.wBitsPerSample / 8) * WaveFormat.nChannels;
    SampleCount = FrameSize ? DataSize / FrameSize : 0;
    // When false, FileSampleRate keeps its earlier value, and the rate and time shown below follow
    // that value rather than WaveFormat.
    if (takeSampleRate) FileSampleRate = static_cast<std::int32_t>(WaveFormat.nSamplesPerSec);

    ShowFileCaption(path.isEmpty() ? QString("New File") : platform::ExtractFileName(path));

    StatusBarPanels[0]->setText(QString("Sample: %1 Hz \u00B7 %2 Bit \u00B7 %3")
                                    .arg(FileSampleRate)
                                    .arg(WaveFormat.wBitsPerSample)
                                    .arg(WaveFormat.nChannels == 1 ? "Mono" : "Stereo"));
    StatusBarPanels[1]->setText(QString("Cues: %1").arg(CueCount));
    // The cast makes the division fractional: 22050 frames at 44100 Hz show as 0.5 seconds, not 0.
    const double seconds = FileSampleRate > 0 ? double(SampleCount) / FileSampleRate : 0.0;
    StatusBarPanels[2]->setText("Time: " + FormatTime(seconds));
}

void TFormMain::ShowFileCaption(const QString& fileName) {
    const QString caption = QString("%1 - %2").arg(DisplayName(fileName), MainCaption);
    setWindowTitle(caption);
    platform::SetApplicationTitle(caption);
}

void TFormMain::ClearWav() {
    WavFileName.clear();
    WavLoaded = false;
    WavModified = false;
    DataSize = 0;
    SampleCount = 0;
    FrameSize = 0;
    SampleData.reset();
    WaveFormat = WAVEFORMATEX{};
    FreeCueArray();
    setWindowTitle(MainCaption);
    platform::SetApplicationTitle(AppTitle);
    for (int i = 0; i < 3; ++i) StatusBarPanels[i]->setText(InitialPanelTexts[i]);
}

// The buffer need not be SampleData, but it must hold frames in the current format, since
// FrameSize and the bit depth come from the members.
int WaveState::GetSample(const std::uint8_t* buffer, frame_t frame) const {
    return GetSampleAt(buffer, frame, FrameSize, WaveFormat.wBitsPerSample);
}

void WaveState::PutSample(std::uint8_t* buffer, frame_t frame, int value) const {
    PutSampleAt(buffer, frame, FrameSize, WaveFormat.wBitsPerSample, value);
}

frame_t WaveState::FindZeroCrossing(frame_t start) const {
    return FindRisingZeroCrossing(SampleData.get(), SampleCount, start, FrameSize, WaveFormat.wBitsPerSample);
}

// Returns 0 when the sound is loaded and 1 when it is not. CloseWav runs first, and its 1 ends the
// load before the file is opened.
int TFormMain::LoadWavFile(const QString& path) {
    if (CloseWav() == 1) return 1;

    // Only a regular file: a fifo would hold the window, a device never ends.
    // A name longer than any path (a session file's line of megabytes) is
    // no file's, and is not looked for.
    const std::string bytes = platform::BytesFromText(path);
    // PATH_MAX counts the terminating zero, hence the strict comparison.
    std::FILE* stream = bytes.size() < PATH_MAX ? platform::OpenStreamForReading(bytes) : nullptr;
    if (!stream) {
        platform::ErrorBox(this, QString("Can't open WAV file '%1'.").arg(path));
        return 1;
    }
    WavReadResult read;
    {
        // The inner block ends the wait cursor's lifetime before any message box below can open.
        CWaitCursor wait;
        read = ReadWavStream(stream);
    }
    // Closed before the status is looked at, so none of the returns below has to do it.
    std::fclose(stream);

    switch (read.status) {
        case WavReadResult::NoRiffChunk: RiffChunkNotFound("RIFF"); return 1;
        case WavReadResult::NoFmtChunk: RiffChunkNotFound("fmt"); return 1;
        case WavReadResult::NoDataChunk:
            WaveFormat = read.format;
            RiffChunkNotFound("data");
            return 1;
        case WavReadResult::OutOfMemory:
            platform::ErrorBox(this, QString("Not enough memory to load WAV file '%1'.").arg(path));
            return 1;
        case WavReadResult::Ok: break;
    }

    // The members are filled before the format is checked, so a rejected format has to be undone
    // through ClearWav.
    WaveFormat = read.format;
    SampleData = std::move(read.data);
    DataSize = read.dataSize;
    // Emptied before the message, so that CueArray and CueCount agree while the box is open.
    FreeCueArray();
    if (read.cueCountMismatch) platform::ErrorBox(this, "Number of found Cue points doesn't match size of cue chunk.");
    CueArray = std::move(read.cues);
    CueCount = static_cast<std::int32_t>(CueArray.size());

    if (!IsAcceptedPcmFormat(WaveFormat)) {
        platform::ErrorBox(
            this,
            "This WAV file is not a standard PCM file. Tromvale can only process mono or stereo Windows PCM "
            "files with 8 or 16 bits per sample. Please choose another WAV file, or try to open this file in a "
            "sound editor and then save it as a Windows PCM file.");
        ClearWav();
        SetPlayState(psIdle);
        return 1;
    }
    ShowWavInfo(path, true);
    SetPlayState(psIdle);
    return 0;
}
