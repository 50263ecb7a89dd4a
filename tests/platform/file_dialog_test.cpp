// Qt's own file dialog, run for real and confirmed by the test, with names
// whose bytes are not UTF-8.

#include "platform/byte_text.h"
#include "platform/dialogs.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

// Runs the real dialog; once it shows, `act` may type a name, then the
// dialog is confirmed. A dialog that never shows is given up after 2 s.
bool RunConfirmed(platform::FileDialog& dialog, const std::function<void(QFileDialog&)>& act = {}) {
    QTimer timer;
    int tries = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (shown) {
            if (act) act(*shown);
            static_cast<QDialog*>(shown)->accept();  // QFileDialog::accept checks the name as a click does
        } else if (++tries > 200) {
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
            timer.stop();
        }
    });
    timer.start(10);
    return dialog.Execute(nullptr);
}

platform::FileDialog SessionSave(const std::string& bytes) {
    platform::FileDialog d;
    d.kind = platform::FileDialog::Save;
    d.title = "Save session file...";
    d.filter = "Tromvale session files (*.evp)|*.evp|All Files (*.*)|*.*";
    d.defaultExt = "*.evp";
    d.fileName = platform::TextFromBytes(bytes);
    return d;
}

TEST(RealFileDialog, TheProposedNameInAFolderQtCannotNameIsKept) {
    testing_support::TempDir dir;
    const fs::path folder = dir.path() / "m\xFCller";
    fs::create_directory(folder);
    const std::string session = (folder / "s\xE9" "ance.evp").string();
    testing_support::WriteBytes(session, "x");
    platform::FileDialog d = SessionSave(session);
    ASSERT_TRUE(RunConfirmed(d));
    EXPECT_EQ(platform::BytesFromText(d.fileName), session);
}

// Qt lists a file whose name is not UTF-8 with replacement characters; the
// name picked so is the file's own.
TEST(RealFileDialog, AFileListedWithReplacementCharactersIsFound) {
    testing_support::TempDir dir;
    const std::string sound = (dir.path() / "r\xE9sum\xE9.wav").string();
    testing_support::WriteBytes(sound, "x");
    platform::FileDialog d = SessionSave((dir.path() / "other.evp").string());
    d.kind = platform::FileDialog::Open;
    d.defaultExt = "*.wav";
    ASSERT_TRUE(RunConfirmed(d, [&](QFileDialog& shown) {
        auto* edit = shown.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->setText(QFile::decodeName("r\xE9sum\xE9.wav"));
    }));
    EXPECT_EQ(platform::BytesFromText(d.fileName), sound);
}

}  // namespace
