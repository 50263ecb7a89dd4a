#pragma once
// Where a top-level window's frame stands on the screen. The program keeps
// and restores window places as the frame's top-left corner (title bar
// included), and centres dialogs by outer sizes. Under X11 a window's frame
// is known only once the window manager has put it around the mapped window,
// so a window placed before that is moved by its real frame once it shows.

#include <QMargins>
#include <QPoint>
#include <QRect>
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

// Forgets the frames seen so far, as a new start of the program would.
void ForgetWindowFrames();
// Tests: every window gets this frame, known only once the window has been
// exposed, as under an X11 window manager; nullopt goes back to the
// platform's own frames. Either forgets the frames seen so far.
void SimulateWindowFrames(std::optional<QMargins> frame);

}  // namespace platform
