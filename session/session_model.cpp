// The session's entries in memory, the recording of a new entry while an EVP
// is generated, and the session view of the main window.

#include "app/main.h"

#include "platform/dialogs.h"
#include "session/sessedit.h"
#include "session/session_state.h"
#include "session/stamps.h"

#include <ctime>

namespace {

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
    entry->Question = FormSessionEdit->EditString->text();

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
        ShowText(EditQuestion, QString());
        ShowText(EditAnswer, QString());
        MemoCueLabels->clear();
    } else {
        ShowText(EditDateTime, StampToDisplay(SessionCurrent->DateTime));
        ShowText(EditQuestion, SessionCurrent->Question);
        ShowText(EditAnswer, SessionCurrent->Answer);
        QString labels;
        for (const SEGMENT* s = SessionCurrent->Segments; s; s = s->Next)
            if (!s->Label.empty()) labels += DisplayText(s->Label);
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

QString SessionState::MakeDateStamp() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return QString::fromStdString(FormatDateStamp(local));
}

QString SessionState::StampToDisplay(const QString& stamp) {
    return QString::fromStdString(DateStampToDisplay(stamp.toStdString()));
}

QString SessionState::StampToFileName(const QString& stamp) {
    return QString::fromStdString(DateStampToFileName(stamp.toStdString()));
}
