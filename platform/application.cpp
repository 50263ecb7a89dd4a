// The application object, the screen cursor, the title and the posted window messages.

#include "platform/application.h"

#include "platform/dialogs.h"
#include "platform/http.h"
#include "platform/port_library.h"
#include "platform/replace_file.h"
#include "platform/shell.h"
#include "platform/wave.h"
#include "platform/window_frame.h"

#include <QCursor>
#include <exception>

namespace platform {
namespace {
// Holds state shared by the whole process and wraps Qt's event delivery. Posted messages wait in
// Qt's queue until the event loop or ProcessMessages runs them, and both deliver through
// Application::notify, where a std::exception ends in a box. The cursor and title are plain
// globals, so they can be set and read without an application object.
int g_cursor = crDefault;
QString g_title;
}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        MessageBox(activeWindow(), QString::fromLocal8Bit(e.what()), ApplicationTitle(), MB_OK | MB_ICONERROR);
    }
    // After an exception the event counts as not handled.
    return false;
}

void SetScreenCursor(int cursor) {
    g_cursor = cursor;
    if (!qApp) return;
    // Qt keeps a stack of override cursors, so it is popped until empty; changing the top one in
    // the next branch keeps repeated calls from growing the stack.
    if (cursor == crDefault) {
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    } else if (QApplication::overrideCursor()) {
        QApplication::changeOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
}

int ScreenCursor() { return g_cursor; }

void SetApplicationTitle(const QString& title) { g_title = title; }

QString ApplicationTitle() { return g_title; }

void ResetPlatformState() {
    SetScreenCursor(crDefault);
    g_title.clear();
    SetMessageBoxHandler({});
    SetModalHandler({});
    SetFileDialogHandler({});
    SetFontDialogHandler({});
    SetShellHandler({});
    SetHttpTimeouts({});
    SetPortLibraryPath({});
    SetPerformanceCounterHook({});
    SetWaveBackend(nullptr);
    RestoreReplaceFileCalls();
    SimulateWindowFrames(std::nullopt);
}

void ProcessMessages() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void PostMessage(QObject* window, MessageId message, std::uintptr_t wParam, std::intptr_t lParam) {
    // The queue takes ownership and deletes the event after delivery, so it must come from the
    // heap.
    QCoreApplication::postEvent(window, new MessageEvent(message, wParam, lParam));
}

}  // namespace platform
