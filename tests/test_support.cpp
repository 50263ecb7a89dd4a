/*
 * Replaces what a test cannot leave to chance: user answers, settings, files and system calls.
 * Most helpers work by scope, with a constructor that installs a handler, limit or file state and
 * a destructor that takes it back. That state belongs to the whole process, so two live objects of
 * the same kind would undo each other. The remaining functions build WAV bytes and read, write or
 * list files, so that a test can compare exact contents.
 */
#include "test_support.h"

#include "app/main.h"
#include "app/program.h"
#include "platform/byte_text.h"
#include "platform/replace_file.h"

#include "platform/window_frame.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

namespace testing_support {

// Answers are used first in, first out, with one queue for each kind of dialog. A dialog with no
// answer left fails the test but still returns a cancel or false, so the code under test carries
// on instead of waiting for a user.
ScriptedUi::ScriptedUi() {
    platform::SetMessageBoxHandler([this](const platform::MessageBoxCall& call) -> int {
        // Recorded before the queue is checked, so an unexpected box is listed too.
        boxes.push_back(call);
        if (boxAnswers_.empty()) {
            ADD_FAILURE() << "unexpected message box '" << call.caption.toStdString() << "': "
                          << call.text.toStdString();
            return int(platform::IDCANCEL);
        }
        const int answer = boxAnswers_.front();
        boxAnswers_.pop_front();
        return answer;
    });
    platform::SetFileDialogHandler([this](platform::FileDialog& dialog) {
        fileDialogs.push_back(dialog);
        if (fileAnswers_.empty()) {
            ADD_FAILURE() << "unexpected file dialog '" << dialog.title.toStdString() << "'";
            return false;
        }
        const QString answer = fileAnswers_.front();
        fileAnswers_.pop_front();
        // An empty name plays the user cancelling: the dialog returns false and its fileName is
        // left as it was.
        if (answer.isEmpty()) return false;
        dialog.fileName = answer;
        return true;
    });
    platform::SetModalHandler([this](QDialog& dialog) {
        if (modalAnswers_.empty()) {
            ADD_FAILURE() << "unexpected modal dialog '" << dialog.windowTitle().toStdString() << "'";
            return int(platform::mrCancel);
        }
        // Taken off the queue before it runs, so if the answer itself leads to another modal
        // dialog, that one gets the next answer and not this one again.
        auto answer = std::move(modalAnswers_.front());
        modalAnswers_.pop_front();
        return answer(dialog);
    });
    platform::SetFontDialogHandler([this](platform::FontDialog& dialog) {
        if (fontAnswers_.empty()) {
            ADD_FAILURE() << "unexpected font dialog";
            return false;
        }
        auto answer = std::move(fontAnswers_.front());
        fontAnswers_.pop_front();
        return answer(dialog);
    });
}

ScriptedUi::~ScriptedUi() {
    EXPECT_TRUE(boxAnswers_.empty()) << boxAnswers_.size() << " box answer(s) not used";
    EXPECT_TRUE(fileAnswers_.empty()) << fileAnswers_.size() << " file answer(s) not used";
    EXPECT_TRUE(modalAnswers_.empty()) << modalAnswers_.size() << " modal answer(s) not used";
    // The handlers hold this object's address, so they must be gone before it is.
    platform::SetMessageBoxHandler({});
    platform::SetFileDialogHandler({});
    platform::SetModalHandler({});
    platform::SetFontDialogHandler({});
}

void ScriptedUi::AnswerBox(int button) { boxAnswers_.push_back(button); }
void ScriptedUi::AnswerFile(const QString& fileName) { fileAnswers_.push_back(fileName); }
void ScriptedUi::AnswerModal(std::function<int(QDialog&)> answer) { modalAnswers_.push_back(std::move(answer)); }
void ScriptedUi::AnswerFont(std::function<bool(platform::FontDialog&)> answer) {
    fontAnswers_.push_back(std::move(answer));
}

void CreateProgramForms() {
    // Each test is a new start of the program.
    platform::ForgetWindowFrames();
    CreateForms();
    // A file in a folder that does not exist: every test starts from the
    // defaults, and nothing is written beside the test binary.
    FormMain->SettingsFile.Path = QString::fromStdString(
        (std::filesystem::temp_directory_path() / ("tromvale-test-no-settings-" + std::to_string(::getpid())) /
         "tromvale.ini")
            .string());
}

// With empty content no file is written, and the path then names a file that does not exist unless
// the test made one. FormMain must already exist, so CreateProgramForms comes first.
QString UseSettingsFile(const TempDir& dir, const std::string& content) {
    const QString path = dir.file("tromvale.ini");
    if (!content.empty()) WriteBytes(path.toStdString(), content);
    FormMain->SettingsFile = {path, false};
    return path;
}

TempDir::TempDir() {
    std::random_device rd;
    std::ostringstream name;
    name << "tromvale-test-" << std::hex << rd() << rd();
    path_ = std::filesystem::temp_directory_path() / name.str();
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have taken write permission from the folder, which would stop its entries from
    // being removed. The error_code forms keep a failed cleanup from throwing out of the
    // destructor.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

// As the program holds a name it was given as bytes, so a test can name a
// file whose name is not UTF-8.
QString TempDir::file(const std::string& name) const { return platform::TextFromBytes((path_ / name).string()); }

// Lowest byte first, whatever the byte order of the machine: 0x01020304 becomes 04 03 02 01.
std::string U32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

std::string U16(std::uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// The size field counts the payload without its padding byte. A payload of 3 bytes gives 4 + 4 + 3
// + 1 = 12 bytes, with 3 in the size field.
std::string Chunk(const std::string& id, const std::string& payload) {
    std::string s = id + U32(static_cast<std::uint32_t>(payload.size())) + payload;
    if (payload.size() % 2) s += '\0';
    return s;
}

// For 2 channels of 16 bits at 44100, block is 4 and the byte rate 176400. With 4 bytes of data
// the RIFF size is 4 + 24 + 12 = 40. The text in after is added as it stands and counted in that
// size, so the caller supplies its chunk headers and padding.
std::string MinimalWav(int channels, int bits, int rate, const std::string& data, const std::string& after) {
    const int block = channels * bits / 8;
    const std::string fmt = U16(1) + U16(static_cast<std::uint16_t>(channels)) + U32(static_cast<std::uint32_t>(rate)) +
                            U32(static_cast<std::uint32_t>(rate * block)) + U16(static_cast<std::uint16_t>(block)) +
                            U16(static_cast<std::uint16_t>(bits));
    const std::string body = "WAVE" + Chunk("fmt ", fmt) + Chunk("data", data) + after;
    return "RIFF" + U32(static_cast<std::uint32_t>(body.size())) + body;
}

Unwritable::Unwritable(const std::filesystem::path& path) : path_(path) {
    // Root is not held back by permission bits, so for root the immutable flag is used instead.
    // For others the write bits go: 0644 becomes 0444.
    if (geteuid() != 0) {
        struct stat st {};
        ok = ::stat(path.c_str(), &st) == 0 && ::chmod(path.c_str(), st.st_mode & ~0222) == 0;
        mode_ = st.st_mode;
        return;
    }
    ok = SetImmutable(true);
}

Unwritable::~Unwritable() {
    // If the constructor failed there is nothing to undo, and mode_ may never have been set.
    if (!ok) return;
    if (geteuid() != 0)
        ::chmod(path_.c_str(), mode_);
    else
        SetImmutable(false);
}

bool Unwritable::SetImmutable(bool on) {
    // Read-only, because an immutable file cannot be opened for writing when the flag is to come
    // off again. O_NONBLOCK keeps the open from waiting on a pipe.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    // Skipped when the flags could not be read, as writing back the 0 would clear the file's other
    // flags.
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

namespace {

// The replacement calls capture nothing and find their recorder here, so only one SaveCalls may be
// live at a time.
SaveCalls* activeSaveCalls = nullptr;

std::string PathOfDescriptor(int fd) {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}

}  // namespace

SaveCalls::SaveCalls() {
    activeSaveCalls = this;
    platform::ReplaceFileCallsInUse() = {
        [](int fd) {
            // Recorded before the failure is played, so failed attempts are listed as well.
            activeSaveCalls->synced.push_back(PathOfDescriptor(fd));
            if (activeSaveCalls->failFsync) {
                errno = EIO;
                return -1;
            }
            return ::fsync(fd);
        },
        [](const char* from, const char* to) {
            // By its full name, as the synced files are known.
            std::error_code error;
            // Resolved before the rename, while the old name still exists.
            activeSaveCalls->renamed.emplace_back(std::filesystem::canonical(from, error).string(), to);
            if (activeSaveCalls->failRename) {
                errno = EIO;
                return -1;
            }
            return std::rename(from, to);
        },
    };
}

SaveCalls::~SaveCalls() {
    platform::RestoreReplaceFileCalls();
    activeSaveCalls = nullptr;
}

// For each rename, the file must have been synced and its target folder synced later in the list.
// Renaming /t/a.tmp to /t/a passes with synced /t/a.tmp, /t and fails with /t, /t/a.tmp. With no
// renames the result is true.
bool SaveCalls::EveryRenameWasSynced() const {
    for (const auto& [from, to] : renamed) {
        const auto file = std::find(synced.begin(), synced.end(), from);
        if (file == synced.end()) return false;
        std::error_code error;
        const std::string folder = std::filesystem::weakly_canonical(std::filesystem::path(to).parent_path(), error);
        if (std::find(file + 1, synced.end(), folder) == synced.end()) return false;
    }
    return true;
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
    rlimit old{};
    if (::getrlimit(RLIMIT_FSIZE, &old) != 0) return;
    saved_ = true;
    old_[0] = old.rlim_cur;
    old_[1] = old.rlim_max;
    // By default this signal ends the process; ignored, it lets the write past the limit fail with
    // an error the code under test can handle.
    oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit low = old;
    // Only the soft limit is lowered, since an ordinary process could not raise the hard one
    // again.
    low.rlim_cur = rlim_t(bytes);
    ok = ::setrlimit(RLIMIT_FSIZE, &low) == 0;
}

FileSizeLimit::~FileSizeLimit() {
    if (!saved_) return;
    const rlimit old{rlim_t(old_[0]), rlim_t(old_[1])};
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal_);
}

// Ends the whole test run, not just one test, because a blocked file operation cannot be relied on
// to return. The handler keeps to write and _exit, which are allowed inside a signal handler.
Deadline::Deadline(unsigned seconds) {
    std::signal(SIGALRM, [](int) {
        static const char message[] = "\nA file operation waited beyond its deadline.\n";
        [[maybe_unused]] const ssize_t n = ::write(2, message, sizeof message - 1);
        ::_exit(1);
    });
    ::alarm(seconds);
}

Deadline::~Deadline() {
    ::alarm(0);
    std::signal(SIGALRM, SIG_DFL);
}

// Runs step twice, first with fsync failing and then with rename failing, with fresh records each
// time. The step must not create its own SaveCalls, whose end would remove this one's.
void WithEachSaveCallFailing(const std::function<void()>& step) {
    for (const bool fsyncFails : {true, false}) {
        SCOPED_TRACE(fsyncFails ? "fsync fails" : "rename fails");
        SaveCalls calls;
        calls.failFsync = fsyncFails;
        calls.failRename = !fsyncFails;
        step();
    }
}

// Names only, without descending into subfolders, and sorted because directory iteration has no
// fixed order.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace testing_support
