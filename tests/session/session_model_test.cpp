/*
 * Drives the main form's recorded session through its public members and checks the list and the
 * widgets after each step. A session is a doubly linked list of entries, and each entry owns a
 * singly linked chain of segments. An entry is begun by BeginSessionSequence, filled by
 * AppendSessionSegment and closed by EndSessionSequence, which drops segments that were never
 * heard and may drop the whole entry. SessionHead, SessionTail, SessionCurrent, SequenceCount and
 * SequenceIndex have to agree at the end of every such step, because the view, the stepping
 * commands and the enabled states follow them. The last tests cover the dialog that asks for the
 * question of a new entry.
 */
#include "session_fixture.h"

#include "platform/widgets.h"
#include "session/cutback.h"
#include "session/stamps.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <ctime>
#include <limits>

using namespace testing_support;

namespace {

class SessionModelTest : public SessionFixture {};

TEST_F(SessionModelTest, EmptySessionShowsZeroOfZeroAndEmptyFields) {
    f->ShowSessionSequence();
    EXPECT_EQ(f->EditSequence->text(), "0/0");
    EXPECT_EQ(f->EditDateTime->text(), "");
    EXPECT_EQ(f->EditQuestion->text(), "");
    EXPECT_EQ(f->EditAnswer->text(), "");
    EXPECT_EQ(f->MemoCueLabels->toPlainText(), "");
    EXPECT_EQ(f->EditSessionFile->text(), "");
    EXPECT_EQ(f->LabelSessionRecordMode->text(), "");
}

TEST_F(SessionModelTest, DisplayedEntryShowsItsPositionStampAndTexts) {
    Link({{0, 10}}, "first");
    TFormMain::SEQUENCE* second = Link({{10, 10, 1, "ka"}}, "second");
    Link({{20, 10}}, "third");
    second->DateTime = "2024 03 05 14 07 09";
    // Stamps are stored as space-separated fields, year first, and displayed day first: "2024 03
    // 05 14 07 09" has to come out as "05.03.2024 14:07:09".
    second->Answer = "a voice";
    f->SessionCurrent = second;
    // SequenceIndex counts from 0 and the view from 1, so index 1 among three entries reads "2/3".
    // SessionCurrent and SequenceIndex are separate fields, and whoever moves one has to move the
    // other.
    f->SequenceIndex = 1;
    // The full path stays in SessionFileName; the field shows just the last component.
    f->SessionFileName = "/home/me/sessions/night.evp";
    f->ShowSessionSequence();
    EXPECT_EQ(f->EditSequence->text(), "2/3");
    EXPECT_EQ(f->EditDateTime->text(), "05.03.2024 14:07:09");
    EXPECT_EQ(f->EditQuestion->text(), "second");
    EXPECT_EQ(f->EditAnswer->text(), "a voice");
    EXPECT_EQ(f->MemoCueLabels->toPlainText(), "ka");
    EXPECT_EQ(f->EditSessionFile->text(), "night.evp");

    // Back to an empty session: every field empties again.
    f->FreeSessionList();
    f->ShowSessionSequence();
    EXPECT_EQ(f->EditSequence->text(), "0/0");
    EXPECT_EQ(f->EditDateTime->text(), "");
    EXPECT_EQ(f->EditQuestion->text(), "");
    EXPECT_EQ(f->MemoCueLabels->toPlainText(), "");
}

TEST_F(SessionModelTest, MemoHoldsTheNonEmptyLabelsJoinedInSegmentOrder) {
    // The last two rows pin how label bytes are decoded. E9 74 E9 is not valid UTF-8 and has to be
    // read as Windows-1252, while C3 A9 is valid UTF-8 and has to give a single character instead
    // of two.
    struct Case {
        std::vector<std::string> labels;
        QString line;
    } cases[] = {
        {{"ka", "", "lo"}, "kalo"},
        {{"", "", ""}, ""},
        {{"lo", "ka"}, "loka"},
        {{"\xE9", "t\xE9"}, QString::fromUtf8("\u00E9t\u00E9")},  // Windows-1252 bytes from an old file
        {{"\xC3\xA9"}, QString::fromUtf8("\u00E9")},
    };
    for (const Case& c : cases) {
        f->FreeSessionList();
        std::vector<SegmentSpec> segments;
        for (const std::string& label : c.labels) segments.push_back({0, 10, 1, label});
        Link(segments);
        f->ShowSessionSequence();
        EXPECT_EQ(f->MemoCueLabels->toPlainText(), c.line);
        // A text document has one block even when empty, so this holds for the row of empty labels
        // too. A second block would mean that a line break had slipped in between labels.
        EXPECT_EQ(f->MemoCueLabels->blockCount(), 1);
    }
}

TEST_F(SessionModelTest, RefreshNeitherMarksTheSessionModifiedNorMovesTheCaret) {
    Link({{0, 10}}, "question one");
    Link({{0, 10}}, "question two")->Answer = "answer two";
    f->SessionModified = false;
    f->ShowSessionSequence();
    // QLineEdit::setText moves the caret to the end, so a refresh that blindly rewrote the same
    // text would take it from 3 to 12. Someone typing while the view refreshes would lose their
    // place.
    f->EditQuestion->setCursorPosition(3);
    f->ShowSessionSequence();
    EXPECT_EQ(f->EditQuestion->cursorPosition(), 3);
    // The entry and its index are switched before the refresh. Text put into the fields from here
    // on belongs to the second entry, and the check on SessionHead below shows that the first one
    // was not overwritten on the way.
    f->SessionCurrent = f->SessionTail;
    f->SequenceIndex = 1;
    f->ShowSessionSequence();
    EXPECT_EQ(f->EditQuestion->text(), "question two");
    EXPECT_EQ(f->EditAnswer->text(), "answer two");
    EXPECT_EQ(f->SessionHead->Question, "question one");
    EXPECT_FALSE(f->SessionModified);
}

TEST_F(SessionModelTest, CancelledQuestionChangesNothing) {
    Record("kept", {{0, 10}});
    // Recording an entry marks the session modified, so the flag is cleared here to let the check
    // below catch a change made by the cancelled question.
    f->SessionModified = false;
    const QString wavName = f->SessionWavName;
    TFormMain::SEQUENCE* shown = f->SessionCurrent;

    // The second argument false makes the dialog answer with Cancel. Without it the answer is
    // accepted, even when the text is empty, as EmptyQuestionIsAccepted relies on.
    AnswerQuestion("", false);
    EXPECT_FALSE(f->BeginSessionSequence());
    EXPECT_EQ(f->SequenceCount, 1);
    EXPECT_EQ(f->SessionCurrent, shown);
    EXPECT_EQ(f->SessionTail, shown);
    EXPECT_EQ(shown->Next, nullptr);
    EXPECT_EQ(f->SequenceIndex, 0);
    EXPECT_FALSE(f->SessionModified);
    EXPECT_FALSE(f->SequenceRecording);
    EXPECT_EQ(f->SessionWavName, wavName);
    EXPECT_EQ(f->EditQuestion->text(), "kept");
}

TEST_F(SessionModelTest, CancelInAnEmptySessionNamesNoSound) {
    AnswerQuestion("", false);
    EXPECT_FALSE(f->BeginSessionSequence());
    // The sound name may be taken over only once the question is accepted; otherwise a session
    // without entries would already be tied to a sound.
    EXPECT_EQ(f->SessionWavName, "");
    EXPECT_EQ(f->SessionHead, nullptr);
    EXPECT_EQ(f->SequenceCount, 0);
}

TEST_F(SessionModelTest, AcceptedQuestionStartsANewDisplayedEntryStampedNow) {
    Record("first", {{0, 10}});
    f->SessionModified = false;

    AnswerQuestion("Is anyone here?");
    // The clock is read on both sides of the call, so the stamp can be checked as a range. An
    // exact comparison would fail whenever the second changes during the call.
    const std::time_t before = std::time(nullptr);
    ASSERT_TRUE(f->BeginSessionSequence());
    const std::time_t after = std::time(nullptr);

    TFormMain::SEQUENCE* entry = f->SessionTail;
    ASSERT_NE(entry, f->SessionHead);
    EXPECT_EQ(f->SessionHead->Next, entry);
    EXPECT_EQ(entry->Prev, f->SessionHead);
    EXPECT_EQ(entry->Next, nullptr);
    EXPECT_EQ(entry->Segments, nullptr);
    EXPECT_EQ(entry->Question, "Is anyone here?");
    EXPECT_EQ(entry->Answer, "");
    EXPECT_EQ(f->SessionCurrent, entry);
    EXPECT_EQ(f->SequenceCount, 2);
    EXPECT_EQ(f->SequenceIndex, 1);
    EXPECT_TRUE(f->SessionModified);
    EXPECT_TRUE(f->SequenceRecording);
    // A new entry starts without a segment tail, so the first AppendSessionSegment has to start a
    // new chain. A tail left over from the previous entry would link the new segments to that one.
    EXPECT_EQ(f->SegmentTail, nullptr);

    // Four digits for the year, five fields of two digits and five separators make 19 characters.
    // The size is asserted first because the fields are read from this text next.
    ASSERT_EQ(entry->DateTime.size(), 19u) << entry->DateTime;
    const auto fields = ParseDateStamp(entry->DateTime);
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so 2024 03 becomes 124 and 2.
    local.tm_year = fields[0] - 1900;
    local.tm_mon = fields[1] - 1;
    local.tm_mday = fields[2];
    local.tm_hour = fields[3];
    local.tm_min = fields[4];
    local.tm_sec = fields[5];
    // A negative value lets mktime find out whether daylight saving time applies. A fixed 0 would
    // put the result an hour off in summer wherever clocks are changed.
    local.tm_isdst = -1;
    const std::time_t stamped = std::mktime(&local);
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, after);

