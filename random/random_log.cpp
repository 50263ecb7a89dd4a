// The random-number log and the dump of random numbers to a text file. Both
// write through LogFile and LogText.

#include "app/main.h"
#include "app/settings.h"
#include "platform/byte_text.h"
#include "platform/dialogs.h"
#include "platform/open_file.h"
#include "random/random_formulas.h"
#include "random/random_state.h"
#include "random/write_rn.h"

#include <cerrno>
#include <cstring>

namespace {
QString FolderOf(const QString& path) { return platform::ExtractFilePath(path); }
}  // namespace

void RandomState::LogText(const std::string& text) {
    if (!LogEnabled || !LogFile) return;
    if (LogWriteError) return;  // reported when the file closes
    const std::string line = LogLine(text);
    if (std::fwrite(line.data(), 1, line.size(), LogFile) != line.size()) LogWriteError = errno ? errno : EIO;
}

bool TFormMain::OpenLogFile(const QString& path, bool append, const QString& refusalText) {
    for (;;) {
        LogFile = platform::OpenStreamForWriting(platform::BytesFromText(path), append);
        if (LogFile) return true;
        const int answer =
            platform::MessageBox(this, refusalText, "Error", platform::MB_RETRYCANCEL | platform::MB_ICONERROR);
        if (answer != platform::IDRETRY) return false;
    }
}

bool TFormMain::CloseLogFile() {
    if (!LogFile) return true;
    int error = LogWriteError;
    if (std::fflush(LogFile) != 0 && !error) error = errno ? errno : EIO;
    if (std::ferror(LogFile) && !error) error = EIO;
    if (std::fclose(LogFile) != 0 && !error) error = errno ? errno : EIO;
    LogFile = nullptr;
    LogWriteError = 0;
    const QString name = LogFileOpenName.isEmpty() ? LogFileName : LogFileOpenName;
    if (!error) return true;
    platform::ErrorBox(this, QString("Couldn't write the random numbers to '%1':\n%2")
                                 .arg(name, QString::fromLocal8Bit(std::strerror(error))));
    return false;
}

void TFormMain::MenuExtrasProtRNClick() {
    // Qt has toggled the check already; the command decides it.
    const bool wasChecked = !MenuExtrasProtRN->isChecked();
    MenuExtrasProtRN->setChecked(wasChecked);
    if (wasChecked) {
        MenuExtrasProtRN->setChecked(false);
    } else {
        if (SeparateFolders()) SaveDialogProtRN.initialDir = RandomNumberFolder;
        if (!SaveDialogProtRN.Execute(this)) return;
        RandomNumberFolder = FolderOf(SaveDialogProtRN.fileName);
        MenuExtrasProtRN->setChecked(true);
        LogFileName = SaveDialogProtRN.fileName;
        LogTruncate = true;
    }
    LogEnabled = MenuExtrasProtRN->isChecked();
}

void TFormMain::MenuExtrasWriteRNClick() {
    // A source that waits for hardware runs the event loop inside the dump.
    if (DumpRunning || !FormWriteRN) return;
    if (platform::ShowModal(*FormWriteRN) != platform::mrOk) return;
    const std::int32_t count = FormWriteRN->CSpinEditSamples->Value();
    if (count < 1) return;
    if (SeparateFolders()) SaveDialogWriteRN.initialDir = RandomNumberFolder;
    if (!SaveDialogWriteRN.Execute(this)) return;
    const QString path = SaveDialogWriteRN.fileName;
    RandomNumberFolder = FolderOf(path);

    // Logging keeps its own file; a dump never starts while an EVP runs.
    if (LogFile) return;
    if (!OpenLogFile(path, false, QString("Can't open log file '%1' for writing.").arg(path))) return;
    LogFileOpenName = path;
    LogWriteError = 0;

    const bool wasEnabled = LogEnabled;
    LogEnabled = true;
    AbortEvp = false;
    RandomIndex = 0;
    RandomCount = 0;

    // Nothing may open the log in place of the dump file while it runs, nor
    // start a playback that would end the dump with its Stop (SetPlayState
    // keeps them off, whoever calls it inside the dump).
    DumpRunning = true;
    DumpStopRequested = false;
    SetPlayState(PlayState);
    WriteRandomNumbers(count);
    DumpRunning = false;

    LogEnabled = wasEnabled;
    CloseLogFile();
    LogFileOpenName.clear();
    SetPlayState(PlayState);
}

void TFormMain::WriteRandomNumbers(std::int32_t count) {
    std::FILE* const file = LogFile;
    for (std::int32_t i = 0; i < count; ++i) {
        // A Stop of another playback closes the file under the dump; a
        // failed write ends it, its box comes when the file is closed.
        if (AbortEvp || DumpStopRequested || !file || LogFile != file || LogWriteError) break;
        GetRandomNumber(1000000000);
    }
}

void RandomState::EndRandomDump() {
    if (DumpRunning) DumpStopRequested = true;
}
