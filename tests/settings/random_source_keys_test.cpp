// The random-source keys of the settings file: the address history with its
// numbered keys, and the stored source made current at start with the port
// library simulated and the boxes and dialogs answered by the test.

#include "engine/speed.h"
#include "platform/ini_file.h"
#include "random/input.h"
#include "random/parallel.h"
#include "random/sorted_combo.h"
#include "random/random_fixture.h"

#include <map>
#include <optional>

using namespace testing_support;
using namespace random_test;

namespace {

// Runs the program on a given settings text and reads back what it saves. Start sets path and
// Saved reads it, so Start has to come first in each test.
class RandomSourceKeysTest : public RandomTest {
protected:
    // Starts the program on a settings file with this content, each time
    // with fresh windows.
    void Start(const std::string& content) {
        // A visible main window means an earlier row of the same test has run on these forms. They
        // are rebuilt so that no value of that row is left to satisfy the next one.
        if (FormMain->isVisible()) {
            DestroyForms();
            CreateProgramForms();
        }
        // The file has to be in place before show(), because showing the main window is what loads
        // the settings.
        path = UseSettingsFile(dir, content);
        FormMain->show();
    }
    // Saves and parses the file anew from disk, so the checks see what was written and not what
    // the forms hold. EXPECT is used because ASSERT cannot stand in a function that returns a
    // value.
    platform::IniFile Saved() {
        EXPECT_TRUE(FormMain->SaveSettings());
        return platform::IniFile(path.toStdString());
    }
    static QStringList Items(const QComboBox* list) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
        return items;
    }
    // Collects every checked item instead of stopping at the first, so a menu with two checked
    // sources, or with none, shows in the count.
    std::vector<QString> CheckedRadios() const {
        std::vector<QString> names;
        for (QAction* a : FormMain->MenuPrefRndSrcGroup->actions())
            if (a->isChecked()) names.push_back(a->objectName());
        return names;
    }

    QString path;
};

