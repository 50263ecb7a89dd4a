// Saves that never finished leave their temporary file beside the target;
// the next save of that target removes its own leftovers, and nothing else.

#include "platform/replace_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// A short count from fwrite comes back as false, and each callback that uses this helper returns
// that result to ReplaceFile as its verdict on the write.
bool Write(std::FILE* stream, const std::string& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
}

// A save killed by the file-size limit in the middle of its write, as a kill
// or a full disk stops one.
void SaveKilledHalfWay(const fs::path& target) {
    // The limit and the signal must hit a process of their own, or they would end the test run.
    // The child leaves through _exit so that it runs none of the parent's exit handlers.
    const pid_t child = ::fork();
    if (child == 0) {
        // The limit is 40 bytes and the callback writes 400. Going past the limit raises SIGXFSZ,
        // whose default action ends the process on the spot, so no code of the save gets to tidy
        // up.
        const rlimit limit{40, 40};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        platform::ReplaceFile(target.string(), [](std::FILE* f) { return Write(f, std::string(400, 'x')); });
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that survived would reach _exit(0) and fail here. ASSERT leaves this helper only, so
    // the caller still has to check what was left behind.
    ASSERT_TRUE(WIFSIGNALED(status));
}

// Sets access and modification time back by the given seconds. With AT_SYMLINK_NOFOLLOW a link is
// aged itself, not the file it points to.
void MakeOld(const fs::path& path, int seconds) {
    const timespec times[2] = {{std::time(nullptr) - seconds, 0}, {std::time(nullptr) - seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(ReplaceFileLeftovers, TheNextSaveRemovesOnlyItsOwnOldTemporaryFiles) {
    const TempDir dir;
    const fs::path target = dir.path() / "night.evp";
    WriteBytes(target, "old");
    SaveKilledHalfWay(target);
    // The temporary file's name is not known beforehand, so it is found by listing the folder and
    // taking the target out.
    std::vector<std::string> killed = FolderEntries(dir.path());
    std::erase(killed, "night.evp");
    ASSERT_EQ(killed.size(), 1u) << "the killed save left its temporary file";
    EXPECT_EQ(ReadBytes(target), "old");
    MakeOld(dir.path() / killed[0], 2 * platform::kLeftoverAgeSeconds);

    const struct {
        const char* name;
        int age;  // seconds
        bool removed;
    } planted[] = {
        {".night.evp.a1B2c3", 2 * platform::kLeftoverAgeSeconds, true},
        {".night.evp.young1", platform::kLeftoverAgeSeconds - 60, false},
        {".night.evp.a1B2c", 2 * platform::kLeftoverAgeSeconds, false},      // not mkstemp's six
        {".night.evp.a1B2c34", 2 * platform::kLeftoverAgeSeconds, false},
        {".night.evp.a1-2c3", 2 * platform::kLeftoverAgeSeconds, false},
        {"night.evp.a1B2c3", 2 * platform::kLeftoverAgeSeconds, false},       // no leading dot
        {".night.evpx.a1B2c3", 2 * platform::kLeftoverAgeSeconds, false},     // another target's
        {".day.evp.a1B2c3", 2 * platform::kLeftoverAgeSeconds, false},
        {".night.evp.folder", 2 * platform::kLeftoverAgeSeconds, false},      // a folder
        {".night.evp.link01", 2 * platform::kLeftoverAgeSeconds, false},      // a link
        {".night.evp.others", 2 * platform::kLeftoverAgeSeconds, false},      // another user's
    };
    // The end of the name picks what is planted: a folder, a link or a plain file. The link points
    // at the killed save's file, which matters for the last check.
    for (const auto& p : planted) {
        const fs::path path = dir.path() / p.name;
        if (std::string(p.name).ends_with("folder"))
            fs::create_directory(path);
        else if (std::string(p.name).ends_with("link01"))
            fs::create_symlink(dir.path() / killed[0], path);
        else
            WriteBytes(path, "partial");
        // Ageing comes last, since creating or writing an entry sets its times to now.
        MakeOld(path, p.age);
    }
    // Giving a file away takes root. Without it the entry would be an ordinary old leftover of
    // this user, so it is removed and skipped in the loop below.
    const bool otherUser = ::geteuid() == 0 && ::lchown((dir.path() / ".night.evp.others").c_str(), 65534, 65534) == 0;
    if (!otherUser) fs::remove(dir.path() / ".night.evp.others");

    // A save that fails removes nothing.
    EXPECT_EQ(platform::ReplaceFile(target.string(), [](std::FILE*) { return false; }),
              platform::ReplaceStatus::WriteFailed);
    // Both files are old enough and rightly named, so the failed write is the one thing that keeps
    // them.
    EXPECT_TRUE(fs::exists(dir.path() / killed[0]));
    EXPECT_TRUE(fs::exists(dir.path() / ".night.evp.a1B2c3"));

    ASSERT_EQ(platform::ReplaceFile(target.string(), [](std::FILE* f) { return Write(f, "new"); }),
              platform::ReplaceStatus::Ok);
    EXPECT_EQ(ReadBytes(target), "new");
    EXPECT_FALSE(fs::exists(dir.path() / killed[0]));
    for (const auto& p : planted) {
        if (std::string(p.name).ends_with("others") && !otherUser) continue;
        // symlink_status looks at the link itself. Its target was deleted by this save, so a check
        // that followed the link would call it gone even though it is still there.
        EXPECT_EQ(fs::exists(fs::symlink_status(dir.path() / p.name)), !p.removed) << p.name;
    }
}

TEST(ReplaceFileLeftovers, ASaveThroughALinkCleansBesideTheFileItNames) {
    const TempDir dir;
    fs::create_directory(dir.path() / "real");
    const fs::path real = dir.path() / "real" / "voices.wav";
    WriteBytes(real, "old");
    fs::create_symlink(real, dir.path() / "voices.wav");
    // The same leftover name is planted in both folders with the same age, so the folder alone
    // decides which one goes.
    WriteBytes(dir.path() / "real" / ".voices.wav.Ab12Cd", "partial");
    WriteBytes(dir.path() / ".voices.wav.Ab12Cd", "partial");
    MakeOld(dir.path() / "real" / ".voices.wav.Ab12Cd", 2 * platform::kLeftoverAgeSeconds);
    MakeOld(dir.path() / ".voices.wav.Ab12Cd", 2 * platform::kLeftoverAgeSeconds);

    ASSERT_EQ(platform::ReplaceFile((dir.path() / "voices.wav").string(), [](std::FILE* f) { return Write(f, "new"); }),
              platform::ReplaceStatus::Ok);
    // Read through the real path, this shows that the save went to the linked file rather than
    // putting a new file in the link's place.
    EXPECT_EQ(ReadBytes(real), "new");
    EXPECT_FALSE(fs::exists(dir.path() / "real" / ".voices.wav.Ab12Cd")) << "where the saves write";
    EXPECT_TRUE(fs::exists(dir.path() / ".voices.wav.Ab12Cd")) << "not the link's folder: no save writes there";
}

}  // namespace
