// GetRandomNumber: when each source refills, how its raw value becomes the
// result, the bitwise conversion, and the abort flag. The refills and the
// parallel-port sampler live in the member file of their source.

#include "random/random_service.h"

#include "app/main.h"
#include "random/manual_rng.h"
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
    // The Internet refill shows its own caption while it waits and restores this one.
    const QString caption = windowTitle();
    const std::int32_t need = MenuPrefRndSrcConvert->isChecked() ? 32 : 1;
    if (AbortEvp) return 0;

    if (NoiseDeviceOpen && RandomSource != RndSrcSoundcard) CloseNoiseDevice();

    // A refill that fails has told the user already.
    bool refilled = true;
    switch (RandomSource) {
    case RndSrcSoundcard:
        // A fresh capture on every call.
        refilled = RefillNoiseSamples(need);
        break;
    case RndSrcFile:
        if (RandomIndex + need > RandomCount) refilled = RefillRandomFile(need);
        break;
    case RndSrcHttp:
        if (RandomIndex >= RandomCount) refilled = RefillRandomHttp(caption);
        break;
    default:
        break;
    }
    if (!refilled) {
        AbortEvp = true;
        return 0;
    }

    std::optional<RandomDraw> draw;
    switch (RandomSource) {
    case RndSrcSoundcard:
    case RndSrcFile: {
        // A buffer shorter than the draw needs would be read past its end.
        if (RandomIndex < 0 || RandomIndex + need > RandomCount || RandomCount > std::int32_t(std::size(RandomSamples)))
            break;
        if (need == 32) {
            BitPacker packer;
            for (int i = 0; i < 32; ++i) packer.Push(std::int32_t(RandomSamples[RandomIndex++]), PrevSampleValue);
            draw = RandomDraw{ScaleBits32(packer.Bits(), n), BitsLogText(packer.Bits())};
        } else {
            const std::int16_t s = RandomSamples[RandomIndex++];
            draw = RandomDraw{ScaleSample16(s, n), std::to_string(s)};
        }
        break;
    }
    case RndSrcFractal:
        if (need == 32) {
            BitPacker packer;
            for (int i = 0; i < 32; ++i) packer.Push(NextFractalValue(), PrevFractalPopulation);
            draw = RandomDraw{ScaleBits32(packer.Bits(), n), BitsLogText(packer.Bits())};
        } else {
            const long double x = NextFractalValue();
            draw = RandomDraw{ScaleFractal(x, n), RealLogText(x)};
        }
        break;
    case RndSrcHttp:
        if (RandomIndex < 0 || RandomIndex >= RandomCount || RandomCount > std::int32_t(std::size(RandomIntegers)))
            break;
        {
            const std::int32_t v = RandomIntegers[RandomIndex++];
            draw = RandomDraw{RemainderOf(v, n), std::to_string(v)};
        }
        break;
    case RndSrcManual: {
        const std::int32_t v = FormManualRandom ? FormManualRandom->TrackBarRandom->value() : 0;
        draw = RandomDraw{ScaleUniform31(v, n), std::to_string(v)};
        break;
    }
    case RndSrcLPT: {
        const std::uint32_t bits = std::uint32_t(ReadParallelPortBits());
        // A sampler that failed has told the user; its 0 is no number drawn.
        if (!AbortEvp) draw = RandomDraw{ScaleBits32(bits, n), BitsLogText(bits)};
        break;
    }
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

long double TFormMain::NextFractalValue() {
    FractalPopulation = LogisticStep(FractalGrowthConstant, FractalPopulation);
    return FractalPopulation;
}
