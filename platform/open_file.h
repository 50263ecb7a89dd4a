#pragma once
// Opening a file without ever waiting on it. A fifo without a writer (or,
// for writing, without a reader), a terminal or a socket would hold the
// window for good, and a device such as /dev/zero never ends; only the kinds
// of file a reader or a log can take are opened at all. Paths are the file
// name's bytes. Plain POSIX, no Qt.

#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

enum class ReadableKinds {
    // A regular file, also through links.
    RegularFiles,
    // Also a character device (/dev/urandom): its reads never wait, so a
    // device with nothing ready reads as nothing.
    RegularFilesAndDevices,
};

// A descriptor open for reading, closed on exec, or -1 with errno set (ENOENT
// for a missing file or a dangling link) and a text saying why in reason.
// Any other kind of file (a folder, a fifo, a socket, a block device) is
// refused before it is opened, so opening it has no effect on it.
int OpenForReading(const std::string& path, ReadableKinds kinds = ReadableKinds::RegularFiles,
                   std::string* reason = nullptr);

// The same as a binary stdio stream, or null.
std::FILE* OpenStreamForReading(const std::string& path, ReadableKinds kinds = ReadableKinds::RegularFiles,
                                std::string* reason = nullptr);

// The whole content of a regular file that holds at most maxBytes; false,
// with errno and the reason, for a file that cannot be read or is larger.
bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& content,
                   std::string* reason = nullptr);

// A binary stdio stream for writing a log or dump: an existing file is
// emptied, or appended to with append; a missing one is created. A
// character device (/dev/null) is taken and written without waiting; a
// fifo, a socket or a folder is refused with errno and the reason.
std::FILE* OpenStreamForWriting(const std::string& path, bool append, std::string* reason = nullptr);

}  // namespace platform
