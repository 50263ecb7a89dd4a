// The help items, the web page, the mixer items and the cue-label font.

#include "app/help_commands.h"
#include "app/main.h"
#include "app/settings.h"
#include "platform/shell.h"
#include "platform/wave_sim.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <filesystem>
#include <functional>

using namespace testing_support;

namespace {

// Runs the program's windows with simulated wave devices and records each program launch instead
// of performing it. A test triggers a menu item and then looks at what was recorded in launches.
class HelpCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::InstallSimulatedWave();
        CreateProgramForms();
        FormMain->show();
        platform::SetShellHandler([this](const platform::ShellLaunch& launch) {
            launches.push_back(launch);
            // Read at the time of the launch, so a test can switch between success and failure
            // while the handler stays installed.
            return launchWorks;
        });
        oldPath = qgetenv("PATH");
    }
    void TearDown() override {
        qputenv("PATH", oldPath);
        // The handler captures this fixture, so it must be removed before the fixture goes away.
        platform::SetShellHandler({});
        DestroyForms();
        platform::InstallSimulatedWave();
    }

    // A folder on PATH holding programs of these names.
    void ProgramsOnPath(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            const auto file = bin.path() / name;
            WriteBytes(file, "#!/bin/sh\n");
            // The mixer search is expected to find programs that can be run, so the stub files get
            // execute permission along with their names.
            std::filesystem::permissions(file, std::filesystem::perms::owner_all);
        }
        // Replaces PATH instead of extending it, so that a mixer installed on the test machine
        // cannot be found and change the result.
        qputenv("PATH", QByteArray::fromStdString(bin.path().string()));
    }

    ScriptedUi ui;  // any message box fails the test
    TempDir bin;
    std::vector<platform::ShellLaunch> launches;
    bool launchWorks = true;
    QByteArray oldPath;
};

TEST_F(HelpCommandsTest, HelpItemsOpenTheDocumentsBesideTheProgramAndTheWebPage) {
    const QString folder = QCoreApplication::applicationDirPath();
    // Pairs each menu item, as a pointer to member, with the one argument that its launch must
    // carry. Pointers to members let the table be built without naming the window in each row.
    const struct {
        QAction* TFormMain::*item;
        QString opened;
    } cases[] = {
        {&TFormMain::MenuHelpManual, folder + "/manual.html"},
        {&TFormMain::QuickstartGuide1, folder + "/quickstart.html"},
        {&TFormMain::MenuHelpDownload, QString::fromLatin1(kWebSiteAddress)},
    };
    for (bool works : {true, false}) {
        launchWorks = works;  // a document that cannot be opened shows nothing
        for (const auto& c : cases) {
            // Emptied for each item, so that the size check below counts the launches of this item
            // alone.
            launches.clear();
            (FormMain->*c.item)->trigger();
            ASSERT_EQ(launches.size(), 1u) << c.opened.toStdString();
            EXPECT_EQ(launches[0].program, "xdg-open");
            EXPECT_EQ(launches[0].arguments, QStringList{c.opened});
        }
    }
    EXPECT_EQ(FormMain->MenuHelpManual->shortcut(), QKeySequence(Qt::Key_F1));
}

TEST_F(HelpCommandsTest, MixerItemsStartTheFirstMixerFoundOnItsTab) {
    // Both mixers are present and pwvucontrol is named first here, yet pavucontrol must win: the
    // choice follows the program's own preference, not the order in which the files were made.
    ProgramsOnPath({"pwvucontrol", "pavucontrol"});
    const QString pavucontrol = QString::fromStdString((bin.path() / "pavucontrol").string());
    FormMain->MenuPrefMixerPlayback->trigger();
    FormMain->MenuPrefMixerRecordig->trigger();
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[0].program, pavucontrol);
    // The two items differ only in the tab they ask for: 3 for playback and 4 for recording.
    EXPECT_EQ(launches[0].arguments, QStringList{"--tab=3"});
    EXPECT_EQ(launches[1].program, pavucontrol);
    EXPECT_EQ(launches[1].arguments, QStringList{"--tab=4"});
}

TEST_F(HelpCommandsTest, AnotherMixerStartsWithoutArgumentsAndNoMixerStaysSilent) {
    // With pavucontrol absent the search falls through to this one, which must be started without
    // a tab argument.
    ProgramsOnPath({"pwvucontrol"});
    FormMain->MenuPrefMixerRecordig->trigger();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].program, QString::fromStdString((bin.path() / "pwvucontrol").string()));
    EXPECT_TRUE(launches[0].arguments.isEmpty());

    launches.clear();
    ProgramsOnPath({});
    // ProgramsOnPath with an empty list deletes nothing, so the stub from the first half has to be
    // removed by hand before the search can come up empty.
    std::filesystem::remove(bin.path() / "pwvucontrol");
    FormMain->MenuPrefMixerPlayback->trigger();
    FormMain->MenuPrefMixerRecordig->trigger();
    EXPECT_TRUE(launches.empty());
}

