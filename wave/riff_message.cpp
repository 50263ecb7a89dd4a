#include "platform/dialogs.h"
#include "wave/riff.h"

#include <QApplication>

// Apart from riff.cpp so that the chunk walking builds without the widgets.
void RiffChunkNotFound(const QString& id) {
    platform::MessageBox(QApplication::activeWindow(), "Cannot find '" + id + "' chunk.", "Error in RIFF file",
                         platform::MB_OK | platform::MB_ICONERROR);
}
