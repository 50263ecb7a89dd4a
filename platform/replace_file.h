#pragma once
// Saving a file so that a failed save never damages the file it replaces: the
// bytes go to a new file beside the target, which is renamed over the target
// only when every write, the flush and the close succeeded. Plain POSIX, no Qt.

#include <cstdio>
#include <functional>
#include <string>

namespace platform {

enum class ReplaceStatus { Ok, CannotCreate, WriteFailed };

// What an existing entry at the target's name may be.
enum class ExistingTarget {
    // A link is saved through into the file it names, as writing in place
    // would; that file must be a regular file we may write.
    WriteThroughLinks,
    // For a fixed name in a folder that others may write to: only a regular
    // file or a link of our own is replaced, and a link is replaced itself,
    // never followed. Anything else (another user's entry, a folder, a fifo)
    // is refused untouched.
    ReplaceOwnEntryOnly,
};

// write gets the open binary stream and returns false when a write failed.
// The new file keeps the old one's mode (and owner where permitted). On a
// failure errno tells why. After a save, temporary files that earlier saves
// of the same target left behind (the process killed, the file-size limit
// reached) are removed: only regular files of ours with this target's
// temporary name, untouched for over an hour.
ReplaceStatus ReplaceFile(const std::string& path, const std::function<bool(std::FILE*)>& write,
                          ExistingTarget existing = ExistingTarget::WriteThroughLinks);

// The calls that make a save durable and final. Tests replace them to make
// them fail or to see them made; RestoreReplaceFileCalls puts back the
// system's.
struct ReplaceFileCalls {
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
};
ReplaceFileCalls& ReplaceFileCallsInUse();
void RestoreReplaceFileCalls();

// How old a temporary file must be before a later save removes it.
inline constexpr int kLeftoverAgeSeconds = 3600;

}  // namespace platform
