#pragma once
// Starting documents and programs from the desktop. Documents and addresses
// open with the desktop's default handler (xdg-open); programs are started
// directly with an argument vector, never through a shell, so a path with
// blanks or quotes reaches the program as one argument. Nothing started is
// waited for.

#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// Opens a document or an address; false when no handler could be started.
bool ShellOpenDocument(const QString& documentOrAddress);
// Starts a program by its path (or a name found on PATH) with these
// arguments; false when it could not be started.
bool ShellStartProgram(const QString& program, const QStringList& arguments);
// The full path of a program found on PATH, or empty.
QString FindProgramOnPath(const QString& name);

struct ShellLaunch {
    QString program;        // "xdg-open" for documents
    QStringList arguments;
};
// Tests see every launch instead of a started process; the handler's result
// is what the call returns. Empty restores real launches.
using ShellHandler = std::function<bool(const ShellLaunch&)>;
void SetShellHandler(ShellHandler handler);

}  // namespace platform
