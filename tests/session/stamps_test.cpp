/*
 * Checks how a local time becomes a text stamp and how such a stamp is read back. FormatDateStamp
 * writes six zero-padded fields, ParseDateStamp turns text into six ints, and each StampCase row
 * sends one text through both the display and the file-name form. The rows and the parse test
 * share one reading rule: a field that cannot be read is 0 and so are those after it, while a
 * number that overflows loses only itself. The last test stands apart and checks the arithmetic of
 * LastHeardSegmentNumber.
 */
#include "session/cutback.h"
#include "session/stamps.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

TEST(DateStamp, LocalTimeIsWrittenAsSixBlankSeparatedFields) {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so month 2 is written as 03; tm_mday counts from
    // 1 and is written as it is.
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 7;
    t.tm_sec = 9;
    EXPECT_EQ(FormatDateStamp(t), "2024 03 05 14 07 09");
    t.tm_year = 999 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 0;
    t.tm_min = 0;
    t.tm_sec = 0;
    EXPECT_EQ(FormatDateStamp(t), "0999 12 31 00 00 00");
}

struct StampCase {
    const char* stamp;
    const char* display;
    const char* fileName;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StampCase; a failing row is then named by its stamp.
void PrintTo(const StampCase& c, std::ostream* os) { *os << '"' << c.stamp << '"'; }

class StampForms : public ::testing::TestWithParam<StampCase> {};

TEST_P(StampForms, DisplayAndFileNameForms) {
    const StampCase& c = GetParam();
    EXPECT_EQ(DateStampToDisplay(c.stamp), c.display) << c.stamp;
    EXPECT_EQ(DateStampToFileName(c.stamp), c.fileName) << c.stamp;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StampForms,
    ::testing::Values(
        StampCase{"2024 03 05 14 07 09", "05.03.2024 14:07:09", "20240305_140709"},
        // Fields are read as integers, whatever their width or spacing.
        StampCase{"2024 3 5 14 7 9", "05.03.2024 14:07:09", "20240305_140709"},
        StampCase{"  2024\t03 05\r\n14 07 09 trailing", "05.03.2024 14:07:09", "20240305_140709"},
        StampCase{"12345 10 20 23 59 59", "20.10.12345 23:59:59", "123451020_235959"},
        // What could not be read shows as 0.
        StampCase{"", "00.00.0000 00:00:00", "00000000_000000"},
        StampCase{"2024 03 05", "05.03.2024 00:00:00", "20240305_000000"},
        StampCase{"2024 03 xx 14 07 09", "00.03.2024 00:00:00", "20240300_000000"},
        StampCase{"05.03.2024 14:07:09", "00.00.0005 00:00:00", "00050000_000000"},
        StampCase{"garbage", "00.00.0000 00:00:00", "00000000_000000"},
        // A field too large for 32 bits reads as 0; the fields after it still read.
        StampCase{"2024 99999999999 05 14 07 09", "05.00.2024 14:07:09", "20240005_140709"},
        // As %d reads them: a sign belongs to the number.
        StampCase{"2024 -3 5 14 7 9", "05.-03.2024 14:07:09", "2024-0305_140709"}));

TEST(DateStamp, ParsedFieldsStopAtTheFirstUnreadableOne) {
    EXPECT_EQ(ParseDateStamp("2024 03 05 14 07 09"), (std::array<int, 6>{2024, 3, 5, 14, 7, 9}));
    // A lone minus sign is no number: the third field and the readable 14 07 09 behind it all
    // become 0.
    EXPECT_EQ(ParseDateStamp("2024 03 - 14 07 09"), (std::array<int, 6>{2024, 3, 0, 0, 0, 0}));
    EXPECT_EQ(ParseDateStamp("-2147483648 2147483647"), (std::array<int, 6>{INT32_MIN, INT32_MAX, 0, 0, 0, 0}));
    // 2147483648 is one above INT32_MAX, so it gives 0, yet the 1 after it still lands in the
    // second field.
    EXPECT_EQ(ParseDateStamp("2147483648 1"), (std::array<int, 6>{0, 1, 0, 0, 0, 0}));
}

TEST(CutBack, TheOldestSegmentInTheRingIsTheLastOneHeard) {
    // The result is the first argument less the second plus 1: 7 - 2 + 1 = 6. It is not held at 1,
    // so 3 - 10 + 1 gives -6.
    EXPECT_EQ(LastHeardSegmentNumber(7, 2), 6);
    EXPECT_EQ(LastHeardSegmentNumber(20, 20), 1);
    EXPECT_EQ(LastHeardSegmentNumber(3, 10), -6);  // stopped during the pre-fill
}

}  // namespace
