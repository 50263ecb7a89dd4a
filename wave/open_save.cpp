// Opening, saving and closing the sound as a WAV file.

#include "app/main.h"

#include "app/settings.h"
#include "app/wait_cursor.h"
#include "platform/application.h"
#include "platform/byte_text.h"
#include "platform/dialogs.h"
#include "wave/riff.h"
#include "wave/wav_writer.h"

// Moves the sound between memory and WAV files, with the dialogs that this takes. Closing runs
// through saving, and saving through the writer, with 0 meaning go on and 1 meaning stop, whether
// by cancel or by failure. WavModified decides whether saving does anything, and WavFolder carries
// the last used folder between the dialogs. This overload writes through links where the target
// exists.
int TFormMain::WriteWavFile(const QString& path, TWavWriteMode mode) {
    return WriteWavFile(path, mode, platform::ExistingTarget::WriteThroughLinks);
}

int TFormMain::WriteWavFile(const QString& path, TWavWriteMode mode, platform::ExistingTarget existing) {
    // The devices may have been opened at another speed; files keep the sound's own rate.
    WaveFormat.nSamplesPerSec = static_cast<std::uint32_t>(FileSampleRate);

    std::vector<WavPiece> pieces;
    std::vector<WavWriteCue> cues;
    if (mode == wwWholeSound) {
        if (SampleData && DataSize > 0) {
            const std::span<const std::uint8_t> bytes(SampleData.get(), static_cast<std::size_t>(DataSize));
            // The piece borrows the sample memory instead of copying it, so SampleData must stay
            // in place until SaveWavPieces returns.
            pieces.push_back({bytes.size(), [bytes] { return bytes; }});
        }
        cues.reserve(static_cast<std::size_t>(CueCount));
        for (std::int32_t i = 0; i < CueCount; ++i) {
            const CUEARRAY& cue = CueArray[static_cast<std::size_t>(i)];
            // Purposes shorter than four characters are padded with spaces: "rgn" is stored as
            // "rgn ".
            cues.push_back(WavWriteCue{cue.Id, cue.Position, cue.Length, StringToFourcc(cue.Purpose), cue.Label,
                                       cue.Note});
        }
    } else if (mode == wwCurrentSequence) {
        LayOutCurrentSequence(pieces, cues);
    } else {
        return 1;
    }

    WavSaveStatus status;
    {
        // The block ends the wait cursor before an error box can open.
        CWaitCursor wait;
        status = SaveWavPieces(platform::BytesFromText(path), WaveFormat, pieces, cues, existing);
    }
    switch (status) {
        case WavSaveStatus::Ok: return 0;
        case WavSaveStatus::CannotCreate:
            platform::ErrorBox(this, QString("Can't open WAV file '%1' for writing.").arg(path));
            return 1;
        case WavSaveStatus::WriteFailed:
            platform::ErrorBox(this, QString("Can't write to WAV file '%1'.").arg(path));
            return 1;
    }
    return 1;
}

void TFormMain::OpenWavFile(const QString& path) {
    if (SeparateFolders()) OpenDialog.initialDir = WavFolder;
    if (!path.isEmpty()) {
        OpenDialog.fileName = path;
    } else if (!OpenDialog.Execute(this)) {
        return;
    }
    // The folder is remembered before loading, so it changes even if the load fails.
    WavFolder = platform::ExtractFilePath(OpenDialog.fileName);
    LoadWavFile(OpenDialog.fileName);
}

// Nothing is cleared until both steps have agreed; a 1 from either leaves the sound loaded.
int TFormMain::CloseWav() {
    if (CloseSession() == 1) return 1;
    if (SaveWavAs(true) == 1) return 1;
    ClearWav();
    SetPlayState(psIdle);
    return 0;
}

int TFormMain::SaveWavAs(bool ask) {
    if (!WavModified) return 0;
    if (ask) {
        const int answer = platform::MessageBox(
            this, "The current WAV file has been changed. Do you want to save the changes?", "Warning",
            platform::MB_ICONQUESTION | platform::MB_YESNOCANCEL);
        if (answer == platform::IDNO) {
            // Declining drops the modified mark, so a later call returns 0 without asking again.
            WavModified = false;
            return 0;
        }
        if (answer != platform::IDYES) return 1;
    }
    SaveDialog.fileName = WavFileName;
    if (SeparateFolders()) SaveDialog.initialDir = WavFolder;
    if (!SaveDialog.Execute(this)) return 1;
    const QString chosen = SaveDialog.fileName;
    WavFolder = platform::ExtractFilePath(chosen);
    // A failed write returns before the name and the modified mark change, so the sound still
    // counts as unsaved under its old name.
    if (WriteWavFile(chosen, wwWholeSound) != 0) return 1;

    WavFileName = chosen;
    WavModified = false;
    ShowFileCaption(platform::ExtractFileName(chosen));
    SetPlayState(psIdle);
    return 0;
}