    // The view already shows the new entry.
    EXPECT_EQ(f->EditSequence->text(), "2/2");
    EXPECT_EQ(f->EditQuestion->text(), "Is anyone here?");
    EXPECT_EQ(f->EditDateTime->text(), f->StampToDisplay(entry->DateTime));
    EXPECT_EQ(f->MemoCueLabels->toPlainText(), "");
}

TEST_F(SessionModelTest, EmptyQuestionIsAccepted) {
    AnswerQuestion("");
    ASSERT_TRUE(f->BeginSessionSequence());
    EXPECT_EQ(f->SequenceCount, 1);
    EXPECT_EQ(f->SessionHead->Question, "");
    EXPECT_EQ(f->SessionHead, f->SessionTail);
    EXPECT_EQ(f->SequenceIndex, 0);
}

TEST_F(SessionModelTest, FirstEntryNamesTheLoadedSoundAndLaterEntriesKeepTheName) {
    Record("one", {{0, 10}});
    EXPECT_EQ(f->SessionWavName, wavPath);
    // Another sound is loaded between the two entries. The name is taken when the list is empty,
    // so the second entry must leave it alone.
    f->WavFileName = dir.file("other.wav");
    Record("two", {{0, 10}});
    EXPECT_EQ(f->SessionWavName, wavPath);
}

