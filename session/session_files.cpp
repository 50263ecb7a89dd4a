#include "app/main.h"

// A session never outlives the sound it was recorded with. Session files do
// not exist yet, so there is nothing to offer to save before it is freed.
int TFormMain::CloseSession() {
    if (SequenceCount == 0) return 0;
    FreeSessionList();
    SessionFileName.clear();
    SessionWavName.clear();
    SessionRecordMode = false;
    SessionModified = false;
    ShowSessionSequence();
    UpdateSessionControls(0);
    return 0;
}
