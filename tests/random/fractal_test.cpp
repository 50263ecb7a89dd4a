// The fractal source and its dialog.

#include "random/fractal.h"
#include "random/fractal_graph.h"
#include "random/random_formulas.h"
#include "random_fixture.h"

#include <QTimer>
#include <cmath>
#include <limits>

using namespace engine_test;
using namespace random_test;

namespace {

TEST(FractalGraph, ColourStepsAddUpToTheFullColourOfTheCheckedChannels) {
    // Each hit adds 255 div colors to the checked channels. With 4 colors the step is 63, so three
    // hits give 189; ten hits stop at 255 rather than running over into the next channel. With 255
    // colors the step is 1 and five hits give 5.
    struct Case {
        int colors;
        bool r, g, b;
        int iterations, invisible;
        std::uint32_t pixel;  // of the one point a constant map hits
    };
    // r = 2 and x0 = 0.5 stay at 0.5: every iteration hits row 100 of column 0.
    const Case cases[] = {
        {4, false, true, false, 3, 0, 3 * 63u << 8},
        {4, false, true, false, 10, 0, 0x00FF00},
        {1, true, false, true, 1, 0, 0xFF00FF},
        {255, true, true, true, 5, 0, 0x050505},
        {4, false, false, false, 10, 0, 0},
        {4, false, true, false, 10, 10, 0},
    };
    for (const Case& c : cases) {
        FractalImage image(200, 200);
        FractalGraphParams p;
        // With both bounds equal, column 0 gets exactly r = 2, where 2 * 0.5 * (1 - 0.5) is 0.5
        // again.
        p.rMin = p.rMax = 2;
        p.colors = c.colors;
        p.red = c.r;
        p.green = c.g;
        p.blue = c.b;
        p.iterations = c.iterations;
        // The first iterations up to this number are worked out but not drawn. With 10 of 10
        // invisible, the image stays black.
        p.invisible = c.invisible;
        PlotFractalColumn(image, p, 0);
        // Pixels lie row by row, so row 100 of column 0 is at 100 times the width of 200.
        EXPECT_EQ(image.pixels[100 * 200], c.pixel) << c.colors << " " << c.iterations;
        std::uint64_t others = 0;
        for (std::size_t i = 0; i < image.pixels.size(); ++i)
            if (i != 100 * 200) others += image.pixels[i];
        // The values are unsigned, so the sum is zero only if not one other pixel was touched.
        EXPECT_EQ(others, 0u);
    }
}

TEST(FractalGraph, RowsMapTopToBottomAndTheBottomEdgeIsNotPlotted) {
    FractalImage image(4, 10);
    FractalGraphParams p;
    p.colors = 1;
    p.iterations = 1;
    p.invisible = 0;
    // r = 4, x0 = 0.5 gives x = 1 (row 0); r = 0 gives x = 0 (row 10, outside).
    p.rMin = 4;
    // Column 0 stands for rMin itself, so the upper bound does not affect this plot.
    p.rMax = 8;
    PlotFractalColumn(image, p, 0);
    EXPECT_EQ(image.pixels[0], 0x00FF00u);
    FractalImage bottom(4, 10);
    p.rMin = p.rMax = 0;
    PlotFractalColumn(bottom, p, 0);
    // Row 10 is one past the last of ten rows. The point has to be dropped, not moved up into row
    // 9 and not written outside the image.
    for (std::uint32_t pixel : bottom.pixels) EXPECT_EQ(pixel, 0u);
}

TEST(FractalGraph, RealsAsTheEditsHoldThem) {
    long double v = 0;
    EXPECT_TRUE(ParseReal(" 3.75 ", v));
    EXPECT_EQ(v, 3.75L);
    EXPECT_TRUE(ParseReal("+1e-3", v));
    // Compared as long double: a value that had passed through double would differ from 0.001L on
    // platforms where long double is wider.
    EXPECT_EQ(v, 0.001L);
    for (const char* bad : {"", "3,5", "abc", "1.5x", "--1"}) EXPECT_FALSE(ParseReal(bad, v)) << bad;
    // Infinity counts as a number here, so code that needs a finite value has to check for that
    // itself.
    EXPECT_TRUE(ParseReal("inf", v));
    EXPECT_TRUE(std::isinf(v));
}

class FractalTest : public RandomTest {
protected:
    void SetUp() override {
        RandomTest::SetUp();
        StartSound();
    }
    TFormFractal& F() { return *FormFractal; }
};

TEST_F(FractalTest, MakeEvpDrawsTheLogisticMapAndLogsThePopulation) {
    FormMain->FractalGrowthConstant = 3.8L;
    FormMain->FractalPopulation = 0.5L;
    FormMain->SelectRandomSource(RndSrcFractal, QString(), QString(), false);
    const QString log = dir.file("log.txt");
    LogTo(log);
    FormMain->ButtonRndPlay->click();
    ASSERT_EQ(FormMain->PlayState, psMakeEvp);
    long double x = 0.5L;
    std::vector<std::int64_t> starts;
    std::string lines;
    for (int i = 0; i < 2; ++i) {
        // From 0.5 the first step is 3.8 * 0.5 * 0.5 = 0.95, which gives position 9 and frame
        // 7200. The second is 3.8 * 0.95 * 0.05 = 0.1805, position 1 and frame 800.
        x = (3.8L * x) * (1 - x);
        starts.push_back(std::int64_t(10 * x) * 800);
        lines += RealLogText(x) + "\r\n";
    }
    EXPECT_EQ(QueuedStarts(2), starts);
    FormMain->ButtonStop->click();
    Deliver();
    EXPECT_EQ(Log(log), lines);
    // Guards the expected text too: the log must show the short 0.95, not a long row of digits
    // from the binary value.
    EXPECT_EQ(lines.substr(0, 5), "0.95\r");
}

TEST_F(FractalTest, ManyDrawsFollowTheMapWithTheProductOfRAndXFirst) {
    FormMain->FractalGrowthConstant = 3.8L;
    FormMain->FractalPopulation = 0.1L;
    FormMain->SelectRandomSource(RndSrcFractal, QString(), QString(), false);
    long double x = 0.1L;
    for (int draw = 1; draw <= 500; ++draw) {
        // The order of the products matters. The map is chaotic at 3.8, so a difference in the
        // last bit grows with each step and would show long before 500 draws.
        const long double rx = 3.8L * x;
        x = rx * (1.0L - x);
        ASSERT_EQ(FormMain->GetRandomNumber(1'000'000'000), ScaleFractal(x, 1'000'000'000)) << "draw " << draw;
    }
    EXPECT_EQ(FormMain->FractalPopulation, x);
}

TEST_F(FractalTest, PopulationReachingOneStaysInsideTheBound) {
    FormMain->FractalGrowthConstant = 4;
    FormMain->FractalPopulation = 0.5L;
    FormMain->SelectRandomSource(RndSrcFractal, QString(), QString(), false);
    // The population becomes 4 * 0.5 * 0.5 = 1, and 10 * 1 would be 10, outside 0 to 9. The result
    // is held at 9.
    EXPECT_EQ(FormMain->GetRandomNumber(10), 9);
    EXPECT_EQ(FormMain->GetRandomNumber(10), 0);
    // From 1 the next value is 4 * 1 * 0 = 0, and the map cannot leave 0 again.
    EXPECT_EQ(FormMain->FractalPopulation, 0);
}

TEST_F(FractalTest, BitwiseConversionComparesSuccessivePopulations) {
    FormMain->FractalGrowthConstant = 2;  // stays at 0.5: every comparison is equal
    FormMain->FractalPopulation = 0.5L;
    FormMain->PrevFractalPopulation = 0.5L;
    FormMain->MenuPrefRndSrcConvert->setChecked(true);
    FormMain->SelectRandomSource(RndSrcFractal, QString(), QString(), false);
    // An equal comparison repeats the bit before it, and the run starts from 0, so all 32 bits are
    // 0.
    EXPECT_EQ(FormMain->GetRandomNumber(1000), 0);
    // Rising from a lower previous value: the first bit is 1, the rest repeat it.
    FormMain->PrevFractalPopulation = 0.25L;
    // With 32 one bits the scaled result is 0xFFFFFFFF * 1000 div 2^32 = 999, the largest value
    // below the bound.
    EXPECT_EQ(FormMain->GetRandomNumber(1000), 999);
}

TEST_F(FractalTest, DialogOkTakesEachConvertingValue) {
    FormMain->FractalGrowthConstant = 3.8L;
    // This stands in for the user while the dialog is modal. The growth constant is no number and
    // the population is, which shows that the two edits are taken independently.
    ui.AnswerModal([](QDialog&) {
        FormFractal->EditFracGrowthConstant->setText("r?");
        FormFractal->EditFracInitPopulation->setText("0.3");
        return int(platform::mrOk);
    });
    FormMain->MenuPrefRndSrcFractal->trigger();
    EXPECT_EQ(FormMain->RandomSource, RndSrcFractal);
    EXPECT_TRUE(FormMain->MenuPrefRndSrcFractal->isChecked());
    EXPECT_EQ(FormMain->FractalGrowthConstant, 3.8L);
    EXPECT_EQ(FormMain->FractalPopulation, 0.3L);

    ui.AnswerModal([](QDialog&) { return int(platform::mrCancel); });
    // Another source is chosen first, so that a cancelled dialog that still switched to the
    // fractal would be noticed.
    FormMain->SelectRandomSource(RndSrcProgram, QString(), QString(), false);
    FormMain->MenuPrefRndSrcFractal->trigger();
    EXPECT_EQ(FormMain->RandomSource, RndSrcProgram);
}

TEST_F(FractalTest, DialogShowsTheSourcesCurrentParameters) {
    FormMain->FractalGrowthConstant = 3.7L;
    FormMain->FractalPopulation = 0.25L;
    // Showing the dialog fills the edits from the main form, so the values have to be set before
    // this call.
    F().show();
    EXPECT_EQ(F().EditFracGrowthConstant->text(), "3.7");
    EXPECT_EQ(F().EditFracInitPopulation->text(), "0.25");
    F().hide();
}

TEST_F(FractalTest, SliderAndEditRoundTripKeepsTheValue) {
    struct Case {
        QLineEdit* edit;
        QSlider* slider;
        const char* text;
        int position;
    };
    // The sliders count in millionths: 0.000125 is 125, and 3.8123456 rounds to 3812346. The value
    // 5 stops at the slider's upper end of 4000000.
    const Case cases[] = {
        {F().EditFracInitPopulation, F().TrackBarInitPopulation, "0.000125", 125},
        {F().EditFracInitPopulation, F().TrackBarInitPopulation, "0.3", 300000},
        {F().EditFracInitPopulation, F().TrackBarInitPopulation, "0.0000004", 0},
        {F().EditFracGrowthConstant, F().TrackBarGrowthConstant, "3.799999", 3799999},
        {F().EditFracGrowthConstant, F().TrackBarGrowthConstant, "3.8123456", 3812346},
        {F().EditFracGrowthConstant, F().TrackBarGrowthConstant, "5", 4000000},
    };
    for (const Case& c : cases) {
        c.edit->setText(c.text);
        EXPECT_EQ(c.slider->value(), c.position) << c.text;
        // Moving the slider from code must not write back into the edit, or 3.8123456 would lose
        // its last digit and 5 would turn into 4.
        EXPECT_EQ(c.edit->text(), c.text);
    }
    F().TrackBarInitPopulation->setValue(124);
    // In the other direction the slider writes plain decimals, so 124 becomes 0.000124 without an
    // exponent.
    EXPECT_EQ(F().EditFracInitPopulation->text(), "0.000124");
    F().TrackBarGrowthConstant->setValue(3799999);
    EXPECT_EQ(F().EditFracGrowthConstant->text(), "3.799999");
    // Text that is no number, or too large for a slider, leaves it.
    for (const char* text : {"abc", "inf", "1e300"}) {
        // Infinity and 1e300 do parse, but a million times either does not fit the slider's int,
        // so the position is left as it was.
        F().EditFracGrowthConstant->setText(text);
        EXPECT_EQ(F().TrackBarGrowthConstant->value(), 3799999) << text;
    }
}

TEST_F(FractalTest, ApplyAndOkRefuseValuesTheSourceCannotUse) {
    FormMain->FractalGrowthConstant = 3.8L;
    FormMain->FractalPopulation = 0.5L;
    F().EditFracGrowthConstant->setText("nan");
    F().EditFracInitPopulation->setText("0.25");
    ui.AnswerBox(platform::IDOK);
    F().ButtonApply->click();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Error");
    EXPECT_EQ(FormMain->FractalGrowthConstant, 3.8L);
    // The refused growth constant does not hold back the valid population beside it. Apply takes
    // what it can and reports the rest.
    EXPECT_EQ(FormMain->FractalPopulation, 0.25L);

    // 1e30 is a finite number, so being finite is not enough for the source to accept it.
    F().EditFracGrowthConstant->setText("1e30");
    ui.AnswerBox(platform::IDOK);
    F().ButtonOK->click();
    EXPECT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(F().result(), 0);  // still open
    F().EditFracGrowthConstant->setText("3.9");
    F().ButtonOK->click();
    // The same dialog accepts once the value is corrected, without having been closed in between.
    EXPECT_EQ(F().result(), int(QDialog::Accepted));
}

TEST_F(FractalTest, DrawRefusesRangesThatDivideByZeroAndKeepsTheLastGraph) {
    F().ButtonDraw->click();
    EXPECT_EQ(F().DrawnRMax, 4.0L);
    const std::vector<std::uint32_t> graph = F().ImageFractal->Image.pixels;
    // Makes sure that the first graph is not all black; otherwise the comparisons below would pass
    // on an empty image.
    EXPECT_NE(std::count(graph.begin(), graph.end(), 0u), std::ptrdiff_t(graph.size()));
    struct Case {
        QLineEdit* edit;
        const char* text;
    };
    // The three cases fail in different ways: a range without height, a text that does not parse,
    // and a value that parses but is not finite.
    for (const Case& c : {Case{F().EditxMax, "0.0"}, Case{F().EditrMin, "x"}, Case{F().EditxStart, "inf"}}) {
        // Puts the other edits back to valid values, so that the one changed next is the only
        // reason for the refusal.
        F().ResetGraphicsValues();
        c.edit->setText(c.text);
        ui.AnswerBox(platform::IDOK);
        F().ButtonDraw->click();
        EXPECT_EQ(ui.boxes.back().caption, "Error") << c.text;
        EXPECT_EQ(F().ImageFractal->Image.pixels, graph);
    }
}

TEST_F(FractalTest, DrawIsDisabledWhileItDraws) {
    std::vector<bool> enabled;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        enabled.push_back(F().ButtonDraw->isEnabled());
        // A second press inside the drawing does nothing.
        F().ButtonDraw->click();
        timer.stop();
    });
    // A timer of 0 ms fires as soon as events are handled. DrawFeigenbaumGraph is called directly,
    // so the timer can run only if the drawing handles events itself.
    timer.start(0);
    F().DrawFeigenbaumGraph();
    // Exactly one entry shows that the timer did fire during the drawing and found the button
    // disabled.
    EXPECT_EQ(enabled, std::vector<bool>{false});
    EXPECT_TRUE(F().ButtonDraw->isEnabled());
}

