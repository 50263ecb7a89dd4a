#include "wave/wav_writer.h"

#include <algorithm>
#include <unordered_set>
#include <vector>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Writer {
public:
    explicit Writer(std::FILE* stream) : stream_(stream) {}

    bool ok() const { return ok_; }

    void Bytes(const void* data, std::size_t n) {
        if (ok_ && n > 0 && std::fwrite(data, 1, n, stream_) != n) ok_ = false;
    }
    void U32(std::uint32_t v) {
        const unsigned char b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
        Bytes(b, 4);
    }
    void U16(std::uint16_t v) {
        const unsigned char b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
        Bytes(b, 2);
    }
    void Fourcc(const char* code) { Bytes(code, 4); }

    std::int64_t Offset() {
        const std::int64_t offset = ok_ ? ftello(stream_) : -1;
        if (offset < 0) ok_ = false;
        return offset;
    }
    void PatchU32(std::int64_t offset, std::uint32_t v) {
        if (ok_ && fseeko(stream_, offset, SEEK_SET) != 0) ok_ = false;
        U32(v);
    }
    // Back to the end after patching; a stream whose end is not where the
    // last byte went (open_memstream) would lose the rest.
    void SeekEnd(std::int64_t end) {
        if (ok_ && (fseeko(stream_, 0, SEEK_END) != 0 || ftello(stream_) != end)) ok_ = false;
    }
    void Flush() {
        if (ok_ && std::fflush(stream_) != 0) ok_ = false;
    }

private:
    std::FILE* stream_;
    bool ok_ = true;
};

constexpr std::size_t kMaxText = 255;

// t: the text's length + its zero byte, rounded up to even, so that a text
// chunk never needs a pad byte.
std::uint32_t TextBytes(const std::string& text) {
    const std::size_t len = std::min(text.size(), kMaxText);
    return std::uint32_t((len + 2) & ~std::size_t(1));
}

void TextChunk(Writer& w, const char* code, std::uint32_t id, const std::string& text) {
    const std::size_t len = std::min(text.size(), kMaxText);
    const std::uint32_t t = TextBytes(text);
    w.Fourcc(code);
    w.U32(t + 4);
    w.U32(id);
    w.Bytes(text.data(), len);
    const char zeros[2] = {0, 0};
    w.Bytes(zeros, t - len);
}

}  // namespace

bool WriteWavStream(std::FILE* stream, const WAVEFORMATEX& format,
                    const std::vector<std::span<const std::uint8_t>>& pieces, const std::vector<WavWriteCue>& cues) {
    std::uint64_t dataBytes = 0;
    for (const auto& piece : pieces) dataBytes += piece.size();
    // A reader gives a cue's texts to the first cue of its id, so texts written
    // for a later cue of the same id would overwrite the first one's.
    std::vector<bool> writesTexts(cues.size(), true);
    {
        std::unordered_set<std::uint32_t> seen;
        for (std::size_t i = 0; i < cues.size(); ++i) writesTexts[i] = seen.insert(cues[i].Id).second;
    }
    std::uint64_t listBytes = 4;
    for (std::size_t i = 0; i < cues.size(); ++i)
        if (writesTexts[i]) listBytes += 28 + 12 + TextBytes(cues[i].Label) + 12 + TextBytes(cues[i].Note);
    const std::uint64_t fileBytes = 44 + dataBytes + (dataBytes & 1) + 12 + 24 * std::uint64_t(cues.size()) + 8 + listBytes;
    // The sizes must fit their 32-bit fields.
    if (fileBytes - 8 > 0xFFFFFFFF) return false;

    Writer w(stream);
    const std::int64_t base = w.Offset();

    w.Fourcc("RIFF");
    w.U32(0);
    w.Fourcc("WAVE");

    w.Fourcc("fmt ");
    w.U32(16);
    w.U16(format.wFormatTag);
    w.U16(format.nChannels);
    w.U32(format.nSamplesPerSec);
    w.U32(format.nAvgBytesPerSec);
    w.U16(format.nBlockAlign);
    w.U16(format.wBitsPerSample);

    const std::int64_t dataHeader = w.Offset();
    w.Fourcc("data");
    w.U32(16);
    for (const auto& piece : pieces) w.Bytes(piece.data(), piece.size());
    if (dataBytes & 1) w.Bytes("", 1);

    w.Fourcc("cue ");
    w.U32(std::uint32_t(24 * cues.size() + 4));
    w.U32(std::uint32_t(cues.size()));
    for (const WavWriteCue& cue : cues) {
        w.U32(cue.Id);
        w.U32(std::uint32_t(cue.Position));
        w.Fourcc("data");
        w.U32(0);
        w.U32(0);
        w.U32(std::uint32_t(cue.Position));
    }

    const std::int64_t listHeader = w.Offset();
    w.Fourcc("LIST");
    w.U32(0);
    w.Fourcc("adtl");
    for (std::size_t i = 0; i < cues.size(); ++i) {
        if (!writesTexts[i]) continue;
        const WavWriteCue& cue = cues[i];
        w.Fourcc("ltxt");
        w.U32(20);
        w.U32(cue.Id);
        w.U32(std::uint32_t(cue.Length));
        w.U32(cue.Purpose);
        w.U32(0);  // country, language
        w.U32(0);  // dialect, code page
        TextChunk(w, "labl", cue.Id, cue.Label);
        TextChunk(w, "note", cue.Id, cue.Note);
    }

    const std::int64_t end = w.Offset();
    w.PatchU32(base + 4, std::uint32_t(end - base - 8));
    w.PatchU32(dataHeader + 4, std::uint32_t(dataBytes));
    w.PatchU32(listHeader + 4, std::uint32_t(end - listHeader - 8));
    w.SeekEnd(end);
    w.Flush();
    return w.ok();
}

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
    return 0666 & ~mask;
}

