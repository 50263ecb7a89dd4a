/*
 * Checks the conversions that turn a raw random value into an index from 0 to n - 1, and the texts
 * in which such values are logged. The scaling formulas are fed the ends of their input range and
 * values beyond them, because an index below 0 or equal to n is the error guarded against. The
 * BitPacker tests push 32 values to build one word; the caller owns the previous value that a push
 * compares with and replaces, so it outlives the packer.
 */
#include "random/random_formulas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

constexpr std::int32_t kMaxN = std::numeric_limits<std::int32_t>::max();
// 65536 and 65537 lie on both sides of the number of distinct 16-bit values, and kMaxN makes the
// products as large as an int32 bound can. Any bound added here must be positive, because the
// loops expect results below n.
const std::vector<std::int32_t> kBounds{1, 2, 3, 10, 1000, 65536, 65537, 1'000'000'000, kMaxN};

}  // namespace

// --- the formulas at their ends ---

TEST(RandomFormulas, BoundOfOneAlwaysGivesZero) {
    for (std::int64_t v : {0LL, 1LL, 0x7FFFFFFFLL}) EXPECT_EQ(ScaleUniform31(v, 1), 0);
    for (std::int16_t s : {std::int16_t(-32768), std::int16_t(0), std::int16_t(32767)}) EXPECT_EQ(ScaleSample16(s, 1), 0);
    for (long double x : {0.0L, 0.5L, std::nextafter(1.0L, 0.0L)}) EXPECT_EQ(ScaleFractal(x, 1), 0);
    for (std::int64_t v : {-7LL, 0LL, 12345LL}) EXPECT_EQ(RemainderOf(v, 1), 0);
    for (std::uint32_t u : {0u, 0x80000000u, 0xFFFFFFFFu}) EXPECT_EQ(ScaleBits32(u, 1), 0);
}

