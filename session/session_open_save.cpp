// Opening, saving and closing the session file.

#include "app/main.h"

#include "app/settings.h"
#include "platform/byte_text.h"
#include "platform/dialogs.h"
#include "platform/open_file.h"
#include "platform/replace_file.h"
#include "session/read_line.h"
#include "session/session_format.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <sys/stat.h>

namespace {

// Links the entries into the session as they are read.
class SessionListSink : public SessionEntrySink {
public:
    explicit SessionListSink(TFormMain& f) : f_(f) {}

    void BeginEntry(std::string dateTime, std::string question, std::string answer) override {
        auto* entry = new TFormMain::SEQUENCE;
        entry->DateTime = std::move(dateTime);
        entry->Question = std::move(question);
        entry->Answer = std::move(answer);
        entry->Prev = f_.SessionTail;
        if (f_.SessionTail)
            f_.SessionTail->Next = entry;
        else
            f_.SessionHead = entry;
        f_.SessionTail = entry;
        ++f_.SequenceCount;
        link_ = &entry->Segments;
    }

    void AddSegment(SessionFileSegment s) override {
        auto* segment = new TFormMain::SEGMENT;
        segment->Position = s.Position;
        segment->Length = s.Length;
        segment->Number = s.Number;
        segment->Label = std::move(s.Label);
        segment->CrossFade = s.CrossFade;
        segment->SegmentIndex = s.SegmentIndex;
        *link_ = segment;
        link_ = &segment->Next;
    }

private:
    TFormMain& f_;
    TFormMain::SEGMENT** link_ = nullptr;
};

// The lines of the session, to a file or only counted.
void WriteSession(const TFormMain& f, SessionFileWriter& writer) {
    writer.Header(platform::BytesFromText(f.SessionWavName));
    for (const TFormMain::SEQUENCE* e = f.SessionHead; e; e = e->Next) {
        writer.Entry(e->DateTime, e->Question, e->Answer);
        for (const TFormMain::SEGMENT* s = e->Segments; s; s = s->Next)
            writer.Segment(s->Position, s->Length, s->Number, s->SegmentIndex, s->CrossFade, s->Label);
    }
}

// A name of more bytes than a file name can have is no file's; proposed in
// the dialog, it would only take the dialog's edit seconds to lay out.
QString NameThatCanExist(const QString& name) {
    return platform::BytesFromText(name).size() <= NAME_MAX ? name : QString();
}

}  // namespace