TEST_F(SessionModelTest, SessionWithoutEntriesTakesTheLoadedSoundEvenWhenItNamedAnother) {
    // Left naming a sound that has been replaced since; its entries are gone.
    f->SessionWavName = dir.file("replaced.wav");
    // What decides is whether the list has entries, not whether SessionWavName is empty: a
    // leftover name must give way to the loaded sound.
    Record("new", {{0, 10}});
    EXPECT_EQ(f->SessionWavName, wavPath);
}

TEST_F(SessionModelTest, AppendedSegmentsKeepTheirValuesAndOrderWithoutRefreshingTheView) {
    AnswerQuestion("q");
    ASSERT_TRUE(f->BeginSessionSequence());
    // Cleared because BeginSessionSequence has already set it; the check after the first append
    // then proves that appending marks the session by itself.
    f->SessionModified = false;
    f->AppendSessionSegment(100, 40, 1, "ka", false, 2);
    EXPECT_TRUE(f->SessionModified);
    f->AppendSessionSegment(300, 55, 3, "", true, 7);
    // A negative position, a length of 0 and an index of -1 are stored as they come. Appending
    // neither clamps nor rejects values.
    f->AppendSessionSegment(-5, 0, 4, "lo", false, -1);
    EXPECT_EQ(f->MemoCueLabels->toPlainText(), "") << "the view is refreshed at the end of the EVP";

    struct Want {
        std::int32_t position, length, number;
        std::string label;
        bool crossFade;
        std::int32_t index;
    } want[] = {{100, 40, 1, "ka", false, 2}, {300, 55, 3, "", true, 7}, {-5, 0, 4, "lo", false, -1}};
    const TFormMain::SEGMENT* s = f->SessionTail->Segments;
    for (const Want& w : want) {
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Position, w.position);
        EXPECT_EQ(s->Length, w.length);
        EXPECT_EQ(s->Number, w.number);
        EXPECT_EQ(s->Label, w.label);
        EXPECT_EQ(s->CrossFade, w.crossFade);
        EXPECT_EQ(s->SegmentIndex, w.index);
        s = s->Next;
    }
    // The walk ends exactly after the three expected segments, so nothing was appended twice.
    // SegmentTail must then be the last one, the segment at -5.
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(f->SegmentTail->Position, -5);
}

