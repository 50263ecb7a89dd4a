/*
 * Checks the cross-fade renderer at three depths: the weights of the fade shapes, single frames
 * worked out by hand, and whole blocks compared byte for byte with a plain renderer written out
 * here. TestSound builds a sound from one function per channel and hands it over as a SoundView;
 * Render runs one block and decodes one channel of it. A block fades in a piece while a
 * continuation fades out, and returns the frame after the piece, which the next block takes as its
 * continuation. PlainRender takes its weights from FadeFactorsAt and FadePosition, so it relies on
 * the tests of those two.
 */
#include "engine/crossfade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

namespace {

// A sound of the given format whose samples come from one function per channel.
struct TestSound {
    // bits and channels must stay declared ahead of bytes: members are initialised in order of
    // declaration, and the size of bytes comes from FrameSize(), which reads both. Ten frames of
    // 16-bit stereo give 10 * 4 = 40 bytes.
    int bits;
    int channels;
    std::vector<std::uint8_t> bytes;

    TestSound(int bitsPerSample, int channelCount, frame_t frames, const std::function<int(frame_t)>& left,
              const std::function<int(frame_t)>& right = {})
        : bits(bitsPerSample), channels(channelCount),
          bytes(std::size_t(frames * FrameSize())) {
        for (frame_t f = 0; f < frames; ++f) {
            Put(bytes.data(), f, 0, left(f));
            // right is called for stereo only, so a mono sound may leave it empty; calling an
            // empty std::function would throw.
            if (channels == 2) Put(bytes.data(), f, 1, right(f));
        }
    }

    int FrameSize() const { return bits / 8 * channels; }
    frame_t Frames() const { return frame_t(bytes.size()) / FrameSize(); }
    SoundView View() const { return {bytes.data(), Frames(), FrameSize(), bits, channels}; }

    // Values are signed in the tests and stored as in wave data: 8 bits unsigned around 128, 16
    // bits signed with the low byte first. So -20 becomes 108 in 8 bits, and -2 becomes the bytes
    // FE FF in 16. Nothing is clipped here, so v must already fit the width.
    void Put(std::uint8_t* buffer, frame_t f, int channel, int v) const {
        std::uint8_t* p = buffer + f * FrameSize() + channel * (bits / 8);
        if (bits == 8) {
            p[0] = std::uint8_t(v + 128);
        } else {
            p[0] = std::uint8_t(v & 0xFF);
            p[1] = std::uint8_t((v >> 8) & 0xFF);
        }
    }
    int Get(const std::uint8_t* buffer, frame_t f, int channel) const {
        const std::uint8_t* p = buffer + f * FrameSize() + channel * (bits / 8);
        return bits == 8 ? int(p[0]) - 128 : int(std::int16_t(p[0] | (p[1] << 8)));
    }
    int Sample(frame_t f, int channel) const { return Get(bytes.data(), f, channel); }
};

std::function<int(frame_t)> Constant(int v) {
    return [v](frame_t) { return v; };
}

// A sound of n frames of value a followed by frames of value b, mono 16 bit:
// the new piece is read from the first part, the continuation from the second.
TestSound TwoLevels(frame_t n, int a, int b) {
    return TestSound(16, 1, 2 * n, [=](frame_t f) { return f < n ? a : b; });
}

// prev is the first frame of the continuation, or NoPrevSegment when nothing sounded before the
// piece.
std::vector<int> Render(const TestSound& sound, frame_t start, frame_t n, frame_t prev, TFadeShape shape,
                        int channel = 0) {
    std::vector<std::uint8_t> block;
    RenderCrossFadeBlock(sound.View(), start, n, prev, shape, block);
    EXPECT_EQ(block.size(), std::size_t(n * sound.FrameSize()));
    std::vector<int> out;
    for (frame_t i = 0; i < n; ++i) out.push_back(sound.Get(block.data(), i, channel));
    return out;
}

}  // namespace

