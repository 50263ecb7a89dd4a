// The file source: a block of numbers read from the random-source file
// whenever the buffer holds fewer than one draw needs. The file is opened
// and closed for each block.

#include "app/main.h"
#include "platform/byte_text.h"
#include "platform/dialogs.h"
#include "random/random_file.h"

#include <cstdio>

std::int32_t TFormMain::ReadRandomFile(std::FILE* stream) {
    const bool text = IsTextRandomFile(platform::BytesFromText(RandomSourceFile));
    const RandomFileBlock block =
        ReadRandomFileBlock(stream, text, RandomSamples, std::int32_t(std::size(RandomSamples)), RandomFileLine);
    if (block.count >= 0) return block.count;
    StopAudio();
    platform::MessageBox(this,
                         QString("Error in line %1 of random source file:\n%2")
                             .arg(RandomFileLine)
                             .arg(DisplayText(block.error)),
                         "Error", platform::MB_OK | platform::MB_ICONERROR);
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

    std::FILE* stream = std::fopen(platform::BytesFromText(RandomSourceFile).c_str(), "rb");
    if (!stream)
        return fail(nullptr, QString("Can't open random source file '%1'.").arg(RandomSourceFile), "Error",
                    platform::MB_ICONERROR);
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
    RandomFilePosition = ftello(stream);
    std::fclose(stream);
    RandomCount = got;
    RandomIndex = 0;
    return true;
}