void TFormMain::OpenSessionFile(const QString& path) {
    if (SeparateFolders()) OpenDialogSession.initialDir = SessionFolder;
    if (!path.isEmpty())
        OpenDialogSession.fileName = path;
    else if (!OpenDialogSession.Execute(this))
        return;
    const QString chosen = OpenDialogSession.fileName;
    SessionFolder = platform::ExtractFilePath(chosen);
    if (CloseSession() == 1) return;

    SessionFileName = chosen;
    ShowSessionSequence();
    const auto refuse = [this](const QString& text) {
        SessionFileName.clear();
        ShowSessionSequence();
        UpdateSessionControls(cmEditable);
        platform::ErrorBox(this, text);
    };

    // A name that cannot be read (missing, or not a regular file) starts a
    // new session under that name. A session file that is there but too
    // large, or cannot be read, is refused, unnamed, so that a save cannot
    // put another session in its place.
    std::string content;
    const std::string bytes = platform::BytesFromText(chosen);
    struct stat st {};
    const bool regular = ::stat(bytes.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    // Read at its size at once: growing the buffer would take twice that.
    if (regular) content.reserve(std::size_t(std::min<std::uint64_t>(st.st_size, MaxSessionFileBytes)) + 1);
    if (!platform::ReadWholeFile(bytes, MaxSessionFileBytes, content)) {
        if (errno == EFBIG)
            refuse("Invalid session file.");
        else if (regular)
            refuse(QString("Can't read session file '%1'.").arg(chosen));
        else
            UpdateSessionControls(cmEditable);
        return;
    }

    std::string_view rest = content, line;
    NextLine(rest, line);
    const TSessionFileVersion version = SessionFileVersionOf(line);
    if (version == sfUnknown) {
        refuse("Invalid session file.");
        return;
    }

    NextLine(rest, line);
    // Kept as stored (a path from Windows included) until the user picks
    // the sound; an empty line names no sound, so nothing is loaded.
    SessionWavName = platform::TextFromBytes(line);
    if (!SessionWavName.isEmpty() && SessionWavName != WavFileName && LoadWavFile(SessionWavName) != 0) {
        if (SeparateFolders()) OpenDialog.initialDir = WavFolder;
        OpenDialog.fileName = NameThatCanExist(platform::ExtractFileName(SessionWavName));
        const int answer = platform::MessageBox(
            this,
            "The WAV file associated to this session can't be found.\n"
            "Perhaps it has been renamed or moved to another folder.\n"
            "Do you want to search for the missing WAV file now?",
            "Problem", platform::MB_ICONQUESTION | platform::MB_YESNO);
        if (answer != platform::IDYES || !OpenDialog.Execute(this) || LoadWavFile(OpenDialog.fileName) != 0) {
            SessionFileName.clear();
            SessionWavName.clear();
            ShowSessionSequence();
            UpdateSessionControls(cmEditable);
            return;
        }
        WavFolder = platform::ExtractFilePath(OpenDialog.fileName);
        SessionWavName = OpenDialog.fileName;
        SessionModified = true;
    }

    SessionListSink sink(*this);
    ReadSessionEntries(rest, version, sink);

    SequenceIndex = 0;
    SessionCurrent = SessionHead;
    ShowSessionSequence();
    UpdateSessionControls(cmEditable);
}

int TFormMain::SaveSessionFile(bool ask) {
    if (!SessionModified) return 0;
    if (ask) {
        const int answer =
            platform::MessageBox(this, "The current session has been changed. Do you want to save the changes?",
                                 "Warning", platform::MB_ICONQUESTION | platform::MB_YESNOCANCEL);
        if (answer == platform::IDNO) {
            SessionModified = false;
            UpdateSessionControls(cmEditable);
            return 0;
        }
        if (answer != platform::IDYES) return 1;
    }

    // A session without a name and without entries has no stamp to offer.
    if (!SessionFileName.isEmpty())
        SaveDialogSession.fileName = SessionFileName;
    else
        SaveDialogSession.fileName = SessionHead ? StampToFileName(SessionHead->DateTime) : QString();
    if (SeparateFolders()) SaveDialogSession.initialDir = SessionFolder;
    if (!SaveDialogSession.Execute(this)) return 1;
    SessionFolder = platform::ExtractFilePath(SaveDialogSession.fileName);
    SessionFileName = SaveDialogSession.fileName;

    // A file that would not open again is not written at all.
    SessionFileWriter counter(nullptr);
    WriteSession(*this, counter);
    if (counter.bytes() > MaxSessionFileBytes) {
        platform::ErrorBox(this, QString("The session is too large to be saved to '%1'. The file is left as it was.")
                                     .arg(SessionFileName));
        ShowSessionSequence();
        UpdateSessionControls(cmEditable);
        return 1;
    }
    const auto write = [this](std::FILE* stream) {
        SessionFileWriter writer(stream);
        WriteSession(*this, writer);
        return writer.ok();
    };
    // Written beside the old file and renamed over it, so that a failed save
    // leaves the old file as it was.
    for (;;) {
        const platform::ReplaceStatus status =
            platform::ReplaceFile(platform::BytesFromText(SessionFileName), write);
        if (status == platform::ReplaceStatus::Ok) break;
        const QString text = status == platform::ReplaceStatus::CannotCreate
                                 ? QString("Can't open session file '%1' for writing.").arg(SessionFileName)
                                 : QString("Can't write to session file '%1'.").arg(SessionFileName);
        if (platform::MessageBox(this, text, "Error", platform::MB_ICONERROR | platform::MB_RETRYCANCEL) !=
            platform::IDRETRY) {
            ShowSessionSequence();
            UpdateSessionControls(cmEditable);
            return 1;
        }
    }

    ShowSessionSequence();
    SessionModified = false;
    UpdateSessionControls(cmEditable);
    return 0;
}

int TFormMain::CloseSession() {
    if (SequenceCount == 0) return 0;
    if (SaveSessionFile(true) == 1) return 1;
    FreeSessionList();
    SessionFileName.clear();
    SessionWavName.clear();
    SessionRecordMode = false;
    ShowSessionSequence();
    UpdateSessionControls(cmEditable);
    return 0;
}