// The old file's cached pages are of no use once it is replaced; dropping
// them first lets the new file reuse that memory instead of holding a large
// sound twice while it is written.
void DropCachedPages(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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
        if (!S_ISLNK(link.st_mode)) return false;
        std::string name(std::size_t(PATH_MAX), '\0');
        const ssize_t n = ::readlink(at.c_str(), name.data(), name.size());
        if (n <= 0 || std::size_t(n) >= name.size()) return false;
        name.resize(std::size_t(n));
        at = name.front() == '/' ? name : FolderOf(at) + "/" + name;
    }
    return false;
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

WavSaveStatus SaveWavFile(const std::string& path, const WAVEFORMATEX& format,
                          const std::vector<std::span<const std::uint8_t>>& pieces,
                          const std::vector<WavWriteCue>& cues) {
    // Save through a link into the file it names, as writing in place would.
    std::string target;
    struct stat old {};
    bool exists = false;
    if (!FindSaveTarget(path, &target, &old, &exists)) return WavSaveStatus::CannotCreate;
    // A target that may not be written is refused, not replaced.
    if (exists && (!S_ISREG(old.st_mode) || ::access(target.c_str(), W_OK) != 0)) return WavSaveStatus::CannotCreate;

    const std::string folder = FolderOf(target);
    const std::size_t slash = target.rfind('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty()) return WavSaveStatus::CannotCreate;
    // Beside the target, so that the rename stays on one file system; the
    // name is shortened so that a long target name still leaves room.
    std::string temp = (folder == "/" ? "" : folder) + "/." + name.substr(0, 200) + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return WavSaveStatus::CannotCreate;

    if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        // Keeps the owner where that is permitted; otherwise the new file is ours.
        [[maybe_unused]] const int kept = ::fchown(fd, old.st_uid, old.st_gid);
    }
    // Best effort: some file systems keep fixed modes and refuse the change.
    [[maybe_unused]] const int moded = ::fchmod(fd, exists ? (old.st_mode & 07777) : NewFileMode());
    if (exists) DropCachedPages(target);
    std::FILE* stream = ::fdopen(fd, "wb");
    if (!stream) {
        ::close(fd);
        ::unlink(temp.c_str());
        return WavSaveStatus::WriteFailed;
    }
    bool ok = WriteWavStream(stream, format, pieces, cues);
    ok = ok && std::fflush(stream) == 0 && ::fsync(::fileno(stream)) == 0;
    ok = (std::fclose(stream) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return WavSaveStatus::WriteFailed;
    }
    SyncFolder(folder);
    return WavSaveStatus::Ok;
}
