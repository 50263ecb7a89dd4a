#pragma once
// Where a top-level window's frame stands on the screen. The program keeps
// and restores window places as the frame's top-left corner (title bar
// included), and centres dialogs by outer sizes. Under X11 a window's frame
// is known only once the window manager has put it around the mapped window,
// so a window placed before that is moved by its real frame once it shows.

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

namespace platform {

// The frame's top-left corner: where the window was last placed while its
// frame is not yet known, otherwise the client area less the frame.
QPoint FramePosition(const QWidget* window);
// The frame's rectangle: its position with the client size and the frame.
QRect FrameGeometry(const QWidget* window);
// Places the frame's top-left corner at a screen point. The size stays.
void MoveFrame(QWidget* window, QPoint frame);
// As MoveFrame, for a stored place that may lie off the screens of today
// (a monitor unplugged, a hand-edited file): a frame whose title bar would
// show on no screen stands at the nearest place where the whole bar shows,
// by the window's size and frame when it shows, or when its place is asked
// for before.
void MoveFrameOnScreen(QWidget* window, QPoint frame);

// Where a frame asked for at `frame` stands: unchanged while some part of
// its title bar (the frame's outer width, titleHeight high, at least one
// pixel) lies on a screen; when none does, the nearest place on one screen
// where the whole title bar shows, the first of equally near ones. A title
// bar wider than a screen spans its whole width.
QPoint TitleBarOnScreen(QPoint frame, QSize outer, int titleHeight, const QList<QRect>& screens);

// Forgets the frames seen so far, as a new start of the program would.
void ForgetWindowFrames();
// Tests: every window gets this frame, known only once the window has been
// exposed, as under an X11 window manager; nullopt goes back to the
// platform's own frames. Either forgets the frames seen so far.
void SimulateWindowFrames(std::optional<QMargins> frame);

}  // namespace platform
