// Every caption must be readable in full, whatever font the desktop uses.
// Each run also leaves pictures of the windows beside the test program, for
// a person to look at.

#include "app/about.h"
#include "app/main.h"
#include "app/settings.h"
#include "engine/autocut.h"
#include "engine/echodlg.h"
#include "engine/reclevel.h"
#include "engine/recparam.h"
#include "platform/widgets.h"
#include "random/fractal.h"
#include "random/input.h"
#include "random/manual_rng.h"
#include "random/parallel.h"
#include "random/write_rn.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

// Falls back to the class name, so that a problem with an unnamed widget can still be told apart
// in the failure message.
std::string Name(const QWidget* w) {
    return (w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName()).toStdString();
}

// Gives the text as it is drawn, because the & of a mnemonic takes no room and would make the
// measured width too large. A QLabel treats & as a mnemonic only when it has a buddy; without one
// the text is measured as it stands. Other widget types give an empty text, which skips the
// caption checks.
QString ShownText(const QWidget* w) {
    if (auto* label = qobject_cast<const QLabel*>(w)) return label->buddy() ? platform::StripMnemonic(label->text()) : label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) return platform::StripMnemonic(button->text());
    if (auto* group = qobject_cast<const QGroupBox*>(w)) return platform::StripMnemonic(group->title());
    return {};
}

// Lists every caption that is cut, every control that sticks out of its
// parent or its window, and (where asked) named controls that overlap.
std::vector<std::string> LayoutProblems(QWidget* window, bool checkOverlap) {
    std::vector<std::string> problems;
    const QList<QWidget*> all = window->findChildren<QWidget*>();
    std::vector<QWidget*> named;
    for (QWidget* w : all) {
        // isVisibleTo leaves out what is hidden inside the window, whether or not the window
        // itself is shown. Child windows are skipped because their geometry is not relative to
        // this one.
        if (!w->isVisibleTo(window) || w->isWindow()) continue;
        const QString text = ShownText(w);
        const QSize hint = w->sizeHint();
        const QSize minimum = w->minimumSizeHint();
        if (!text.isEmpty()) {
            const int advance = w->fontMetrics().horizontalAdvance(text);
            if (w->width() < advance) problems.push_back(Name(w) + ": text wider than the control");
            // Compares the width with the full size hint but the height with the minimum hint
            // only, so a control may be lower than Qt prefers. Group boxes are excluded here and
            // measured by their minimum width below.
            if (!qobject_cast<QGroupBox*>(w) && (w->width() < hint.width() || w->height() < minimum.height()))
                problems.push_back(Name(w) + ": smaller than its caption needs");
            if (qobject_cast<QGroupBox*>(w) && w->width() < minimum.width())
                problems.push_back(Name(w) + ": title cut");
        }
        // ShownText gives nothing for these two kinds, so their minimum size is what stands in for
        // the caption checks.
        if ((qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w)) &&
            (w->width() < minimum.width() || w->height() < minimum.height()))
            problems.push_back(Name(w) + ": smaller than its minimum");
        // Unnamed widgets have had their captions checked by now, but take no part in the position
        // and overlap checks.
        if (w->objectName().isEmpty()) continue;
        QWidget* parent = w->parentWidget();
        // geometry() is in the parent's coordinates, and so is the parent's rect().
        if (!parent->rect().contains(w->geometry())) problems.push_back(Name(w) + ": sticks out of its parent");
        // Checked apart from the parent, since a control can lie inside a parent that itself runs
        // past the window's edge.
        const QRect inWindow(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!window->rect().contains(inWindow)) problems.push_back(Name(w) + ": sticks out of the window");
        named.push_back(w);
    }
    if (checkOverlap) {
        // Compares pairs with the same parent only: a child lies on its parent by nature, and the
        // geometries of different parents use different origins.
        for (size_t i = 0; i < named.size(); ++i)
            for (size_t j = i + 1; j < named.size(); ++j)
                if (named[i]->parentWidget() == named[j]->parentWidget() &&
                    named[i]->geometry().intersects(named[j]->geometry()))
                    problems.push_back(Name(named[i]) + " overlaps " + Name(named[j]));
    }
    return problems;
}