// --- fade shapes ---

struct FactorCase {
    TFadeShape shape;
    // Position in the block from 0 to 1; in is the weight expected for the new piece there, out
    // the weight of the continuation.
    double t;
    double in;
    double out;
};

void PrintTo(const FactorCase& c, std::ostream* os) { *os << "shape " << c.shape << " t " << c.t; }

class FadeFactorTable : public ::testing::TestWithParam<FactorCase> {};

TEST_P(FadeFactorTable, WeightsAtStartMiddleEnd) {
    const FactorCase c = GetParam();
    const FadeFactors f = FadeFactorsAt(c.shape, c.t);
    // The tolerance leaves room for the sine shapes, whose constants are rounded decimals, so that
    // they can end slightly short of 1.
    EXPECT_NEAR(f.In, c.in, 1e-4) << "shape " << c.shape << " t " << c.t;
    EXPECT_NEAR(f.Out, c.out, 1e-4) << "shape " << c.shape << " t " << c.t;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, FadeFactorTable,
    ::testing::Values(FactorCase{fsLinear, 0, 0, 1}, FactorCase{fsLinear, 0.25, 0.25, 0.75},
                      FactorCase{fsLinear, 1, 1, 0}, FactorCase{fsSine, 0, 0, 1}, FactorCase{fsSine, 0.5, 0.5, 0.5},
                      FactorCase{fsSine, 1, 1, 0}, FactorCase{fsSineHalf, 0, 0, 1},
                      FactorCase{fsSineHalf, 0.5, 0.7071, 0.7071}, FactorCase{fsSineHalf, 1, 1, 0},
                      FactorCase{fsTrapez10, 0.05, 0.5, 0.5}, FactorCase{fsTrapez10, 0.1, 1, 0},
                      FactorCase{fsTrapez20, 0.1, 0.5, 0.5}, FactorCase{fsTrapez30, 0.15, 0.5, 0.5},
                      FactorCase{fsTrapez40, 0.2, 0.5, 0.5}, FactorCase{fsTrapez50, 0.25, 0.5, 0.5},
                      FactorCase{fsTrapez50, 0.5, 1, 0}, FactorCase{fsTrapez50, 0.75, 1, 0},
                      FactorCase{fsTrapez60, 0.3, 0.5, 0.5}, FactorCase{fsTrapez70, 0.35, 0.5, 0.5},
                      FactorCase{fsTrapez80, 0.4, 0.5, 0.5}, FactorCase{fsTrapez90, 0.45, 0.5, 0.5},
                      FactorCase{fsTrapez90, 0.95, 1, 0}, FactorCase{fsTrapez90, 1, 1, 0},
                      // outside 0..11: linear
                      FactorCase{12, 0.25, 0.25, 0.75}, FactorCase{-1, 0.25, 0.25, 0.75}));

TEST(FadeShapes, FadeInRisesAndFadeOutFallsOverTheBlock) {
    for (TFadeShape shape = 0; shape < FadeShapeCount; ++shape) {
        FadeFactors last = FadeFactorsAt(shape, 0);
        EXPECT_LT(last.In, 1e-4) << shape;
        for (int i = 1; i <= 1000; ++i) {
            const FadeFactors f = FadeFactorsAt(shape, i / 1000.0);
            // Equal neighbours are allowed, because a trapezoid stays flat once its ramp is over.
            EXPECT_GE(f.In, last.In) << "shape " << shape << " i " << i;
            EXPECT_LE(f.Out, last.Out) << "shape " << shape << " i " << i;
            last = f;
        }
        EXPECT_GT(last.In, 1 - 1e-4) << shape;
        EXPECT_LT(last.Out, 1e-4) << shape;
    }
}

