/*
 * Starts documents and programs as detached processes. Both public calls refuse an empty name and
 * then meet in Launch, which hands the request to the installed handler or, without one, to Spawn.
 */
#include "platform/shell.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform {
namespace {

ShellHandler& Handler() {
    // Built on first use, so SetShellHandler works even during static initialisation.
    static ShellHandler handler;
    return handler;
}

// QProcess starts the program detached with its argument vector (no shell)
// and reports whether it could be started.
bool Spawn(const QString& program, const QStringList& arguments) {
    // A name with a slash is taken as a path; a bare name is looked up on PATH, and an empty
    // result means not found.
    const QString path = program.contains('/') ? program : FindProgramOnPath(program);
    if (path.isEmpty() || !QFileInfo(path).isExecutable()) return false;
    return QProcess::startDetached(path, arguments);
}

bool Launch(const QString& program, const QStringList& arguments) {
    if (Handler()) return Handler()(ShellLaunch{program, arguments});
    return Spawn(program, arguments);
}

}  // namespace

bool ShellOpenDocument(const QString& documentOrAddress) {
    if (documentOrAddress.isEmpty()) return false;
    return Launch(QStringLiteral("xdg-open"), {documentOrAddress});
}

bool ShellStartProgram(const QString& program, const QStringList& arguments) {
    if (program.isEmpty()) return false;
    return Launch(program, arguments);
}

QString FindProgramOnPath(const QString& name) { return QStandardPaths::findExecutable(name); }

void SetShellHandler(ShellHandler handler) { Handler() = std::move(handler); }

}  // namespace platform
