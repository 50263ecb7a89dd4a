// GetRandomNumber: the abort flag and the dispatch to the draw of the current
// source, which refills what it needs; the draw shared by the sound card and
// the file, and the bitwise conversion.

#include "random/random_service.h"

#include "app/main.h"
#include "random/random_state.h"

#include <QAction>

#include <iterator>

RandomDraw BitsDraw(std::uint32_t bits, std::int32_t n) { return RandomDraw{ScaleBits32(bits, n), BitsLogText(bits)}; }

std::int32_t TFormMain::GetRandomNumber(std::int32_t n) {
    const std::int32_t need = MenuPrefRndSrcConvert->isChecked() ? 32 : 1;
    if (AbortEvp) return 0;

    if (NoiseDeviceOpen && RandomSource != RndSrcSoundcard) CloseNoiseDevice();

    RandomDraw draw;
    const bool drawn = [&] {
        switch (RandomSource) {
        case RndSrcProgram: return DrawProgramNumber(n, draw);
        case RndSrcSoundcard: return DrawNoiseNumber(n, need, draw);
        case RndSrcFile: return DrawFileNumber(n, need, draw);
        case RndSrcFractal: return DrawFractalNumber(n, need, draw);
        case RndSrcHttp: return DrawHttpNumber(n, draw);
        case RndSrcManual: return DrawManualNumber(n, draw);
        case RndSrcLPT: return DrawLptNumber(n, draw);
        }
        return DrawProgramNumber(n, draw);
    }();
    if (!drawn) {
        AbortEvp = true;
        return 0;
    }
    LogText(draw.LogText);
    return draw.Result;
}

bool RandomState::DrawSampleNumber(std::int32_t n, std::int32_t need, RandomDraw& draw) {
    // A buffer shorter than the draw needs would be read past its end.
    if (RandomIndex < 0 || RandomIndex + need > RandomCount || RandomCount > std::int32_t(std::size(RandomSamples)))
        return false;
    if (need == 32) {
        draw = PackedBitsDraw(n, PrevSampleValue, [this] { return RandomSamples[RandomIndex++]; });
    } else {
        const std::int16_t s = RandomSamples[RandomIndex++];
        draw = RandomDraw{ScaleSample16(s, n), std::to_string(s)};
    }
    return true;
}