TEST(FadeShapes, SumAndSymmetry) {
    for (int i = 0; i <= 100; ++i) {
        const double t = i / 100.0;
        // Mirror symmetry, in(t) = out(1 - t), is asked of these two shapes. The trapezoids lack
        // it: at 50%, in(0.75) is 1 while out(0.25) is 0.5.
        for (TFadeShape shape : {fsLinear, fsSine}) {
            const FadeFactors f = FadeFactorsAt(shape, t);
            EXPECT_NEAR(f.In + f.Out, 1.0, 1e-5) << shape << " " << t;
            EXPECT_NEAR(f.In, FadeFactorsAt(shape, 1 - t).Out, 1e-5) << shape << " " << t;
        }
        for (TFadeShape shape = fsTrapez10; shape <= fsTrapez90; ++shape) {
            const FadeFactors f = FadeFactorsAt(shape, t);
            EXPECT_DOUBLE_EQ(f.In + f.Out, 1.0) << shape << " " << t;
        }
        // The half-wave keeps the power: in^2 + out^2 = 1.
        const FadeFactors h = FadeFactorsAt(fsSineHalf, t);
        EXPECT_NEAR(h.In * h.In + h.Out * h.Out, 1.0, 1e-4) << t;
    }
}

// The position is i / (n - 1), so the last frame reaches exactly 1. For a single frame that would
// be 0 / 0, and the position is defined as 0.
TEST(FadeShapes, PositionRunsFromZeroToOneAndOneFrameIsTheFirst) {
    EXPECT_EQ(FadePosition(0, 5), 0.0);
    EXPECT_EQ(FadePosition(2, 5), 0.5);
    EXPECT_EQ(FadePosition(4, 5), 1.0);
    EXPECT_EQ(FadePosition(0, 1), 0.0);
}

// Exact results that depend on the decimal constants of the sine shapes and on
// the extended-precision trapezoid slopes. A piece of n frames of value a is
// faded into a continuation of value b; frame i of the block is checked.
struct ExactCase {
    const char* what;
    TFadeShape shape;
    frame_t n;
    frame_t i;
    int a;
    int b;
    int expected;
};

void PrintTo(const ExactCase& c, std::ostream* os) { *os << c.what; }

class ExactRendering : public ::testing::TestWithParam<ExactCase> {};

TEST_P(ExactRendering, FrameHoldsTheTruncatedSum) {
    const ExactCase c = GetParam();
    const TestSound sound = TwoLevels(c.n, c.a, c.b);
    EXPECT_EQ(Render(sound, 0, c.n, c.n, c.shape)[std::size_t(c.i)], c.expected) << c.what;
}

// Each product is cut to an integer before the two are added, and the results show it. For -1000
// at t = 1/3, -333.3 becomes -333 and -666.7 becomes -666, which makes -999. The half-wave at the
// middle gives 21213 + 21213 = 42426, clipped to 32767. For the 40% trapezoid a weight a hair
// under 0.75 would give 749 + 250 = 999, so 1000 proves the slope exact enough.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, ExactRendering,
    ::testing::Values(
        ExactCase{"linear: 250 + 750", fsLinear, 5, 1, 1000, 1000, 1000},
        ExactCase{"sine at the middle: 15000 + 14999", fsSine, 3, 1, 30000, 30000, 29999},
        ExactCase{"sine ends a hair below 1 (3.1416, not pi)", fsSine, 3, 2, 30000, 0, 29999},
        ExactCase{"half-wave at the middle clips", fsSineHalf, 3, 1, 30000, 30000, 32767},
        ExactCase{"half-wave clips below too", fsSineHalf, 3, 1, -30000, -30000, -32768},
        ExactCase{"half-wave starts a hair below full continuation", fsSineHalf, 3, 0, 0, 30000, 29999},
        ExactCase{"trapezoid 40% at t=0.3 is exactly 0.75", fsTrapez40, 11, 3, 1000, 1000, 1000},
        ExactCase{"trapezoid 70% at t=0.7 stays below 1", fsTrapez70, 11, 7, 30000, 30000, 29999},
        ExactCase{"trapezoid 50% is full from the middle", fsTrapez50, 5, 2, 1000, 3000, 1000},
        ExactCase{"trapezoid 50% after the middle", fsTrapez50, 5, 3, 1000, 3000, 1000},
        ExactCase{"truncation toward zero of negative products", fsLinear, 4, 1, -1000, -1000, -999},
        ExactCase{"shape 12 renders linearly", 12, 5, 1, 1000, 3000, 2500}));

