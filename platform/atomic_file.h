#pragma once
// Replacing a whole file in one step: the content goes to a new file beside
// the target, is flushed to the disk, and is then renamed over the target.
// Whatever happens on the way (a full disk, a crash, a kill), the target is
// either the old file or the whole new one.

#include <string>
#include <string_view>

namespace platform {

// False, with the reason in error (when given), when the content could not be
// written; the target is then as it was and no partial file is left. A link
// is followed, so the file it names is replaced and the link stays. The new
// file keeps the old one's mode where that is permitted. A target that
// exists but is not a regular file is refused.
bool ReplaceFileContent(const std::string& path, std::string_view content, std::string* error = nullptr);

}  // namespace platform