// --- the end of a recorded EVP ---

struct CutBackCase {
    // Also becomes the suffix of the test name, so it has to be unique among the cases and made of
    // letters and digits.
    const char* name;
    std::vector<std::int32_t> numbers;  // of the recorded segments
    // Counts muted segments as well as recorded ones. Numbers up to segmentsQueued - bufferCount +
    // 1 count as heard: 7 queued with 2 slots gives 7 - 2 + 1 = 6, so segment 7 is cut.
    std::int32_t segmentsQueued;
    std::int32_t bufferCount;
    std::vector<std::int32_t> kept;  // empty: the entry disappears
};
// GoogleTest finds this overload by argument-dependent lookup and uses it in its messages; without
// it a failing case would be printed as raw bytes.
void PrintTo(const CutBackCase& c, std::ostream* os) { *os << c.name; }

class CutBackTest : public SessionFixture, public ::testing::WithParamInterface<CutBackCase> {};

TEST_P(CutBackTest, KeepsTheSegmentsThatWereHeard) {
    const CutBackCase& c = GetParam();
    // Every case runs twice because removing the entry relinks the list differently: as the only
    // entry it leaves an empty list, after another one the earlier entry becomes tail and current
    // again.
    for (bool earlierEntry : {false, true}) {
        SCOPED_TRACE(earlierEntry ? "after another entry" : "only entry");
        f->FreeSessionList();
        f->SessionWavName.clear();
        if (earlierEntry) Record("before", {{0, 10, 1, "be"}});
        // Null in the first round, where the list is empty. The same comparisons against before
        // therefore serve both rounds.
        TFormMain::SEQUENCE* before = f->SessionTail;

        AnswerQuestion("q");
        ASSERT_TRUE(f->BeginSessionSequence());
        // Position, label and index are all derived from the number, so segment 3 lies at 30 with
        // the label "s3". The numbers may have gaps, as muted segments are not appended.
        for (std::int32_t n : c.numbers) f->AppendSessionSegment(10 * n, 10, n, "s" + std::to_string(n), false, n);
        // As the engine notes it at the Stop: bufferCount segments unfinished.
        f->LastHeardSegment = LastHeardSegmentNumber(c.segmentsQueued, c.bufferCount);
        f->SessionModified = true;
        f->EndSessionSequence();

        EXPECT_FALSE(f->SequenceRecording);
        EXPECT_TRUE(f->SessionModified);
        EXPECT_EQ(f->SegmentTail, nullptr);
        // An entry left without segments is unlinked. The sound name goes with it only if no other
        // entry remains, since the earlier one still needs it.
        if (c.kept.empty()) {
            EXPECT_EQ(f->SessionTail, before);
            EXPECT_EQ(f->SessionCurrent, before);
            EXPECT_EQ(f->SequenceCount, earlierEntry ? 1 : 0);
            EXPECT_EQ(f->SequenceIndex, 0);
            if (earlierEntry) {
                EXPECT_EQ(f->SessionHead, before);
                EXPECT_EQ(before->Next, nullptr);
                EXPECT_EQ(f->SessionWavName, wavPath);
                EXPECT_EQ(f->EditSequence->text(), "1/1");
                EXPECT_EQ(f->MemoCueLabels->toPlainText(), "be");
            } else {
                EXPECT_EQ(f->SessionHead, nullptr);
                EXPECT_EQ(f->SessionWavName, "");
                EXPECT_EQ(f->EditSequence->text(), "0/0");
            }
        } else {
            ASSERT_NE(f->SessionTail, before);
            EXPECT_EQ(f->SessionCurrent, f->SessionTail);
            EXPECT_EQ(f->SequenceCount, earlierEntry ? 2 : 1);
            std::vector<std::int32_t> kept;
            QString labels;
            for (const TFormMain::SEGMENT* s = f->SessionTail->Segments; s; s = s->Next) {
                kept.push_back(s->Number);
                labels += QString::fromStdString(s->Label);
            }
            // Comparing numbers instead of a count shows that the cut goes by segment number. With
            // 9 queued and 3 slots the limit is 7, which keeps five of the six recorded segments;
            // cutting by place in the list would keep all six.
            EXPECT_EQ(kept, c.kept);
            EXPECT_EQ(f->MemoCueLabels->toPlainText(), labels) << "the view is refreshed";
        }
    }
}

