#pragma once
// A blocking call that does not freeze the window's picture, and that the
// user can end.

#include <functional>
#include <vector>

class QAbstractButton;
class QAction;
class QWidget;

namespace platform {

// The controls with which the user ends a wait: a click on one of the
// buttons, the key or the menu entry of one of the items, or closing the
// window. A disabled button or item does nothing, as at any other time.
struct WaitStops {
    QWidget* window = nullptr;
    std::vector<QAbstractButton*> buttons;
    std::vector<QAction*> items;
};

// One set for the program, replaced by the next call; a control that is
// destroyed drops out of it.
void SetWaitStops(const WaitStops& stops);

enum class WaitEnd {
    Done,     // work finished on its own
    Stopped,  // the user ended the wait with a button or an item
    Closed,   // the user closed the window; it closes once the wait is over
};

// Runs work on a thread of its own and waits for it. On the GUI thread the
// window keeps repainting meanwhile, but no command, timer, posted message
// or input of the program runs inside the wait. Input is dropped; posted
// events are delivered afterwards in their order, and a timer that came due
// fires once afterwards. A queued call, which cannot be copied, runs inside
// the wait rather than being lost.
//
// When the user ends the wait, cancel runs (once, on this thread); work is
// still waited for, so it must then return soon. The press that ended the
// wait runs no command of its own, and a closed window is asked to close
// again once the wait is over. Without cancel the wait cannot be ended.
// Off the GUI thread, or without an application, work simply runs.
WaitEnd RunWhilePainting(const std::function<void()>& work, const std::function<void()>& cancel = {});

}  // namespace platform
