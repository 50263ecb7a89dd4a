#pragma once
// The seam through which tests script the random numbers of the program's
// pseudo-random source.

#include <cstdint>
#include <functional>
#include <optional>

// Stands in for the program generator in tests. It gets the bound n of each
// GetRandomNumber call and returns the raw value, which GetRandomNumber then
// scales, clamps and logs as it does a value of the generator; or nullopt for
// a source that failed and has told the user, which raises AbortEvp and gives
// 0 without a log line. The hook may run the event loop, as the hardware
// sources do while they wait. An empty hook restores the generator.
using RandomDrawHook = std::function<std::optional<std::int64_t>(std::int32_t n)>;
void SetRandomDrawHook(RandomDrawHook hook);