// --- rendering ---

TEST(RenderCrossFade, FirstPieceOfARunOnlyFadesIn) {
    // The three positions are 0, 0.5 and 1, so the constant 300 rises as 0, 150, 300 with nothing
    // mixed in. The returned 7 is 4 + 3, the frame that follows the piece.
    const TestSound sound(16, 1, 10, Constant(300));
    std::vector<std::uint8_t> block;
    EXPECT_EQ(RenderCrossFadeBlock(sound.View(), 4, 3, NoPrevSegment, fsLinear, block), 7);
    EXPECT_EQ(Render(sound, 4, 3, NoPrevSegment, fsLinear), (std::vector<int>{0, 150, 300}));
}

// A sine in the left channel and pulses in the right, so a swap of the
// channels or an offset of one frame shows. With trapezoid 10% the first frame
// is all continuation and the frames after the ramp are all new piece.
struct FormatCase {
    int bits;
    int channels;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.bits << " bit, " << c.channels << " channels"; }

class RenderFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(RenderFormats, FramesComeFromTheirOwnPlaceAndChannel) {
    const FormatCase c = GetParam();
    const int amplitude = c.bits == 8 ? 100 : 20000;
    const TestSound sound(
        c.bits, c.channels, 1000, [=](frame_t f) { return int(std::lround(amplitude * std::sin(f * 0.05))); },
        [=](frame_t f) { return f % 7 == 0 ? amplitude : -(amplitude / 4); });
    // With 101 frames, i = 10 is at position 10 / 100 = 0.1, the end of the 10% ramp. From there
    // on the piece has full weight and its samples can be compared exactly. The continuation at
    // 613 lies well away from the piece, which covers frames 100 to 200.
    const frame_t start = 100, n = 101, prev = 613;
    std::vector<std::uint8_t> block;
    EXPECT_EQ(RenderCrossFadeBlock(sound.View(), start, n, prev, fsTrapez10, block), start + n);
    ASSERT_EQ(block.size(), std::size_t(n * sound.FrameSize()));
    for (int ch = 0; ch < c.channels; ++ch) {
        EXPECT_EQ(sound.Get(block.data(), 0, ch), sound.Sample(prev, ch)) << "channel " << ch;
        for (frame_t i = 10; i < n; ++i)
            ASSERT_EQ(sound.Get(block.data(), i, ch), sound.Sample(start + i, ch)) << "channel " << ch << " i " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RenderFormats,
                         ::testing::Values(FormatCase{8, 1}, FormatCase{8, 2}, FormatCase{16, 1},
                                           FormatCase{16, 2}));

TEST(RenderCrossFade, EightBitStereoReadsLeftAtByteZeroAndRightAtByteOne) {
    // Frame bytes: left 128+10, right 128-20.
    std::vector<std::uint8_t> bytes(8);
    // The bytes are set by hand and not through Put, so an error shared by Put and Get cannot hide
    // here.
    for (int f = 0; f < 4; ++f) {
        bytes[f * 2] = 138;
        bytes[f * 2 + 1] = 108;
    }
    const SoundView view{bytes.data(), 4, 2, 8, 2};
    std::vector<std::uint8_t> block;
    RenderCrossFadeBlock(view, 0, 2, 2, fsLinear, block);
    // Frame 0 is the continuation, frame 1 the new piece; both equal here.
    EXPECT_EQ(block, (std::vector<std::uint8_t>{138, 108, 138, 108}));
}

TEST(RenderCrossFade, EightBitSumClipsToTheByteRange) {
    const TestSound sound(8, 1, 6, Constant(100));
    // 100 * 0.7071 is cut to 70, and 70 + 70 = 140 lies above 127. Unclipped, the stored value 140
    // + 128 = 268 would wrap round to byte 12, a loud click.
    EXPECT_EQ(Render(sound, 0, 3, 3, fsSineHalf)[1], 127);
    const TestSound low(8, 1, 6, Constant(-100));
    EXPECT_EQ(Render(low, 0, 3, 3, fsSineHalf)[1], -128);
}

TEST(RenderCrossFade, ConsecutiveBlocksJoinWithoutAJump) {
    // The last frame of one block is the piece's last frame; the first frame of
    // the next block is the frame that follows it in the sound.
    const TestSound sound(
        16, 2, 5000, [](frame_t f) { return int(std::lround(15000 * std::sin(f * 0.013))); },
        [](frame_t f) { return f % 5 == 0 ? 9000 : -3000; });
    std::vector<std::uint8_t> first, second;
    const frame_t n = 441;
    // The first block returns 1200 + 441 = 1641, and the second starts its continuation there. The
    // tolerance of 1 below is needed because a sine weight slightly under 1 loses one step when
    // the product is truncated.
    const frame_t prev = RenderCrossFadeBlock(sound.View(), 1200, n, NoPrevSegment, fsSine, first);
    RenderCrossFadeBlock(sound.View(), 300, n, prev, fsSine, second);
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_NEAR(sound.Get(first.data(), n - 1, ch), sound.Sample(1200 + n - 1, ch), 1) << ch;
        EXPECT_NEAR(sound.Get(second.data(), 0, ch), sound.Sample(1200 + n, ch), 1) << ch;
    }
}

