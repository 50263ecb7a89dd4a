/*
 * Checks the sample helpers on small hand-made buffers and the time text on chosen durations and
 * on long runs of frame positions. Samples are addressed by a pointer to the channel's first
 * sample, a frame number, the frame size in bytes and the bit width; the zero-crossing test fills
 * its buffers through PutSampleAt, so it relies on what the tests before it establish.
 */
#include "wave/samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <vector>

TEST(FormatTimeText, Durations) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Halves follow the stored double, which lies slightly above or below the written decimal:
    // 0.0005 gives 0.001, but 1.0005 gives 1.000. Seconds that print as 60.000 carry into the
    // minutes and on into the hours, as 3599.9996 does.
    const Case cases[] = {
        {0, "0:00:00.000"},
        {62.5, "0:01:02.500"},
        {3723.5, "1:02:03.500"},
        {0.0225, "0:00:00.022"},  // the seconds are printed, not rounded to milliseconds first
        {0.0015, "0:00:00.002"},
        {0.0005, "0:00:00.001"},
        {0.0004, "0:00:00.000"},
        {1.0005, "0:00:01.000"},
        {59.9994, "0:00:59.999"},
        {59.9995, "0:00:59.999"},
        {119.9995, "0:01:59.999"},
        {3599.9995, "0:59:59.999"},
        {59.9996, "0:01:00.000"},  // never "0:00:60.000"
        {3599.9996, "1:00:00.000"},
        {7199.9996, "2:00:00.000"},
        {1.0, "0:00:01.000"},
        {36000.25, "10:00:00.250"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatTimeText(c.seconds), c.text) << c.seconds;
}

// Every frame position at 8 kHz over two minutes from 0 and around the first
// hour reads as "%d:%02d:%06.3f" of the truncated hours and minutes and the
// rest; where that rest prints as 60.000 the next minute starts instead.
TEST(FormatTimeText, FramePositionsReadAsTheirSecondsPrinted) {
    const std::int64_t rate = 8000;
    // The second run starts at 59:00 and ends at 1:01:00, so it crosses the carry into the hour.
    for (const std::int64_t first : {std::int64_t{0}, 3600 * rate - 60 * rate}) {
        for (std::int64_t frame = first; frame < first + 120 * rate; ++frame) {
            const double s = double(frame) / double(rate);
            const int h = int(s / 3600);
            const int m = int((s - 3600 * h) / 60);
            const double rest = s - (3600 * h + 60 * m);
            char expected[64];
            std::snprintf(expected, sizeof expected, "%d:%02d:%06.3f", h, m, rest);
            const std::string text = FormatTimeText(s);
            // Frame 479999 is 59.999875 s, which prints as 60.000 and must read 0:01:00.000. From
            // minute 59, (m + 1) / 60 adds the hour and (m + 1) % 60 returns the minutes to 0.
            if (std::string_view(expected).ends_with(":60.000")) {
                std::snprintf(expected, sizeof expected, "%d:%02d:00.000", h + (m + 1) / 60, (m + 1) % 60);
            }
            if (text != expected) {
                // Stops at the first difference, as one wrong rule could otherwise report
                // thousands of frames.
                ADD_FAILURE() << "frame " << frame << ": " << text << ", not " << expected;
                return;
            }
        }
    }
}

TEST(FormatTimeText, UnexpectedInputGivesText) {
    // The sign stands before the hours, and a value that rounds to zero has none. For the values
    // no int can hold, some text is enough.
    EXPECT_EQ(FormatTimeText(-62.5), "-0:01:02.500");
    EXPECT_EQ(FormatTimeText(-0.0001), "0:00:00.000");
    EXPECT_FALSE(FormatTimeText(std::numeric_limits<double>::quiet_NaN()).empty());
    EXPECT_FALSE(FormatTimeText(std::numeric_limits<double>::infinity()).empty());
    EXPECT_FALSE(FormatTimeText(-1e300).empty());
}

TEST(Samples, EightBitOffsetBinary) {
    struct Case {
        std::uint8_t byte;
        int value;
    };
    // The value is the byte less 128, so 0x7F is -1.
    for (const Case& c : {Case{0x00, -128}, Case{0x80, 0}, Case{0xFF, 127}, Case{0x7F, -1}}) {
        std::uint8_t b = c.byte;
        EXPECT_EQ(GetSampleAt(&b, 0, 1, 8), c.value) << int(c.byte);
    }
    struct Put {
        int value;
        std::uint8_t byte;
    };
    // Values outside -128 to 127 are clamped, not wrapped: 200 is stored as 127, the byte 0xFF.
    for (const Put& p : {Put{200, 0xFF}, Put{-300, 0x00}, Put{0, 0x80}, Put{127, 0xFF}, Put{-128, 0x00}, Put{5, 0x85}}) {
        std::uint8_t b = 0x12;
        PutSampleAt(&b, 0, 1, 8, p.value);
        EXPECT_EQ(b, p.byte) << p.value;
    }
}

