// Step snapping of the spin edits, and the handlers of the segment and play-time spin edits.

#include "app/spin_snap.h"

#include "app/main.h"

// Turns one-step changes of a spin edit into jumps along a grid that widens with the value. The
// change handlers pass their edit and its own memory to SnapSpinEdit, which gets the new value
// from here, writes it back and remembers it as the start of the next comparison.
std::int32_t SnapSpinValue(std::int32_t previous, std::int32_t value) {
    // The bounds differ by direction: from 25 one step up gives 30, one step
    // down gives 24.
    if (value == previous - 1) {
        const std::int32_t step = previous <= 25     ? 1
                                  : previous <= 100  ? 5
                                  : previous <= 250  ? 10
                                  : previous <= 1000 ? 50
                                  : previous <= 2500 ? 100
                                                     : 500;
        // Rounding down the new value, not the previous one, makes a value on the grid move: 30 to
        // 29 gives 29 / 5 * 5 = 25.
        return value / step * step;
    }
    if (value == previous + 1) {
        const std::int32_t step = previous < 25     ? 1
                                  : previous < 100  ? 5
                                  : previous < 250  ? 10
                                  : previous < 1000 ? 50
                                  : previous < 2500 ? 100
                                                    : 500;
        // A value off the grid goes to the next point, not a full step on: 27 to 28 gives (27 / 5
        // + 1) * 5 = 30.
        return (previous / step + 1) * step;
    }
    return value;
}

void SnapSpinEdit(TCSpinEdit& edit, SpinEditMemory& memory, const std::function<void()>& before,
                  const std::function<void()>& after) {
    if (memory.Busy) return;
    memory.Busy = true;
    if (before) before();
    edit.SetValue(SnapSpinValue(memory.Previous, edit.Value()));
    // Read back from the edit, so that the next change is compared with what it really holds.
    memory.Previous = edit.Value();
    // Busy is still set here, so a change that after makes to the same edit is not snapped.
    if (after) after();
    memory.Busy = false;
}

void CSpinEditSegDurationChange(TFormMain& form) {
    SnapSpinEdit(*form.CSpinEditSegDuration, form.SegDurationMemory, {}, [&form] { form.CalcMinSegmentLength(); });
}

void CSpinEditSegDuration2Change(TFormMain& form) {
    SnapSpinEdit(*form.CSpinEditSegDuration2, form.SegDuration2Memory, {}, [&form] { form.CalcMaxSegmentLength(); });
}

void CSpinEditRandomPlayTimeChange(TFormMain& form) {
    // Any change of the play time, typed or stepped, also selects item 1 of the radio group,
    // before the value is snapped.
    SnapSpinEdit(*form.CSpinEditRandomPlayTime, form.RandomPlayTimeMemory, [&form] { CSpinEditRandomPlayTimeClick(form); },
                 {});
}

void CSpinEditRandomPlayTimeClick(TFormMain& form) { form.RadioGroupRandomPlay->SetItemIndex(1); }
