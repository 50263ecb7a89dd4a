// The manual source: the position of the slider in the manual window.

#include "app/main.h"
#include "random/manual_rng.h"
#include "random/random_service.h"
#include "random/random_state.h"

#include <QSlider>

bool RandomState::SetUpManualSource() { return true; }

bool TFormMain::DrawManualNumber(std::int32_t n, RandomDraw& draw) {
    const std::int32_t v = FormManualRandom ? FormManualRandom->TrackBarRandom->value() : 0;
    draw = RandomDraw{ScaleUniform31(v, n), std::to_string(v)};
    return true;
}