TEST(Samples, SixteenBitSignedLittleEndian) {
    struct Case {
        int value;
        std::uint8_t lo, hi;
        int readBack;
    };
    // 40000 is clamped to 32767 (0x7FFF), low byte first. The 0x55 filling shows that storing 0
    // really writes both bytes.
    const Case cases[] = {
        {40000, 0xFF, 0x7F, 32767}, {-40000, 0x00, 0x80, -32768}, {-1, 0xFF, 0xFF, -1},
        {258, 0x02, 0x01, 258},     {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::uint8_t b[2] = {0x55, 0x55};
        PutSampleAt(b, 0, 2, 16, c.value);
        EXPECT_EQ(b[0], c.lo) << c.value;
        EXPECT_EQ(b[1], c.hi) << c.value;
        EXPECT_EQ(GetSampleAt(b, 0, 2, 16), c.readBack) << c.value;
    }
}

TEST(Samples, FramesAndSecondChannel) {
    // Stereo 16-bit: frame 1, second channel is bytes 6..7.
    std::vector<std::uint8_t> buf(8, 0);
    // The pointer selects the channel and the frame size the step: 2 + 1 * 4 = 6.
    PutSampleAt(buf.data() + 2, 1, 4, 16, -2);
    EXPECT_EQ(buf[6], 0xFE);
    EXPECT_EQ(buf[7], 0xFF);
    EXPECT_EQ(GetSampleAt(buf.data(), 1, 4, 16), 0);
    EXPECT_EQ(GetSampleAt(buf.data() + 2, 1, 4, 16), -2);
}

TEST(Samples, OtherWidthsReadZeroAndStoreNothing) {
    std::uint8_t b[4] = {1, 2, 3, 4};
    for (int bits : {0, 4, 12, 24, 32}) {
        EXPECT_EQ(GetSampleAt(b, 0, 4, bits), 0);
        PutSampleAt(b, 0, 4, bits, 99);
        EXPECT_EQ(b[0], 1);
        EXPECT_EQ(b[3], 4);
    }
}

TEST(FindRisingZeroCrossing, Cases) {
    struct Case {
        const char* name;
        std::vector<int> samples;
        frame_t start;
        frame_t result;
    };
    // A crossing is a sample above zero whose predecessor is not. In {-3, 2, 5, -1, 4} from frame
    // 2, the 5 follows a 2 and does not count, so frame 4 is found. Without a crossing the start
    // comes back unchanged, even when it lies outside the samples.
    const Case cases[] = {
        {"rises at frame 2", {-5, -1, 3}, 0, 2},
        {"the sample before frame 0 counts as 0", {4, -2, 1}, 0, 0},
        {"silence gives the start", {0, 0, 0, 0}, 1, 1},
        {"start at the end", {-1, 1}, 2, 2},
        {"start beyond the end", {-1, 1}, 9, 9},
        {"stays negative", {1, -1, -2, -3}, 1, 1},
        {"previous sample counts", {-3, 2, 5, -1, 4}, 2, 4},
        {"previous sample at zero", {0, 5, -1}, 1, 1},
        {"negative start", {-1, 1}, -3, -3},
    };
    for (const Case& c : cases) {
        for (int bits : {8, 16}) {
            const int frameSize = bits / 8 * 2;  // stereo: the second channel must not count
            std::vector<std::uint8_t> buf(c.samples.size() * frameSize + 1);
            for (std::size_t i = 0; i < c.samples.size(); ++i) {
                PutSampleAt(buf.data(), frame_t(i), frameSize, bits, c.samples[i]);
                // The second channel alternates between 100 and -100, so it rises at each even
                // frame and would give wrong results if it were read. These values also fit 8
                // bits, so both widths share one expectation.
                PutSampleAt(buf.data() + frameSize / 2, frame_t(i), frameSize, bits, 100 - 200 * int(i % 2));
            }
            EXPECT_EQ(FindRisingZeroCrossing(buf.data(), frame_t(c.samples.size()), c.start, frameSize, bits),
                      c.result)
                << c.name << ", " << bits << " bit";
        }
    }
}
