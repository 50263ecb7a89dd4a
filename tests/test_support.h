#pragma once
// What window tests share: the program's windows made fresh for each test,
// and scripted answers for message boxes, modal dialogs and file dialogs.

#include "app/program.h"
#include "platform/dialogs.h"

#include <QString>
#include <deque>
#include <filesystem>
#include <functional>
#include <ostream>
#include <cstdint>
#include <string>
#include <vector>

class TFormMain;

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace testing_support {

// Answers the program's boxes and dialogs in a test. Every box is recorded;
// a box or dialog that no answer was queued for fails the test. Restores the
// real boxes and dialogs when destroyed.
class ScriptedUi {
public:
    ScriptedUi();
    ~ScriptedUi();

    // The next message box is answered with this button.
    void AnswerBox(int button);
    // The next file dialog is confirmed with this name, or cancelled for an empty name.
    void AnswerFile(const QString& fileName);
    void AnswerModal(std::function<int(QDialog&)> answer);
    void AnswerFont(std::function<bool(platform::FontDialog&)> answer);

    std::vector<platform::MessageBoxCall> boxes;
    std::vector<platform::FileDialog> fileDialogs;  // as they were shown

private:
    std::deque<int> boxAnswers_;
    std::deque<QString> fileAnswers_;
    std::deque<std::function<int(QDialog&)>> modalAnswers_;
    std::deque<std::function<bool(platform::FontDialog&)>> fontAnswers_;
};

// Creates the fifteen windows as the program does; DestroyForms frees them
// and clears the global pointers.
void CreateProgramForms();
using ::DestroyForms;

class TempDir;
// Makes the program keep its settings in dir/tromvale.ini, which holds
// content (no file for empty content); returns the file's path.
QString UseSettingsFile(const TempDir& dir, const std::string& content = {});

// A folder of its own for one test, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::filesystem::path path() const { return path_; }
    QString file(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// The bytes of a WAV file of RIFF, a 16-byte "fmt " and "data" chunk, plus
// whatever chunks follow (already encoded).
std::string MinimalWav(int channels, int bits, int rate, const std::string& data, const std::string& after = {});
// One encoded chunk with its pad byte.
std::string Chunk(const std::string& id, const std::string& payload);
std::string U32(std::uint32_t v);
std::string U16(std::uint16_t v);

// Takes write access away from a file or folder while it lives, also from
// root (which ignores permission bits) by setting the immutable flag; ok
// tells whether that was possible here.
class Unwritable {
public:
    explicit Unwritable(const std::filesystem::path& path);
    ~Unwritable();
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;
    bool ok = false;

private:
    bool SetImmutable(bool on);
    std::filesystem::path path_;
    unsigned mode_ = 0;
};

// Stands in for the system calls that finish a save, while it lives: each
// fsync and rename is recorded by the file it was made on, and either can be
// made to fail (EIO) as a failing disk or a refused rename would.
class SaveCalls {
public:
    SaveCalls();
    ~SaveCalls();
    SaveCalls(const SaveCalls&) = delete;
    SaveCalls& operator=(const SaveCalls&) = delete;

    bool failFsync = false;
    bool failRename = false;
    std::vector<std::string> synced;                            // the files fsync was called on
    std::vector<std::pair<std::string, std::string>> renamed;  // from (its full name), to
    // Every rename moved a file that had been synced before it, and the
    // folder it went into was synced after that.
    bool EveryRenameWasSynced() const;
};

// Runs step once with a save's fsync failing and once with its rename failing.
void WithEachSaveCallFailing(const std::function<void()>& step);

// Fails every write past the given size of a file (EFBIG) while it lives,
// as a full disk fails a save, without the SIGXFSZ that would end the test;
// ok tells whether the limit was set.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok = false;

private:
    bool saved_ = false;
    std::uint64_t old_[2] = {};  // the limit's soft and hard values before
    void (*oldSignal_)(int) = nullptr;
};

// Ends the test binary with a message when it is still alive after the
// given seconds: a read that waits (a fifo, a device) would otherwise hold
// the test for good.
class Deadline {
public:
    explicit Deadline(unsigned seconds);
    ~Deadline();
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
};

// The entries of a folder that are neither "." nor "..", by name.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);

void WriteBytes(const std::filesystem::path& path, const std::string& bytes);
std::string ReadBytes(const std::filesystem::path& path);

}  // namespace testing_support
