// The program's dialogs as a desktop user meets them: Escape cancels where a
// dialog has Cancel, and fixed-size dialogs ask for no minimise or maximise
// button.

#include "app/about.h"
#include "app/main.h"
#include "app/settings.h"
#include "engine/autocut.h"
#include "engine/echodlg.h"
#include "engine/recparam.h"
#include "random/fractal.h"
#include "random/input.h"
#include "random/parallel.h"
#include "random/random_fixture.h"
#include "random/write_rn.h"
#include "session/sessedit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <string>

namespace {

class DialogFramesTest : public random_test::RandomTest {};

// What a command would have taken from its dialog on OK.
std::string Taken(const TFormMain& f) {
    // Joins the fields into one string, so a single comparison covers them all and a failure
    // prints both sides. std::to_string writes a double with six decimals, so a change below
    // 0.000001 in the growth constant would go unnoticed. A command that takes a further setting
    // from its dialog needs that field added here.
    return std::to_string(f.EchoDelay) + " " + std::to_string(f.WavModified) + " " +
           std::to_string(f.CueArray.size()) + " " + std::to_string(f.PlayState) + " " +
           std::to_string(f.WaveFormat.nSamplesPerSec) + " " + std::to_string(f.LiveActive) + " " +
           std::to_string(f.RandomSource) + " " + std::to_string(double(f.FractalGrowthConstant)) + " " +
           f.RandomSourceHttp.toStdString() + " " + std::to_string(f.LptPortAddress);
}

// One row per dialog. The members are functions and not stored widget pointers, because the table
// exists from program start, before the forms do; the globals are read only when a row is run.
struct EscapeCase {
    const char* name;
    void (*open)();           // the command that shows the dialog
    QWidget* (*control)();    // the control the user changes; it has the focus
    void (*change)();
    bool cancels = true;
};

const EscapeCase kEscapeCases[] = {
    {"echo", [] { FormMain->MenuExtrasEcho->trigger(); }, []() -> QWidget* { return FormEcho->ScrollBarDelay; },
     [] { FormEcho->ScrollBarDelay->setValue(700); }},
    {"auto-cut", [] { FormMain->MenuExtrasAutocut->trigger(); },
     []() -> QWidget* { return FormAutoCut->CSpinEditFrameSize; }, [] { FormAutoCut->CSpinEditFrameSize->SetValue(5); }},
    // OK would go on to the file dialog, which no answer is queued for.
    {"write random numbers", [] { FormMain->MenuExtrasWriteRN->trigger(); },
     []() -> QWidget* { return FormWriteRN->CSpinEditSamples; }, [] { FormWriteRN->CSpinEditSamples->SetValue(20); }},
    {"record", [] { FormMain->MenuFileRecord->trigger(); },
     []() -> QWidget* { return FormRecParam->ComboBoxSampleRate; },
     [] { FormRecParam->ComboBoxSampleRate->setEditText("44100"); }},
    {"live input", [] { FormMain->MenuExtrasLive->trigger(); },
     []() -> QWidget* { return FormRecParam->CSpinEditLiveAudioSourceTimeSeconds; },
     [] { FormRecParam->CSpinEditLiveAudioSourceTimeSeconds->SetValue(2); }},
    {"fractal", [] { FormMain->MenuPrefRndSrcFractal->trigger(); },
     []() -> QWidget* { return FormFractal->EditFracGrowthConstant; },
     [] { FormFractal->EditFracGrowthConstant->setText("3.9"); }},
    {"internet address", [] { FormMain->MenuPrefRndSrcHttp->trigger(); },
     []() -> QWidget* { return FormInputString->ComboBoxUrl; },
     [] { FormInputString->ComboBoxUrl->setEditText("http://rng.example/"); }},
    {"parallel port", [] { FormMain->MenuPrefRndSrcLPT->trigger(); },
     []() -> QWidget* { return FormParallelPort->ComboBoxPortAddress; },
     [] { FormParallelPort->ComboBoxPortAddress->setEditText("278"); }},
    // A question is left only through its buttons.
    {"session question", [] { platform::ShowModal(*FormSessionEdit); },
     []() -> QWidget* { return FormSessionEdit->EditString; }, [] { FormSessionEdit->EditString->setText("who?"); },
     false},
};

}  // namespace