// --- frames outside the sound read as silence ---

TEST(RenderCrossFade, PieceRunningPastTheEndFadesIntoSilence) {
    // Frames 90 to 99 fall on i = 0 to 9; the rest lies past the end. The check begins at i = 2
    // because 2 / 19 is the first position beyond the 10% ramp, while 1 / 19 is still on it.
    const TestSound sound(16, 1, 100, Constant(1000));
    const std::vector<int> block = Render(sound, 90, 20, NoPrevSegment, fsTrapez10);
    for (frame_t i = 2; i < 10; ++i) EXPECT_EQ(block[std::size_t(i)], 1000) << i;
    for (frame_t i = 10; i < 20; ++i) EXPECT_EQ(block[std::size_t(i)], 0) << i;
}

TEST(RenderCrossFade, ContinuationRunningPastTheEndIsSilence) {
    // Frame 1 is 333 + 666 = 999, each product truncated. At frame 2 the continuation has run out,
    // so 666 of the piece is left alone.
    const TestSound sound(16, 1, 100, Constant(1000));
    // t = 0, 1/3, 2/3, 1; the continuation has frames 98 and 99 only.
    EXPECT_EQ(Render(sound, 0, 4, 98, fsLinear), (std::vector<int>{1000, 999, 666, 1000}));
}

TEST(RenderCrossFade, PieceBeforeTheStartReadsSilence) {
    const TestSound sound(16, 1, 100, Constant(1000));
    // A negative start is an ordinary position: i = 5 lands on frame 0 of the sound, at full
    // weight since 5 / 9 is past the ramp.
    const std::vector<int> block = Render(sound, -5, 10, NoPrevSegment, fsTrapez10);
    for (frame_t i = 0; i < 5; ++i) EXPECT_EQ(block[std::size_t(i)], 0) << i;
    for (frame_t i = 5; i < 10; ++i) EXPECT_EQ(block[std::size_t(i)], 1000) << i;
}

