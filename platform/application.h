#pragma once
// The application object, the screen cursor, the application title and the
// window messages that the program posts to its main window.

#include <QApplication>
#include <QEvent>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace platform {

// Keeps the event loop running when a handler throws: the exception's
// message is shown in an error box and the loop goes on.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The screen cursors the program sets: the normal one and the hourglass.
enum : int { crDefault = 0, crHourGlass = -11 };
// Sets the cursor for the whole screen (not a stack: the last call wins).
void SetScreenCursor(int cursor);
int ScreenCursor();

// The text of the taskbar entry.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

// Puts every hook and setting of the platform layer back as it is when the
// program starts (no title, default cursor, the real boxes, dialogs, shell,
// timeouts, port library, counter and sound devices), so that each test
// starts from there whatever the test before it left.
void ResetPlatformState();

// Runs every event waiting in the queue, posted events included.
void ProcessMessages();

// Window messages, posted to the main window as events. The numbers keep the
// Windows message numbers above QEvent::User so that each is recognisable.
enum MessageId : int {
    WM_DROPFILES = 0x0233,
    MM_WOM_DONE = 0x03BD,
    MM_WIM_DATA = 0x03C0,
    // Our own: a device failed for good (platform/wave.h); WParam = the
    // handle value, LParam = the MMRESULT.
    MM_WOM_FAILED = 0x0401,
    MM_WIM_FAILED = 0x0402,
};

class MessageEvent : public QEvent {
public:
    MessageEvent(MessageId message, std::uintptr_t wParam, std::intptr_t lParam)
        : QEvent(EventType(message)), Message(message), WParam(wParam), LParam(lParam) {}
    static QEvent::Type EventType(MessageId message) {
        return static_cast<QEvent::Type>(int(QEvent::User) + int(message));
    }
    MessageId Message;
    std::uintptr_t WParam;
    std::intptr_t LParam;
    QStringList Files;  // WM_DROPFILES only: the dropped paths, in order

    // A wait that may not run it holds a copy back for later.
    MessageEvent* clone() const override { return new MessageEvent(*this); }
};

// Posts a message to a window; it is handled when the event loop next runs.
void PostMessage(QObject* window, MessageId message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

}  // namespace platform