// Runs several rounds because handling one layout request can post another. Call it after any
// change of text or visibility and before measuring.
void Settle() {
    // Layout requests are posted; run them so that geometry is final.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

void SavePicture(QWidget* widget, const QString& file) {
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(file);
    EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
}

// 0 = the desktop's default font.
class LayoutFitTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // The application font is shared by the whole process, so it is kept here and put back in
        // TearDown for the tests that follow.
        savedFont_ = QApplication::font();
        if (GetParam() > 0) {
            QFont large = savedFont_;
            large.setPointSize(GetParam());
            QApplication::setFont(large);
        }
        // The font has to be in place before the forms are built, so that sizes worked out during
        // construction already use it.
        CreateProgramForms();
        FormMain->show();
        Settle();
    }
    void TearDown() override {
        DestroyForms();
        QApplication::setFont(savedFont_);
    }
    // Gives "_14pt" for 14 and nothing for the default font, so that the runs don't overwrite each
    // other's pictures.
    QString Suffix() const { return GetParam() > 0 ? QString("_%1pt").arg(GetParam()) : QString(); }

private:
    QFont savedFont_;
};

}  // namespace

TEST_P(LayoutFitTest, MainWindowShowsEveryCaptionInFull) {
    EXPECT_EQ(LayoutProblems(FormMain, true), std::vector<std::string>{});
    SavePicture(FormMain, "main_window" + Suffix() + ".png");
}

TEST_P(LayoutFitTest, StatusPanelsShowTheTextsOfALoadedSound) {
    const QString texts[3] = {QString::fromUtf8("Sample: 44100 Hz \u00B7 16 Bit \u00B7 Stereo"), "Cues: 12",
                              "Time: 0:00:01.000"};
    // Taken before the texts are set, to prove that the panels have room in reserve instead of
    // pushing the window wider.
    const QSize before = FormMain->size();
    for (int i = 0; i < 3; ++i) FormMain->StatusBarPanels[i]->setText(texts[i]);
    Settle();
    EXPECT_EQ(FormMain->size(), before) << "the usual texts fit without the window growing";
    EXPECT_EQ(LayoutProblems(FormMain, true), std::vector<std::string>{});
    for (int i = 0; i < 3; ++i) {
        QLabel* panel = FormMain->StatusBarPanels[i];
        // Stricter than LayoutProblems, which compares the whole width: contentsRect leaves out
        // the frame, and the indent takes room from the text too.
        EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(texts[i]) + panel->indent())
            << i;
    }
    SavePicture(FormMain, "main_window_loaded" + Suffix() + ".png");
}

TEST_P(LayoutFitTest, RecordModeLabelFitsWithoutMovingTheWindow) {
    const QSize before = FormMain->size();
    // This label starts empty, so its room must be reserved in the layout before there is anything
    // to show.
    FormMain->LabelSessionRecordMode->setText("Recording");
    Settle();
    EXPECT_EQ(FormMain->size(), before);
    EXPECT_EQ(LayoutProblems(FormMain, true), std::vector<std::string>{});
}

TEST_P(LayoutFitTest, AboutBoxShowsEveryWordInFull) {
    FormAbout->show();
    Settle();
    EXPECT_EQ(FormAbout->LabelVersion->text(), "Version 2.5");
    EXPECT_GE(FormAbout->width(), 196);
    EXPECT_GE(FormAbout->height(), 308);
    EXPECT_EQ(FormAbout->Image1->geometry(), FormAbout->rect()) << "the picture fills the window";
    // Overlaps are not checked because the picture fills the window and the labels lie on top of
    // it.
    EXPECT_EQ(LayoutProblems(FormAbout, false), std::vector<std::string>{});
    SavePicture(FormAbout, "about" + Suffix() + ".png");
    FormAbout->hide();
}

