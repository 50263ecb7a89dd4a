#pragma once
// The arithmetic of GetRandomNumber: how each random source's raw value
// becomes a number in 0..n-1, the bitwise conversion of 32 raw values into
// one, the logistic-map step of the fractal source and the log line. The
// buffers, the abort flag and the source selection stay in TFormMain.
//
// Every caller indexes tables or adds the result to frame positions, so each
// formula returns a value in 0..n-1 whatever the raw value is (a fractal
// population of 1.0, NaN or beyond, a negative number from the Internet
// service). For n <= 0 there is no such value; every formula then returns 0,
// the same value a failed draw gives.

#include <cstdint>
#include <string>
#include <string_view>

// The next value of the program's 31-bit generator (random()), 0..2^31-1.
// Seeded once by the main window with srandom().
std::int32_t ProgramRandomValue();

// Pseudo-random and manual sources: (v * n) div 2^31, v in 0..2^31-1.
// A v outside that range is clamped into it.
std::int32_t ScaleUniform31(std::int64_t v, std::int32_t n);

// Sound-card and file sources: ((s + 32768) * n) div 2^16 of a signed
// 16-bit sample.
std::int32_t ScaleSample16(std::int16_t s, std::int32_t n);

// Fractal source: n * x in extended precision, truncated toward zero.
// x outside [0, 1) would leave the range: NaN and values below 0 give 0,
// values at or above 1 give n - 1, and so does a product that rounds up to n.
std::int32_t ScaleFractal(long double x, std::int32_t n);

// Internet source: the remainder of v divided by n. A negative v, which the
// service never sends but a broken or hostile peer might, is brought into
// 0..n-1 by adding n to its (truncated, negative) remainder.
std::int32_t RemainderOf(std::int64_t v, std::int32_t n);

// Parallel-port source and the bitwise conversion: (u * n) div 2^32.
std::int32_t ScaleBits32(std::uint32_t u, std::int32_t n);

// One step of the logistic map, (r * x) * (1 - x), in extended precision in
// that order.
long double LogisticStep(long double r, long double x);

// Packs 32 raw values into one number, the first value giving the most
// significant bit: a value greater than the previous one gives 1, a smaller
// one 0, an equal one repeats the last bit (0 at the start of each packing).
// The previous value is the caller's and lives across packings and calls.
class BitPacker {
public:
    void Push(std::int32_t value, std::int32_t& previous);
    // NaN counts as greater than any number: a NaN value gives 1, a number
    // after a NaN gives 0, two NaNs in a row give 1.
    void Push(long double value, long double& previous);
    std::uint32_t Bits() const { return bits_; }

private:
    void Append(int bit);
    std::uint32_t bits_ = 0;
    int lastBit_ = 0;
};

// Log texts of the raw values. Integers are written in decimal with
// std::to_string; these two need a rule of their own.
// 32 packed or port bits as a signed 32-bit number (all bits set give "-1").
std::string BitsLogText(std::uint32_t bits);
// A real in the general format: up to 15 significant digits, trailing zeros
// dropped, '.' whatever the locale; fixed notation from 1E-5 up to below
// 1E15, else "1.5E-7" / "2E20"; "NAN", "INF", "-INF".
std::string RealLogText(long double x);

// One line of the random-number log or dump file as it is written to disk.
std::string LogLine(std::string_view text);
