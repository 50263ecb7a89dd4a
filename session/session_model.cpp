// The session's entries in memory, the recording of a new entry while an EVP
// is generated, and the session view of the main window.

#include "app/main.h"

#include "platform/byte_text.h"
#include "platform/dialogs.h"
#include "session/sessedit.h"
#include "session/session_state.h"
#include "session/stamps.h"

#include <ctime>

namespace {

// Next is read before the delete, since the segment holding it is gone afterwards. A null list is
// accepted and does nothing, so callers may pass an entry without segments or the empty rest of a
// list.
void FreeSegments(TFormMain::SEGMENT* segment) {
    while (segment) {
        TFormMain::SEGMENT* next = segment->Next;
        delete segment;
        segment = next;
    }
}

// Writes only a different text, so that the caret stays and no change event
// fires for nothing.
void ShowText(QLineEdit* edit, const QString& text) {
    if (edit->text() != text) edit->setText(text);
}

// A text of a few hundred kilobytes still edits without delay; a longer one
// (only a hand-made file holds one) would take the line edit seconds and
// gigabytes to lay out. It is shown by its start, read-only, so that no
// edit of a part can replace the whole, and its bytes stay as they are.
constexpr std::size_t kShownTextBytes = std::size_t(256) << 10;

// The start of a text that fits in room bytes, with an ellipsis when that is not all of it.
QString ShownStart(const std::string& bytes, std::size_t room = kShownTextBytes) {
    if (bytes.size() <= room) return DisplayText(bytes);
    return DisplayText(std::string(platform::CutAtCharacter(bytes, room))) + QChar(0x2026);
}

void ShowEntryText(QLineEdit* edit, const std::string& bytes) {
    // Read-only first: the change event then knows the text is only shown.
    edit->setReadOnly(bytes.size() > kShownTextBytes);
    ShowText(edit, ShownStart(bytes));
}

}  // namespace

bool TFormMain::BeginSessionSequence() {
    if (!FormSessionEdit) return false;
    FormSessionEdit->Label1->setText("Please enter your comment or question:");
    FormSessionEdit->EditString->setText(QString());
    if (platform::ShowModal(*FormSessionEdit) != platform::mrOk) return false;

    // A session without entries belongs to the sound now loaded, even when
    // it still names one from before.
    if (SessionWavName.isEmpty() || SequenceCount == 0) SessionWavName = WavFileName;

    auto* entry = new SEQUENCE;
    entry->Prev = SessionTail;
    entry->DateTime = MakeDateStamp();
    entry->Question = TypedText(FormSessionEdit->EditString->text());

    if (!SessionHead)
        SessionHead = entry;
    else
        SessionTail->Next = entry;
    SessionTail = entry;
    SessionCurrent = entry;
    SequenceIndex = SequenceCount;
    ++SequenceCount;

    SessionModified = true;
    ShowSessionSequence();

    SegmentTail = nullptr;
    SequenceRecording = true;
    return true;
}

void SessionState::AppendSessionSegment(std::int32_t Position, std::int32_t Length, std::int32_t Number,
                                        const std::string& Label, bool CrossFade, std::int32_t SegmentIndex) {
    if (!SessionTail) return;
    auto* segment = new SEGMENT;
    segment->Position = Position;
    segment->Length = Length;
    segment->Number = Number;
    segment->Label = Label;
    segment->CrossFade = CrossFade;
    segment->SegmentIndex = SegmentIndex;

    if (!SessionTail->Segments) {
        SessionTail->Segments = segment;
    } else {
        SEGMENT* last = SegmentTail;
        if (!last)
            for (last = SessionTail->Segments; last->Next; last = last->Next) {}
        last->Next = segment;
    }
    SegmentTail = segment;
    SessionModified = true;
}

void TFormMain::EndSessionSequence() {
    if (!SequenceRecording) return;
    SequenceRecording = false;
    SegmentTail = nullptr;
    SEQUENCE* entry = SessionTail;
    if (!entry) return;

    // Keep the segments that were heard; the numbers rise along the list.
    const std::int32_t lastHeard = LastHeardSegment;
    SEGMENT** link = &entry->Segments;
    while (*link && (*link)->Number <= lastHeard) link = &(*link)->Next;
    FreeSegments(*link);
    *link = nullptr;

    if (!entry->Segments) {
        if (!entry->Prev) {
            SessionHead = nullptr;
            SessionWavName.clear();
        } else {
            entry->Prev->Next = nullptr;
        }
        SessionCurrent = entry->Prev;
        delete entry;
        SessionTail = SessionCurrent;
        --SequenceCount;
        if (SequenceIndex > 0) SequenceIndex = SequenceCount - 1;
    }

    ShowSessionSequence();
    UpdateSessionControls(cmEditable);
}

void TFormMain::ToggleSessionRecordMode() {
    SessionRecordMode = !SessionRecordMode;
    ShowSessionSequence();
    UpdateSessionControls(cmEditable);
}

void TFormMain::ShowSessionSequence() {
    if (SessionRecordMode) {
        LabelSessionRecordMode->setText("Recording");
        LabelSessionRecordMode->setAutoFillBackground(true);
    } else {
        LabelSessionRecordMode->setText(QString());
        LabelSessionRecordMode->setAutoFillBackground(false);
    }

    const int shown = SequenceCount < 1 ? 0 : SequenceIndex + 1;
    ShowText(EditSequence, QString("%1/%2").arg(shown).arg(SequenceCount));
    ShowText(EditSessionFile, DisplayName(platform::ExtractFileName(SessionFileName)));

    MemoCueLabels->setUpdatesEnabled(false);
    if (SequenceCount < 1 || !SessionCurrent) {
        ShowText(EditDateTime, QString());
        ShowEntryText(EditQuestion, {});
        ShowEntryText(EditAnswer, {});
        MemoCueLabels->clear();
    } else {
        ShowText(EditDateTime, StampToDisplay(SessionCurrent->DateTime));
        ShowEntryText(EditQuestion, SessionCurrent->Question);
        ShowEntryText(EditAnswer, SessionCurrent->Answer);
        // The labels run together on one line of the memo, as long as it
        // shows one at most; each is read as its own text.
        QString labels;
        std::size_t room = kShownTextBytes;
        for (const SEGMENT* s = SessionCurrent->Segments; s; s = s->Next) {
            if (s->Label.empty()) continue;
            labels += ShownStart(s->Label, room);
            if (s->Label.size() > room) break;
            room -= s->Label.size();
        }
        MemoCueLabels->setPlainText(labels);
    }
    MemoCueLabels->setUpdatesEnabled(true);
}

void SessionState::FreeSessionList() {
    SEQUENCE* entry = SessionHead;
    while (entry) {
        SEQUENCE* next = entry->Next;
        FreeSegments(entry->Segments);
        delete entry;
        entry = next;
    }
    SessionHead = SessionTail = SessionCurrent = nullptr;
    SegmentTail = nullptr;
    SequenceCount = 0;
    SequenceIndex = 0;
}

std::string SessionState::MakeDateStamp() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return FormatDateStamp(local);
}

QString SessionState::StampToDisplay(const std::string& stamp) {
    return QString::fromStdString(DateStampToDisplay(stamp));
}

QString SessionState::StampToFileName(const std::string& stamp) {
    return QString::fromStdString(DateStampToFileName(stamp));
}
