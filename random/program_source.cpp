// The program's own pseudo-random source, and the hook through which tests
// script its values.

#include "random/random_service.h"
#include "random/random_state.h"

namespace {
RandomDrawHook& DrawHook() {
    static RandomDrawHook hook;
    return hook;
}
}  // namespace

void SetRandomDrawHook(RandomDrawHook hook) { DrawHook() = std::move(hook); }

bool RandomState::SetUpProgramSource() { return true; }

bool RandomState::DrawProgramNumber(std::int32_t n, RandomDraw& draw) {
    std::int64_t v = 0;
    if (const RandomDrawHook& hook = DrawHook()) {
        const std::optional<std::int64_t> scripted = hook(n);
        if (!scripted) return false;
        v = *scripted;
    } else {
        v = ProgramRandomValue();
    }
    draw = RandomDraw{ScaleUniform31(v, n), std::to_string(v)};
    return true;
}
