#pragma once
// The simulated port library's script entries, which tests find with dlsym
// in the library that the program loaded.

#include <cstdint>

extern "C" {
// The three BIOS port-table words (0 for none).
using PortSimSetBiosFn = void (*)(std::uint16_t lpt1, std::uint16_t lpt2, std::uint16_t lpt3);
// The status bytes that successive Inp32 calls return, repeated from the
// start when used up; an empty script reads 0.
using PortSimSetStatusFn = void (*)(const std::uint8_t* bytes, int count);
// Called at every Inp32 with the port asked for, before it answers.
using PortSimSetReadCallbackFn = void (*)(void (*callback)(void* user, std::uint16_t port), void* user);
// Number of Inp32 calls since the last script.
using PortSimReadsFn = int (*)();
}
