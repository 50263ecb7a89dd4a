// The displayed EVP as a WAV file: exported under a name the user picks, or
// written to a working file and handed to the external WAV editor.

#include "app/main.h"

#include "app/settings.h"
#include "engine/crossfade.h"
#include "platform/byte_text.h"
#include "platform/dialogs.h"
#include "platform/replace_file.h"
#include "platform/shell.h"
#include "session/session_state.h"
#include "wave/riff.h"
#include "wave/wav_writer.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// Shared by the pieces while the file is written: cross-faded segments are
// rendered one at a time, in order, into one block.
struct SequenceRender {
    SoundView sound;
    TFadeShape shape = fsLinear;
    frame_t prevSegmentEnd = NoPrevSegment;
    std::vector<std::uint8_t> block;
};

std::string SegmentLabelText(std::int32_t number, const std::string& label) {
    std::string text = "Segment " + std::to_string(number);
    if (!label.empty()) text += " (\"" + label + "\")";
    return text;
}

}  // namespace

void TFormMain::LayOutCurrentSequence(std::vector<WavPiece>& pieces, std::vector<WavWriteCue>& cues) {
    if (!SessionCurrent) return;
    auto render = std::make_shared<SequenceRender>();
    render->sound = SoundView{SampleData.get(), SampleCount, FrameSize, WaveFormat.wBitsPerSample,
                              WaveFormat.nChannels};
    render->shape = FadeShape;
    const std::string soundName = platform::BytesFromText(platform::ExtractFileName(SessionWavName));
    const double rate = FileSampleRate > 0 ? FileSampleRate : 1.0;
    const std::int64_t frameBytes = FrameSize;

    // Stored segments were never checked against this sound. As the replay
    // does: a plain segment is cut to the sound; a cross-faded one is
    // rendered whole, silence outside. Every segment gets its cue, also one
    // of which nothing is written (its length is then 0).
    std::int64_t written = 0;  // frames laid out before this segment
    for (const SEGMENT* s = SessionCurrent->Segments; s; s = s->Next) {
        std::int64_t begin = s->Position;
        std::int64_t frames = frameBytes > 0 ? std::max<std::int64_t>(s->Length, 0) : 0;
        if (s->CrossFade) {
            // Rendered even when empty: it still sets where the previous piece ended.
            pieces.push_back({std::uint64_t(frames * frameBytes), [render, begin, frames] {
                                  render->prevSegmentEnd = RenderCrossFadeBlock(
                                      render->sound, begin, frames, render->prevSegmentEnd, render->shape,
                                      render->block);
                                  return std::span<const std::uint8_t>(render->block);
                              }});
        } else {
            const std::int64_t end = std::min<std::int64_t>(begin + frames, SampleCount);
            begin = std::max<std::int64_t>(begin, 0);
            frames = SampleData && end > begin ? end - begin : 0;
            if (frames > 0) {
                const std::span<const std::uint8_t> bytes(SampleData.get() + begin * frameBytes,
                                                          std::size_t(frames * frameBytes));
                pieces.push_back({bytes.size(), [bytes] { return bytes; }});
            }
        }

        WavWriteCue cue;
        cue.Id = static_cast<std::uint32_t>(s->Number);
        // Offsets past 2^31 frames are written as the unsigned field holds them.
        cue.Position = static_cast<std::int32_t>(static_cast<std::uint32_t>(written));
        cue.Length = static_cast<std::int32_t>(frames);
        cue.Purpose = StringToFourcc("rgn");
        cue.Label = SegmentLabelText(s->Number, s->Label);
        cue.Note = "File: " + soundName + ", Time: " + FormatTime(double(frames) / rate).toStdString() + " (" +
                   FormatTime(double(begin) / rate).toStdString() + " - " +
                   FormatTime(double(begin + frames) / rate).toStdString() +
                   "), Segment/Cue: " + std::to_string(s->SegmentIndex);
        cues.push_back(std::move(cue));
        written += frames;
    }
}

QString SessionState::MakeExportFileName() const {
    QString name = platform::ExtractFileName(SessionFileName);
    if (SessionFileName.isEmpty()) name = SessionHead ? StampToFileName(SessionHead->DateTime) : QString();
    const int dot = name.lastIndexOf('.');
    if (dot >= 0) name.truncate(dot);
    return name + QString::asprintf("-%.3d.wav", SequenceIndex + 1);
}

void TFormMain::ExportSequenceWav() {
    if (SequenceCount == 0 || !SessionCurrent) return;
    SaveDialogWAV.fileName = MakeExportFileName();
    if (SeparateFolders()) SaveDialogWAV.initialDir = ExportFolder;
    if (!SaveDialogWAV.Execute(this)) return;
    ExportFolder = platform::ExtractFilePath(SaveDialogWAV.fileName);
    WriteWavFile(SaveDialogWAV.fileName, wwCurrentSequence);
}

QString SessionState::EditorWorkingFile() const {
    const QString program =
        ProgramFolder.isEmpty() ? platform::TextFromBytes(platform::ProgramFolder()) : ProgramFolder + "/";
    QString folder = program + "user/";
    if (!platform::IsFolder(folder)) {
        // TEMP is rarely set on Linux; without it the file would land in
        // whatever folder the program was started from.
        const char* temp = std::getenv("TEMP");
        folder = temp && *temp ? platform::TextFromBytes(temp) : QString();
        if (!platform::IsFolder(folder)) folder = QDir::tempPath();
        folder += "/";
    }
    return folder + "tromvale.wav";
}

void TFormMain::OpenSequenceInEditor() {
    if (SequenceCount == 0 || !SessionCurrent) return;
    const QString file = EditorWorkingFile();
    // The folder may be one that other users write to: the working file is
    // replaced, never written through a link or over someone else's file.
    if (WriteWavFile(file, wwCurrentSequence, platform::ExistingTarget::ReplaceOwnEntryOnly) != 0) return;
    // A full path, so that no folder name is taken for an option.
    const QString path = QFileInfo(file).absoluteFilePath();
    // A start that fails stays silent.
    if (!EditorPath.isEmpty())
        platform::ShellStartProgram(EditorPath, {path});
    else
        platform::ShellOpenDocument(path);
}

void TFormMain::SelectWavEditor() {
    OpenDialogEditor.initialDir = platform::ExtractFilePath(EditorPath);
    OpenDialogEditor.fileName = platform::ExtractFileName(EditorPath);
    if (!OpenDialogEditor.Execute(this)) return;
    EditorPath = OpenDialogEditor.fileName;
}
