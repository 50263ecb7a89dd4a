#include "random/random_service.h"

#include "app/main.h"
#include "random/random_formulas.h"

#include <optional>
#include <string>

namespace {

RandomDrawHook& DrawHook() {
    static RandomDrawHook hook;
    return hook;
}

// One draw of a source: the result in 0..n-1 and the raw value's log text.
struct RandomDraw {
    std::int32_t Result;
    std::string LogText;
};

std::optional<RandomDraw> DrawProgram(std::int32_t n) {
    std::int64_t v = 0;
    if (const RandomDrawHook& hook = DrawHook()) {
        const std::optional<std::int64_t> scripted = hook(n);
        if (!scripted) return std::nullopt;
        v = *scripted;
    } else {
        v = ProgramRandomValue();
    }
    return RandomDraw{ScaleUniform31(v, n), std::to_string(v)};
}

}  // namespace

void SetRandomDrawHook(RandomDrawHook hook) { DrawHook() = std::move(hook); }

std::int32_t TFormMain::GetRandomNumber(std::int32_t n) {
    if (AbortEvp) return 0;

    // Each source refills (when it buffers) and draws; nullopt is a failure
    // that the source has already shown. Sources not built yet draw from the
    // program's generator.
    if (NoiseDeviceOpen && RandomSource != RndSrcSoundcard) CloseNoiseDevice();
    std::optional<RandomDraw> draw;
    switch (RandomSource) {
    case RndSrcSoundcard:
        if (!RefillNoiseSamples(MenuPrefRndSrcConvert->isChecked() ? 32 : 1)) return 0;
        draw = RandomDraw{ScaleSample16(RandomSamples[RandomIndex], n), std::to_string(RandomSamples[RandomIndex])};
        ++RandomIndex;
        break;
    case RndSrcProgram:
    default:
        draw = DrawProgram(n);
        break;
    }
    if (!draw) {
        AbortEvp = true;
        return 0;
    }
    LogText(draw->LogText);
    return draw->Result;
}

void TFormMain::LogText(const std::string& text) {
    if (!LogEnabled || !LogFile) return;
    const std::string line = LogLine(text);
    std::fwrite(line.data(), 1, line.size(), LogFile);
}
