// Scaling each source's raw value to 0..n-1, the logistic step, packing bits,
// and the texts of the random-number log.

#include "random/random_formulas.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

std::int32_t ProgramRandomValue() { return static_cast<std::int32_t>(::random()); }

std::int32_t ScaleUniform31(std::int64_t v, std::int32_t n) {
    if (n <= 0) return 0;
    v = std::clamp<std::int64_t>(v, 0, 0x7FFFFFFF);
    // The clamped v is below 2^31, so the product is below n * 2^31 and the shift gives at most
    // n-1; v = 2^30 with n = 10 gives 5.
    return static_cast<std::int32_t>((v * n) >> 31);
}

std::int32_t ScaleSample16(std::int16_t s, std::int32_t n) {
    if (n <= 0) return 0;
    // The offset moves the sample to 0..65535; s = 0 with n = 10 gives 327680 >> 16 = 5.
    return static_cast<std::int32_t>(((std::int64_t(s) + 32768) * n) >> 16);
}

std::int32_t ScaleFractal(long double x, std::int32_t n) {
    // The negated comparison also catches NaN, for which x >= 0 is false.
    if (n <= 0 || !(x >= 0)) return 0;
    const long double product = static_cast<long double>(n) * x;
    if (!(product < n)) return n - 1;
    return static_cast<std::int32_t>(product);
}

std::int32_t RemainderOf(std::int64_t v, std::int32_t n) {
    if (n <= 0) return 0;
    std::int64_t r = v % n;
    // With v = -7 and n = 5 the remainder is -2, which becomes 3.
    if (r < 0) r += n;
    return static_cast<std::int32_t>(r);
}

std::int32_t ScaleBits32(std::uint32_t u, std::int32_t n) {
    if (n <= 0) return 0;
    return static_cast<std::int32_t>((std::uint64_t(u) * std::uint64_t(n)) >> 32);
}

long double LogisticStep(long double r, long double x) { return (r * x) * (1.0L - x); }

void BitPacker::Append(int bit) {
    lastBit_ = bit;
    // After 32 calls the first bit has reached the top.
    bits_ = (bits_ << 1) | std::uint32_t(bit);
}

void BitPacker::Push(std::int32_t value, std::int32_t& previous) {
    Append(value > previous ? 1 : value < previous ? 0 : lastBit_);
    previous = value;
}

void BitPacker::Push(long double value, long double& previous) {
    int bit;
    // NaN must be tested first: both comparisons below would be false and repeat the last bit.
    if (std::isnan(value)) bit = 1;
    else if (std::isnan(previous)) bit = 0;
    else bit = value > previous ? 1 : value < previous ? 0 : lastBit_;
    Append(bit);
    previous = value;
}

std::string BitsLogText(std::uint32_t bits) { return std::to_string(static_cast<std::int32_t>(bits)); }

std::string RealLogText(long double x) {
    if (std::isnan(x)) return "NAN";
    if (std::isinf(x)) return x > 0 ? "INF" : "-INF";
    if (x == 0) return "0";

    // 15 significant digits, correctly rounded, as "d.ddddddddddddddde[+-]x".
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific, 14);
    if (ec != std::errc()) return "NAN";
    const std::string_view text(buffer, std::size_t(end - buffer));
    const std::size_t e = text.find('e');
    const bool negative = text.front() == '-';
    std::string digits;
    for (char c : text.substr(0, e))
        if (c >= '0' && c <= '9') digits += c;
    int exponent = 0;
    // from_chars accepts a minus sign but no plus, so a '+' is skipped.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    // Digits "15" give "0.0015" at exponent -3 and "1500" at 3; "1234" at 1 gives "12.34".
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            out += "0.";
            out.append(std::size_t(-exponent - 1), '0');
            out += digits;
        } else if (digits.size() <= std::size_t(exponent) + 1) {
            out += digits;
            out.append(std::size_t(exponent) + 1 - digits.size(), '0');
        } else {
            out += digits.substr(0, std::size_t(exponent) + 1);
            out += '.';
            out += digits.substr(std::size_t(exponent) + 1);
        }
    } else {
        out += digits.front();
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'E';
        out += std::to_string(exponent);
    }
    return out;
}

std::string LogLine(std::string_view text) {
    std::string line(text);
    line += "\r\n";
    return line;
}
