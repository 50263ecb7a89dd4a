// Any bytes must read as a random-source file, raw or text (the first byte
// chooses), without a crash, a hang or a write past the block, and block
// after block must give what the bytes hold: raw, each pair of bytes as a
// signed little-endian number; text, each decimal line as its number, a
// line of no number as an error naming its line, a comment skipped, and an
// empty line ending the block.

#include "random/random_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "random-source file: %s\n", what);
        std::abort();
    }
}

constexpr std::int32_t kMax = 64;

void CheckRaw(std::string_view bytes, std::FILE* in) {
    std::int16_t values[kMax + 1];
    values[kMax] = 0x5A5A;
    std::int32_t line = 0;
    std::size_t at = 0;
    for (;;) {
        const RandomFileBlock block = ReadRandomFileBlock(in, false, values, kMax, line);
        Check(values[kMax] == 0x5A5A, "write past the block");
        const std::size_t pairs = (bytes.size() - at) / 2;
        Check(block.count == std::int32_t(std::min<std::size_t>(pairs, kMax)), "values of a raw block");
        for (std::int32_t i = 0; i < block.count; ++i, at += 2)
            Check(values[i] == std::int16_t(std::uint16_t(std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8)),
                  "raw value");
        if (block.count < kMax) break;
    }
}

// A line that is a plain decimal number, with an optional minus sign.
bool PlainDecimal(std::string_view s) {
    if (!s.empty() && s.front() == '-') s.remove_prefix(1);
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

bool HasDigit(std::string_view s) { return s.find_first_of("0123456789") != std::string_view::npos; }

// Text: the lines as the format has them (LF or CR LF). Lines whose reading
// is the reader's own choice (blanks, a '+', a NUL byte that ends a C
// string) stop the comparison there.
void CheckText(std::string_view bytes, std::FILE* in) {
    std::vector<std::string> lines;
    for (std::string_view rest = bytes; !rest.empty();) {
        const std::size_t lf = rest.find('\n');
        std::string l(rest.substr(0, lf));
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(std::move(l));
        rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
    }
    std::int16_t values[kMax + 1];
    values[kMax] = 0x5A5A;
    std::int32_t line = 0;
    std::size_t next = 0;  // the next line of the file to be read
    for (;;) {
        // What the block must hold, from the lines.
        std::vector<std::int16_t> expected;
        std::size_t badLine = 0;  // 1-based; 0: none
        for (; next < lines.size() && expected.size() < std::size_t(kMax) && !badLine; ++next) {
            const std::string& l = lines[next];
            if (l.find('\0') != std::string::npos) return;
            if (l.empty()) {
                ++next;
                break;
            }
            if (l.front() == ';') continue;
            if (PlainDecimal(l)) {
                const long long v = std::strtoll(l.c_str(), nullptr, 10);  // saturates: out of range either way
                if (v >= -32768 && v <= 32767)
                    expected.push_back(std::int16_t(v));
                else
                    badLine = next + 1;
            } else if (HasDigit(l)) {
                return;  // how much of such a line is a number is the reader's own rule
            } else {
                badLine = next + 1;
            }
        }
        const RandomFileBlock block = ReadRandomFileBlock(in, true, values, kMax, line);
        Check(values[kMax] == 0x5A5A, "write past the block");
        if (badLine) {
            Check(block.count == -1 && !block.error.empty(), "a line of no number, or out of range, is an error");
            Check(line == std::int32_t(badLine), "the error names the line of the file");
            return;
        }
        Check(block.count == std::int32_t(expected.size()), "count of a text block");
        for (std::size_t i = 0; i < expected.size(); ++i) Check(values[i] == expected[i], "value of a text line");
        if (next >= lines.size() && block.count < kMax) return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool text = data[0] & 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::FILE* in = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    if (!in) return 0;
    if (text)
        CheckText(bytes, in);
    else
        CheckRaw(bytes, in);
    std::fclose(in);
    return 0;
}