TEST_F(RandomSourceKeysTest, AddressHistoryReadsUpToTheFirstGapAndSaveDeletesOnlyTheSurplus) {
    struct Case {
        const char* what;
        std::string stored;            // lines of the section
        QStringList deleted;           // removed through the dialog before the save
        QStringList loaded;            // the list after the start
        // An empty string means that the key is there with an empty value; nullopt means that the
        // key must not be in the file at all.
        std::map<int, std::optional<std::string>> saved;  // no value: the key is gone
    };
    // The loaded list is sorted without regard to case, and a save numbers it from 1 in list
    // order. In the first row e, d, c, b, a load as a to e; without b and d the remaining a, c, e
    // become keys 1 to 3, and the surplus keys 4 and 5 go. In the second row key 4 was not read,
    // so it outlives the save.
    const Case cases[] = {
        {"five stored, three in the list at the save",
         "RandomSourceHttp1=http://e/\r\nRandomSourceHttp2=http://d/\r\nRandomSourceHttp3=http://c/\r\n"
         "RandomSourceHttp4=http://b/\r\nRandomSourceHttp5=http://a/\r\n",
         {"http://B/", "http://d/"},
         {"http://a/", "http://b/", "http://c/", "http://d/", "http://e/"},
         {{1, "http://a/"}, {2, "http://c/"}, {3, "http://e/"}, {4, std::nullopt}, {5, std::nullopt}}},
        {"keys 1, 2 and 4: the gap ends the history, key 4 stays unread",
         "RandomSourceHttp1=http://y/\r\nRandomSourceHttp2=http://x/\r\nRandomSourceHttp4=http://z/\r\n",
         {},
         {"http://x/", "http://y/"},
         {{1, "http://x/"}, {2, "http://y/"}, {3, std::nullopt}, {4, "http://z/"}}},
        {"an empty value is an item",
         "RandomSourceHttp1=\r\nRandomSourceHttp2=http://x/\r\n",
         {},
         {"", "http://x/"},
         {{1, ""}, {2, "http://x/"}, {3, std::nullopt}}},
        {"keys in any case; equal addresses but for case stay in file order; a repeated key reads its first",
         "randomsourcehttp1=http://B/\r\nRANDOMSOURCEHTTP2=http://a/\r\nRandomSourceHttp3=http://b/\r\n"
         "RandomSourceHttp2=http://repeated/\r\n",
         {},
         {"http://a/", "http://B/", "http://b/"},
         {{1, "http://a/"}, {2, "http://B/"}, {3, "http://b/"}, {4, std::nullopt}}},
        {"no key 1: no history, and a save of an empty list deletes nothing",
         "RandomSourceHttp2=http://x/\r\n",
         {},
         {},
         {{1, std::nullopt}, {2, "http://x/"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start("[RANDOMSOURCE]\r\n" + c.stored);
        QComboBox* list = FormInputString->ComboBoxUrl;
        EXPECT_EQ(Items(list), c.loaded);
        for (const QString& text : c.deleted) {
            list->setEditText(text);
            FormInputString->ButtonDelete->click();
        }
        const platform::IniFile saved = Saved();
        for (const auto& [n, value] : c.saved) {
            const std::string key = "RandomSourceHttp" + std::to_string(n);
            // Presence is checked apart from the value, since ReadString gives its default for a
            // key that is not there.
            EXPECT_EQ(saved.ValueExists("RANDOMSOURCE", key), value.has_value()) << key;
            if (value) {
                EXPECT_EQ(saved.ReadString("RANDOMSOURCE", key, "(missing)"), *value) << key;
            }
        }
    }
}

// Adding one by one is the yardstick for the batch. The texts hold an exact repeat, repeats that
// differ only in case, an empty text, and items for the front, the middle and the end.
TEST(SortedList, ManyTextsAtOnceEndAsWhenAddedOneByOne) {
    const QStringList before = {"http://a/", "http://C/", "http://e/"};
    const QStringList texts = {"http://d/", "http://c/", "http://A/", "", "http://z/", "http://c/", "http://B/"};
    for (const bool editable : {true, false}) {
        SCOPED_TRACE(editable ? "editable" : "not editable");
        QComboBox oneByOne, atOnce;
        for (QComboBox* list : {&oneByOne, &atOnce}) {
            list->setEditable(editable);
            // The starting items are already in order when case is ignored (a, C, e), which sorted
            // insertion builds on.
            list->addItems(before);
            // The selection is put on the middle item so that insertions before it have to move
            // its index. In the editable list a typed text that is no item has to survive as well.
            list->setCurrentIndex(1);
            if (editable) list->setEditText("typed");
        }
        for (const QString& text : texts) AddSortedItem(&oneByOne, text);
        AddSortedItems(&atOnce, texts);
        QStringList a, b;
        for (int i = 0; i < oneByOne.count(); ++i) a << oneByOne.itemText(i);
        for (int i = 0; i < atOnce.count(); ++i) b << atOnce.itemText(i);
        EXPECT_EQ(b, a);
        EXPECT_EQ(atOnce.currentText(), oneByOne.currentText());
        EXPECT_EQ(atOnce.currentIndex(), oneByOne.currentIndex());
    }
}

TEST_F(RandomSourceKeysTest, AFirstSavePutsTheHistoryRightAfterTheAddress) {
    Start({});
    // Entered as b, then a, but expected as a, then b: the history is kept sorted and not by time
    // of entry.
    for (const char* text : {"http://b/", "http://a/"}) {
        FormInputString->ComboBoxUrl->setEditText(text);
        FormInputString->ButtonOKClick();
    }
    const std::string text = Saved().Text();
    // The lines are searched as one block, so a key written between the address, its history and
    // RandomSourceFileLoop would make the test fail.
    const std::string expected = std::string("RandomSourceHttp=") + TFormMain::DefaultRandomSourceHttp +
                                 "\r\nRandomSourceHttp1=http://a/\r\nRandomSourceHttp2=http://b/\r\n"
                                 "RandomSourceFileLoop=1\r\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

TEST_F(RandomSourceKeysTest, TheStoredSourceIsMadeCurrentAtTheEndOfItsSection) {
    const QString missingLibrary = dir.file("no-such-port-library.so");
    const QString noise = dir.file("rn/noise.pcm");
    const std::string cannot = "The parallel port can't be used as a random source,\nbecause ";
    const std::string failed = "Failed to set up the parallel port as a random source:\n";
    struct Case {
        const char* what;
        std::string keys;        // lines of RANDOMSOURCE
        bool portLibrary = true;
        std::uint16_t bios = 0;  // the one detected port, 0 none
        bool fileDialog = false; // shown, and cancelled
        std::string box;         // the one message box, empty none
        RandomSourceKind kind = RndSrcProgram;
        // Further checks for this row, run after the start; an empty function means there are
        // none.
        std::function<void()> check;
    };
    const Case cases[] = {
        {"file kind without a file: the dialog at start, cancelled", "RandomSource=2\r\n", true, 0, true, "",
         RndSrcProgram,
         [&] {
             EXPECT_EQ(ui.fileDialogs.back().title, "Open random source file...");
             EXPECT_EQ(ui.fileDialogs.back().initialDir, "/data/rn/") << "the remembered folder";
             EXPECT_EQ(FormMain->MenuPrefRndSrcFile->text(), "F&ile...");
         }},
        {"file kind with its file: no dialog", "RandomSource=2\r\nRandomSourceFile=" + noise.toStdString() + "\r\n",
         true, 0, false, "", RndSrcFile,
         [&] {
             EXPECT_EQ(FormMain->RandomSourceFile, noise);
             EXPECT_EQ(FormMain->MenuPrefRndSrcFile->text(), "F&ile [noise.pcm] ...");
         }},
        {"Internet kind without an address takes the built-in one", "RandomSource=4\r\nRandomSourceHttp=\r\n", true,
         0, false, "", RndSrcHttp,
         [] {
             EXPECT_EQ(FormMain->RandomSourceHttp, TFormMain::DefaultRandomSourceHttp);
             EXPECT_EQ(FormMain->MenuPrefRndSrcHttp->text(), "I&nternet [www.random.org] ...");
         }},
        {"parallel port without its library", "RandomSource=6\r\n", false, 0x378, false,
         cannot + "the library libtromvale_port.so couldn't be loaded.", RndSrcProgram, {}},
        {"parallel port with input line 9", "RandomSource=6\r\nRandomSourceParallelInputLine=9\r\n", true, 0x378,
         false, failed + "Invalid parallel port input line selected.", RndSrcProgram,
         [] { EXPECT_EQ(FormParallelPort->ComboBoxInputLine->currentIndex(), -1); }},
        {"port address 3BC with only 378 detected",
         "RandomSource=6\r\nRandomSourceParallelPortAddress=3BC\r\nRandomSourceParallelInputLine=0\r\n"
         "RandomSourceParallelSampleRate=2000\r\nRandomSourceParallelUnbiasMethod=1\r\n",
         true, 0x378, false, "", RndSrcLPT,
         [&] {
             // A stored address that was not detected is added to the list and selected, so the
             // user's choice is kept. The text is read as hexadecimal: "3BC" becomes 0x3BC.
             EXPECT_EQ(Items(FormParallelPort->ComboBoxPortAddress), (QStringList{"378", "3BC"}));
             EXPECT_EQ(FormParallelPort->ComboBoxPortAddress->currentText(), "3BC");
             EXPECT_EQ(FormMain->LptPortAddress, 0x3BC);
             EXPECT_EQ(FormMain->LptSampleRate, 2000);
             // The stored input line is the index in the combo box and not the bit itself: index 0
             // gives bit 6.
             EXPECT_EQ(FormMain->LptInputBit, 6);
             EXPECT_EQ(FormMain->LptUnbiasMethod, 1);
         }},
        {"a detected address in other letters is not listed twice",
         "RandomSource=6\r\nRandomSourceParallelPortAddress=3bc\r\n", true, 0x3BC, false, "", RndSrcLPT,
         [] {
             // The stored "3bc" matches the detected "3BC" without regard to case, so the list
             // keeps one entry.
             EXPECT_EQ(Items(FormParallelPort->ComboBoxPortAddress), QStringList{"3BC"});
             EXPECT_EQ(FormMain->LptPortAddress, 0x3BC);
         }},
        {"an unknown kind selects nothing", "RandomSource=9\r\n", true, 0, false, "", RndSrcProgram, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set in every row, before the start that loads the library, so the row without a library
        // does not affect those after it.
        platform::SetPortLibraryPath(c.portLibrary ? std::string(TROMVALE_PORT_SIM) : missingLibrary.toStdString());
        port.SetBios(c.bios, 0, 0);
        // Answers are queued before Start because the dialog and the box open while the main
        // window is being shown. An empty file name stands for Cancel.
        if (c.fileDialog) ui.AnswerFile("");
        if (!c.box.empty()) ui.AnswerBox(platform::IDOK);
        // The lists of shown boxes and dialogs grow over all rows, so each row compares against
        // the counts taken here.
        const std::size_t boxes = ui.boxes.size(), dialogs = ui.fileDialogs.size();
        // The folder comes before the section; a key after it is loaded
        // whatever the selection did.
        Start("[INITIALDIRS]\r\nRandomSourceFiles=/data/rn/\r\n[RANDOMSOURCE]\r\n" + c.keys +
              "[SPEEDCONTROLWINDOW]\r\nSpeedControlWindowSliderPosition=20\r\n");
        EXPECT_EQ(ui.fileDialogs.size() - dialogs, c.fileDialog ? 1u : 0u);
        ASSERT_EQ(ui.boxes.size() - boxes, c.box.empty() ? 0u : 1u);
        if (!c.box.empty()) {
            EXPECT_EQ(ui.boxes.back().text.toStdString(), c.box);
            EXPECT_EQ(ui.boxes.back().caption, "Error");
        }
        EXPECT_EQ(FormMain->RandomSource, c.kind);
        // Even when the stored source is refused, exactly one menu item has to stay checked.
        EXPECT_EQ(CheckedRadios().size(), 1u);
        EXPECT_EQ(FormSpeedControlWindow->TrackBarSpeed->value(), 20);
        if (c.check) c.check();
        // A refused source is not kept in the file: after RandomSource=9 the next save writes the
        // program's own generator. The default of -1 makes a missing key fail.
        EXPECT_EQ(Saved().ReadInteger("RANDOMSOURCE", "RandomSource", -1), c.kind) << "what the next save writes";
    }
}

}  // namespace
