#pragma once
// Step snapping of the three spin edits: a change of exactly one step, as an
// arrow click makes it, jumps to the next point of a grid whose spacing grows
// with the value (1, 5, 10, 50, 100, 500).

#include "platform/widgets.h"

#include <cstdint>
#include <functional>

class TFormMain;

// The snapped value for a change from previous to value; any change other
// than one step up or down gives value unchanged.
std::int32_t SnapSpinValue(std::int32_t previous, std::int32_t value);

// What a spin edit's change handler remembers for the whole run. Previous
// starts at -1, which no one-step change matches, so the first change after
// start is taken as it is.
struct SpinEditMemory {
    std::int32_t Previous = -1;
    bool Busy = false;
};

// What the change handlers of the three spin edits remember. TFormMain
// inherits it.
struct SpinEditState {
    SpinEditMemory SegDurationMemory, SegDuration2Memory, RandomPlayTimeMemory;
};

// One change of the spin edit: before (may be empty) runs first, then the
// value is snapped, remembered, and after (may be empty) runs. The change
// that the snapping itself causes returns at once.
void SnapSpinEdit(TCSpinEdit& edit, SpinEditMemory& memory, const std::function<void()>& before,
                  const std::function<void()>& after);

// The change handlers of the minimum and maximum duration and the play time,
// each with its own memory, and the click into the play-time field.
void CSpinEditSegDurationChange(TFormMain& form);
void CSpinEditSegDuration2Change(TFormMain& form);
void CSpinEditRandomPlayTimeChange(TFormMain& form);
void CSpinEditRandomPlayTimeClick(TFormMain& form);
