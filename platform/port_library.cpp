// Loading the port-access library by its full path, and the high-resolution counter.

#include "platform/port_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>

namespace platform {

namespace {
std::string g_libraryPath;
PerformanceCounterHook g_counter;
}  // namespace

std::string ProgramFolder() {
    char buffer[4096];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "./";
    std::string path(buffer, std::size_t(n));
    // "/opt/app/tool" gives "/opt/app/"; the kept slash lets a file name be appended directly.
    return path.substr(0, path.rfind('/') + 1);
}

std::string PortLibraryPath() { return g_libraryPath.empty() ? ProgramFolder() + kPortLibraryName : g_libraryPath; }

void SetPortLibraryPath(const std::string& fullPath) { g_libraryPath = fullPath; }

bool LoadPortLibrary(const std::string& fullPath, PortLibrary& library) {
    if (fullPath.empty() || fullPath.front() != '/') return false;
    // RTLD_NOW makes an unresolved function fail here instead of at its first call.
    library.handle = ::dlopen(fullPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library.handle) return false;
    library.Inp32 = reinterpret_cast<Inp32Fn>(::dlsym(library.handle, "Inp32"));
    if (!library.Inp32) return false;
    library.Out32 = reinterpret_cast<Out32Fn>(::dlsym(library.handle, "Out32"));
    if (!library.Out32) return false;
    library.ReadMemShort = reinterpret_cast<ReadMemShortFn>(::dlsym(library.handle, "ReadMemShort"));
    return library.ReadMemShort != nullptr;
}

bool QueryPerformanceFrequency(std::int64_t& frequency) {
    if (g_counter.read) {
        frequency = g_counter.frequency;
        return frequency > 0;
    }
    // Counts are nanoseconds, matching the cast in QueryPerformanceCounter.
    frequency = 1000000000;
    return true;
}

bool QueryPerformanceCounter(std::int64_t& count) {
    if (g_counter.read) {
        count = g_counter.read(g_counter.user);
        return true;
    }
    count = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now().time_since_epoch())
                .count();
    return true;
}

void SetPerformanceCounterHook(PerformanceCounterHook hook) { g_counter = hook; }

}  // namespace platform