TEST(RenderCrossFade, SegmentWhollyOutsideIsSilenceInEitherWidth) {
    for (int bits : {8, 16}) {
        for (int channels : {1, 2}) {
            const TestSound sound(bits, channels, 50, Constant(77), Constant(-77));
            std::vector<std::uint8_t> block;
            const frame_t far = frame_t(3) << 31;  // beyond any 32-bit frame number
            // The returned frame has to be far + 16 as well, so the frame arithmetic must stay
            // wide up to the result. Silence is 0x80 in 8 bits, where samples are unsigned, and 0
            // in 16 bits.
            EXPECT_EQ(RenderCrossFadeBlock(sound.View(), far, 16, far + 1000, fsSine, block), far + 16);
            EXPECT_EQ(block, std::vector<std::uint8_t>(std::size_t(16 * sound.FrameSize()), bits == 8 ? 0x80 : 0))
                << bits << " bit, " << channels << " channels";
        }
    }
}

TEST(RenderCrossFade, EmptySoundGivesSilence) {
    // With no frames there is nothing to read behind the null pointer, yet the block must get its
    // full 5 * 4 = 20 bytes, and the three old bytes of 0xEE must be gone.
    const SoundView empty{nullptr, 0, 4, 16, 2};
    std::vector<std::uint8_t> block(3, 0xEE);
    EXPECT_EQ(RenderCrossFadeBlock(empty, 0, 5, 10, fsLinear, block), 5);
    EXPECT_EQ(block, std::vector<std::uint8_t>(20, 0));
}

// --- lengths of one and zero frames ---

TEST(RenderCrossFade, OneFrameTakesTheContinuation) {
    // A single frame sits at position 0, where the piece has no weight. The result is frame 7 of
    // the continuation, 700, and not the piece's 200; without a continuation it is silence.
    const TestSound sound(16, 1, 10, [](frame_t f) { return int(f) * 100; });
    EXPECT_EQ(Render(sound, 2, 1, 7, fsLinear), (std::vector<int>{700}));
    EXPECT_EQ(Render(sound, 2, 1, NoPrevSegment, fsLinear), (std::vector<int>{0}));
    std::vector<std::uint8_t> block;
    EXPECT_EQ(RenderCrossFadeBlock(sound.View(), 2, 1, 7, fsLinear, block), 3);
}

TEST(RenderCrossFade, ZeroOrNegativeLengthRendersNothing) {
    const TestSound sound(16, 1, 10, Constant(5));
    // The block starts out filled, so the checks show that it is emptied. The start comes back
    // unchanged even for -3: a negative length does not move the position back.
    std::vector<std::uint8_t> block(40, 1);
    EXPECT_EQ(RenderCrossFadeBlock(sound.View(), 6, 0, 2, fsLinear, block), 6);
    EXPECT_TRUE(block.empty());
    EXPECT_EQ(RenderCrossFadeBlock(sound.View(), 6, -3, 2, fsLinear, block), 6);
    EXPECT_TRUE(block.empty());
}

TEST(RenderCrossFade, ReusedBlockTakesTheNewLength) {
    const TestSound sound(16, 2, 100, Constant(1), Constant(2));
    std::vector<std::uint8_t> block;
    RenderCrossFadeBlock(sound.View(), 0, 40, NoPrevSegment, fsLinear, block);
    RenderCrossFadeBlock(sound.View(), 0, 3, NoPrevSegment, fsLinear, block);
    EXPECT_EQ(block.size(), 12u);
}

// --- blocks of one length in a row, and blocks too long to table ---

