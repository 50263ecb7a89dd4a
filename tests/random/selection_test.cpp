// Choosing the source through the submenu, the service address dialog, the
// manual sweep window and the enabling of the random-number commands.

#include "app/settings.h"
#include "random/input.h"
#include "random/manual_rng.h"
#include "random_fixture.h"

using namespace engine_test;
using namespace random_test;

namespace {

class SelectionTest : public RandomTest {
protected:
    void SetUp() override {
        RandomTest::SetUp();
        StartSound();
    }
    // Returns all checked items rather than the first, so a test also notices two marks at once or
    // none.
    std::vector<QString> CheckedRadios() const {
        std::vector<QString> names;
        for (QAction* a : FormMain->MenuPrefRndSrcGroup->actions())
            if (a->isChecked()) names.push_back(a->objectName());
        return names;
    }
};

TEST_F(SelectionTest, FileItemAsksForTheFileAndCancelChangesNothing) {
    // With separate folders on, the dialog is expected to start in the folder kept for random
    // source files.
    FormSettings->CheckBoxUseSeparateFolders->setChecked(true);
    FormMain->RandomFileFolder = dir.file("");
    ui.AnswerFile("");
    FormMain->MenuPrefRndSrcFile->trigger();
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_EQ(ui.fileDialogs[0].title, "Open random source file...");
    EXPECT_EQ(ui.fileDialogs[0].initialDir, dir.file(""));
    EXPECT_EQ(FormMain->RandomSource, RndSrcProgram);
    // Qt moves the mark of an exclusive group as soon as an item is triggered, so a cancel has to
    // put it back on the source still in use.
    EXPECT_EQ(CheckedRadios(), std::vector<QString>{"MenuPrefRndSrcProgram"});
    EXPECT_EQ(FormMain->MenuPrefRndSrcFile->text(), "F&ile...");

    // The ampersand is there for the menu text: Qt reads a single one as a shortcut mark, so the
    // name must appear as A&&B.pcm. The stored path keeps it single.
    const QString path = dir.file("sub/A&B.pcm");
    ui.AnswerFile(path);
    FormMain->MenuPrefRndSrcFile->trigger();
    EXPECT_EQ(FormMain->RandomSource, RndSrcFile);
    EXPECT_EQ(FormMain->RandomSourceFile, path);
    EXPECT_EQ(FormMain->RandomFileFolder, dir.file("sub/"));
    EXPECT_EQ(FormMain->MenuPrefRndSrcFile->text(), "F&ile [A&&B.pcm] ...");
    EXPECT_EQ(CheckedRadios(), std::vector<QString>{"MenuPrefRndSrcFile"});
}

TEST_F(SelectionTest, InternetItemTakesTheDialogsAddressAndAnEmptyOneFallsBack) {
    FormMain->RandomSourceHttp = TFormMain::DefaultRandomSourceHttp;
    ui.AnswerModal([](QDialog&) {
        EXPECT_EQ(FormInputString->ComboBoxUrl->currentText(), TFormMain::DefaultRandomSourceHttp);
        FormInputString->ComboBoxUrl->setEditText("http://rng.example:8080/get?n=%num%");
        // Clicking the button runs its handler, which puts the address into the list; returning
        // mrOk alone would not. That is why the list has one entry afterwards.
        FormInputString->ButtonOK->click();
        return int(platform::mrOk);
    });
    FormMain->MenuPrefRndSrcHttp->trigger();
    EXPECT_EQ(FormMain->RandomSource, RndSrcHttp);
    // The menu shows just host and port; the path and the query are left out.
    EXPECT_EQ(FormMain->MenuPrefRndSrcHttp->text(), "I&nternet [rng.example:8080] ...");
    EXPECT_EQ(FormInputString->ComboBoxUrl->count(), 1);

    ui.AnswerModal([](QDialog&) {
        // An OK with an empty address cannot serve as a service, so the program's generator takes
        // over and the menu text loses its bracket.
        FormInputString->ComboBoxUrl->setEditText("");
        return int(platform::mrOk);
    });
    FormMain->MenuPrefRndSrcHttp->trigger();
    EXPECT_EQ(FormMain->RandomSource, RndSrcProgram);
    EXPECT_EQ(FormMain->RandomSourceHttp, "");
    EXPECT_EQ(FormMain->MenuPrefRndSrcHttp->text(), "I&nternet...");
}

TEST_F(SelectionTest, AddressHistoryAddsAndDeletesWithoutRegardToCase) {
    QComboBox* list = FormInputString->ComboBoxUrl;
    // The third address differs from the first only in case: it adds no entry, and the spelling
    // already stored stays. The empty text adds nothing either.
    for (const char* text : {"http://b/", "http://a/", "HTTP://B/", ""}) {
        list->setEditText(text);
        FormInputString->ButtonOKClick();
    }
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    EXPECT_EQ(items, (QStringList{"http://a/", "http://b/"}));
    list->setEditText("http://A/");
    FormInputString->ButtonDelete->click();
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->currentText(), "");
    // An address that is not in the list removes nothing, but the edit field is emptied all the
    // same.
    list->setEditText("http://none/");
    FormInputString->ButtonDelete->click();
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->currentText(), "");
}

