#pragma once
// Loading the port-access library at run time, and the high-resolution
// counter that times the readings of a port.
//
// The library is always loaded by its full path, never by a bare name, so
// that no library search path can put another one in its place.

#include <cstdint>
#include <string>

namespace platform {

using Inp32Fn = std::uint16_t (*)(std::uint16_t port);
using Out32Fn = void (*)(std::uint16_t port, std::uint16_t value);
using ReadMemShortFn = std::uint16_t (*)(std::uint32_t address);

struct PortLibrary {
    void* handle = nullptr;
    Inp32Fn Inp32 = nullptr;
    Out32Fn Out32 = nullptr;
    ReadMemShortFn ReadMemShort = nullptr;
};

// The library's file name in the program's folder.
inline constexpr const char* kPortLibraryName = "libtromvale_port.so";

// The folder of the running program, with its trailing '/'.
std::string ProgramFolder();

// The full path the program loads the library from: the program's folder
// and kPortLibraryName, unless a test has set another full path.
std::string PortLibraryPath();
void SetPortLibraryPath(const std::string& fullPath);  // empty restores the default

// Loads the library and resolves Inp32, Out32 and ReadMemShort in that order;
// false as soon as one is missing (the entries found before stay set). A
// relative path is refused. The library is never unloaded.
bool LoadPortLibrary(const std::string& fullPath, PortLibrary& library);

// The counter: counts per second and the current count, as steady as the
// system clock allows. Tests may put a scripted counter in its place.
bool QueryPerformanceFrequency(std::int64_t& frequency);
bool QueryPerformanceCounter(std::int64_t& count);
struct PerformanceCounterHook {
    std::int64_t frequency = 0;  // 0: the counter is missing
    std::int64_t (*read)(void* user) = nullptr;
    void* user = nullptr;
};
// A hook with read == nullptr restores the system counter.
void SetPerformanceCounterHook(PerformanceCounterHook hook);

}  // namespace platform