TEST_F(DialogFramesTest, EscapeCancelsEveryDialogThatHasCancelAndNothingIsTaken) {
    StartSound();
    for (const EscapeCase& c : kEscapeCases) {
        SCOPED_TRACE(c.name);
        std::string before;
        // The answer is queued before the command runs, since the command does not return until
        // its dialog is over. The lambda may hold c and before by reference, because it runs
        // inside c.open() while both still exist.
        ui.AnswerModal([&](QDialog& dialog) {
            QWidget* control = c.control();
            EXPECT_EQ(control->window(), &dialog);
            dialog.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            // Taken only now, with the dialog already open, so that anything the command sets
            // before showing it does not count as a value taken from it.
            before = Taken(*FormMain);
            // Without a changed value, a dialog that took its input on Escape could still leave
            // the same state behind.
            c.change();
            control->setFocus();
            // The key goes to the control and not to the dialog, as it does for a user who is
            // typing. A control that swallowed Escape would keep the dialog open and fail the
            // check.
            QTest::keyClick(control, Qt::Key_Escape);
            if (c.cancels) {
                EXPECT_FALSE(dialog.isVisible()) << "Escape did not close it";
            } else {
                EXPECT_TRUE(dialog.isVisible()) << "Escape closed it";
                // Escape had no effect here, so the question is ended through its button. It is
                // found by object name; a renamed button would give a null pointer.
                dialog.findChild<QPushButton*>("ButtonCancel")->click();
            }
            EXPECT_NE(dialog.result(), platform::mrOk);
            return dialog.result();
        });
        c.open();
        EXPECT_EQ(Taken(*FormMain), before);
        // The comparison above shows only that nothing changed. This pins the value itself: the
        // fractal, internet and parallel port commands must not have switched the source.
        EXPECT_EQ(FormMain->RandomSource, RndSrcProgram);
        // Cancelling the record and live input dialogs must leave no recording device open.
        EXPECT_TRUE(sim->OpenInputs().empty());
    }
    EXPECT_TRUE(ui.fileDialogs.empty());
}

TEST_F(DialogFramesTest, EscapeLeavesADialogWithoutCancelOpen) {
    // The casts give the list one common element type. Both dialogs are shown without a modal
    // loop, so no answer has to be queued.
    for (QDialog* dialog : {static_cast<QDialog*>(FormSettings), static_cast<QDialog*>(FormAbout)}) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        dialog->show();
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible());
        dialog->hide();
    }
}

TEST_F(DialogFramesTest, FixedSizeDialogsHaveATitleBarWithoutMinimiseOrMaximise) {
    const struct {
        const char* name;
        QDialog* (*dialog)();
        // True where the title bar is expected to carry a close button: just echo and fractal.
        bool closeBox;
    } cases[] = {
        {"settings", []() -> QDialog* { return FormSettings; }, false},
        {"recording parameters", []() -> QDialog* { return FormRecParam; }, false},
        {"echo", []() -> QDialog* { return FormEcho; }, true},
        {"auto-cut", []() -> QDialog* { return FormAutoCut; }, false},
        {"write random numbers", []() -> QDialog* { return FormWriteRN; }, false},
        {"fractal", []() -> QDialog* { return FormFractal; }, true},
        {"internet address", []() -> QDialog* { return FormInputString; }, false},
        {"parallel port", []() -> QDialog* { return FormParallelPort; }, false},
        {"session question", []() -> QDialog* { return FormSessionEdit; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog* dialog = c.dialog();
        const Qt::WindowFlags flags = dialog->windowFlags();
        EXPECT_EQ(dialog->windowType(), Qt::Dialog);
        // Without this hint the platform adds the buttons of its own choice.
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
        EXPECT_TRUE(flags & Qt::WindowTitleHint);
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_EQ(bool(flags & Qt::WindowCloseButtonHint), c.closeBox);
        // Qt gives a close box the system menu it sits in.
        EXPECT_EQ(bool(flags & Qt::WindowSystemMenuHint), c.closeBox);

        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        // Equal smallest and largest sizes stop the user from resizing. They are read after the
        // window is exposed, because a layout may set its limits only when it is activated.
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << "not fixed in size";
        // A close box that the window manager adds anyway cancels.
        dialog->close();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_NE(dialog->result(), platform::mrOk);
    }
}
