// Opening documents with the desktop's handler and starting programs without a shell.

#include "platform/shell.h"

#include "platform/byte_text.h"

#include <QStandardPaths>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace platform {
namespace {

ShellHandler& Handler() {
    // Built on first use, so SetShellHandler works even during static initialisation.
    static ShellHandler handler;
    return handler;
}

// Started as a grandchild (so that no zombie is left) with its path and
// arguments as bytes: QProcess would turn bytes that are not UTF-8 (a
// folder named under Latin-1) into U+FFFD, and the file would not be found.
// Between fork and exec only async-signal-safe calls are made.
bool Spawn(const QString& program, const QStringList& arguments) {
    const QString path = program.contains('/') ? program : FindProgramOnPath(program);
    if (!IsFile(path)) return false;
    std::vector<std::string> args{BytesFromText(path)};
    for (const QString& a : arguments) args.push_back(BytesFromText(a));
    if (::access(args[0].c_str(), X_OK) != 0) return false;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The exec's failure comes back through a pipe that a successful exec closes.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::execv(argv[0], argv.data());
            const int error = errno;
            [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    ::close(report[1]);
    bool started = false;
    if (child > 0) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        started = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    int error = 0;
    ssize_t n = 0;
    while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    return started && n == 0;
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
