// Opening files by their kind: what may be opened never waits, and what
// cannot be read whole in bounded memory is refused.

#include "platform/open_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

using platform::ReadableKinds;

// Every kind of entry a reader may meet where it expects a file.
void MakeKinds(const fs::path& dir) {
    // Five bytes, a length the tests count on: they read 5 bytes, set bounds of 5 and 4, and
    // append after "12345".
    WriteBytes(dir / "regular", "12345");
    fs::create_symlink(dir / "regular", dir / "link");
    fs::create_symlink(dir / "gone", dir / "dangling");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    fs::create_symlink("/dev/zero", dir / "zero");
    fs::create_symlink("/dev/urandom", dir / "urandom");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = (dir / "socket").string();
    // The name must be shorter than the field, so that the zeroed address still ends it with a
    // null byte.
    ASSERT_LT(name.size(), sizeof address.sun_path);
    name.copy(address.sun_path, name.size());
    // Binding creates the socket's entry in the folder, and the entry remains after the descriptor
    // is closed.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(sock);
}

TEST(OpenForReading, OnlyRegularFilesOrDevicesWhenAskedAndNothingWaits) {
    const Deadline deadline(30);
    const TempDir dir;
    MakeKinds(dir.path());
    // A writer that holds the fifo open: a read from it would wait for good.
    const int writer = ::open((dir.path() / "fifo").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const struct {
        const char* name;
        bool regular;  // opened as a regular file
        bool device;   // opened when devices are taken too
        // For the devices this applies to the RegularFiles run only, since the other run opens
        // them.
        int error;     // errno when refused
    } cases[] = {
        {"regular", true, true, 0},
        {"link", true, true, 0},
        {"dangling", false, false, ENOENT},
        {"missing", false, false, ENOENT},
        {"fifo", false, false, EINVAL},
        {"folder", false, false, EISDIR},
        {"socket", false, false, EINVAL},
        {"zero", false, true, EINVAL},
        {"urandom", false, true, EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir.path() / c.name).string();
        for (const ReadableKinds kinds : {ReadableKinds::RegularFiles, ReadableKinds::RegularFilesAndDevices}) {
            const bool wanted = kinds == ReadableKinds::RegularFiles ? c.regular : c.device;
            std::string reason;
            // Cleared so that a code left by an earlier call cannot pass for the one expected
            // here.
            errno = 0;
            const int fd = platform::OpenForReading(path, kinds, &reason);
            EXPECT_EQ(fd >= 0, wanted) << reason;
            if (fd < 0) {
                EXPECT_EQ(errno, c.error);
                EXPECT_FALSE(reason.empty());
                continue;
            }
            // Reads never wait: a regular file as usual, a device with what it has.
            char bytes[5] = {};
            // Five bytes are the whole regular file, and both devices can supply that many at
            // once.
            EXPECT_EQ(::read(fd, bytes, sizeof bytes), 5);
            // The descriptor must not be inherited by programs that the process starts.
            EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
            const bool blocking = (::fcntl(fd, F_GETFL) & O_NONBLOCK) == 0;
            // The flag depends on what was opened and not on the kinds asked for: a regular file
            // reads blocking in both runs, a device stays non-blocking.
            EXPECT_EQ(blocking, c.regular) << "only a regular file reads blocking";
            ::close(fd);
        }
    }
    ::close(writer);
}

TEST(ReadWholeFile, AFileUpToItsBoundIsReadAndALargerOneRefused) {
    const TempDir dir;
    MakeKinds(dir.path());
    const struct {
        const char* name;
        // The bound is inclusive: the five-byte file passes with 5 and is refused with 4 as EFBIG.
        std::size_t max;
        bool read;
        int error;
    } cases[] = {
        {"regular", 5, true, 0},      {"link", 5, true, 0},      {"regular", 4, false, EFBIG},
        {"missing", 5, false, ENOENT}, {"fifo", 5, false, EINVAL}, {"folder", 5, false, EISDIR},
        {"zero", 5, false, EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.max));
        // Old content makes leftovers visible: success must replace it, and a refusal must empty
        // it rather than leave it or a part of the file.
        std::string content = "old";
        std::string reason;
        EXPECT_EQ(platform::ReadWholeFile((dir.path() / c.name).string(), c.max, content, &reason), c.read);
        EXPECT_EQ(content, c.read ? "12345" : "");
        if (!c.read) {
            EXPECT_EQ(errno, c.error);
            EXPECT_FALSE(reason.empty());
        }
    }
    WriteBytes(dir.path() / "empty", "");
    std::string content = "old";
    // An empty file fits a bound of 0, so success with empty content has to be told from failure
    // by the return value. The reason may be left out.
    EXPECT_TRUE(platform::ReadWholeFile((dir.path() / "empty").string(), 0, content));
    EXPECT_EQ(content, "");
}

TEST(OpenStreamForWriting, LogsGoToFilesAndDevicesAndNeverWaitForAReader) {
    // Ends the test if an open should wait for a fifo's reader after all.
    const Deadline deadline(30);
    const TempDir dir;
    MakeKinds(dir.path());
    fs::create_symlink("/dev/null", dir.path() / "null");
    // Nobody reads the fifo: opening it for writing would wait for good.
    const struct {
        const char* name;
        bool append;
        bool opened;
        // Null also stands for a target that has no content to compare, as with /dev/null.
        const char* after;  // the file's content after writing "ab", or null
        int error;
    } cases[] = {
        {"regular", false, true, "ab", 0},
        {"link", true, true, "12345ab", 0},
        {"missing", false, true, "ab", 0},
        {"dangling", true, true, "ab", 0},  // creates the file the link names
        {"null", false, true, nullptr, 0},
        {"fifo", false, false, nullptr, EINVAL},
        {"fifo", true, false, nullptr, EINVAL},
        {"folder", false, false, nullptr, EISDIR},
        {"socket", true, false, nullptr, EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.append ? " appended" : " emptied"));
        // Earlier cases change these files, so each starts afresh. The link case needs "12345"
        // back after the first case emptied it, and "missing" and "gone" must be absent again for
        // their cases to create them.
        WriteBytes(dir.path() / "regular", "12345");
        fs::remove(dir.path() / "missing");
        fs::remove(dir.path() / "gone");
        const fs::path path = dir.path() / c.name;
        std::string reason;
        errno = 0;
        std::FILE* stream = platform::OpenStreamForWriting(path.string(), c.append, &reason);
        // The fatal check ends the test on a mismatch, so below it a null stream means an expected
        // refusal.
        ASSERT_EQ(stream != nullptr, c.opened) << reason;
        if (!stream) {
            EXPECT_EQ(errno, c.error);
            EXPECT_FALSE(reason.empty());
            continue;
        }
        EXPECT_GE(std::fputs("ab", stream), 0);
        // Closing flushes the buffered "ab", so it has to come before the content is read back,
        // and a failed write would show here.
        EXPECT_EQ(std::fclose(stream), 0);
        if (c.after) {
            // Reading through the same path follows the links, so for "dangling" this finds the
            // file newly made at the link's target.
            EXPECT_EQ(ReadBytes(path), c.after);
        }
    }
}

}  // namespace
