#pragma once
// One draw of a random source, the bitwise conversion shared by the sources,
// and the seam through which tests script the random numbers of the
// program's pseudo-random source.

#include "random/random_formulas.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// One draw of a source: the result in 0..n-1 and the raw value's log text.
struct RandomDraw {
    std::int32_t Result = 0;
    std::string LogText;
};

// The bitwise conversion's draw: 32 bits as a number in 0..n-1.
RandomDraw BitsDraw(std::uint32_t bits, std::int32_t n);

// Packs 32 values from next(), each compared with the one before it;
// previous carries the last one from draw to draw.
template <typename Value, typename Next>
RandomDraw PackedBitsDraw(std::int32_t n, Value& previous, Next next) {
    BitPacker packer;
    for (int i = 0; i < 32; ++i) packer.Push(Value(next()), previous);
    return BitsDraw(packer.Bits(), n);
}

// Stands in for the program generator in tests. It gets the bound n of each
// GetRandomNumber call and returns the raw value, which GetRandomNumber then
// scales, clamps and logs as it does a value of the generator; or nullopt for
// a source that failed and has told the user, which raises AbortEvp and gives
// 0 without a log line. The hook may run the event loop, as the hardware
// sources do while they wait. An empty hook restores the generator.
using RandomDrawHook = std::function<std::optional<std::int64_t>(std::int32_t n)>;
void SetRandomDrawHook(RandomDrawHook hook);
