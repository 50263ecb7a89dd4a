// A simulated port library for tests: scripted BIOS words and status bytes.

#include "portlib/port_api.h"
#include "portlib/port_sim.h"

#include <vector>

namespace {
// These words answer addresses 0x408, 0x40A and 0x40C in that order and stay 0 until a test sets
// them.
std::uint16_t g_bios[3] = {};
std::vector<std::uint8_t> g_status;
// Index of the byte that the next Inp32 returns. It must stay below g_status.size(), so a new
// script sets it back to 0.
std::size_t g_next = 0;
int g_reads = 0;
void (*g_callback)(void*, std::uint16_t) = nullptr;
void* g_user = nullptr;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) void PortSimSetBios(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
    g_bios[0] = a;
    g_bios[1] = b;
    g_bios[2] = c;
}

__attribute__((visibility("default"))) void PortSimSetStatus(const std::uint8_t* bytes, int count) {
    // The bytes are copied, so the caller may free its array afterwards. A negative count acts as
    // 0 and leaves an empty script.
    g_status.assign(bytes, bytes + (count > 0 ? count : 0));
    g_next = 0;
    g_reads = 0;
}

__attribute__((visibility("default"))) void PortSimSetReadCallback(void (*callback)(void*, std::uint16_t),
                                                                   void* user) {
    g_callback = callback;
    g_user = user;
}

__attribute__((visibility("default"))) int PortSimReads() { return g_reads; }

std::uint16_t ReadMemShort(std::uint32_t address) {
    if (address == 0x408) return g_bios[0];
    if (address == 0x40A) return g_bios[1];
    if (address == 0x40C) return g_bios[2];
    return 0;
}

std::uint16_t Inp32(std::uint16_t port) {
    // The callback runs before the script is looked at, so it may install a new one: this call
    // then returns that script's first byte and counts as its read number 1.
    if (g_callback) g_callback(g_user, port);
    ++g_reads;
    if (g_status.empty()) return 0;
    const std::uint8_t b = g_status[g_next];
    // With three bytes the index runs 0, 1, 2 and then 0 again.
    g_next = (g_next + 1) % g_status.size();
    return b;
}

void Out32(std::uint16_t, std::uint16_t) {}

}  // extern "C"
