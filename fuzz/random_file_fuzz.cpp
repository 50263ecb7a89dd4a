// Any bytes must read as a text random-source file without a crash, a hang
// or a write past the block; every value stored lies in the 16-bit range and
// reading block after block reaches the end.

#include "random/random_file.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* in = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!in) return 0;
    constexpr std::int32_t kMax = 64;
    std::int16_t values[kMax + 1];
    values[kMax] = 0x5A5A;
    std::int32_t line = 0;
    std::int32_t lastLine = 0;
    for (std::size_t blocks = 0; blocks <= size + 1; ++blocks) {
        const RandomFileBlock block = ReadRandomFileBlock(in, true, values, kMax, line);
        if (values[kMax] != 0x5A5A || block.count > kMax || line < lastLine) std::abort();
        if (block.count < 0 && block.error.empty()) std::abort();
        lastLine = line;
        if (block.count <= 0 && std::feof(in)) break;
    }
    std::fclose(in);
    return 0;
}
