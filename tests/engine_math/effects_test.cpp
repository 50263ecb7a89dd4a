// Reverse, echo, normalize, the auto-cut envelope and the input boost on
// samples worked out by hand, in every sample format.

#include "engine/effects/boost.h"
#include "engine/effects/echo.h"
#include "engine/effects/envelope.h"
#include "engine/effects/normalize.h"
#include "engine/effects/reverse.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAreArray;

// Interleaved samples as the sound holds them: 8-bit offset binary, 16-bit
// signed little-endian.
std::vector<std::uint8_t> Pack(int bits, const std::vector<int>& samples) {
    // Values must lie inside the range of the format, because the casts keep only the low bits:
    // 200 packed as 8-bit would come back from Unpack as 72 without any error.
    std::vector<std::uint8_t> out;
    for (int s : samples) {
        if (bits == 8) {
            out.push_back(std::uint8_t(s + 128));
        } else {
            out.push_back(std::uint8_t(s & 0xFF));
            // The right shift keeps the sign, so a negative sample splits into its two's
            // complement bytes: -2 becomes FE, then FF.
            out.push_back(std::uint8_t((s >> 8) & 0xFF));
        }
    }
    return out;
}

// The inverse of Pack, so tests can compare effect results as plain signed numbers.
std::vector<int> Unpack(int bits, const std::vector<std::uint8_t>& bytes) {
    std::vector<int> out;
    if (bits == 8) {
        for (std::uint8_t b : bytes) out.push_back(int(b) - 128);
    } else {
        // Testing i + 1 against the size keeps both reads inside the buffer, works for an empty
        // one and drops a lone last byte. The 16-bit cast restores the sign: FE FF joins to
        // 0xFFFE, which reads as -2.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            out.push_back(std::int16_t(std::uint16_t(bytes[i] | (bytes[i + 1] << 8))));
    }
    return out;
}

// ------------------------------------------------------------------ reverse

struct ReverseCase {
    // Ends up in the generated test name through the lambda at the instantiation, so it must be
    // unique within its suite and hold only letters, digits and underscores.
    const char* name;
    int bits;
    int channels;
    std::vector<int> samples;
    std::vector<int> expected;
};

class Reverse : public ::testing::TestWithParam<ReverseCase> {};

TEST_P(Reverse, SwapsWholeFramesAndKeepsEachChannel) {
    const ReverseCase& c = GetParam();
    std::vector<std::uint8_t> data = Pack(c.bits, c.samples);
    // Bytes for one sample of every channel: 16 / 8 * 2 = 4 for 16-bit stereo. The sample lists
    // must hold a multiple of the channel count, or the division for the frame count below would
    // drop the rest.
    const int frameSize = c.bits / 8 * c.channels;
    ReverseFrames(data.data(), frame_t(c.samples.size()) / c.channels, frameSize);
    EXPECT_THAT(Unpack(c.bits, data), ElementsAreArray(c.expected));
}

