// The session commands of the main window: the session file, record mode,
// replay, stop, export and editor, stepping through the entries and editing
// the displayed entry's texts.

#include "app/main.h"

#include "platform/single_line.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <limits>

void TFormMain::ConnectSessionCommands() {
    auto both = [this](QPushButton* button, QAction* item, auto handler) {
        connect(button, &QPushButton::clicked, this, handler);
        connect(item, &QAction::triggered, this, handler);
    };
    both(ButtonCloseSessionFile, MenuSessionNew, [this] { CloseSession(); });
    both(ButtonOpenSessionFile, MenuSessionOpen, [this] { OpenSessionFile(QString()); });
    both(ButtonSaveSessionFile, MenuSessionSave, [this] { SaveSessionFile(false); });
    both(ButtonSessionRec, MenuSessionRecord, [this] { ToggleSessionRecordMode(); });
    both(ButtonSessionPlay, MenuSessionPlay, [this] { PlaySequences(SessionHead, SequenceCount); });
    both(ButtonSessionPlaySeq, MenuSessionEVP, [this] { PlaySequences(SessionCurrent, 1); });
    both(ButtonSessionStop, MenuSessionStop, [this] { StopSequencePlayback(); });
    both(ButtonSessionWav, MenuSessionWAV, [this] { ExportSequenceWav(); });
    both(ButtonSessionEdit, MenuSessionEdit, [this] { OpenSequenceInEditor(); });
    connect(PopupMenuEditSelect, &QAction::triggered, this, [this] { SelectWavEditor(); });
    connect(PopupMenuEditDefault, &QAction::triggered, this, [this] { EditorPath.clear(); });
    both(ButtonSessionPrev, MenuSessionPrev, [this] { SelectPreviousSequence(); });
    both(ButtonSessionNext, MenuSessionNext, [this] { SelectNextSequence(); });
    // Each text is one line of the session file.
    platform::MakeSingleLine(EditQuestion);
    platform::MakeSingleLine(EditAnswer);
    // A line edit cuts a longer text to 32767 characters, which would
    // change a long text from a session file as soon as it is shown.
    EditQuestion->setMaxLength(std::numeric_limits<int>::max());
    EditAnswer->setMaxLength(std::numeric_limits<int>::max());
    // Also fired when the view writes a text; the handlers then find the
    // stored text and change nothing.
    connect(EditQuestion, &QLineEdit::textChanged, this, [this] { QuestionChanged(); });
    connect(EditAnswer, &QLineEdit::textChanged, this, [this] { AnswerChanged(); });
}

void TFormMain::SelectPreviousSequence() {
    if (SequenceCount <= 0 || SequenceIndex <= 0 || !SessionCurrent || !SessionCurrent->Prev) return;
    SessionCurrent = SessionCurrent->Prev;
    --SequenceIndex;
    ShowSessionSequence();
    UpdateSessionControls(cmEditable);
}

void TFormMain::SelectNextSequence() {
    if (SequenceCount <= 0 || SequenceIndex + 1 >= SequenceCount || !SessionCurrent || !SessionCurrent->Next) return;
    SessionCurrent = SessionCurrent->Next;
    ++SequenceIndex;
    ShowSessionSequence();
    UpdateSessionControls(cmEditable);
}

void TFormMain::QuestionChanged() { EntryTextChanged(EditQuestion, &SEQUENCE::Question); }

void TFormMain::AnswerChanged() { EntryTextChanged(EditAnswer, &SEQUENCE::Answer); }

void TFormMain::EntryTextChanged(const QLineEdit* edit, std::string SEQUENCE::*field) {
    // A read-only edit shows the start of a longer text, never all of it.
    if (SequenceCount == 0 || !SessionCurrent || edit->isReadOnly()) return;
    const QString text = edit->text();
    if (text == DisplayText(SessionCurrent->*field)) return;
    SessionCurrent->*field = TypedText(text);
    SessionModified = true;
    ShowSessionSequence();
    UpdateSessionControls(cmEditable);
}

void TFormMain::StopSequencePlayback() {
    if (PlayState != psPlaySequences) return;
    // The controls follow when the last returned buffer has closed the device.
    PlayState = psIdle;
    waveOutReset(WaveOutHandle);
}
