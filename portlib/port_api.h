#pragma once
// The entries of the port-access library that the program loads at run time.
// Two builds share them: the real one over the kernel's parallel-port
// drivers, and a simulated one that tests script.
//
// ReadMemShort answers the three words of the PC's BIOS data area that list
// the parallel ports (0x408, 0x40A, 0x40C: the base I/O addresses of the
// first three ports, 0 where there is none) and 0 for every other address.
// Inp32 reads a port byte: at base + 1 the status register of that port.

#include <cstdint>

extern "C" {
std::uint16_t Inp32(std::uint16_t port);
void Out32(std::uint16_t port, std::uint16_t value);
std::uint16_t ReadMemShort(std::uint32_t address);
}
