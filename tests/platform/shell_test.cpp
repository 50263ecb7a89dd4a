/*
 * Checks how documents are opened and programs started, from the request down to the bytes a
 * started program receives. One test installs a handler that records each launch instead of
 * running it; the others start real scripts or expect a refusal. The scripts write their arguments
 * to a file, and the tests poll for it, since a successful start does not mean the script has
 * finished. The handler is shared by the whole process, so the test that sets it must clear it
 * again.
 */
#include "platform/shell.h"

#include "platform/byte_text.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QThread>
#include <filesystem>
#include <fstream>

namespace {

using testing_support::ReadBytes;
using testing_support::TempDir;

TEST(Shell, HandlerSeesDocumentsAndProgramsWithTheirArguments) {
    std::vector<platform::ShellLaunch> seen;
    // The handler holds a reference to the local list, so it has to be cleared before the test
    // returns. Its true result becomes the result of the launch.
    platform::SetShellHandler([&](const platform::ShellLaunch& l) {
        seen.push_back(l);
        return true;
    });
    EXPECT_TRUE(platform::ShellOpenDocument("/tmp/a b/manual.html"));
    EXPECT_TRUE(platform::ShellStartProgram("/usr/bin/editor", {"/tmp/it's \"x\".wav"}));
    // An empty name is refused before the handler is asked, which is why the list still holds two
    // entries below.
    EXPECT_FALSE(platform::ShellOpenDocument(QString()));
    platform::SetShellHandler({});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].program, "xdg-open");
    EXPECT_EQ(seen[0].arguments, QStringList{"/tmp/a b/manual.html"});
    EXPECT_EQ(seen[1].arguments, QStringList{"/tmp/it's \"x\".wav"});
}

TEST(Shell, MissingProgramIsReportedNotStarted) {
    EXPECT_FALSE(platform::ShellStartProgram("/nonexistent/program", {}));
    EXPECT_FALSE(platform::ShellStartProgram("no-such-program-on-path-xyz", {}));
}

// A real start: the argument with blanks and quotes arrives whole, untouched by any shell.
TEST(Shell, StartsProgramDirectlyWithOneArgumentPerItem) {
    TempDir dir;
    const auto script = dir.path() / "record.sh";
    const auto out = dir.path() / "args.txt";
    {
        std::ofstream f(script);
        // The script writes to a .part name and renames it when done. The poll below can then take
        // the file's existence as proof that its content is complete.
        f << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << out.string() << ".part\"\n"
          << "mv \"" << out.string() << ".part\" \"" << out.string() << "\"\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // A shell would split this at the semicolon, strip the quotes and expand $HOME. Passed
    // directly, it stays one argument.
    const QString tricky = "a b; echo 'c' \"$HOME\"";
    ASSERT_TRUE(platform::ShellStartProgram(QString::fromStdString(script.string()), {tricky, "second"}));
    // Waits at most 500 times 10 ms, about 5 seconds, and goes on as soon as the file appears.
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i) QThread::msleep(10);
    ASSERT_TRUE(std::filesystem::exists(out));
    EXPECT_EQ(ReadBytes(out), tricky.toStdString() + "\nsecond\n");
}

// A program in a folder named under Latin-1 gets its argument's bytes as they are.
TEST(Shell, PathAndArgumentsThatAreNotUtf8ReachTheProgramUnchanged) {
    TempDir dir;
    // The byte FC followed by a plain letter is not valid UTF-8. QString::fromStdString would
    // replace it and lose the path, so this test goes through TextFromBytes.
    const auto folder = dir.path() / "m\xFCller";
    std::filesystem::create_directory(folder);
    const auto script = folder / "record.sh";
    const auto out = dir.path() / "args.txt";
    {
        std::ofstream f(script);
        f << "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"" << out.string() << ".part\"\n"
          << "mv \"" << out.string() << ".part\" \"" << out.string() << "\"\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const std::string argument = (folder / "r\xE9sum\xE9.wav").string();
    ASSERT_TRUE(platform::ShellStartProgram(platform::TextFromBytes(script.string()),
                                            {platform::TextFromBytes(argument)}));
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i) QThread::msleep(10);
    ASSERT_TRUE(std::filesystem::exists(out));
    // The comparison is on raw bytes, so a changed E9 in the argument would show even if the
    // program had started.
    EXPECT_EQ(ReadBytes(out), argument + "\n");
}

TEST(Shell, AFileThatIsNoProgramIsNotStarted) {
    TempDir dir;
    const auto plain = dir.path() / "notes.txt";
    testing_support::WriteBytes(plain, "x");
    // The file has no execute permission yet. The folder on the next line normally has its execute
    // bits set, so permission bits alone cannot be the test for a program.
    EXPECT_FALSE(platform::ShellStartProgram(QString::fromStdString(plain.string()), {}));
    EXPECT_FALSE(platform::ShellStartProgram(QString::fromStdString(dir.path().string()), {}));
    // Executable, but no format the system can start.
    std::filesystem::permissions(plain, std::filesystem::perms::owner_all);
    EXPECT_FALSE(platform::ShellStartProgram(QString::fromStdString(plain.string()), {}));
}

}  // namespace