// Limits worth tracing: 22 queued with 20 slots gives 3; 3 queued with 10 slots gives -6, below
// any segment number; 6 queued with 3 slots gives 4, so the recorded 5 and 6 both go and the entry
// with them.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutBackTest,
    ::testing::Values(
        // Stopped with 2 slots in use after 7 segments: the 7th never sounded.
        CutBackCase{"TwoSlotsSevenQueued", {1, 2, 3, 4, 5, 6, 7}, 7, 2, {1, 2, 3, 4, 5, 6}},
        CutBackCase{"TwentySlots", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22},
                    22, 20, {1, 2, 3}},
        // Segments 3 and 6 were muted: counted, not recorded. Of 9 queued with
        // 3 slots, number 7 was sounding; number 8 was never heard, although
        // it is only the 6th recorded segment.
        CutBackCase{"MutedNumbersAreCountedNotPositions", {1, 2, 4, 5, 7, 8}, 9, 3, {1, 2, 4, 5, 7}},
        // The tail was muted: every recorded segment was heard.
        CutBackCase{"FewerRecordedThanHeard", {1, 2}, 10, 2, {1, 2}},
        CutBackCase{"OnlyTheSoundingOneHeard", {1, 2, 3}, 3, 3, {1}},
        // A source failing on the 3rd segment of a 10-slot pre-fill: nothing sounded.
        CutBackCase{"StoppedDuringPreFill", {1, 2}, 3, 10, {}},
        // The first random number failed: nothing was recorded.
        CutBackCase{"NoSegmentRecorded", {}, 1, 2, {}},
        // Everything heard was muted.
        CutBackCase{"HeardOnlyMuted", {5, 6}, 6, 3, {}}),
    [](const ::testing::TestParamInfo<CutBackCase>& info) { return std::string(info.param.name); });

TEST_F(SessionModelTest, EndOfAnEvpThatRecordedNothingIntoTheSessionChangesNothing) {
    Record("one", {{0, 10}});
    f->SegmentsQueued = 0;
    // No BeginSessionSequence comes between Record and this call, so there is no open entry to
    // close. The finished one must not be cut back or removed.
    f->EndSessionSequence();
    EXPECT_EQ(f->SequenceCount, 1);
    EXPECT_EQ(SegmentCount(f->SessionHead), 1);
}

TEST_F(SessionModelTest, RemovedEntryDisplaysTheNewLastOneEvenWhenAnEarlierOneWasShown) {
    Record("one", {{0, 10}});
    Record("two", {{0, 10}});
    AnswerQuestion("three");
    ASSERT_TRUE(f->BeginSessionSequence());
    // One segment queued with two slots gives 1 - 2 + 1 = 0, so nothing was heard and the third
    // entry is removed. The count drops to 2 and the index from 2 to 1.
    f->LastHeardSegment = LastHeardSegmentNumber(1, 2);
    f->EndSessionSequence();
    EXPECT_EQ(f->SequenceCount, 2);
    EXPECT_EQ(f->SequenceIndex, 1);
    EXPECT_EQ(f->SessionCurrent, f->SessionHead->Next);
    EXPECT_EQ(f->EditSequence->text(), "2/2");
    EXPECT_EQ(f->EditQuestion->text(), "two");
}

// --- record mode ---

TEST_F(SessionModelTest, RecordModeTogglesFromTheButtonAndTheMenuWithoutChangingEntries) {
    Record("one", {{0, 10, 1, "ka"}});
    TFormMain::SEQUENCE* entry = f->SessionHead;
    // QAbstractButton::click does nothing on a disabled button, so the steps below would fail for
    // the wrong reason if this did not hold.
    ASSERT_TRUE(f->ButtonSessionRec->isEnabled());
    // The final pair switches the mode on with the button and off through the menu, which works
    // only if both toggle the same state.
    struct Step {
        const char* how;
        bool mode;
    } steps[] = {{"button", true}, {"button", false}, {"menu", true}, {"menu", false}, {"button", true},
                 {"menu", false}};
    for (const Step& s : steps) {
        if (std::string(s.how) == "button")
            f->ButtonSessionRec->click();
        else
            f->MenuSessionRecord->trigger();
        EXPECT_EQ(f->SessionRecordMode, s.mode) << s.how;
        EXPECT_EQ(f->MenuSessionRecord->isChecked(), s.mode) << s.how;
        EXPECT_EQ(f->LabelSessionRecordMode->text(), s.mode ? "Recording" : "") << s.how;
        EXPECT_EQ(f->LabelSessionRecordMode->autoFillBackground(), s.mode) << "opaque only while recording";
        EXPECT_EQ(f->SequenceCount, 1);
        EXPECT_EQ(f->SessionHead, entry);
        EXPECT_EQ(SegmentCount(entry), 1);
    }
}

