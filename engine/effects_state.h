#pragma once
// What the signal effects keep between uses: the echo's parameters.
// TFormMain inherits it.

#include <cstdint>

struct EffectsState {
    std::int32_t EchoDelay = 100;
    std::int32_t EchoDecay = 50;
};
