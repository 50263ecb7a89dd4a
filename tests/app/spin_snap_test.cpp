// Step snapping of the spin edits and the segment option handlers.

#include "engine/engine_fixture.h"

#include "app/spin_snap.h"
#include "engine/crossfade.h"

using namespace engine_test;

namespace {

// A change of exactly one, either way, counts as an arrow click and moves on to the next grid
// point; a larger jump is kept as entered. So 25 to 26 gives 30, while 80 to 85 and 80 to 1 stay.
TEST(SnapSpinValue, OneStepJumpsToTheNextGridPoint) {
    struct Case {
        std::int32_t previous;
        std::int32_t value;
        std::int32_t snapped;
    };
    // The cases imply grid steps of 1 up to 25, 5 up to 100, 10 up to 250, 50 up to 1000, 100 up
    // to 2500 and 500 above. 251 to 249 is a change of two, so it isn't snapped.
    const Case cases[] = {
        {24, 25, 25},     {25, 26, 30},     {30, 29, 25},   {25, 24, 24},     {100, 101, 110}, {110, 109, 100},
        {100, 99, 95},    {250, 251, 300},  {1000, 1001, 1100}, {2500, 2501, 3000}, {3000, 2999, 2500},
        {9500, 9501, 10000}, {950, 951, 1000}, {999, 998, 950}, {-1, 0, 0},      {80, 85, 85},    {80, 1, 1},
        {5, 4, 4},        {1, 2, 2},        {251, 250, 250}, {2501, 2500, 2500},
        // Going down the grid's bound itself still takes the finer step.
        {250, 249, 240},  {1000, 999, 950}, {2500, 2499, 2400}, {251, 249, 249},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SnapSpinValue(c.previous, c.value), c.snapped) << c.previous << " -> " << c.value;
}

class SpinEditTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The length checks below rest on this sound: 8000 frames at 8 frames per millisecond, so
        // one second.
        StartMono(Ramp(8000));
    }
};

TEST_F(SpinEditTest, ArrowClicksOnTheMinimumSnapAndRecomputeItsLength) {
    TCSpinEdit* edit = FormMain->CSpinEditSegDuration;
    // SetSpin also leaves the edit with a remembered value; without one, the first click would be
    // taken unsnapped.
    SetSpin(edit, 24);
    edit->stepBy(1);
    EXPECT_EQ(edit->Value(), 25);
    edit->stepBy(1);
    EXPECT_EQ(edit->Value(), 30);
    // 30 ms at 8 frames per millisecond is 240 frames, so the length follows the snapped value and
    // not the intermediate 26.
    EXPECT_EQ(FormMain->MinSegmentLength, 240);
    edit->stepBy(-1);
    EXPECT_EQ(edit->Value(), 25);
    edit->stepBy(-1);
    EXPECT_EQ(edit->Value(), 24);
    EXPECT_EQ(FormMain->MinSegmentLength, 192);
}

TEST_F(SpinEditTest, EveryNewMainWindowTakesItsFirstChangeUnchanged) {
    for (int window = 0; window < 2; ++window) {
        SCOPED_TRACE(window);
        if (window > 0) {
            testing_support::DestroyForms();
            testing_support::CreateProgramForms();
        }
        TCSpinEdit* edit = FormMain->CSpinEditSegDuration;
        ASSERT_EQ(edit->Value(), 80);
        // With 80 remembered from the earlier window, this step would give 85.
        edit->stepBy(1);
        EXPECT_EQ(edit->Value(), 81) << "a change remembered from an earlier window snapped this one";
        edit->stepBy(-1);
        EXPECT_EQ(edit->Value(), 80);
    }
}

TEST_F(SpinEditTest, TypedValueOneStepAwaySnapsLikeAClick) {
    TCSpinEdit* edit = FormMain->CSpinEditSegDuration;
    SetSpin(edit, 80);
    edit->SetText("81");
    EXPECT_EQ(edit->Value(), 85);
    EXPECT_EQ(FormMain->MinSegmentLength, 680);
    SetSpin(edit, 80);
    // Each keystroke's value is compared with the one before: 80 to 1, 1 to 12 and 12 to 120 are
    // all larger than one step, so typing isn't disturbed.
    for (const char* typed : {"1", "12", "120"}) edit->SetText(typed);
    EXPECT_EQ(edit->Value(), 120);
}

