// Saving through a new file beside the target that is renamed over it once every write succeeded.

#include "platform/replace_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr ReplaceFileCalls kSystemCalls{::fsync, ::rename};
ReplaceFileCalls calls = kSystemCalls;

// A temporary file is "." + the target's name + "." + mkstemp's six letters
// and digits. A name longer than kMaxTempStem is cut there, and two cut
// names may be the same, so the leftovers of such names are left alone.
constexpr std::size_t kMaxTempStem = 200;
constexpr std::string_view kTempLetters = "XXXXXX";

std::string TempStem(const std::string& name) { return "." + name.substr(0, kMaxTempStem) + "."; }

bool IsTempName(std::string_view entry, std::string_view stem) {
    if (entry.size() != stem.size() + kTempLetters.size() || !entry.starts_with(stem)) return false;
    for (const char c : entry.substr(stem.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

// Removes what saves of this target that never finished left beside it.
// Only a regular file of ours, not written for over an hour, so that a save
// running at this moment (another instance's) keeps its file.
void RemoveLeftovers(const std::string& folder, const std::string& name) {
    if (name.size() > kMaxTempStem) return;
    const std::string stem = TempStem(name);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTempName(entry->d_name, stem)) continue;
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || now - st.st_mtime <= kLeftoverAgeSeconds) continue;
        ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

mode_t NewFileMode() {
    // umask can only be read by setting it; this runs on the GUI thread only.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The old file's cached pages are of no use once it is replaced; dropping
// them first lets the new file reuse that memory instead of holding a large
// file twice while it is written.
void DropCachedPages(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// Where a save writes: the path itself, or the file that a symbolic link at
// it names, also a file that does not exist yet (as other editors do). False
// when the path cannot be looked at for any reason but a missing file (a
// link loop, a folder that may not be searched, a file used as a folder).
bool FindSaveTarget(const std::string& path, std::string* target, struct stat* old, bool* exists) {
    *target = path;
    *exists = ::stat(path.c_str(), old) == 0;
    if (*exists) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            *target = resolved;
            std::free(resolved);
        }
        return true;
    }
    if (errno != ENOENT) return false;
    // Missing at the end of a chain of links: each link is followed to the
    // name it holds, relative to its own folder, up to the missing one.
    std::string at = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat link {};
        if (::lstat(at.c_str(), &link) != 0) {
            *target = at;
            return errno == ENOENT;
        }
        // Not a link, yet stat found nothing: it changed under us.
        if (!S_ISLNK(link.st_mode)) {
            errno = ENOENT;
            return false;
        }
        std::string name(std::size_t(PATH_MAX), '\0');
        const ssize_t n = ::readlink(at.c_str(), name.data(), name.size());
        if (n <= 0 || std::size_t(n) >= name.size()) return false;
        name.resize(std::size_t(n));
        at = name.front() == '/' ? name : FolderOf(at) + "/" + name;
    }
    errno = ELOOP;
    return false;
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    calls.fsync(fd);
    ::close(fd);
}

}  // namespace

ReplaceStatus ReplaceFile(const std::string& path, const std::function<bool(std::FILE*)>& write,
                          ExistingTarget existing) {
    std::string target = path;
    struct stat old {};
    bool keepMode = false;
    if (existing == ExistingTarget::WriteThroughLinks) {
        bool exists = false;
        if (!FindSaveTarget(path, &target, &old, &exists)) return ReplaceStatus::CannotCreate;
        if (exists) {
            // A target that may not be written is refused, not replaced.
            if (!S_ISREG(old.st_mode)) {
                errno = EISDIR;
                return ReplaceStatus::CannotCreate;
            }
            if (::access(target.c_str(), W_OK) != 0) return ReplaceStatus::CannotCreate;
            keepMode = true;
        }
    } else if (::lstat(path.c_str(), &old) == 0) {
        if ((!S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) || old.st_uid != ::geteuid()) {
            errno = EPERM;
            return ReplaceStatus::CannotCreate;
        }
        keepMode = S_ISREG(old.st_mode);
    }

    const std::string folder = FolderOf(target);
    const std::size_t slash = target.rfind('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty()) {
        errno = ENOENT;
        return ReplaceStatus::CannotCreate;
    }
    // Beside the target, so that the rename stays on one file system; the
    // name is shortened so that a long target name still leaves room.
    // mkstemp creates it exclusively, also in a folder that others write to.
    std::string temp = (folder == "/" ? "" : folder) + "/" + TempStem(name) + std::string(kTempLetters);
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return ReplaceStatus::CannotCreate;

    if (keepMode && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        // Keeps the owner where that is permitted; otherwise the new file is ours.
        [[maybe_unused]] const int kept = ::fchown(fd, old.st_uid, old.st_gid);
    }
    // Best effort: some file systems keep fixed modes and refuse the change.
    [[maybe_unused]] const int moded = ::fchmod(fd, keepMode ? (old.st_mode & 07777) : NewFileMode());
    if (keepMode) DropCachedPages(target);
    std::FILE* stream = ::fdopen(fd, "wb");
    if (!stream) {
        const int code = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = code;
        return ReplaceStatus::WriteFailed;
    }
    int code = 0;
    bool ok = write(stream);
    ok = ok && std::fflush(stream) == 0 && calls.fsync(::fileno(stream)) == 0;
    if (!ok) code = errno;
    if (std::fclose(stream) != 0 && ok) {
        ok = false;
        code = errno;
    }
    // rename replaces the entry itself: a link at the target's name is
    // replaced, not followed.
    if (ok && calls.rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        errno = code;
        return ReplaceStatus::WriteFailed;
    }
    SyncFolder(folder);
    RemoveLeftovers(folder, name);
    return ReplaceStatus::Ok;
}

ReplaceFileCalls& ReplaceFileCallsInUse() { return calls; }

void RestoreReplaceFileCalls() { calls = kSystemCalls; }

}  // namespace platform
