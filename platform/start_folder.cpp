// The start folder and the names made absolute against it.

#include "platform/start_folder.h"

#include "platform/byte_text.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

bool g_remembered = false;
QString g_startFolder;  // empty when the working folder has no name

std::string WorkingFolder() {
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size())) return buffer.c_str();
        // The folder may have been removed, or its name is out of reach.
        if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
}

// An absolute name without "." or ".." parts, as the shell keeps $PWD.
bool PlainAbsolute(std::string_view path) {
    if (path.empty() || path.front() != '/') return false;
    std::size_t from = 1;
    while (from <= path.size()) {
        std::size_t to = path.find('/', from);
        if (to == std::string_view::npos) to = path.size();
        const std::string_view part = path.substr(from, to - from);
        if (part == "." || part == "..") return false;
        from = to + 1;
    }
    return true;
}

bool SameFolder(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

void RememberStartFolder() {
    g_remembered = true;
    std::string folder = WorkingFolder();
    const char* pwd = std::getenv("PWD");
    if (pwd && PlainAbsolute(pwd) && !folder.empty() && SameFolder(pwd, folder)) folder = pwd;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    g_startFolder = TextFromBytes(folder);
}

QString AbsoluteFileName(const QString& name) {
    if (name.isEmpty() || name.startsWith('/')) return name;
    if (!g_remembered) RememberStartFolder();
    if (g_startFolder.isEmpty()) return name;
    QString relative = name;
    while (relative.startsWith("./")) {
        relative.remove(0, 2);
        while (relative.startsWith('/')) relative.remove(0, 1);
    }
    if (relative.isEmpty() || relative == ".") return g_startFolder;
    return g_startFolder == "/" ? "/" + relative : g_startFolder + "/" + relative;
}

}  // namespace platform
