// The file source: a block of numbers read from the random-source file
// whenever the buffer holds fewer than one draw needs. The file is opened
// and closed for each block.

#include "app/main.h"
#include "app/settings.h"
#include "platform/byte_text.h"
#include "platform/dialogs.h"
#include "platform/open_file.h"
#include "random/random_file.h"
#include "random/random_service.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a device read as text may give for one block: 10240 numbers take
// under 100 KB.
constexpr std::size_t kTextDeviceBytes = std::size_t(1) << 20;

// A character device has no positions and may never end: a block is what it
// gives at once, up to limit bytes, read without waiting. A bounded block
// also keeps a device without line breaks (/dev/zero read as text) from
// growing one line without end.
std::string ReadDeviceBlock(int fd, std::size_t limit) {
    std::string bytes(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd, bytes.data() + got, limit - got);
        if (n > 0) {
            got += std::size_t(n);
        } else if (n == 0 || errno != EINTR) {
            break;  // the end, nothing ready now, or an error
        }
    }
    bytes.resize(got);
    return bytes;
}

bool IsDevice(std::FILE* stream) {
    struct stat st {};
    return ::fstat(::fileno(stream), &st) == 0 && S_ISCHR(st.st_mode);
}

}  // namespace

std::int32_t TFormMain::ReadRandomFile(std::FILE* stream) {
    const bool text = IsTextRandomFile(platform::BytesFromText(RandomSourceFile));
    const RandomFileBlock block =
        ReadRandomFileBlock(stream, text, RandomSamples, std::int32_t(std::size(RandomSamples)), RandomFileLine);
    if (block.count >= 0) return block.count;
    StopAudio();
    platform::ErrorBox(
        this, QString("Error in line %1 of random source file:\n%2").arg(RandomFileLine).arg(DisplayText(block.error)));
    return -1;
}

bool TFormMain::RefillRandomFile(std::int32_t need) {
    const auto fail = [this](std::FILE* stream, const QString& text, const char* caption, unsigned icon) {
        AbortEvp = true;
        StopAudio();
        if (stream) std::fclose(stream);
        platform::MessageBox(this, text, caption, platform::MB_OK | icon);
        return false;
    };

    // A regular file, or a device that gives numbers without waiting
    // (/dev/urandom); a fifo, a folder or a socket is refused unopened.
    std::FILE* stream = platform::OpenStreamForReading(platform::BytesFromText(RandomSourceFile),
                                                       platform::ReadableKinds::RegularFilesAndDevices);
    if (!stream)
        return fail(nullptr, QString("Can't open random source file '%1'.").arg(RandomSourceFile), "Error",
                    platform::MB_ICONERROR);
    // A device's block is read from memory, always from its start.
    std::string deviceBlock;
    const bool device = IsDevice(stream);
    if (device) {
        const bool text = IsTextRandomFile(platform::BytesFromText(RandomSourceFile));
        deviceBlock = ReadDeviceBlock(::fileno(stream), text ? kTextDeviceBytes : sizeof RandomSamples);
        std::fclose(stream);
        RandomFilePosition = 0;
        stream = fmemopen(deviceBlock.data(), deviceBlock.size(), "rb");
        if (!stream)
            return fail(nullptr, QString("Can't read random source file '%1'.").arg(RandomSourceFile), "Error",
                        platform::MB_ICONERROR);
    }
    std::int32_t got = 0;
    for (;;) {
        if (fseeko(stream, RandomFilePosition, SEEK_SET) != 0) {
            got = 0;
        } else {
            got = ReadRandomFile(stream);
        }
        if (got >= need) break;
        if (got == -1) {
            AbortEvp = true;
            std::fclose(stream);
            RandomFilePosition = 0;
            RandomCount = 0;
            RandomIndex = 0;
            return false;
        }
        if (RandomFilePosition == 0)
            return fail(stream, QString("Can't read random source file '%1'.").arg(RandomSourceFile), "Error",
                        platform::MB_ICONERROR);
        if (MenuPrefRndSrcFileLoop->isChecked()) {
            RandomFilePosition = 0;
            continue;
        }
        // The position stays at the start of this block: the next attempt
        // reports the end again.
        return fail(stream,
                    "End of random source file. Playback has been stopped.\n\n"
                    "Tip: To enable automatic restart, check 'Extras > Random source > Loop file'.",
                    "Info", platform::MB_ICONINFORMATION);
    }
    RandomFilePosition = device ? 0 : ftello(stream);
    std::fclose(stream);
    RandomCount = got;
    RandomIndex = 0;
    return true;
}

bool TFormMain::SetUpFileSource(const QString& fileName) {
    if (fileName.isEmpty()) {
        if (SeparateFolders()) OpenDialogRandom.initialDir = RandomFileFolder;
        if (!OpenDialogRandom.Execute(this)) return false;
        RandomFileFolder = platform::ExtractFilePath(OpenDialogRandom.fileName);
        RandomSourceFile = OpenDialogRandom.fileName;
    }
    RandomFilePosition = 0;
    RandomIndex = 0;
    RandomCount = 0;
    return true;
}

bool TFormMain::DrawFileNumber(std::int32_t n, std::int32_t need, RandomDraw& draw) {
    if (RandomIndex + need > RandomCount && !RefillRandomFile(need)) return false;
    return DrawSampleNumber(n, need, draw);
}
