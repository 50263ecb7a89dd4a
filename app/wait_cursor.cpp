// The hourglass cursor of a long in-place computation.

#include "app/wait_cursor.h"

#include "platform/application.h"

CWaitCursor::CWaitCursor() { platform::SetScreenCursor(platform::crHourGlass); }

CWaitCursor::~CWaitCursor() { platform::SetScreenCursor(platform::crDefault); }