TEST(RenderCrossFade, ShapeChangeBetweenBlocksOfOneLengthTakesEffect) {
    const TestSound sound = TwoLevels(5, 1000, 3000);
    // Factors worked out for one block must not serve another shape of the same length: at
    // position 0.75 the linear fade gives 750 + 750 = 1500, the 50% trapezoid already 1000. Length
    // matters too: among nine frames index 3 is at position 0.375, which gives 375 + 1875 = 2250.
    EXPECT_EQ(Render(sound, 0, 5, 5, fsLinear)[3], 1500);
    EXPECT_EQ(Render(sound, 0, 5, 5, fsTrapez50)[3], 1000);
    EXPECT_EQ(Render(sound, 0, 5, 5, 40)[3], 1500);
    const TestSound longer = TwoLevels(9, 1000, 3000);
    EXPECT_EQ(Render(longer, 0, 9, 9, fsLinear)[3], 2250);
}

TEST(RenderCrossFade, VeryLongBlockFadesLikeAShortOne) {
    // The odd length puts index 300000 exactly at position 0.5, where the sum is 15000 + 14999 =
    // 29999, as in the three-frame case of the exact table.
    const frame_t n = 600'001;
    const TestSound sound = TwoLevels(n, 30000, 30000);
    const std::vector<int> block = Render(sound, 0, n, n, fsSine);
    EXPECT_EQ(block[0], 29999);
    EXPECT_EQ(block[std::size_t(n / 2)], 29999);
    EXPECT_EQ(block[std::size_t(n - 1)], 29999);
}

// --- every shape, length and format against a plain per-frame rendering ---

namespace {

// The block as the definition reads: the factors of each frame, each product
// truncated toward zero, the sum clipped, silence outside the sound.
std::vector<std::uint8_t> PlainRender(const TestSound& s, frame_t start, frame_t n, frame_t prev, TFadeShape shape) {
    std::vector<std::uint8_t> out(std::size_t(n * s.FrameSize()));
    const int hi = (1 << (s.bits - 1)) - 1;
    const auto inside = [&](frame_t f) { return f >= 0 && f < s.Frames(); };
    for (frame_t i = 0; i < n; ++i) {
        const FadeFactors k = FadeFactorsAt(shape, FadePosition(i, n));
        for (int ch = 0; ch < s.channels; ++ch) {
            int v = 0;
            if (inside(start + i)) v = int(s.Sample(start + i, ch) * k.In);
            // NoPrevSegment is tested apart from the range, because a negative prev can also be a
            // real place: with -123 the continuation is silent for 123 frames and then reads frame
            // 0.
            if (prev != NoPrevSegment && inside(prev + i)) v += int(s.Sample(prev + i, ch) * k.Out);
            s.Put(out.data(), i, ch, std::clamp(v, -hi - 1, hi));
        }
    }
    return out;
}

// Samples all over the range, with runs at both ends so that sums clip.
TestSound Busy(int bits, int channels, frame_t frames) {
    const int hi = (1 << (bits - 1)) - 1;
    const auto sample = [hi](frame_t f, std::uint32_t seed) {
        if (f % 97 < 9) return f % 2 ? hi : -hi - 1;
        const std::uint32_t x = std::uint32_t(f) * 2654435761u + seed;
        // The remainder runs from 0 to 2 * hi + 1, so taking off hi + 1 covers the whole width: in
        // 8 bits 0 to 255 becomes -128 to 127. The product above may wrap, which is defined for
        // unsigned numbers, so a given f and seed yield the same sample each time.
        return int((x >> 8) % std::uint32_t(2 * hi + 2)) - hi - 1;
    };
    return TestSound(
        bits, channels, frames, [=](frame_t f) { return sample(f, 17); }, [=](frame_t f) { return sample(f, 40503); });
}

struct Placement {
    const char* what;
    frame_t start;
    frame_t n;
    frame_t prev;
};

void PrintTo(const Placement& p, std::ostream* os) { *os << p.what; }

class RenderAgainstPlain : public ::testing::TestWithParam<Placement> {};

}  // namespace