TEST_F(SessionModelTest, RecordModeMayBeOnWithAnEmptySession) {
    // The mode is independent of the list: switching it on creates no entry, and the position
    // stays at "0/0".
    f->ToggleSessionRecordMode();
    EXPECT_TRUE(f->SessionRecordMode);
    EXPECT_EQ(f->EditSequence->text(), "0/0");
    EXPECT_EQ(f->LabelSessionRecordMode->text(), "Recording");
}

// --- navigation and annotation ---

TEST_F(SessionModelTest, StepsOneEntryAtATimeWithoutWrapping) {
    Record("one", {{0, 10}});
    Record("two", {{0, 10}});
    Record("three", {{0, 10}});
    f->SessionModified = false;
    // Recording leaves the last entry displayed, so the steps start at index 2. The first "next",
    // the third "prev" and the last "next" run into an end and have to leave the index where it
    // is.
    struct Step {
        const char* command;
        int index;
        const char* question;
    } steps[] = {{"next", 2, "three"}, {"prev", 1, "two"}, {"prev", 0, "one"}, {"prev", 0, "one"},
                 {"next", 1, "two"},   {"next", 2, "three"}, {"next", 2, "three"}};
    for (const Step& s : steps) {
        if (std::string(s.command) == "next")
            f->SelectNextSequence();
        else
            f->SelectPreviousSequence();
        EXPECT_EQ(f->SequenceIndex, s.index) << s.command;
        EXPECT_EQ(f->SessionCurrent->Question, s.question);
        EXPECT_EQ(f->EditQuestion->text(), s.question);
        EXPECT_EQ(f->EditSequence->text(), QString("%1/3").arg(s.index + 1));
    }
    // Typing into these fields marks the session modified, and setText emits textChanged as well.
    // Filling the fields while stepping must therefore not be taken for typing.
    EXPECT_FALSE(f->SessionModified) << "moving writes the texts without marking the session";
}

TEST_F(SessionModelTest, SingleEntryCannotBeLeft) {
    Record("only", {{0, 10}});
    f->SelectNextSequence();
    f->SelectPreviousSequence();
    EXPECT_EQ(f->SequenceIndex, 0);
    EXPECT_EQ(f->SessionCurrent, f->SessionHead);
    f->FreeSessionList();
    // With the list freed there is no current entry at all, and both commands have to cope with
    // the null pointer.
    f->SelectNextSequence();
    f->SelectPreviousSequence();
    EXPECT_EQ(f->SessionCurrent, nullptr);
}

TEST_F(SessionModelTest, TypedTextsBelongToTheDisplayedEntryOnly) {
    Record("one", {{0, 10}});
    Record("two", {{0, 10}});
    f->SessionModified = false;
    // Assigning SessionModified directly does not update the buttons, so the enabled states are
    // recomputed here. Save starts disabled, which gives the check after typing its meaning.
    f->UpdateSessionControls(cmEditable);
    ASSERT_FALSE(f->ButtonSaveSessionFile->isEnabled());

    f->EditAnswer->end(false);
    f->EditAnswer->insert("x");
    EXPECT_EQ(f->SessionTail->Answer, "x");
    EXPECT_TRUE(f->SessionModified);
    EXPECT_TRUE(f->ButtonSaveSessionFile->isEnabled()) << "Save is available at once";
    EXPECT_TRUE(f->MenuSessionSave->isEnabled());

    f->ButtonSessionPrev->click();
    EXPECT_EQ(f->EditAnswer->text(), "");
    // setText emits textChanged but not textEdited, and the text still has to reach the entry. It
    // goes to the first one, which the Prev button has just made current.
    f->EditQuestion->setText("one, asked again");
    EXPECT_EQ(f->SessionHead->Question, "one, asked again");
    EXPECT_EQ(f->SessionHead->Answer, "");
    EXPECT_EQ(f->SessionTail->Question, "two");
    EXPECT_EQ(f->SessionTail->Answer, "x");

    f->MenuSessionNext->trigger();
    EXPECT_EQ(f->EditQuestion->text(), "two");
    EXPECT_EQ(f->EditAnswer->text(), "x");
}