TEST(RandomFormulas, PseudoRandomAndManualValuesScaleByTwoToThe31) {
    // The product is divided by 2^31 and truncated: 10^9 less 10^9 / 2^31 is about 999999999.53,
    // which gives 999999999. The bound itself is never reached.
    EXPECT_EQ(ScaleUniform31(0x7FFFFFFF, 1'000'000'000), 999'999'999);
    EXPECT_EQ(ScaleUniform31(0, 1'000'000'000), 0);
    EXPECT_EQ(ScaleUniform31(0x40000000, 10), 5);
    // (2^31 - 1)^2 still fits in 64 bits; divided by 2^31 it is a little over 2^31 - 2, which is
    // kMaxN - 1.
    EXPECT_EQ(ScaleUniform31(0x7FFFFFFF, kMaxN), kMaxN - 1);
}

TEST(RandomFormulas, SamplesScaleFromTheirOffsetValue) {
    EXPECT_EQ(ScaleSample16(-32768, 1000), 0);
    // Adding 32768 moves the sample to 0..65535, so 0 becomes 32768, and 32768 * 1000 / 65536 is
    // 500.
    EXPECT_EQ(ScaleSample16(0, 1000), 500);
    // The highest sample gives n - n / 65536, which truncates to n - 1 as long as n is at most
    // 65536.
    for (std::int32_t n : {2, 3, 1000, 65535, 65536}) EXPECT_EQ(ScaleSample16(32767, n), n - 1) << n;
    // Above 65536 a single sample can't reach all indexes: here the top result is 2147450879,
    // 32768 below kMaxN. The LL keeps the expected product from overflowing 32 bits.
    EXPECT_EQ(ScaleSample16(32767, kMaxN), std::int32_t((65535LL * kMaxN) >> 16));
}

TEST(RandomFormulas, PortBitsAllSetGiveTheLastValueAndLogAsMinusOne) {
    for (std::int32_t n : kBounds) EXPECT_EQ(ScaleBits32(0xFFFFFFFFu, n), n - 1) << n;
    EXPECT_EQ(ScaleBits32(0x80000000u, 10), 5);
    EXPECT_EQ(BitsLogText(0xFFFFFFFFu), "-1");
    EXPECT_EQ(BitsLogText(0x80000000u), "-2147483648");
    EXPECT_EQ(BitsLogText(0x7FFFFFFFu), "2147483647");
}

TEST(RandomFormulas, ServiceValuesAreTakenModuloTheBound) {
    // A batch fetched for n = 1000 used later with n = 10.
    EXPECT_EQ(RemainderOf(987, 10), 7);
    EXPECT_EQ(RemainderOf(999, 1000), 999);
    EXPECT_EQ(RemainderOf(1000, 1000), 0);
}

// --- values that would leave 0..n-1 ---

TEST(RandomFormulas, NegativeServiceValuesStayInRange) {
    // The % of C++ takes the sign of the dividend, so -7 % 10 is -7 and needs n added to become 3.
    EXPECT_EQ(RemainderOf(-7, 10), 3);
    // The remainder is already 0 here; adding n to it as well would give 10, which is out of
    // range.
    EXPECT_EQ(RemainderOf(-10, 10), 0);
    for (std::int32_t n : kBounds) {
        for (std::int64_t v : {std::int64_t(std::numeric_limits<std::int32_t>::min()), std::int64_t(-1),
                               std::int64_t(kMaxN), std::numeric_limits<std::int64_t>::min()}) {
            const std::int32_t r = RemainderOf(v, n);
            EXPECT_GE(r, 0) << v << " mod " << n;
            EXPECT_LT(r, n) << v << " mod " << n;
        }
    }
}

TEST(RandomFormulas, FractalPopulationOutsideTheUnitIntervalStaysInRange) {
    const long double inf = std::numeric_limits<long double>::infinity();
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    struct Case {
        long double x;
        std::int32_t expected;  // with n = 10
    };
    // Converting NaN, an infinity or a too large real to an integer is undefined in C++, so these
    // have to be caught before the conversion. Values from 1 upwards give the last index, 9;
    // negative ones and NaN give 0.
    for (const Case c : {Case{1.0L, 9}, Case{1.5L, 9}, Case{inf, 9}, Case{-0.25L, 0}, Case{-inf, 0}, Case{nan, 0},
                         Case{-0.0L, 0}, Case{0.999L, 9}, Case{0.05L, 0}, Case{0.5L, 5}})
        EXPECT_EQ(ScaleFractal(c.x, 10), c.expected) << double(c.x);

    for (std::int32_t n : kBounds) {
        for (long double x : {std::nextafter(1.0L, 0.0L), 1.0L, std::nextafter(1.0L, 2.0L), 1e30L, inf, nan, -1e-30L}) {
            const std::int32_t r = ScaleFractal(x, n);
            EXPECT_GE(r, 0) << double(x) << " n " << n;
            EXPECT_LT(r, n) << double(x) << " n " << n;
        }
    }
}

TEST(RandomFormulas, FractalPopulationTruncatesTheExtendedProduct) {
    // Truncation makes this sensitive to precision: a product a hair below 950000000 would give
    // 949999999.
    EXPECT_EQ(ScaleFractal(0.95L, 1'000'000'000), 950'000'000);
    EXPECT_EQ(ScaleFractal(0.99L, 10), 9);
    EXPECT_EQ(ScaleFractal(0.5L, 3), 1);
    EXPECT_EQ(ScaleFractal(std::nextafter(1.0L, 0.0L), kMaxN), kMaxN - 1);
}

TEST(RandomFormulas, LogisticMapFromOneHalfWithFourReachesOneThenZero) {
    const long double x1 = LogisticStep(4.0L, 0.5L);
    EXPECT_EQ(x1, 1.0L);
    // The map can reach exactly 1, for which 1 * 1000 would be out of range, so the result is
    // capped at 999.
    EXPECT_EQ(ScaleFractal(x1, 1000), 999);
    const long double x2 = LogisticStep(4.0L, x1);
    EXPECT_EQ(x2, 0.0L);
    EXPECT_EQ(LogisticStep(4.0L, x2), 0.0L);
    EXPECT_EQ(ScaleFractal(x2, 1000), 0);
    EXPECT_EQ(LogisticStep(2.0L, 0.5L), 0.5L);  // the fixed point 1 - 1/r
}

TEST(RandomFormulas, LogisticStepMultipliesRAndXFirst) {
    // At r = 3.8 the map is chaotic: a last bit rounded otherwise by another
    // order of the products grows until the values differ as a whole.
    for (const long double x0 : {0.1L, 0.5L, 0.3L, 0.123456789L}) {
        long double x = x0;
        long double want = x0;
        long double otherOrder = x0;
        for (int step = 1; step <= 1000; ++step) {
            const long double rx = 3.8L * want;
            want = rx * (1.0L - want);
            // The same formula with x * (1 - x) multiplied first. It runs along only to show that
            // the order matters.
            otherOrder = 3.8L * (otherOrder * (1.0L - otherOrder));
            x = LogisticStep(3.8L, x);
            ASSERT_EQ(x, want) << "from " << double(x0) << ", step " << step;
        }
        // If both orders still agreed after 1000 steps, the equality checked in the loop would say
        // nothing about the order used.
        EXPECT_GT(std::fabs(otherOrder - want), 1e-3L) << "the two orders part from " << double(x0);
    }
}

TEST(RandomFormulas, NonPositiveBoundGivesZero) {
    for (std::int32_t n : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
        EXPECT_EQ(ScaleUniform31(0x7FFFFFFF, n), 0) << n;
        EXPECT_EQ(ScaleSample16(32767, n), 0) << n;
        EXPECT_EQ(ScaleFractal(0.75L, n), 0) << n;
        EXPECT_EQ(RemainderOf(12345, n), 0) << n;
        EXPECT_EQ(ScaleBits32(0xFFFFFFFFu, n), 0) << n;
    }
}

TEST(RandomFormulas, UniformValueOutsideThirtyOneBitsIsClamped) {
    EXPECT_EQ(ScaleUniform31(-1, 100), 0);
    // 2^31 is one too many: unclamped it would scale to 100. Held at 2^31 - 1 it gives 99.99,
    // truncated to 99.
    EXPECT_EQ(ScaleUniform31(std::int64_t(1) << 31, 100), 99);
    // The value must be clamped before the multiplication, since this product would overflow 64
    // bits.
    EXPECT_EQ(ScaleUniform31(std::numeric_limits<std::int64_t>::max(), kMaxN), kMaxN - 1);
}

TEST(RandomFormulas, ProgramGeneratorDrawsThirtyOneBits) {
    ::srandom(12345);
    std::int32_t highest = 0;
    for (int i = 0; i < 10000; ++i) {
        const std::int32_t v = ProgramRandomValue();
        ASSERT_GE(v, 0);
        highest = std::max(highest, v);
    }
    EXPECT_GT(highest, 1 << 30);  // the top bit of the 31 is used
}

// --- the bitwise conversion ---

TEST(BitPacker, FirstValueGivesTheMostSignificantBit) {
    BitPacker packer;
    std::int32_t previous = 0;
    packer.Push(std::int32_t(5), previous);
    // Pushes 3, 2, ... down to -27, each below the one before, so 31 zeros follow and move the
    // first bit up to bit 31.
    for (int i = 1; i < 32; ++i) packer.Push(std::int32_t(4 - i), previous);
    EXPECT_EQ(packer.Bits(), 0x80000000u);
    EXPECT_EQ(previous, 4 - 31);
}

TEST(BitPacker, ValuesEqualToThePreviousOneGiveZero) {
    BitPacker packer;
    std::int32_t previous = 77;
    // There is no earlier bit to repeat in a new packer, so an equal first value counts as 0.
    for (int i = 0; i < 32; ++i) packer.Push(std::int32_t(77), previous);
    EXPECT_EQ(packer.Bits(), 0u);
    EXPECT_EQ(ScaleBits32(packer.Bits(), 1000), 0);
}

TEST(BitPacker, EqualValueRepeatsTheLastBit) {
    BitPacker packer;
    std::int32_t previous = 0;
    // up, equal, equal, down, equal, up, then 26 rising values
    for (std::int32_t v : {1, 1, 1, 0, 0, 3}) packer.Push(v, previous);
    for (std::int32_t v = 4; v < 30; ++v) packer.Push(v, previous);
    // Dropping the 26 later bits leaves the first six in order of arrival: 1, 1, 1, 0, 0, 1.
    EXPECT_EQ(packer.Bits() >> 26, 0b111001u);
    EXPECT_EQ(packer.Bits() & 0x3FFFFFFu, 0x3FFFFFFu);
}

TEST(BitPacker, PreviousValueCarriesOverToTheNextPacking) {
    std::int32_t previous = 0;
    BitPacker first;
    for (std::int32_t v = 1; v <= 32; ++v) first.Push(v, previous);
    EXPECT_EQ(first.Bits(), 0xFFFFFFFFu);
    BitPacker second;
    // With previous still 32, the value 31 gives 0 and the equal ones repeat it. Starting again
    // from 0 would give 1 and so a word of ones.
    second.Push(std::int32_t(31), previous);  // below the 32 left behind
    for (int i = 1; i < 32; ++i) second.Push(std::int32_t(31), previous);
    EXPECT_EQ(second.Bits(), 0u);
}

TEST(BitPacker, NanPopulationComparesAsGreater) {
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    long double previous = 0.5L;
    BitPacker packer;
    packer.Push(nan, previous);   // NaN: 1
    packer.Push(0.25L, previous); // a number after NaN: 0
    packer.Push(nan, previous);   // 1
    packer.Push(nan, previous);   // 1
    for (int i = 4; i < 32; ++i) packer.Push(0.25L, previous);  // 0, then equal: 0 ...
    EXPECT_EQ(packer.Bits() >> 28, 0b1011u);
    EXPECT_EQ(packer.Bits() & 0x0FFFFFFFu, 0u);
    EXPECT_EQ(previous, 0.25L);
}

TEST(BitPacker, ExtendedComparisonSeesDifferencesBelowDoublePrecision) {
    long double previous = 0.5L;
    BitPacker packer;
    packer.Push(std::nextafter(0.5L, 1.0L), previous);
    // After a single push the bit is still the lowest one. Where long double is wider than double,
    // narrowing would make both values equal and the bit 0.
    EXPECT_EQ(packer.Bits(), 1u);
}

// --- log texts ---

TEST(LogText, RealsInTheGeneralFormat) {
    struct Case {
        long double x;
        const char* text;
    };
    // Fifteen significant digits are kept, so sixteen nines round to 1, and 1e15, which needs
    // sixteen digits, changes to exponent form. Small values change between 0.00001 and 1E-6.
    // Negative zero loses its sign.
    for (const Case c : {Case{0.5L, "0.5"}, Case{1.0L, "1"}, Case{0.0L, "0"}, Case{-0.0L, "0"},
                         Case{0.95L, "0.95"}, Case{1.0L / 3, "0.333333333333333"}, Case{2.0L / 3, "0.666666666666667"},
                         Case{0.00001L, "0.00001"}, Case{0.000001L, "1E-6"}, Case{1.5e-7L, "1.5E-7"},
                         Case{-0.25L, "-0.25"}, Case{123456789012345.0L, "123456789012345"}, Case{1e15L, "1E15"},
                         Case{3.8L, "3.8"}, Case{0.9999999999999999L, "1"}, Case{12.5L, "12.5"},
                         Case{std::numeric_limits<long double>::quiet_NaN(), "NAN"},
                         Case{std::numeric_limits<long double>::infinity(), "INF"},
                         Case{-std::numeric_limits<long double>::infinity(), "-INF"}})
        EXPECT_EQ(RealLogText(c.x), c.text) << double(c.x);
}

TEST(LogText, LineEndsInCarriageReturnLineFeed) {
    EXPECT_EQ(LogLine("-1"), "-1\r\n");
    EXPECT_EQ(LogLine(""), "\r\n");
}