TEST_P(LayoutFitTest, SettingsDialogShowsEveryCaptionInFull) {
    // A long device name is added so that the combo box is measured with a realistic entry, not
    // while empty.
    FormSettings->ComboBoxDevicePlayback->addItem("HDA Intel PCH: ALC3246 Analog");
    FormSettings->ComboBoxDevicePlayback->setCurrentIndex(0);
    FormSettings->show();
    Settle();
    EXPECT_EQ(LayoutProblems(FormSettings, true), std::vector<std::string>{});
    SavePicture(FormSettings, "settings" + Suffix() + ".png");
    FormSettings->hide();
}

TEST_P(LayoutFitTest, SoundInputWindowsShowEveryCaptionInFull) {
    FormRecParam->ShowRecordingOptions();
    // The casts give the list one element type; without them the different form classes would
    // leave it with no common type to deduce.
    for (QWidget* w : {static_cast<QWidget*>(FormRecLevel), static_cast<QWidget*>(FormRecParam),
                       static_cast<QWidget*>(FormEcho), static_cast<QWidget*>(FormAutoCut)}) {
        w->show();
        Settle();
        // The level window's scales sit beside the bar by design; only captions are checked there.
        EXPECT_EQ(LayoutProblems(w, w != FormRecLevel), std::vector<std::string>{}) << Name(w);
        SavePicture(w, w->objectName() + Suffix() + ".png");
        w->hide();
    }
    // The same window is measured again with its other set of options, because the captions that
    // show depend on the mode.
    FormRecParam->ShowLiveAudioSourceOptions();
    FormRecParam->show();
    Settle();
    EXPECT_EQ(LayoutProblems(FormRecParam, true), std::vector<std::string>{});
    FormRecParam->hide();
}

TEST_P(LayoutFitTest, RandomSourceWindowsShowEveryCaptionInFull) {
    for (QWidget* w : {static_cast<QWidget*>(FormFractal), static_cast<QWidget*>(FormInputString),
                       static_cast<QWidget*>(FormParallelPort), static_cast<QWidget*>(FormManualRandom),
                       static_cast<QWidget*>(FormWriteRN)}) {
        w->show();
        Settle();
        EXPECT_EQ(LayoutProblems(w, false), std::vector<std::string>{}) << Name(w);
        SavePicture(w, w->objectName() + Suffix() + ".png");
        w->hide();
    }
}

TEST_P(LayoutFitTest, MenusArePicturedForReview) {
    for (QMenu* menu : {FormMain->MenuFile, FormMain->MenuSession, FormMain->Extras1, FormMain->MenuHelp,
                        FormMain->MenuPrefRndSrc, FormMain->PopupMenuFade}) {
        // The menu is never opened, so it has to be sized here before its picture and its item
        // rectangles mean anything.
        menu->adjustSize();
        SavePicture(menu, menu->objectName() + Suffix() + ".png");
        // Every item lies inside the menu with room for its caption and its
        // shortcut, and no two items overlap.
        QRect previous;
        for (QAction* action : menu->actions()) {
            if (!action->isVisible()) continue;
            const QRect item = menu->actionGeometry(action);
            const std::string name = Name(menu) + ": " + platform::StripMnemonic(action->text()).toStdString();
            EXPECT_TRUE(menu->rect().contains(item)) << name;
            // The first item is compared with a null rectangle, which intersects nothing. After
            // that, an item is compared with the visible one before it.
            EXPECT_FALSE(item.intersects(previous)) << name;
            previous = item;
            // A separator has no caption to measure, but it has already become the previous item
            // for the overlap check.
            if (action->isSeparator()) continue;
            const QFontMetrics metrics(action->font());
            // Caption and shortcut are added without the gap between them, so this is a lower
            // bound for the width, not the exact need.
            int needed = metrics.horizontalAdvance(platform::StripMnemonic(action->text()));
            if (!action->shortcut().isEmpty())
                needed += metrics.horizontalAdvance(action->shortcut().toString(QKeySequence::NativeText));
            EXPECT_GE(item.width(), needed) << name;
        }
    }
}

// Runs the whole suite twice, with the default font and at 14 points. The names may hold only
// letters, digits and underscores, hence "DefaultFont" and "14pt".
INSTANTIATE_TEST_SUITE_P(Fonts, LayoutFitTest, ::testing::Values(0, 14),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param ? std::to_string(info.param) + "pt" : std::string("DefaultFont");
                         });
