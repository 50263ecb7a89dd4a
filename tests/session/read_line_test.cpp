#include "session/read_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_literals;

std::vector<std::string> LinesInMemory(const std::string& bytes) {
    std::string_view rest = bytes, line;
    std::vector<std::string> lines;
    while (NextLine(rest, line)) lines.emplace_back(line);
    return lines;
}

std::vector<std::string> AllLines(const std::string& bytes) {
    std::FILE* f = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    std::vector<std::string> lines;
    std::string line;
    while (ReadLine(f, line)) lines.push_back(line);
    std::fclose(f);
    return lines;
}

TEST(ReadLine, SplitsLinesOfEveryEnding) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"last line without break", {"last line without break"}},
        {"\n", {""}},
        {"", {}},
        {"x\r", {"x"}},
        // A NUL is a character of its line, never its end.
        {"1\n12\0x\n5\n"s, {"1", "12\0x"s, "5"}},
        {"\0\n\0\0\r\n"s, {"\0"s, "\0\0"s}},
        {"a\0"s, {"a\0"s}},
    };
    // The same lines from a stream and from bytes held in memory.
    for (const Case& c : cases) {
        EXPECT_EQ(AllLines(c.bytes), c.lines) << c.bytes;
        EXPECT_EQ(LinesInMemory(c.bytes), c.lines) << c.bytes;
    }
}

// Lines longer than one 255-character piece, also with the break on a piece border.
TEST(ReadLine, JoinsPiecesOfLongLines) {
    for (std::size_t n : {254u, 255u, 256u, 510u, 10000u}) {
        const std::string longLine(n, 'q');
        EXPECT_EQ(AllLines(longLine + "\r\nz\n"), (std::vector<std::string>{longLine, "z"})) << n;
        EXPECT_EQ(AllLines(longLine + "\nz"), (std::vector<std::string>{longLine, "z"})) << n;
        const std::string withNul = longLine + "\0"s + longLine;
        EXPECT_EQ(AllLines(withNul + "\nz"), (std::vector<std::string>{withNul, "z"})) << n;
    }
}

}  // namespace
