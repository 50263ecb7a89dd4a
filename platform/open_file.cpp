// Opening files for reading, writing or a log without waiting on a fifo, terminal or device.

#include "platform/open_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

bool Accepted(mode_t mode, ReadableKinds kinds) {
    return S_ISREG(mode) || (kinds == ReadableKinds::RegularFilesAndDevices && S_ISCHR(mode));
}

int Refuse(mode_t mode, std::string* reason) {
    errno = S_ISDIR(mode) ? EISDIR : EINVAL;
    if (reason) *reason = S_ISDIR(mode) ? std::strerror(EISDIR) : "not a regular file";
    return -1;
}

int Fail(std::string* reason) {
    if (reason) *reason = std::strerror(errno);
    return -1;
}

}  // namespace

int OpenForReading(const std::string& path, ReadableKinds kinds, std::string* reason) {
    // Looked at before it is opened: opening a fifo or some devices already
    // has effects (a writer let through, a modem line raised).
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Fail(reason);
    if (!Accepted(st.st_mode, kinds)) return Refuse(st.st_mode, reason);
    // Non-blocking, so that an entry swapped for a fifo in between cannot
    // make the open itself wait; checked again on what was opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Fail(reason);
    const bool looked = ::fstat(fd, &st) == 0;
    if (!looked || !Accepted(st.st_mode, kinds)) {
        const int code = errno;
        ::close(fd);
        errno = code;
        return looked ? Refuse(st.st_mode, reason) : Fail(reason);
    }
    // A regular file reads as usual; a device keeps reads that never wait.
    if (S_ISREG(st.st_mode)) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
            const int code = errno;
            ::close(fd);
            errno = code;
            return Fail(reason);
        }
    }
    return fd;
}

std::FILE* OpenStreamForReading(const std::string& path, ReadableKinds kinds, std::string* reason) {
    const int fd = OpenForReading(path, kinds, reason);
    if (fd < 0) return nullptr;
    std::FILE* stream = ::fdopen(fd, "rb");
    if (!stream) {
        Fail(reason);
        ::close(fd);
    }
    return stream;
}

std::FILE* OpenStreamForWriting(const std::string& path, bool append, std::string* reason) {
    const auto writable = [](mode_t mode) { return S_ISREG(mode) || S_ISCHR(mode); };
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !writable(st.st_mode)) {
        Refuse(st.st_mode, reason);
        return nullptr;
    }
    // Non-blocking for the same reason as above: a fifo put in its place
    // meanwhile fails to open or is refused below. Emptied only once it is
    // known to be a regular file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (append ? O_APPEND : 0),
                          0666);
    if (fd < 0) {
        Fail(reason);
        return nullptr;
    }
    const auto fail = [&](bool refused) -> std::FILE* {
        const int code = errno;
        ::close(fd);
        errno = code;
        if (refused) Refuse(st.st_mode, reason);
        else Fail(reason);
        return nullptr;
    };
    if (::fstat(fd, &st) != 0) return fail(false);
    if (!writable(st.st_mode)) return fail(true);
    if (S_ISREG(st.st_mode)) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) return fail(false);
        if (!append && ::ftruncate(fd, 0) != 0) return fail(false);
    }
    std::FILE* stream = ::fdopen(fd, append ? "ab" : "wb");
    if (!stream) return fail(false);
    return stream;
}

bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& content, std::string* reason) {
    content.clear();
    const int fd = OpenForReading(path, ReadableKinds::RegularFiles, reason);
    if (fd < 0) return false;
    // One byte more than allowed tells a file that is too large, also one
    // that grows while it is read.
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const std::size_t want = std::min(sizeof buffer, maxBytes + 1 - content.size());
        const ssize_t n = ::read(fd, buffer, want);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(reason);
            ok = false;
            break;
        }
        content.append(buffer, std::size_t(n));
        if (content.size() > maxBytes) {
            errno = EFBIG;
            if (reason) *reason = "larger than " + std::to_string(maxBytes) + " bytes";
            ok = false;
            break;
        }
    }
    const int code = errno;
    ::close(fd);
    errno = code;
    if (!ok) content.clear();
    return ok;
}

}  // namespace platform
