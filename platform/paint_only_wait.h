#pragma once
// A blocking call that does not freeze the window's picture.

#include <functional>

namespace platform {

// Runs work on a thread of its own and waits for it. On the GUI thread the
// window keeps repainting meanwhile, but nothing else runs inside the wait:
// no command, timer, posted message or input. Input stays queued (or, where
// it slips through, is dropped); posted events are delivered afterwards in
// their order, and a timer that came due fires once afterwards. A queued
// call, which cannot be copied, runs inside the wait rather than being lost.
// Off the GUI thread, or without an application, work simply runs.
void RunWhilePainting(const std::function<void()>& work);

}  // namespace platform