TEST_F(SelectionTest, ManualSweepFollowsTheSliderAndItsWindowStopsTheEvp) {
    FormMain->MenuPrefRndSrcManual->trigger();
    EXPECT_EQ(FormMain->RandomSource, RndSrcManual);
    EXPECT_TRUE(FormManualRandom->isVisible());
    // The slider covers the raw range 0..2^31-1. Its top must still give 9 for a bound of 10,
    // never 10 itself.
    FormManualRandom->TrackBarRandom->setValue(2147483647);
    EXPECT_EQ(FormMain->GetRandomNumber(10), 9);
    FormManualRandom->TrackBarRandom->setValue(0);
    EXPECT_EQ(FormMain->GetRandomNumber(10), 0);

    // 2^30 is half of the raw range: 2^30 * 10 / 2^31 = 5, so the queued segment starts at frame 5
    // * 800 = 4000.
    FormManualRandom->TrackBarRandom->setValue(1073741824);
    FormMain->ButtonRndPlay->click();
    ASSERT_EQ(FormMain->PlayState, psMakeEvp);
    EXPECT_EQ(QueuedStarts(1), (std::vector<std::int64_t>{5 * 800}));
    // Without its window the sweep can no longer be steered, so closing it stops the EVP. The
    // state is idle at once, but the buffers come back only with Deliver.
    FormManualRandom->close();
    EXPECT_EQ(FormMain->PlayState, psIdle);
    Deliver();
    EXPECT_TRUE(Idle());
    EXPECT_EQ(FormMain->RandomSource, RndSrcManual);

    // Another kind hides the window; closing it then stops nothing.
    FormMain->ButtonRndPlay->click();
    FormMain->MenuPrefRndSrcProgram->trigger();
    EXPECT_FALSE(FormManualRandom->isVisible());
    // Hiding the window through a change of source must not act like closing it: the EVP goes on
    // with the new source.
    EXPECT_EQ(FormMain->PlayState, psMakeEvp);
    FormMain->ButtonStop->click();
    Deliver();
}

TEST_F(SelectionTest, UnknownKindsChangeNothing) {
    // The test starts from a source other than the program's generator, so that a silent fallback
    // to that one would show.
    FormMain->SelectRandomSource(RndSrcManual, QString(), QString(), false);
    for (std::int32_t kind : {-1, 7, 9}) {
        // The cast produces values that are no known kind; the call has to leave both the source
        // and the menu mark alone.
        FormMain->SelectRandomSource(RandomSourceKind(kind), QString(), QString(), false);
        EXPECT_EQ(FormMain->RandomSource, RndSrcManual);
        EXPECT_EQ(CheckedRadios(), std::vector<QString>{"MenuPrefRndSrcManual"});
    }
    FormMain->SelectRandomSource(RndSrcProgram, QString(), QString(), false);
}

TEST_F(SelectionTest, RandomNumberCommandsAreOffWhileAnEvpIsMade) {
    source.defaultResult = 0;
    EXPECT_TRUE(FormMain->MenuExtrasProtRN->isEnabled());
    EXPECT_TRUE(FormMain->MenuExtrasWriteRN->isEnabled());
    EXPECT_TRUE(FormMain->MenuPrefRndSrc->isEnabled());
    FormMain->ButtonRndPlay->click();
    EXPECT_FALSE(FormMain->MenuExtrasProtRN->isEnabled());
    EXPECT_FALSE(FormMain->MenuExtrasWriteRN->isEnabled());
    // The source may be changed during an EVP, so its submenu stays on while the log and dump
    // commands are off.
    EXPECT_TRUE(FormMain->MenuPrefRndSrc->isEnabled());
    FormMain->ButtonStop->click();
    // Stop alone does not release the commands. They come back after Deliver, when the stopped
    // playback has handed in its buffers.
    EXPECT_FALSE(FormMain->MenuExtrasWriteRN->isEnabled());
    Deliver();
    EXPECT_TRUE(FormMain->MenuExtrasProtRN->isEnabled());
    EXPECT_TRUE(FormMain->MenuExtrasWriteRN->isEnabled());
}

TEST_F(SelectionTest, DroppedFilesChooseTheSourceOnlyByPcm) {
    // The dialog's text filter is no road in from outside.
    ui.AnswerBox(platform::IDOK);
    FormMain->OpenFileByType(dir.file("numbers.txt"));
    EXPECT_EQ(ui.boxes.back().caption, "Error");
    EXPECT_EQ(FormMain->RandomSource, RndSrcProgram);
    FormMain->MenuExtrasLive->setChecked(true);
    // The extension is matched without regard to case, and the file becomes the random source even
    // with MenuExtrasLive checked.
    FormMain->OpenFileByType(dir.file("Noise.Pcm"));
    EXPECT_EQ(FormMain->RandomSource, RndSrcFile);
    // The file dialog takes over the dropped name, as if the file had been chosen there.
    EXPECT_EQ(FormMain->OpenDialogRandom.fileName, dir.file("Noise.Pcm"));
    FormMain->MenuExtrasLive->setChecked(false);
}

}  // namespace