TEST_F(SpinEditTest, MaximumStopsAtItsRangeAndRecomputesItsLength) {
    TCSpinEdit* edit = FormMain->CSpinEditSegDuration2;
    SetSpin(edit, 9500);
    edit->stepBy(1);
    EXPECT_EQ(edit->Value(), 10000);
    // The edit is at the end of its range, so another click changes nothing. 10000 ms would be
    // 80000 frames, which is why the length is capped.
    edit->stepBy(1);
    EXPECT_EQ(edit->Value(), 10000);
    EXPECT_EQ(FormMain->MaxSegmentLength, 8000);  // at most the sound
}

TEST_F(SpinEditTest, PlayTimeSnapsWithinItsRangeAndSelectsTimedPlay) {
    TCSpinEdit* edit = FormMain->CSpinEditRandomPlayTime;
    FormMain->RadioGroupRandomPlay->SetItemIndex(0);
    SetSpin(edit, 950);
    EXPECT_EQ(FormMain->RadioGroupRandomPlay->ItemIndex(), 1);
    // 951 would snap to 1000, but the edit's range holds it at 999; stepping down from there still
    // finds 950.
    edit->stepBy(1);
    EXPECT_EQ(edit->Value(), 999);
    edit->stepBy(-1);
    EXPECT_EQ(edit->Value(), 950);

    FormMain->RadioGroupRandomPlay->SetItemIndex(0);
    // The click signal alone must select timed play, with no change of value.
    emit edit->Clicked();
    EXPECT_EQ(FormMain->RadioGroupRandomPlay->ItemIndex(), 1);
}

TEST(SnapSpinEdit, TheFirstChangeAfterStartIsTakenUnchanged) {
    TCSpinEdit edit;
    edit.setRange(1, 10000);
    // Set before the handler is connected, so memory knows nothing of 80 and the first step stays
    // at 81. The second goes from 81 to 82 and snaps to 85.
    edit.SetValue(80);
    SpinEditMemory memory;
    int after = 0;
    QObject::connect(&edit, &QSpinBox::valueChanged, [&] { SnapSpinEdit(edit, memory, {}, [&] { ++after; }); });
    edit.stepBy(1);
    EXPECT_EQ(edit.Value(), 81);
    edit.stepBy(1);
    EXPECT_EQ(edit.Value(), 85);
    EXPECT_EQ(memory.Previous, 85);
    EXPECT_FALSE(memory.Busy);
    EXPECT_EQ(after, 2);  // the change the snapping made ran nothing
}

TEST_F(SpinEditTest, SegmentCheckBoxesUpdateTheEnabledOptions) {
    FormMain->CheckBoxSegTo->setChecked(true);
    EXPECT_TRUE(FormMain->CSpinEditSegDuration2->isEnabled());
    // Cross-fading and zero-cross adjustment exclude each other: checking the first disables the
    // second.
    FormMain->CheckBoxCrossFade->setChecked(true);
    EXPECT_FALSE(FormMain->CheckBoxZeroCrossAdjust->isEnabled());
    FormMain->CheckBoxCrossFade->setChecked(false);
    EXPECT_TRUE(FormMain->CheckBoxZeroCrossAdjust->isEnabled());
    FormMain->CheckBoxSegTo->setChecked(false);
    EXPECT_FALSE(FormMain->CSpinEditSegDuration2->isEnabled());
}

TEST_F(SpinEditTest, FadeItemsSetTheShapeAndOpeningTheMenuChecksIt) {
    FormMain->PopupMenuFadeTrapez30->trigger();
    EXPECT_EQ(FormMain->FadeShape, fsTrapez30);
    // Writing the field directly leaves the menu's check mark behind; it is brought up to date
    // only when the menu is about to show.
    FormMain->FadeShape = fsSineHalf;  // as the settings file sets it
    emit FormMain->PopupMenuFade->aboutToShow();
    EXPECT_TRUE(FormMain->PopupMenuFadeSineHalf->isChecked());
    EXPECT_FALSE(FormMain->PopupMenuFadeTrapez30->isChecked());
    // A value set from outside may match no item; the menu must still show a checked shape.
    FormMain->FadeShape = 12;
    emit FormMain->PopupMenuFade->aboutToShow();
    EXPECT_TRUE(FormMain->PopupMenuFadeSineHalf->isChecked());
    // The order of the item array must match the shape constants, since an item's index is the
    // value it stores.
    for (int shape = 0; shape < FadeShapeCount; ++shape) {
        FormMain->PopupMenuFadeItems[shape]->trigger();
        EXPECT_EQ(FormMain->FadeShape, shape);
    }
}

}  // namespace
