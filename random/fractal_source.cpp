// The fractal source: the logistic map, its parameters taken from the
// fractal dialog when the source is chosen.

#include "app/main.h"
#include "platform/dialogs.h"
#include "random/fractal.h"
#include "random/random_service.h"
#include "random/random_state.h"

bool TFormMain::SetUpFractalSource(bool showDialog) {
    if (showDialog && FormFractal) {
        if (platform::ShowModal(*FormFractal) != platform::mrOk) return false;
        // Text that is no number, or a value the source cannot use,
        // leaves its own value; the other one still applies.
        long double v = 0;
        if (FormFractal->ParameterValue(FormFractal->EditFracGrowthConstant, v, false)) FractalGrowthConstant = v;
        if (FormFractal->ParameterValue(FormFractal->EditFracInitPopulation, v, false)) FractalPopulation = v;
    }
    return true;
}

bool RandomState::DrawFractalNumber(std::int32_t n, std::int32_t need, RandomDraw& draw) {
    if (need == 32) {
        draw = PackedBitsDraw(n, PrevFractalPopulation, [this] { return NextFractalValue(); });
    } else {
        const long double x = NextFractalValue();
        draw = RandomDraw{ScaleFractal(x, n), RealLogText(x)};
    }
    return true;
}

long double RandomState::NextFractalValue() {
    FractalPopulation = LogisticStep(FractalGrowthConstant, FractalPopulation);
    return FractalPopulation;
}
