// The box that names a RIFF chunk the file lacks.

#include "wave/riff_message.h"

#include "platform/dialogs.h"

#include <QApplication>

void RiffChunkNotFound(const QString& id) {
    platform::MessageBox(QApplication::activeWindow(), "Cannot find '" + id + "' chunk.", "Error in RIFF file",
                         platform::MB_OK | platform::MB_ICONERROR);
}
