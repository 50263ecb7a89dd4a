#pragma once
// The folder the program was started in. A name given as text (on the
// command line, in a drop) that is not absolute means a file below it, and
// is made absolute at once: stored as given (the last sound, a session's
// sound, a dialog's folder) it would name another file, or none, when the
// program next starts elsewhere.

#include <QString>

namespace platform {

// Takes the working folder as the start folder; called once as the program
// starts. The shell's $PWD is kept when it names that folder, so a folder
// reached through a link keeps the name the user knows it by.
void RememberStartFolder();

// The name itself when it is absolute or empty, else the start folder
// (remembered now when it was not) followed by the name, without a leading
// "./". Nothing else is cleaned and no link is resolved: "a/../b" stays, as
// the system would follow it. Bytes that are not UTF-8 are kept. Unchanged
// when the start folder is unknown.
QString AbsoluteFileName(const QString& name);

}  // namespace platform