TEST_P(RenderAgainstPlain, EveryShapeAndFormatGivesTheSameBytes) {
    const Placement p = GetParam();
    for (const FormatCase f : {FormatCase{8, 1}, FormatCase{8, 2}, FormatCase{16, 1}, FormatCase{16, 2}}) {
        const TestSound sound = Busy(f.bits, f.channels, 3000);
        // The loop goes one step beyond the valid shapes at both ends; -1 and FadeShapeCount take
        // the linear weights.
        for (TFadeShape shape = -1; shape <= FadeShapeCount; ++shape) {
            // Twice: a block of a length rendered before must come out alike.
            for (int pass = 0; pass < 2; ++pass) {
                std::vector<std::uint8_t> block;
                RenderCrossFadeBlock(sound.View(), p.start, p.n, p.prev, shape, block);
                // Compared as a bool, so a failure prints the case and not thousands of bytes.
                ASSERT_TRUE(block == PlainRender(sound, p.start, p.n, p.prev, shape))
                    << p.what << ": " << f.bits << " bit, " << f.channels << " channels, shape " << shape
                    << ", pass " << pass;
            }
        }
    }
}

// The sound has 3000 frames. The piece at 2990 holds 10 frames of sound and 7 of silence. With
// start -7 and prev 2980 the piece is silent for i < 7 and the continuation from i = 20 on, so one
// block meets both edges.
INSTANTIATE_TEST_SUITE_P(
    Lengths, RenderAgainstPlain,
    ::testing::Values(Placement{"one frame", 100, 1, 700}, Placement{"two frames", 100, 2, 700},
                      Placement{"three frames, first piece", 5, 3, NoPrevSegment},
                      Placement{"odd length", 37, 511, 1200}, Placement{"odd length", 37, 513, 1201},
                      Placement{"20 ms at 44.1 kHz", 1500, 882, 10}, Placement{"30 ms, odd", 2, 1323, 1400},
                      Placement{"long, odd", 11, 2047, 900}, Placement{"piece past the end", 2990, 17, 40},
                      Placement{"piece before the start, continuation past the end", -7, 29, 2980},
                      Placement{"continuation before the start", 500, 300, -123},
                      Placement{"first piece past the end", 2700, 601, NoPrevSegment}));

TEST(RenderCrossFade, BlockTooLongToTableGivesThePlainBytes) {
    const frame_t n = 600'001;
    for (const FormatCase f : {FormatCase{8, 1}, FormatCase{16, 2}}) {
        // The last frame of the continuation is n + 7 + n - 1 = 2 * n + 6, so the whole block is
        // made from frames inside the sound.
        const TestSound sound = Busy(f.bits, f.channels, 2 * n + 10);
        for (const TFadeShape shape : {fsSine, fsTrapez70}) {
            std::vector<std::uint8_t> block;
            RenderCrossFadeBlock(sound.View(), 3, n, n + 7, shape, block);
            EXPECT_TRUE(block == PlainRender(sound, 3, n, n + 7, shape))
                << f.bits << " bit, " << f.channels << " channels, shape " << shape;
        }
    }
}

TEST(RenderCrossFade, LengthsBeyondWhatIsKeptStillGiveThePlainBytes) {
    // More lengths of the sine fade than the kept tables hold (about 20 MB of
    // factors): the first lengths are made anew when they come again.
    const TestSound sound = Busy(16, 2, 12000);
    std::vector<std::uint8_t> block;
    for (int round = 0; round < 2; ++round) {
        // These 301 lengths of about 4150 frames come to some 1.25 million pairs of factors. Every
        // length has to be rendered to fill the tables, but only seven a round, 4001, 4051 and so
        // on to 4301, are compared, as the plain rendering is slow.
        for (frame_t n = 4001; n <= 4301; ++n) {
            RenderCrossFadeBlock(sound.View(), 17, n, 6000, fsSine, block);
            if (n % 50 == 1) {
                ASSERT_TRUE(block == PlainRender(sound, 17, n, 6000, fsSine)) << "round " << round << ", length " << n;
            }
        }
    }
}
