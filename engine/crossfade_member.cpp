// The main window's side of the cross-fade: rendering into the block of the
// slot being filled, and the "X-Fade" popup menu of fade shapes.

#include "app/main.h"
#include "engine/crossfade.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <limits>

std::uint8_t* TFormMain::RenderCrossFade(std::int32_t& start, std::int32_t n) {
    const SoundView sound{SampleData.get(), SampleCount, FrameSize, WaveFormat.wBitsPerSample,
                          WaveFormat.nChannels};
    std::vector<std::uint8_t>& block = SlotData[CurrentBuffer];
    // Frames outside the sound read as silence, so neither the piece nor the
    // continuation reads past SampleData when the options changed during a
    // run or a stored session segment points elsewhere.
    const frame_t end = RenderCrossFadeBlock(sound, start, n, PrevSegmentEnd, FadeShape, block);
    PrevSegmentEnd = std::int32_t(std::clamp<frame_t>(end, std::numeric_limits<std::int32_t>::min(),
                                                      std::numeric_limits<std::int32_t>::max()));
    start = 0;
    return block.data();
}

void TFormMain::ConnectFadeMenu() {
    for (int shape = 0; shape < FadeShapeCount; ++shape)
        connect(PopupMenuFadeItems[shape], &QAction::triggered, this, [this, shape] { FadeShape = shape; });
    connect(PopupMenuFade, &QMenu::aboutToShow, this, [this] { PopupMenuFadeOnPopup(); });
}

void TFormMain::PopupMenuFadeOnPopup() {
    // A value from the settings outside the menu leaves the check as it is.
    if (FadeShape >= 0 && FadeShape < FadeShapeCount) PopupMenuFadeItems[FadeShape]->setChecked(true);
}
