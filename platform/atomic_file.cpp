/*
 * Replaces a file's content as a whole: the new bytes go to a temporary file in the same folder,
 * which is synced and then renamed over the target. Until the rename the old content is untouched.
 * A failed write, sync, close or rename removes the temporary file and returns false, with the
 * system's error text if the caller asked for it.
 */
#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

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
    // With a mask of 022 this gives 0644, as for an ordinary new file; mkstemp alone would leave
    // 0600.
    return 0666 & ~mask;
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool Fail(std::string* error, int code) {
    if (error) *error = std::strerror(code);
    return false;
}

bool WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take only part of the bytes; the rest goes out on the next pass.
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

bool ReplaceFileContent(const std::string& path, std::string_view content, std::string* error) {
    if (path.empty()) return Fail(error, ENOENT);
    std::string target = path;
    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists) {
        if (!S_ISREG(old.st_mode)) return Fail(error, EISDIR);
        // Renaming over a symbolic link would replace the link itself, so the file it leads to
        // becomes the target.
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
        // A rename needs write permission on the folder, not on the file, so a read-only file has
        // to be refused here.
        if (::access(target.c_str(), W_OK) != 0) return Fail(error, errno);
    }

    const std::string folder = FolderOf(target);
    const std::size_t slash = target.rfind('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // Beside the target, so that the rename stays on one file system.
    std::string temp = (folder == "/" ? "" : folder) + "/." + name.substr(0, 200) + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return Fail(error, errno);

    // The owner is set before the mode because a change of owner may clear the set-user-ID and
    // set-group-ID bits. A refused change does not stop the save.
    if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        [[maybe_unused]] const int kept = ::fchown(fd, old.st_uid, old.st_gid);
    }
    [[maybe_unused]] const int moded = ::fchmod(fd, exists ? (old.st_mode & 07777) : NewFileMode());

    bool ok = WriteAll(fd, content) && ::fsync(fd) == 0;
    // The code is kept at once, since the close and unlink that follow may overwrite errno.
    int code = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return Fail(error, code);
    }
    SyncFolder(folder);
    return true;
}

}  // namespace platform
