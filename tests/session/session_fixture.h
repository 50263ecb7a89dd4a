#pragma once
// A shown main window with a small sound loaded, and the ways a test makes
// session entries: recorded through the question dialog as the engine does,
// or linked in directly as a session file would leave them.

#include "app/main.h"
#include "platform/wave_sim.h"
#include "session/sessedit.h"
#include "session/session_format.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A segment as a test lays it out: the fields a session file line holds.
using SegmentSpec = SessionFileSegment;

class SessionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        sim = &platform::InstallSimulatedWave();
        testing_support::CreateProgramForms();
        f = FormMain;
        f->show();
        wavPath = dir.file("voices.wav");
        // Sample i holds 3 * i, so every frame is told apart by its bytes.
        std::string data;
        for (int i = 0; i < kFrames; ++i) data += testing_support::U16(static_cast<std::uint16_t>(3 * i));
        testing_support::WriteBytes(wavPath.toStdString(), testing_support::MinimalWav(1, 16, 8000, data));
        ASSERT_EQ(f->LoadWavFile(wavPath), 0);
    }
    void TearDown() override { testing_support::DestroyForms(); }

    // The question dialog, answered with text and OK, or cancelled.
    void AnswerQuestion(const QString& text, bool ok = true) {
        ui.AnswerModal([text, ok](QDialog& dialog) {
            auto& edit = dynamic_cast<TFormSessionEdit&>(dialog);
            EXPECT_EQ(edit.Label1->text(), "Please enter your comment or question:");
            EXPECT_EQ(edit.EditString->text(), "") << "the dialog starts empty";
            if (!ok) {
                edit.EditString->setText("typed, then cancelled");
                return int(platform::mrCancel);
            }
            edit.EditString->setText(text);
            return int(platform::mrOk);
        });
    }

    // An entry recorded as an EVP run leaves it when every segment was heard.
    void Record(const QString& question, const std::vector<SegmentSpec>& segments) {
        AnswerQuestion(question);
        ASSERT_TRUE(f->BeginSessionSequence());
        std::int32_t queued = 0;
        for (const SegmentSpec& s : segments) {
            queued = s.Number ? s.Number : queued + 1;
            f->AppendSessionSegment(s.Position, s.Length, queued, s.Label, s.CrossFade, s.SegmentIndex);
        }
        f->SegmentsQueued = queued;
        f->LastHeardSegment = queued;
        f->EndSessionSequence();
    }

    // An entry linked in as a session file leaves it: any segments, even none.
    TFormMain::SEQUENCE* Link(const std::vector<SegmentSpec>& segments, const std::string& question = {}) {
        auto* entry = new TFormMain::SEQUENCE;
        entry->DateTime = "2024 03 05 14 07 09";
        entry->Question = question;
        TFormMain::SEGMENT** link = &entry->Segments;
        for (const SegmentSpec& s : segments) {
            auto* segment = new TFormMain::SEGMENT;
            segment->Position = s.Position;
            segment->Length = s.Length;
            segment->Number = s.Number;
            segment->Label = s.Label;
            segment->CrossFade = s.CrossFade;
            segment->SegmentIndex = s.SegmentIndex;
            *link = segment;
            link = &segment->Next;
        }
        entry->Prev = f->SessionTail;
        if (f->SessionTail)
            f->SessionTail->Next = entry;
        else
            f->SessionHead = entry;
        f->SessionTail = entry;
        if (!f->SessionCurrent) f->SessionCurrent = entry;
        ++f->SequenceCount;
        return entry;
    }

    static int SegmentCount(const TFormMain::SEQUENCE* entry) {
        int n = 0;
        for (const TFormMain::SEGMENT* s = entry->Segments; s; s = s->Next) ++n;
        return n;
    }

    static constexpr int kFrames = 1000;
    testing_support::ScriptedUi ui;
    testing_support::TempDir dir;
    platform::SimWave* sim = nullptr;
    TFormMain* f = nullptr;
    QString wavPath;
};
