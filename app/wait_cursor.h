#pragma once
// The hourglass cursor of a long in-place computation.

// Shown while a long in-place computation runs; the destructor sets the
// default cursor, not the one that showed before, also on an exception.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};