TEST_F(SessionModelTest, SessionStopOutsideAReplayDoesNothing) {
    for (TPlayState state : {psIdle, psMakeEvp, psPlayWav}) {
        f->PlayState = state;
        // The log is emptied for each state, so a waveOutReset found below can only come from this
        // call. Such a reset would cut off sound that does not belong to a session replay.
        sim->log.clear();
        f->StopSequencePlayback();
        EXPECT_EQ(f->PlayState, state);
        for (const std::string& line : sim->log) EXPECT_EQ(line.find("waveOutReset"), std::string::npos) << line;
    }
    // The states were merely assigned and nothing is really playing, so the form is put back to
    // idle before the fixture is torn down.
    f->PlayState = psIdle;
}

// --- enabled states of the session commands ---

struct Enabled {
    // The rows passed to ExpectEnabled fill these by position, so a reordered or inserted field
    // silently changes what the rows mean.
    bool newSession, play, evp, exp, edit, prev, next, save, fields;
};

// Checks each command on its button and its menu item together, since the two must never disagree.
// The reason given in when appears in the failure message.
void ExpectEnabled(TFormMain* f, const Enabled& e, const char* when) {
    SCOPED_TRACE(when);
    struct Pair {
        QPushButton* button;
        QAction* item;
        bool on;
    } pairs[] = {{f->ButtonCloseSessionFile, f->MenuSessionNew, e.newSession},
                 {f->ButtonSessionPlay, f->MenuSessionPlay, e.play},
                 {f->ButtonSessionPlaySeq, f->MenuSessionEVP, e.evp},
                 {f->ButtonSessionWav, f->MenuSessionWAV, e.exp},
                 {f->ButtonSessionEdit, f->MenuSessionEdit, e.edit},
                 {f->ButtonSessionPrev, f->MenuSessionPrev, e.prev},
                 {f->ButtonSessionNext, f->MenuSessionNext, e.next},
                 {f->ButtonSaveSessionFile, f->MenuSessionSave, e.save}};
    for (const Pair& p : pairs) {
        EXPECT_EQ(p.button->isEnabled(), p.on) << p.button->objectName().toStdString();
        EXPECT_EQ(p.item->isEnabled(), p.on) << p.item->objectName().toStdString();
    }
    // Stop belongs to a running replay and record mode may be switched at any time, so these two
    // are the same for all rows.
    EXPECT_FALSE(f->ButtonSessionStop->isEnabled());
    EXPECT_TRUE(f->ButtonSessionRec->isEnabled());
    for (QLineEdit* edit : {f->EditQuestion, f->EditAnswer}) {
        EXPECT_EQ(edit->isEnabled(), e.fields) << edit->objectName().toStdString();
        // The background follows the enabled state: window colour while the field can be edited,
        // button face colour while it cannot.
        EXPECT_EQ(platform::ControlColor(edit), e.fields ? "clWindow" : "clBtnFace");
    }
    EXPECT_EQ(f->MemoCueLabels->isEnabled(), e.fields);
}

TEST_F(SessionModelTest, SessionCommandsFollowTheEntriesAndThePosition) {
    ExpectEnabled(f, {false, false, false, false, false, false, false, false, false}, "no entries");
    Record("one", {{0, 10}});
    ExpectEnabled(f, {true, true, true, true, true, false, false, true, true}, "one entry");
    Record("two", {{0, 10}});
    Record("three", {{0, 10}});
    ExpectEnabled(f, {true, true, true, true, true, true, false, true, true}, "last of three");
    f->SelectPreviousSequence();
    // Prev needs an index above 0 and Next an index below the count less one. Index 1 of three is
    // the one position here where both are available.
    ExpectEnabled(f, {true, true, true, true, true, true, true, true, true}, "second of three");
    f->SelectPreviousSequence();
    ExpectEnabled(f, {true, true, true, true, true, false, true, true, true}, "first of three");
}

TEST_F(SessionModelTest, EntryThatHeardNothingTakesTheCommandsBackWithIt) {
    f->SessionModified = false;
    AnswerQuestion("q");
    ASSERT_TRUE(f->BeginSessionSequence());
    f->UpdateSessionControls(cmEditable);
    // The commands are available as soon as the entry exists, although it has no segments yet.
    ExpectEnabled(f, {true, true, true, true, true, false, false, true, true}, "while recording");
    f->SegmentsQueued = 2;
    f->BufferCount = 10;
    f->EndSessionSequence();
    // Save stays enabled with an empty list: beginning the entry marked the session modified, and
    // removing it does not take the mark back.
    ExpectEnabled(f, {false, false, false, false, false, false, false, true, false}, "entry removed");
    EXPECT_EQ(f->SessionWavName, "");
}

// --- the question dialog ---