TEST_F(FractalTest, ClicksPickValuesOrZoomTheRange) {
    // Before any graph nothing happens.
    F().EditFracGrowthConstant->setText("3.8");
    // Without a drawn graph there are no bounds to map a click with, so the edit keeps its text.
    F().ImageFractalMouseDown(Qt::RightButton, 100, 100);
    EXPECT_EQ(F().EditFracGrowthConstant->text(), "3.8");

    F().DrawFeigenbaumGraph();
    F().EditrMin->setText("1");  // the drawn bounds map the click, not the edits
    F().ImageFractalMouseDown(Qt::RightButton, 100, 50);
    // The graph spans r from 3.5 to 4 over 200 columns, so column 100 is 3.5 + 100 * 0.0025 =
    // 3.75. Rows count down from 1, so row 50 is 1 - 50 / 200 = 0.75.
    EXPECT_EQ(F().EditFracGrowthConstant->text(), "3.75");
    EXPECT_EQ(F().EditFracInitPopulation->text(), "0.75");

    F().ResetGraphicsValues();
    // Left clicks work in pairs. The higher r is clicked first here, and the two values must still
    // end up in order as minimum and maximum.
    F().ImageFractalMouseDown(Qt::LeftButton, 80, 50);  // r = 3.7
    F().ImageFractalMouseDown(Qt::LeftButton, 40, 150);  // r = 3.6
    EXPECT_EQ(F().EditrMin->text(), "3.6");
    EXPECT_EQ(F().EditrMax->text(), "3.7");
    EXPECT_EQ(F().EditxMin->text(), "0.25");
    EXPECT_EQ(F().EditxMax->text(), "0.75");
    // The next click pairs with 3.6; the same column twice leaves the edits.
    F().ImageFractalMouseDown(Qt::LeftButton, 120, 150);
    EXPECT_EQ(F().EditrMin->text(), "3.6");
    // Column 120 is r = 3.8. Each left click pairs with the one before it, so 3.7 from the first
    // click no longer counts.
    EXPECT_EQ(F().EditrMax->text(), "3.8");
    F().ImageFractalMouseDown(Qt::LeftButton, 120, 150);
    // Two clicks in one column would make a range of no width, which the drawing could not divide
    // by.
    EXPECT_EQ(F().EditrMax->text(), "3.8");
}