// The stereo cases tell a swap of frames from a swap of samples: 1, -1 ... 5, -5 must begin with
// 5, -5 afterwards, while reversing sample by sample would begin with -5, 5 and exchange the
// channels. Odd frame counts have a middle frame with no partner, which must stay as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, Reverse,
    ::testing::Values(
        ReverseCase{"Stereo16FiveFrames", 16, 2, {1, -1, 2, -2, 3, -3, 4, -4, 5, -5},
                    {5, -5, 4, -4, 3, -3, 2, -2, 1, -1}},
        ReverseCase{"Mono16Even", 16, 1, {-32768, 0, 7, 32767}, {32767, 7, 0, -32768}},
        ReverseCase{"Mono8OddKeepsTheMiddle", 8, 1, {-128, 5, 127}, {127, 5, -128}},
        ReverseCase{"Stereo8", 8, 2, {1, 2, 3, 4, 5, 6}, {5, 6, 3, 4, 1, 2}},
        ReverseCase{"OneFrame", 16, 2, {9, -9}, {9, -9}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReverseBytes, APartialFrameAtTheEndStaysWhereItIs) {
    // Two whole stereo 16-bit frames and three bytes that make no frame.
    std::vector<std::uint8_t> data = {1, 0, 2, 0, 3, 0, 4, 0, 0xAA, 0xBB, 0xCC};
    // Two frames of 4 bytes cover the first 8 of the 11 bytes, so the last three lie outside the
    // range handed over.
    ReverseFrames(data.data(), 2, 4);
    EXPECT_EQ(data, (std::vector<std::uint8_t>{3, 0, 4, 0, 1, 0, 2, 0, 0xAA, 0xBB, 0xCC}));
}

TEST(ReverseBytes, NoFramesChangeNothing) {
    std::vector<std::uint8_t> data = {7, 8};
    ReverseFrames(data.data(), 0, 2);
    // With a count of zero the pointer must not be read, so null is a legal argument here.
    ReverseFrames(nullptr, 0, 2);
    EXPECT_EQ(data, (std::vector<std::uint8_t>{7, 8}));
}

// --------------------------------------------------------------------- echo

struct EchoCase {
    const char* name;
    int bits;
    int channels;
    // Counted in frames, not samples: in stereo a delay of 1 reaches two samples back, to the same
    // channel of the previous frame.
    frame_t delay;
    // A percentage: the delayed sample is multiplied by this and divided by 100 before it is
    // added.
    int decay;
    std::vector<int> samples;
    std::vector<int> expected;
};

class Echo : public ::testing::TestWithParam<EchoCase> {};

TEST_P(Echo, AddsTheDelayedSampleWithFeedback) {
    const EchoCase& c = GetParam();
    std::vector<std::uint8_t> data = Pack(c.bits, c.samples);
    AddFeedbackEcho(data.data(), frame_t(c.samples.size()) / c.channels, c.channels, c.bits, c.delay, c.decay);
    EXPECT_THAT(Unpack(c.bits, data), ElementsAreArray(c.expected));
}

// Feedback means the delayed sample is read after its own echo was added: the impulse of 10000
// gives 5000 at index 2, and that 5000 gives 2500 at index 4. The term is truncated before the
// sum: -3 * 50 / 100 is -1, so 100 becomes 99, where rounding down would give 98. In EightBit the
// fourth sample is -128 + 12 = -116, and the fifth is -128 - 58, clipped to -128.
INSTANTIATE_TEST_SUITE_P(
    Cases, Echo,
    ::testing::Values(
        EchoCase{"ImpulseRepeatsEveryDelay", 16, 1, 2, 50, {10000, 0, 0, 0, 0}, {10000, 0, 5000, 0, 2500}},
        EchoCase{"ClipsAtTheTop", 16, 1, 1, 50, {20000, 30000}, {20000, 32767}},
        EchoCase{"ClipsAtTheBottom", 16, 1, 1, 100, {-20000, -20000}, {-20000, -32768}},
        EchoCase{"QuotientTruncatesTowardZero", 16, 1, 1, 50, {-3, 100}, {-3, 99}},
        EchoCase{"DelayZeroMakesLouder", 16, 1, 0, 50, {1000, -1000, 30000}, {1500, -1500, 32767}},
        EchoCase{"DecayZeroChangesNothing", 16, 1, 1, 0, {5, 6, 7}, {5, 6, 7}},
        EchoCase{"DelayAsLongAsTheSound", 16, 1, 3, 100, {5, 6, 7}, {5, 6, 7}},
        EchoCase{"DelayBeyondTheSound", 16, 1, 9, 100, {5, 6, 7}, {5, 6, 7}},
        EchoCase{"StereoChannelsEchoApart", 16, 2, 1, 50, {1000, -2000, 0, 0, 0, 0},
                 {1000, -2000, 500, -1000, 250, -500}},
        EchoCase{"EightBit", 8, 1, 1, 50, {100, 0, 0, -128, -128}, {100, 50, 25, -116, -128}},
        EchoCase{"EightBitStereoOddLength", 8, 2, 2, 100, {10, -10, 0, 0, 120, -120},
                 {10, -10, 0, 0, 127, -128}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EchoDelay, TheFirstDelayFramesStayUnchanged) {
    // 100 ms at 22050 Hz: 2205 frames.
    std::vector<int> samples(3000, 1000);
    std::vector<std::uint8_t> data = Pack(16, samples);
    AddFeedbackEcho(data.data(), 3000, 1, 16, 2205, 50);
    const std::vector<int> out = Unpack(16, data);
    // Index 2204 is the last one with nothing 2205 frames before it. The last index, 2999, reads
    // index 794, which is itself untouched, so no second echo arises and every later sample is
    // 1000 + 500.
    EXPECT_EQ(out[2204], 1000);
    EXPECT_EQ(out[2205], 1500);
    EXPECT_EQ(out[2999], 1500);
}

// ---------------------------------------------------------------- normalize

struct NormalizeCase {
    const char* name;
    int bits;
    int channels;
    std::vector<int> samples;
    std::vector<int> expected;
};

class Normalize : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(Normalize, ScalesTheCommonPeakToFullScale) {
    const NormalizeCase& c = GetParam();
    std::vector<std::uint8_t> data = Pack(c.bits, c.samples);
    // The result is true when samples were scaled; the silence test below covers the false case.
    EXPECT_TRUE(NormalizeSamples(data.data(), frame_t(c.samples.size()) / c.channels, c.channels, c.bits));
    EXPECT_THAT(Unpack(c.bits, data), ElementsAreArray(c.expected));
}

// The target is the positive maximum, so a peak of -32768 becomes -32767 and 32767 shrinks to
// 32766. Both channels share one peak: with 2000 as the peak, 1000 gives 1000 * 32767 / 2000 =
// 16383 and -500 gives -8191, both truncated toward zero. Scaling each channel by its own peak
// would lift the left one to full scale and lose the balance.
INSTANTIATE_TEST_SUITE_P(
    Cases, Normalize,
    ::testing::Values(
        // 8000 * 32767 / 16384 = 15999.5: truncated.
        NormalizeCase{"NegativePeak16", 16, 1, {-16384, 8000, 0, -1}, {-32767, 15999, 0, -1}},
        NormalizeCase{"MinusFullScaleIsNotTheMostNegative", 16, 1, {-32768, 32767}, {-32767, 32766}},
        NormalizeCase{"EightBitExtremes", 8, 1, {-128, 127, 64}, {-127, 126, 63}},
        NormalizeCase{"StereoKeepsTheBalance", 16, 2, {1000, -500, 250, 2000}, {16383, -8191, 4095, 32767}},
        NormalizeCase{"EightBitStereoPositivePeak", 8, 2, {10, 20, -5, 0}, {63, 127, -31, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// A silent sound has a peak of 0, by which nothing can be divided, so the call must report false
// and leave the data alone. In 8-bit, silence is the byte 128 and not 0, so it needs its own
// check.
TEST(NormalizeSilence, SilenceAndNoFramesChangeNothing) {
    std::vector<std::uint8_t> silent16 = Pack(16, {0, 0, 0, 0});
    EXPECT_FALSE(NormalizeSamples(silent16.data(), 2, 2, 16));
    EXPECT_EQ(silent16, Pack(16, {0, 0, 0, 0}));
    std::vector<std::uint8_t> silent8 = Pack(8, {0, 0, 0});
    EXPECT_FALSE(NormalizeSamples(silent8.data(), 3, 1, 8));
    EXPECT_EQ(silent8, Pack(8, {0, 0, 0}));
    std::vector<std::uint8_t> one = Pack(16, {100});
    // The sample is not silent, but a count of zero frames hides it: the result must follow the
    // count, not the buffer.
    EXPECT_FALSE(NormalizeSamples(one.data(), 0, 1, 16));
    EXPECT_FALSE(NormalizeSamples(nullptr, 0, 1, 16));
    EXPECT_EQ(one, Pack(16, {100}));
}

// ----------------------------------------------------------------- envelope

TEST(Envelope, PercentOfHalfTheRangeTruncated) {
    // Frames of 2: 32767 -> 99, -32768 -> 100, silence -> 0, 16384 -> 50.
    const std::vector<std::uint8_t> data = Pack(16, {100, 32767, -32768, 5, 0, 0, 16384, -3, 1});
    // Nine samples in envelope frames of 2 give four entries; the ninth sample fills no whole
    // frame and is left out. Each entry comes from the largest magnitude in its frame: 32767 * 100
    // / 32768 truncates to 99, and only -32768 reaches 100.
    EXPECT_EQ(AmplitudeEnvelope(data.data(), 9, 1, 16, 2), (std::vector<std::uint16_t>{99, 100, 0, 50}));
    const std::vector<std::uint8_t> eight = Pack(8, {127, -128, 0, 64});
    EXPECT_EQ(AmplitudeEnvelope(eight.data(), 4, 1, 8, 1), (std::vector<std::uint16_t>{99, 100, 0, 50}));
}

TEST(Envelope, StereoTakesTheMeanOfBothMagnitudes) {
    // (1000 + 3001) / 2 = 2000; 2000 * 100 / 32768 = 6.
    const std::vector<std::uint8_t> data = Pack(16, {1000, -3001, 0, 0});
    // Signs are dropped before averaging, or opposite channels would partly cancel. The silent
    // second frame does not lower the result, since the largest mean in the envelope frame counts,
    // not the average over time.
    EXPECT_EQ(AmplitudeEnvelope(data.data(), 2, 2, 16, 2), (std::vector<std::uint16_t>{6}));
}

TEST(Envelope, ASoundShorterThanOneFrameHasNone) {
    const std::vector<std::uint8_t> data = Pack(16, {1000, 1000});
    EXPECT_TRUE(AmplitudeEnvelope(data.data(), 2, 1, 16, 3).empty());
    // An envelope frame length of zero must give an empty result rather than a division by zero.
    EXPECT_TRUE(AmplitudeEnvelope(data.data(), 2, 1, 16, 0).empty());
    // The mean of an empty envelope is defined as 0, and other means are truncated: (0 + 1) / 2 is
    // 0.
    EXPECT_EQ(EnvelopeMean({}), 0);
    EXPECT_EQ(EnvelopeMean({0, 0, 90, 90}), 45);
    EXPECT_EQ(EnvelopeMean({0, 1}), 0);
}

struct CutCase {
    const char* name;
    std::vector<std::uint16_t> envelope;
    int threshold;
    frame_t n;
    std::vector<frame_t> cuts;
};

class Cuts : public ::testing::TestWithParam<CutCase> {};

// A fall starts a gap and the next rise ends it; the cut lies halfway between both positions plus
// half an envelope frame, in integer arithmetic. A rise with no fall before it, or a fall with no
// rise after it, makes no cut.
TEST_P(Cuts, OneCutInTheMiddleOfEveryGap) {
    const CutCase& c = GetParam();
    EXPECT_EQ(CutPositions(c.envelope, c.threshold, c.n), c.cuts);
}

// Builds an envelope of loud entries (90), quiet ones (0) and loud ones again, so the fall is at
// index loud and the rise at index loud + quiet.
std::vector<std::uint16_t> Gap(int loud, int quiet, int loudAfter) {
    std::vector<std::uint16_t> e(std::size_t(loud), 90);
    e.insert(e.end(), std::size_t(quiet), 0);
    e.insert(e.end(), std::size_t(loudAfter), 90);
    return e;
}

// Values equal to the threshold of 50 decide the edge cases. Going from 50 up to 60 is a rise and
// from 50 down to 40 a fall, but from 60 to 50 is no fall, so 60, 50, 60 has no gap. In
// TwoGapsOddFrame the first cut is (7 + 14) / 2 + 3 = 13, with both halves truncated separately.
INSTANTIATE_TEST_SUITE_P(
    Cases, Cuts,
    ::testing::Values(
        // Fall at 10, rise at 20: (3300 + 6600) / 2 + 165.
        CutCase{"FallAt10RiseAt20", Gap(10, 10, 5), 50, 330, {5115}},
        CutCase{"NoGap", {90, 90, 80, 90}, 50, 10, {}},
        CutCase{"StartsQuietFirstRiseMakesNone", {0, 0, 90, 90, 0, 90}, 50, 10, {4 * 5 + 5 * 5 + 5}},
        CutCase{"EndsQuietMakesNone", {90, 0, 0}, 50, 10, {}},
        CutCase{"FromEqualUpIsARise", {90, 0, 50, 60}, 50, 10, {(30 + 10) / 2 + 5}},
        CutCase{"FromAboveToEqualIsNoFall", {60, 50, 60}, 50, 10, {}},
        CutCase{"FromEqualDownIsAFall", {60, 50, 40, 60}, 50, 10, {(30 + 20) / 2 + 5}},
        CutCase{"LoudStretchKeepsTheMarks", {0, 90, 0, 90}, 50, 10, {(30 + 20) / 2 + 5}},
        CutCase{"TwoGapsOddFrame", {90, 0, 90, 0, 0, 90}, 50, 7, {(7 + 14) / 2 + 3, (35 + 21) / 2 + 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CutsMany, OneHundredThirtyGaps) {
    std::vector<std::uint16_t> e;
    for (int g = 0; g < 130; ++g) e.insert(e.end(), {90, 0});
    // The closing loud entry gives the last gap its rise; without it there would be only 129 cuts.
    // Gap g falls at index 2g + 1 and rises at 2g + 2, so the last one spans 259 to 260.
    e.push_back(90);
    const std::vector<frame_t> cuts = CutPositions(e, 50, 4);
    ASSERT_EQ(cuts.size(), 130u);
    EXPECT_EQ(cuts.front(), (8 + 4) / 2 + 2);
    EXPECT_EQ(cuts.back(), (4 * 260 + 4 * 259) / 2 + 2);
}

// -------------------------------------------------------------------- boost

TEST(Boost, FactorOfEverySliderPositionNamed) {
    // The slider runs backwards: 90 is a gain of 1 and 0 the strongest. Each 20 positions multiply
    // the gain by ten, with the result truncated: position 80 gives 3 (from 3.16) and position 84
    // still gives 1 (from 1.995).
    const std::pair<int, int> cases[] = {{90, 1}, {89, 1}, {84, 1}, {83, 2}, {80, 3}, {76, 5}, {70, 10},
                                         {60, 31}, {50, 100}, {40, 316}, {30, 1000}, {20, 3162}, {10, 10000},
                                         {0, 31622}};
    for (const auto& [position, factor] : cases) EXPECT_EQ(BoostFactor(position), factor) << position;
    // Every step up the slider never lowers the gain.
    for (int p = 90; p > 0; --p) EXPECT_LE(BoostFactor(p), BoostFactor(p - 1)) << p;
}

TEST(Boost, LevelOfAPeak) {
    // The level is the magnitude scaled so that the most negative sample gives 300, then
    // truncated. 29491 and 29492 sit on either side of a step: 29491 * 300 / 32768 is just under
    // 270 and gives 269, the next value gives 270.
    const struct {
        int peak, bits, level;
    } cases[] = {{32767, 16, 299}, {-32768, 16, 300}, {127, 8, 297}, {-128, 8, 300},
                 {29491, 16, 269}, {29492, 16, 270}, {0, 16, 0},    {-1, 8, 2}};
    for (const auto& c : cases) EXPECT_EQ(InputLevel(c.peak, c.bits), c.level) << c.peak << "/" << c.bits;
}

TEST(Boost, SamplesAreMultipliedClippedAndMeasured) {
    std::vector<std::uint8_t> data = Pack(16, {5000, -4000, 2, -3});
    // The returned peak is taken after gain and clipping: -4000 * 10 is clipped to -32768, whose
    // magnitude 32768 is the result. That does not fit a signed 16-bit value, so the peak needs a
    // wider type.
    EXPECT_EQ(BoostAndMeasure(data.data(), 2, 2, 16, true, 10), 32768);
    EXPECT_EQ(Unpack(16, data), (std::vector<int>{32767, -32768, 20, -30}));

    std::vector<std::uint8_t> eight = Pack(8, {20, -3, 100});
    EXPECT_EQ(BoostAndMeasure(eight.data(), 3, 1, 8, true, 31622), 128);
    EXPECT_EQ(Unpack(8, eight), (std::vector<int>{127, -128, 127}));

    // Without the boost only the peak is taken.
    std::vector<std::uint8_t> plain = Pack(16, {-32768, 100});
    // The factor of 10 is still passed, but with the flag false it must have no effect on the
    // samples or the peak.
    EXPECT_EQ(BoostAndMeasure(plain.data(), 2, 1, 16, false, 10), 32768);
    EXPECT_EQ(Unpack(16, plain), (std::vector<int>{-32768, 100}));
}

}  // namespace

// ------------------------------------------ exactness over every sample value

namespace {

// Every value of the range once, in order.
std::vector<int> AllValues(int bits) {
    std::vector<int> v;
    // The upper bound is exclusive, as the positive side is one shorter: 8 bits give -128 to 127,
    // 256 values.
    for (int s = -(1 << (bits - 1)); s < (1 << (bits - 1)); ++s) v.push_back(s);
    return v;
}

}  // namespace

TEST(EchoExact, EveryValueAndDecayGivesTheIntegerQuotient) {
    for (const int bits : {8, 16}) {
        const std::vector<int> values = AllValues(bits);
        const frame_t n = frame_t(values.size());
        for (int decay = 0; decay <= 100; ++decay) {
            // The first half echoes into a silent second half: it receives the term alone.
            std::vector<int> samples = values;
            samples.resize(values.size() * 2, 0);
            std::vector<std::uint8_t> data = Pack(bits, samples);
            // The delay equals the length of the first half, so each source sample is still
            // unchanged when it is read and the sum starts from 0. With decays of 0 to 100 the
            // term cannot leave the range, so clipping hides no wrong quotient.
            AddFeedbackEcho(data.data(), 2 * n, 1, bits, n, decay);
            const std::vector<int> out = Unpack(bits, data);
            // Mismatches are counted and checked once for each decay, so a broken quotient gives
            // one message instead of up to 65536.
            int wrong = 0;
            for (std::size_t i = 0; i < values.size(); ++i)
                wrong += out[values.size() + i] != (values[i] * decay) / 100;
            EXPECT_EQ(wrong, 0) << bits << " bit, decay " << decay;
        }
    }
}

TEST(EchoExact, EightBitDecaysBeyondTheDialogGiveTheIntegerQuotientClamped) {
    const std::vector<int> values = AllValues(8);
    const frame_t n = frame_t(values.size());
    for (const int decay : {256, 300, -256, -1000}) {
        std::vector<int> samples = values;
        // The receiving half holds 3 instead of silence, so the term must be truncated before it
        // is added: for -1 at decay 256 it is -2, giving 1. Large terms must be clamped after the
        // sum: 100 gives 256 + 3, so 127.
        samples.resize(values.size() * 2, 3);
        std::vector<std::uint8_t> data = Pack(8, samples);
        AddFeedbackEcho(data.data(), 2 * n, 1, 8, n, decay);
        const std::vector<int> out = Unpack(8, data);
        int wrong = 0;
        for (std::size_t i = 0; i < values.size(); ++i)
            wrong += out[values.size() + i] != std::clamp(3 + values[i] * decay / 100, -128, 127);
        EXPECT_EQ(wrong, 0) << "decay " << decay;
    }
}

TEST(NormalizeExact, EveryValueAndPeakGivesTheIntegerQuotient) {
    struct Case {
        int bits;
        std::vector<int> peaks;
    };
    std::vector<int> all8;
    for (int p = 1; p <= 128; ++p) all8.push_back(p);
    const Case cases[] = {{8, all8},
                          {16, {1, 2, 3, 7, 100, 127, 128, 255, 1000, 4095, 12345, 16383, 16384, 21845, 32766, 32767,
                                32768}}};
    for (const Case& c : cases) {
        const int full = (1 << (c.bits - 1)) - 1;
        for (const int peak : c.peaks) {
            // Every value from -peak to peak (or to the largest there is).
            std::vector<int> samples;
            // -peak is always in the list, so it sets the peak even when +peak cannot be stored:
            // for 32768 the values stop at 32767.
            for (int s = -peak; s <= std::min(peak, full); ++s) samples.push_back(s);
            std::vector<std::uint8_t> data = Pack(c.bits, samples);
            ASSERT_TRUE(NormalizeSamples(data.data(), frame_t(samples.size()), 1, c.bits));
            const std::vector<int> out = Unpack(c.bits, data);
            int wrong = 0;
            // The product stays within int: at most 32768 * 32767, which is below 2^31.
            for (std::size_t i = 0; i < samples.size(); ++i) wrong += out[i] != (samples[i] * full) / peak;
            EXPECT_EQ(wrong, 0) << c.bits << " bit, peak " << peak;
        }
    }
}

TEST(LongBlocks, EffectsAcrossManyBlocksMatchSampleBySample) {
    // Odd lengths and delays that do not divide the internal block size.
    const int frames = 20011;
    std::vector<int> samples(std::size_t(frames) * 2);
    // A fixed pattern spread over -30000 to 30000, so the run is repeatable and some sums with the
    // 37 percent echo pass the 16-bit limits.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = int((i * 7919) % 60001) - 30000;
    for (const frame_t delay : {frame_t(1), frame_t(3), frame_t(2205), frame_t(5000), frame_t(0)}) {
        std::vector<int> expected = samples;
        // Working in place makes later samples read values that already carry their echo. Times 2
        // turns frames into interleaved stereo samples; a delay of 0 makes each sample read itself
        // before it is overwritten.
        for (std::size_t k = std::size_t(delay) * 2; k < expected.size(); ++k)
            expected[k] = std::clamp(expected[k] + (expected[k - std::size_t(delay) * 2] * 37) / 100, -32768, 32767);
        std::vector<std::uint8_t> data = Pack(16, samples);
        AddFeedbackEcho(data.data(), frames, 2, 16, delay, 37);
        EXPECT_TRUE(Unpack(16, data) == expected) << "delay " << delay;
    }
    std::vector<int> bytes(static_cast<std::size_t>(frames));
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = int((i * 31) % 256) - 128;
    std::vector<int> reversed(bytes.rbegin(), bytes.rend());
    std::vector<std::uint8_t> data = Pack(8, bytes);
    ReverseFrames(data.data(), frames, 1);
    EXPECT_TRUE(Unpack(8, data) == reversed);
}

TEST(LongBlocks, EnvelopeOfEveryFormatMatchesThePlainMaximum) {
    // Odd frame counts and envelope frames, samples all over the range with
    // both ends in it, and a tail shorter than one envelope frame.
    for (const int bits : {8, 16}) {
        for (const int channels : {1, 2}) {
            for (const frame_t n : {frame_t(1), frame_t(7), frame_t(441), frame_t(4099)}) {
                const frame_t frames = 20011;
                const int half = 1 << (bits - 1);
                std::vector<int> samples(std::size_t(frames) * std::size_t(channels));
                for (std::size_t i = 0; i < samples.size(); ++i) {
                    const int spread = int((i * 7919) % std::size_t(2 * half - 1)) - half + 1;
                    // The spread pattern runs only from -half + 1 to half - 1, so the most
                    // negative value comes from here alone. Multiples of 613 are even and odd in
                    // turn, so in stereo the negative end falls on the first channel and the
                    // positive end on the second.
                    samples[i] = i % 613 == 0 ? (i % 2 ? half - 1 : -half) : spread;
                }
                std::vector<std::uint16_t> expected;
                // Only whole envelope frames are expected: with 441, 20011 / 441 gives 45 entries
                // and the last 166 frames count for nothing.
                for (frame_t k = 0; k + 1 <= frames / n; ++k) {
                    int m = 0;
                    for (frame_t f = k * n; f < (k + 1) * n; ++f) {
                        const std::size_t at = std::size_t(f) * std::size_t(channels);
                        // The stereo mean is truncated for each frame before the maximum is taken;
                        // taking each channel's maximum first would give larger results when the
                        // channels peak at different times.
                        const int a = channels == 2 ? (std::abs(samples[at]) + std::abs(samples[at + 1])) / 2
                                                    : std::abs(samples[at]);
                        m = std::max(m, a);
                    }
                    expected.push_back(std::uint16_t(m * 100 / half));
                }
                const std::vector<std::uint8_t> data = Pack(bits, samples);
                EXPECT_TRUE(AmplitudeEnvelope(data.data(), frames, channels, bits, n) == expected)
                    << bits << " bit, " << channels << " channels, frames of " << n;
            }
        }
    }
}

// ------------------------------------------- echo against the plain formula

namespace {

// The echo one sample at a time, frame after frame and channel after channel,
// each value read from the samples as they stand at that moment.
std::vector<int> PlainEcho(std::vector<int> s, int bits, int channels, frame_t delay, int decay) {
    // The reference for the tests below. The vector is taken by value, so the caller's samples
    // stay usable for the next combination of delay and decay.
    const frame_t frames = frame_t(s.size()) / channels;
    const long long lo = -(1LL << (bits - 1)), hi = (1LL << (bits - 1)) - 1;
    // Starting no later than the end keeps the loop empty when the delay reaches past the sound.
    // Otherwise it starts at the delay, so the index behind the current sample never goes below
    // zero.
    for (frame_t i = std::min(delay, frames); i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const std::size_t at = std::size_t(i * channels + c);
            const long long v = s[at] + (s[at - std::size_t(delay * channels)] * static_cast<long long>(decay)) / 100;
            s[at] = int(std::clamp(v, lo, hi));
        }
    }
    return s;
}

// Full-range noise (which clips at once) or a quiet sine with a little noise
// (which grows by its echoes), as the sound holds them.
std::vector<int> Signal(int bits, std::size_t samples, bool loud) {
    const int half = 1 << (bits - 1);
    std::vector<int> s(samples);
    // A fixed seed gives the same signal on every run, so a reported sample index can be
    // reproduced. The multiplication below relies on unsigned wraparound.
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < samples; ++i) {
        x = x * 1664525u + 1013904223u;
        // Uses the upper 16 bits, since the low bits of such a generator repeat after short
        // periods. For 8-bit the remainder of 256 minus 128 gives -128 to 127.
        const int noise = int(x >> 16) % (2 * half) - half;
        // For 16-bit the quiet signal is a sine of amplitude 4096 plus noise of at most 512, which
        // leaves room for echoes to build up before they clip.
        s[i] = loud ? noise : int(half / 8 * std::sin(double(i) * 0.05)) + noise / 64;
    }
    // Both ends of the range occur.
    if (samples > 2) {
        s[samples / 3] = half - 1;
        s[samples / 2] = -half;
    }
    return s;
}

// Returns an empty string for equal vectors, so a failure prints the first wrong sample instead of
// two whole sounds. The size check comes first because the loop indexes both vectors by the length
// of one.
std::string FirstDifference(const std::vector<int>& got, const std::vector<int>& want) {
    if (got.size() != want.size()) return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i])
            return "sample " + std::to_string(i) + ": " + std::to_string(got[i]) + " for " + std::to_string(want[i]);
    return "";
}

struct EchoFormat {
    int bits;
    int channels;
};

class EchoAgainstFormula : public ::testing::TestWithParam<EchoFormat> {};

TEST_P(EchoAgainstFormula, LongSoundEveryDelayAndDecay) {
    const auto [bits, channels] = GetParam();
    // Not a multiple of any block or vector length.
    const frame_t frames = 20011;
    // Many delays sit just below, at and just above a power of two. At 10005 only the last frame
    // receives an echo of an echo, at frames - 1 only one frame changes, and from frames on the
    // sound must stay as it is.
    const frame_t delays[] = {0, 1, 2, 3, 7, 15, 16, 17, 31, 32, 33, 2205, 4095, 4096, 4097, 5000, 10005,
                              frames - 1, frames, frames + 1, 30000};
    // Decays above 100 make echoes grow until they clip, and negative ones subtract the delayed
    // sample.
    const int decays[] = {0, 1, 37, 50, 99, 100, 101, 255, 256, 1000, -1, -100};
    for (const bool loud : {false, true}) {
        const std::vector<int> samples = Signal(bits, std::size_t(frames * channels), loud);
        for (const frame_t delay : delays) {
            for (const int decay : decays) {
                // Packed anew for each combination because the echo overwrites its buffer.
                std::vector<std::uint8_t> data = Pack(bits, samples);
                AddFeedbackEcho(data.data(), frames, channels, bits, delay, decay);
                EXPECT_EQ(FirstDifference(Unpack(bits, data), PlainEcho(samples, bits, channels, delay, decay)), "")
                    << (loud ? "loud" : "quiet") << ", delay " << delay << ", decay " << decay;
            }
        }
    }
}

TEST_P(EchoAgainstFormula, ShortSoundsAroundTheirLength) {
    const auto [bits, channels] = GetParam();
    for (frame_t frames = 1; frames <= 9; ++frames) {
        const std::vector<int> samples = Signal(bits, std::size_t(frames * channels), true);
        // Runs past the length on purpose: a delay equal to the frame count and one beyond it must
        // both change nothing.
        for (frame_t delay = 0; delay <= frames + 1; ++delay) {
            for (const int decay : {50, 100}) {
                std::vector<std::uint8_t> data = Pack(bits, samples);
                AddFeedbackEcho(data.data(), frames, channels, bits, delay, decay);
                EXPECT_EQ(FirstDifference(Unpack(bits, data), PlainEcho(samples, bits, channels, delay, decay)), "")
                    << frames << " frames, delay " << delay << ", decay " << decay;
            }
        }
    }
}

TEST_P(EchoAgainstFormula, BytesPastTheLastFrameStayAsTheyAre) {
    const auto [bits, channels] = GetParam();
    const frame_t frames = 5003;
    const std::vector<int> samples = Signal(bits, std::size_t(frames * channels), true);
    // Guard bytes, and for 16-bit stereo a partial frame, after the sound.
    const std::vector<std::uint8_t> after = {0xA5, 0x5A, 0x00, 0xFF, 0x80};
    const std::size_t bytes = std::size_t(frames * channels * bits / 8);
    // A chain of single samples, and stretches that end short of the sound.
    for (const frame_t delay : {frame_t(3), frame_t(1000)}) {
        std::vector<std::uint8_t> data = Pack(bits, samples);
        data.insert(data.end(), after.begin(), after.end());
        AddFeedbackEcho(data.data(), frames, channels, bits, delay, 100);
        EXPECT_EQ(std::vector<std::uint8_t>(data.begin() + std::ptrdiff_t(bytes), data.end()), after)
            << "delay " << delay;
        // The guard bytes must go before unpacking, or they would be read as extra samples and the
        // sizes would differ.
        data.resize(bytes);
        EXPECT_EQ(FirstDifference(Unpack(bits, data), PlainEcho(samples, bits, channels, delay, 100)), "")
            << "delay " << delay;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, EchoAgainstFormula,
                         ::testing::Values(EchoFormat{8, 1}, EchoFormat{8, 2}, EchoFormat{16, 1}, EchoFormat{16, 2}),
                         [](const auto& info) {
                             return std::to_string(info.param.bits) + "Bit" +
                                    (info.param.channels == 1 ? "Mono" : "Stereo");
                         });

}  // namespace