TEST_F(SessionModelTest, QuestionDialogHasItsControlsAndNoCloseBox) {
    TFormSessionEdit* d = FormSessionEdit;
    EXPECT_EQ(d->windowTitle(), "EVP Session");
    EXPECT_EQ(d->findChild<QLabel*>("Label1"), d->Label1);
    EXPECT_EQ(d->findChild<QLineEdit*>("EditString"), d->EditString);
    EXPECT_EQ(d->ButtonOK->text(), "&OK");
    EXPECT_EQ(d->ButtonCancel->text(), "&Cancel");
    EXPECT_TRUE(d->ButtonOK->isDefault());
    EXPECT_FALSE(d->ButtonCancel->isDefault());
    // QLineEdit limits its text to 32767 characters by default, so the limit has to be raised
    // explicitly for this to hold.
    EXPECT_EQ(d->EditString->maxLength(), std::numeric_limits<int>::max()) << "no limit to the length";
    EXPECT_FALSE(d->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(d->windowFlags() & Qt::WindowSystemMenuHint);
}

TEST_F(SessionModelTest, QuestionDialogIsCentredOnTheMainWindowWithTheFocusInTheText) {
    TFormSessionEdit* d = FormSessionEdit;
    for (QPoint mainAt : {QPoint(120, 90), QPoint(7, 301)}) {
        f->move(mainAt);
        // The move and the show take effect through the event loop, so events are processed before
        // either geometry is read.
        QCoreApplication::processEvents();
        d->show();
        QCoreApplication::processEvents();
        const QRect main = f->frameGeometry();
        const QRect own = d->frameGeometry();
        // frameGeometry includes the window frame, and the division truncates. A main window 800
        // wide at 120 and a dialog 301 wide give 120 + 499 / 2 = 369.
        EXPECT_EQ(own.left(), main.left() + (main.width() - own.width()) / 2);
        EXPECT_EQ(own.top(), main.top() + (main.height() - own.height()) / 2);
        EXPECT_EQ(d->focusWidget(), d->EditString);
        // Moves the focus away before hiding, so that the second round proves that showing the
        // dialog puts it back into the text.
        d->ButtonOK->setFocus();
        d->hide();
    }
}

TEST_F(SessionModelTest, QuestionDialogShowsThePromptAndButtonsInFull) {
    TFormSessionEdit* d = FormSessionEdit;
    d->Label1->setText("Please enter your comment or question:");
    d->show();
    // The layout may need more than one pass over the event queue before the widths are final.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_GE(d->Label1->width(), d->Label1->fontMetrics().horizontalAdvance(d->Label1->text()));
    for (QPushButton* b : {d->ButtonOK, d->ButtonCancel}) {
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
        EXPECT_TRUE(d->rect().contains(b->geometry())) << b->objectName().toStdString();
    }
    EXPECT_TRUE(d->rect().contains(d->EditString->geometry()));
    // A picture beside the test program, for a person to look at.
    const QString picture = QDir(QCoreApplication::applicationDirPath()).filePath("session_edit.png");
    // save returns false when the file cannot be written, so this also fails if the program's
    // directory is read-only.
    EXPECT_TRUE(d->grab().save(picture));
    d->hide();
}

TEST_F(SessionModelTest, QuestionDialogClosesOnlyThroughItsButtons) {
    TFormSessionEdit* d = FormSessionEdit;
    d->show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // QDialog rejects on Escape by default, so the dialog has to swallow the key. sendEvent
    // delivers it synchronously, and the result can be checked at once.
    QApplication::sendEvent(d, &escape);
    EXPECT_TRUE(d->isVisible()) << "Escape is not Cancel";
    d->ButtonOK->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), platform::mrOk);
    d->show();
    d->ButtonCancel->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), QDialog::Rejected);
}

TEST_F(SessionModelTest, FreeingTheListLeavesASessionWithoutEntries) {
    // Two segments in the first entry make the freeing walk a chain as well as the list.
    Record("one", {{0, 10}, {10, 10}});
    Record("two", {{0, 10}});
    f->FreeSessionList();
    EXPECT_EQ(f->SessionHead, nullptr);
    EXPECT_EQ(f->SessionTail, nullptr);
    // The pointers have to be cleared together with the counters: one left set would refer to a
    // freed entry at the next refresh or step.
    EXPECT_EQ(f->SessionCurrent, nullptr);
    EXPECT_EQ(f->SequenceCount, 0);
    EXPECT_EQ(f->SequenceIndex, 0);
}

}  // namespace