TEST_F(FractalTest, IterateAndRandomButtons) {
    F().EditFracGrowthConstant->setText("4");
    F().EditFracInitPopulation->setText("0.5");
    F().ButtonIterate->click();
    // One step of the map from the edits: 4 * 0.5 * (1 - 0.5) = 1, written back as the new
    // population.
    EXPECT_EQ(F().EditFracInitPopulation->text(), "1");
    // The buttons give random values, so the loop checks bounds over 50 presses instead of fixed
    // results.
    for (int i = 0; i < 50; ++i) {
        F().ButtonGrowthConstant->click();
        F().ButtonInitPopulation->click();
        long double r = 0, x = 0;
        ASSERT_TRUE(ParseReal(F().EditFracGrowthConstant->text().toStdString(), r));
        ASSERT_TRUE(ParseReal(F().EditFracInitPopulation->text().toStdString(), x));
        EXPECT_GE(r, 3.5L);
        EXPECT_LE(r, 4.0L);
        EXPECT_GE(x, 0.0L);
        EXPECT_LE(x, 1.0L);
        // The slider has to follow the edit that the button filled, again in millionths and
        // rounded to the nearest.
        EXPECT_EQ(F().TrackBarGrowthConstant->value(), std::lround(double(r) * 1e6));
    }
}

}  // namespace