// Delivers the press directly to the widget and returns once it has been handled, so a test can
// check the outcome in its next line without running the event loop.
void Press(QWidget* target, Qt::MouseButton button) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), button, button,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

TEST_F(HelpCommandsTest, RightClickOnTheCueLabelsChoosesTheirFont) {
    QPlainTextEdit* memo = FormMain->MemoCueLabels;
    memo->setEnabled(true);  // as it is while a session has entries
    const QFont before = memo->font();

    Press(memo->viewport(), Qt::LeftButton);  // no dialog: ScriptedUi would fail

    // OK in the real dialog as it opened: nothing changes, and the font keeps
    // the name it was asked by.
    ui.AnswerFont([](platform::FontDialog& dialog) {
        QFontDialog real;
        real.setCurrentFont(dialog.font);
        dialog.font = real.currentFont();
        return true;
    });
    Press(memo->viewport(), Qt::RightButton);
    EXPECT_EQ(memo->font(), before);

    QFont offered;
    ui.AnswerFont([&](platform::FontDialog& dialog) {
        offered = dialog.font;
        dialog.font.setBold(true);
        dialog.font.setPointSize(14);
        return true;
    });
    Press(memo->viewport(), Qt::RightButton);
    // The dialog opens on the font really drawn, an installed one, wherever
    // "Courier New" is missing too.
    EXPECT_EQ(before.family(), "Courier New");
    EXPECT_EQ(offered.family(), QFontInfo(before).family());
    EXPECT_TRUE(QFontDatabase::families().contains(offered.family()));
    EXPECT_EQ(offered.pointSize(), before.pointSize());
    EXPECT_TRUE(memo->font().bold());
    EXPECT_EQ(memo->font().pointSize(), 14);

    // One point more or less is a change too, though it draws a pixel apart.
    for (const int size : {13, 12, 13}) {
        ui.AnswerFont([size](platform::FontDialog& dialog) {
            dialog.font.setPointSize(size);
            return true;
        });
        Press(memo->viewport(), Qt::RightButton);
        EXPECT_EQ(memo->font().pointSize(), size);
    }

    ui.AnswerFont([](platform::FontDialog& dialog) {
        dialog.font.setItalic(true);
        return false;  // cancelled
    });
    Press(memo->viewport(), Qt::RightButton);
    EXPECT_FALSE(memo->font().italic());
    EXPECT_TRUE(memo->font().bold());
}

// Needs no windows and therefore no fixture; it reads the help pages from the source folder and
// checks their opening and the links between them.
TEST(HelpDocuments, EachIsAnHtmlPageThatLinksToTheOther) {
    const auto folder = std::filesystem::path(TROMVALE_SOURCE_DIR) / "help";
    const std::string manual = ReadBytes(folder / "manual.html");
    const std::string quickstart = ReadBytes(folder / "quickstart.html");
    EXPECT_TRUE(manual.starts_with("<!DOCTYPE html>"));
    EXPECT_TRUE(quickstart.starts_with("<!DOCTYPE html>"));
    EXPECT_NE(manual.find("href=\"quickstart.html\""), std::string::npos);
    EXPECT_NE(quickstart.find("href=\"manual.html\""), std::string::npos);
}

// The manual names every command of the menu bar and every option of the
// Settings dialog by the words the window shows.
TEST_F(HelpCommandsTest, TheManualNamesEveryMenuItemAndSettingAsTheWindowShowsIt) {
    const std::string html = ReadBytes(std::filesystem::path(TROMVALE_SOURCE_DIR) / "help" / "manual.html");
    const QString manual =
        QTextDocumentFragment::fromHtml(QString::fromStdString(html)).toPlainText().simplified();
    QStringList names;
    std::function<void(const QList<QAction*>&)> collect = [&](const QList<QAction*>& items) {
        for (const QAction* item : items) {
            if (item->isSeparator()) continue;
            names << item->text();
            if (item->menu()) collect(item->menu()->actions());
        }
    };
    collect(FormMain->Menu->actions());
    for (const QCheckBox* box : FormSettings->findChildren<QCheckBox*>()) names << box->text();
    for (const QString& name : names) {
        // The items of the chosen file and service carry its name: "Internet [host] ...".
        const QString shown = platform::StripMnemonic(name).remove(QRegularExpression(" \\[.*\\] "));
        EXPECT_TRUE(manual.contains(shown)) << shown.toStdString();
    }
    // The submenus and the dialog are searched too.
    EXPECT_TRUE(names.contains("&Manual sweep"));
    EXPECT_TRUE(names.contains("Auto-open last WAV file"));
}

}  // namespace
