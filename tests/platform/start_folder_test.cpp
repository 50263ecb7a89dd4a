// Names made absolute against the folder the program started in.

#include "platform/start_folder.h"

#include "platform/byte_text.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// Works in a folder, with $PWD as a shell would leave it, while it lives.
class StartedIn {
public:
    StartedIn(const fs::path& folder, const std::optional<std::string>& pwd) : before_(fs::current_path()) {
        if (const char* old = std::getenv("PWD")) oldPwd_ = old;
        fs::current_path(folder);
        if (pwd)
            ::setenv("PWD", pwd->c_str(), 1);
        else
            ::unsetenv("PWD");
        platform::RememberStartFolder();
    }
    ~StartedIn() {
        fs::current_path(before_);
        if (oldPwd_)
            ::setenv("PWD", oldPwd_->c_str(), 1);
        else
            ::unsetenv("PWD");
        platform::RememberStartFolder();
    }
    StartedIn(const StartedIn&) = delete;
    StartedIn& operator=(const StartedIn&) = delete;

private:
    fs::path before_;
    std::optional<std::string> oldPwd_;
};

QString Absolute(const std::string& bytes) {
    return platform::AbsoluteFileName(platform::TextFromBytes(bytes));
}

TEST(StartFolder, RelativeNamesGoBelowItAndOthersStayAsTheyAre) {
    TempDir dir;
    const std::string folder = dir.path().string();
    const StartedIn started(dir.path(), std::nullopt);
    const struct {
        std::string name, absolute;
    } cases[] = {
        {"", ""},
        {"/data/a.wav", "/data/a.wav"},
        {"a.wav", folder + "/a.wav"},
        {"./a.wav", folder + "/a.wav"},
        {"././/a.wav", folder + "/a.wav"},
        {"sub/./a.wav", folder + "/sub/./a.wav"},
        {"../up/a.wav", folder + "/../up/a.wav"},
        {"caf\xE9.wav", folder + "/caf\xE9.wav"},
    };
    for (const auto& c : cases) {
        const QString made = Absolute(c.name);
        EXPECT_EQ(platform::BytesFromText(made), c.absolute) << c.name;
    }
    // Remembered once: a later change of the working folder changes nothing.
    TempDir other;
    fs::current_path(other.path());
    EXPECT_EQ(platform::BytesFromText(Absolute("a.wav")), folder + "/a.wav");
}

// A folder reached through a link keeps the name the shell knows it by; a
// $PWD that names another folder, or holds "..", is not taken.
TEST(StartFolder, TheShellsNameOfTheFolderIsKeptWhenItNamesThatFolder) {
    TempDir dir;
    fs::create_directories(dir.path() / "real" / "inner");
    fs::create_directory_symlink(dir.path() / "real", dir.path() / "link");
    const std::string real = fs::canonical(dir.path() / "real").string();
    const std::string link = dir.path().string() + "/link";
    const struct {
        const char* what;
        std::optional<std::string> pwd;
        std::string folder;
    } cases[] = {
        {"the link", link, link},
        {"the link with a slash at the end", link + "/", link},
        {"no $PWD", std::nullopt, real},
        {"another folder", dir.path().string(), real},
        {"a name with ..", link + "/inner/..", real},
        {"a relative name", "link", real},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const StartedIn started(dir.path() / "link", c.pwd);
        EXPECT_EQ(platform::BytesFromText(Absolute("a.wav")), c.folder + "/a.wav");
    }
}

}  // namespace
