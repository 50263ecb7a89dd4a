// The parallel-port source with the simulated port library, the detection
// of the ports, its selection, and the real library on this machine.

#include "random/parallel.h"
#include "random_fixture.h"

#include <cmath>

using namespace engine_test;
using namespace random_test;

namespace {

// Tests a random source that builds numbers bit by bit from one input line of a printer port.
// LptSourceTest runs the program against the simulated library: a test scripts the status bytes,
// picks the port through the dialog's controls, draws numbers and compares port reads, start
// frames and logged values with hand calculations. A fake performance counter stands in for real
// time, so even slow sample rates pass quickly. The library path and the port table are set before
// the sound starts, because the library is loaded and its ports are listed then.
constexpr std::uint8_t kSelect = 1 << 4;  // "13 - Select"
constexpr std::uint8_t kAck = 1 << 6;     // "10 - Ack"

class LptSourceTest : public RandomTest {
protected:
    // Chooses the port through the dialog's controls, as the user would.
    void Choose(const QString& address, const QString& rate, int line, int unbias) {
        FormParallelPort->ComboBoxPortAddress->setEditText(address);
        FormParallelPort->EditSampleRate->setText(rate);
        FormParallelPort->ComboBoxInputLine->setCurrentIndex(line);
        FormParallelPort->RadioGroupUnbias->SetItemIndex(unbias);
        FormMain->SelectRandomSource(RndSrcLPT, QString(), QString(), false);
    }
    // Declared here even for tests that set a counter hook of their own: its destructor clears
    // whatever hook is installed, so none is left for the next test.
    SteppingCounter counter;
};

TEST_F(LptSourceTest, PortsFromTheBiosTableAreListedSorted) {
    // Has to come before StartSound, which fills the list. The addresses are given out of order so
    // that the sorting shows, and the lowest one becomes the current text.
    port.SetBios(0x378, 0x278, 0x3BC);
    StartSound();
    EXPECT_TRUE(FormMain->PortDllLoaded);
    QStringList items;
    for (int i = 0; i < FormParallelPort->ComboBoxPortAddress->count(); ++i)
        items << FormParallelPort->ComboBoxPortAddress->itemText(i);
    EXPECT_EQ(items, (QStringList{"278", "378", "3BC"}));
    EXPECT_EQ(FormParallelPort->ComboBoxPortAddress->currentText(), "278");
    EXPECT_EQ(FormParallelPort->LabelErrortext->text(), "");
}

TEST_F(LptSourceTest, NoPortLeavesTheListEmptyAndTheRedLine) {
    StartSound();
    EXPECT_EQ(FormParallelPort->ComboBoxPortAddress->count(), 0);
    EXPECT_EQ(FormParallelPort->ComboBoxPortAddress->currentText(), "");
    EXPECT_EQ(FormParallelPort->LabelErrortext->text(), "No parallel printer ports found.");
}

TEST_F(LptSourceTest, MakeEvpReadsThirtyTwoBitsPerNumberFromTheChosenLine) {
    StartSound();
    counter.Install(1000000);
    Choose("378", "1000", 3, 0);
    ASSERT_EQ(FormMain->RandomSource, RndSrcLPT);
    EXPECT_EQ(FormMain->LptPortAddress, 0x378);
    EXPECT_EQ(FormMain->LptInputBit, 4);
    // The first number: all bits set; the second: the top bit only.
    std::vector<std::uint8_t> status(32, kSelect | kAck);
    // The first reading becomes the top bit. One high reading followed by 31 low ones gives
    // 0x80000000. The low ones still have kAck set, so a sampler that looked at any set bit
    // instead of bit 4 would fail here.
    status.push_back(kSelect);
    for (int i = 0; i < 31; ++i) status.push_back(kAck);
    port.Status(status);
    const QString log = dir.file("log.txt");
    LogTo(log);
    std::vector<std::uint16_t> ports;
    port.SetReadCallback([](void* user, std::uint16_t p) { static_cast<std::vector<std::uint16_t>*>(user)->push_back(p); },
                         &ports);
    FormMain->ButtonRndPlay->click();
    ASSERT_EQ(FormMain->PlayState, psMakeEvp);
    // (u * 10) div 2^32.
    EXPECT_EQ(QueuedStarts(2), (std::vector<std::int64_t>{9 * 800, 5 * 800}));
    // The status byte is read at the base address plus one. Without unbiasing a number costs 32
    // readings, so 64 readings mean that exactly two numbers were drawn.
    EXPECT_EQ(ports, std::vector<std::uint16_t>(64, 0x379));
    // The log is complete only after the stop has been delivered, so it is read after that. It
    // holds the raw 32 bits as a signed number, before scaling to the bound.
    FormMain->ButtonStop->click();
    Deliver();
    EXPECT_EQ(Log(log), "-1\r\n-2147483648\r\n");
}

TEST_F(LptSourceTest, ReadingsFollowAnAbsoluteScheduleWithoutDrift) {
    StartSound();
    struct Clock {
        std::int64_t now = 5000;
        std::vector<std::int64_t> readings;
    } clock;
    // The counter moves on by 7 at each look; the port records when it was read.
    platform::SetPerformanceCounterHook({3579545, [](void* user) {
                                             auto* c = static_cast<Clock*>(user);
                                             c->now += 7;
                                             return c->now;
                                         },
                                         &clock});
    Choose("378", "100000", 3, 1);
    port.SetReadCallback([](void* user, std::uint16_t) {
        auto* c = static_cast<Clock*>(user);
        c->readings.push_back(c->now);
    }, &clock);
    FormMain->GetRandomNumber(10);
    ASSERT_EQ(clock.readings.size(), 64u);
    const long double t = 5007;  // the sampler's first look at the counter
    const long double interval = 3579545.0L / 100000;
    EXPECT_EQ(clock.readings[0], 5007);
    for (std::size_t k = 1; k < clock.readings.size(); ++k) {
        // Each due time counts from the first look, not from the previous reading. With an
        // interval of 35.795 ticks the second reading is due at 5042.8 and happens at 5049, the
        // first multiple of 7 past it; the third is due at 5078.6 and happens at 5084. Counted
        // from 5049 it would come at 5091, a whole look too late, and the upper check below would
        // fail.
        const long double due = t + k * interval;
        EXPECT_GE(clock.readings[k], due) << k;
        EXPECT_LT(clock.readings[k] - 7, due) << k;
    }
}

TEST_F(LptSourceTest, UnbiasingMethods) {
    StartSound();
    counter.Install(1000000);
    struct Case {
        const char* name;
        int unbias;
        std::vector<std::uint8_t> status;
        std::int32_t result;  // for the bound 2^31 - 1... read as the raw log text
        std::string log;
    };
    // The status bytes repeat from the start when they run out, so a short pattern fills all 32
    // bits. High and low in turn give a xor of 1 for every pair, hence -1. The four von Neumann
    // readings give the bits 1 and 0, repeated to 0xAAAAAAAA, which is -1431655766 as a signed
    // number.
    const Case cases[] = {
        {"none, line constant high", 0, {kSelect}, 0, "-1"},
        {"none, line constant low", 0, {0}, 0, "0"},
        {"xor, line constant", 1, {kSelect}, 0, "0"},
        {"xor, line alternating", 1, {kSelect, 0}, 0, "-1"},
        // Pairs (high, low) give 1; (low, high) give 0.
        {"von Neumann", 2, {kSelect, 0, 0, kSelect}, 0, "-1431655766"},
        // A pair equal on the chosen line is dropped whatever the other lines do.
        {"von Neumann, other line toggles", 2, {kSelect, kSelect | kAck, kSelect, 0}, 0, "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Choose("378", "1000000", 3, c.unbias);
        port.Status(c.status);
        const QString log = dir.file("lpt.log");
        FormMain->LogEnabled = true;
        // Drawing a number directly does not go through the play button, so the test opens the log
        // itself. Mode "wb" empties the file, leaving each case with only its own number.
        FormMain->LogFile = std::fopen(log.toLocal8Bit().constData(), "wb");
        FormMain->GetRandomNumber(10);
        FormMain->CloseLogFile();
        FormMain->LogEnabled = false;
        EXPECT_EQ(Log(log), c.log + "\r\n");
        EXPECT_FALSE(FormMain->AbortEvp);
    }
}

TEST_F(LptSourceTest, DeadGeneratorFailsAfter256EqualPairsAndLogsNothing) {
    StartSound();
    counter.Install(1000000);
    Choose("378", "1000000", 3, 2);
    // The chosen line never changes, another one toggles at every reading.
    port.Status({kSelect, kSelect | kAck});
    const QString log = dir.file("log.txt");
    LogTo(log);
    ui.AnswerBox(platform::IDOK);
    FormMain->ButtonRndPlay->click();
    Deliver();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "No random bit generator seems to be connected to the parallel printer port.");
    EXPECT_EQ(ui.boxes[0].caption, "Error");
    // Von Neumann unbiasing uses two readings per pair, and 256 equal pairs in a row end the
    // attempt: 512 readings. The toggling line must not count as a sign of life.
    EXPECT_EQ(port.Reads(), 512);
    EXPECT_TRUE(FormMain->AbortEvp);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(Log(log), "");
}

TEST_F(LptSourceTest, SelectionRefusesWhatCannotBeSampled) {
    StartSound();
    const QString failed = "Failed to set up the parallel port as a random source:\n";
    struct Case {
        QString address, rate;
        int line;
        QString text;
    };
    // The address is read as hexadecimal by putting "0x" in front of the typed text, which is why
    // a typed "0x378" is refused as '0x0x378'. Line -1 leaves the combo box without a selected
    // entry.
    const Case cases[] = {
        {"", "100000", 3, failed + "'0x' is not a valid integer value"},
        {"0x378", "100000", 3, failed + "'0x0x378' is not a valid integer value"},
        {"37G", "100000", 3, failed + "'0x37G' is not a valid integer value"},
        {"378", "fast", 3, failed + "'fast' is not a valid integer value"},
        {"378", "0", 3, failed + "The sample rate 0 Hz is too low; it must be at least 1 Hz."},
        {"378", "-5", 3, failed + "The sample rate -5 Hz is too low; it must be at least 1 Hz."},
        {"378", "100000", -1, failed + "Invalid parallel port input line selected."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // While the port is the current kind a failure falls back to the
        // program's generator; while another kind is current it stays.
        for (std::int32_t current : {std::int32_t(RndSrcLPT), std::int32_t(RndSrcManual)}) {
            // Starts every round from a valid choice at 1000 Hz, so that the last check can show
            // that a refused selection keeps the earlier sample rate.
            Choose("378", "1000", 3, 0);
            if (current == RndSrcManual) FormMain->SelectRandomSource(RndSrcManual, QString(), QString(), false);
            ui.AnswerBox(platform::IDOK);
            Choose(c.address, c.rate, c.line, 0);
            EXPECT_EQ(ui.boxes.back().text, c.text);
            EXPECT_EQ(FormMain->RandomSource, current == RndSrcLPT ? RndSrcProgram : RndSrcManual);
            EXPECT_EQ(FormMain->LptSampleRate, 1000);
        }
    }
    FormMain->SelectRandomSource(RndSrcProgram, QString(), QString(), false);
}

TEST_F(LptSourceTest, DialogCancelledChangesNothing) {
    StartSound();
    ui.AnswerModal([](QDialog&) { return int(platform::mrCancel); });
    // Triggering a checkable menu item moves the mark before the dialog is answered, so cancelling
    // has to put it back on the program's generator.
    FormMain->MenuPrefRndSrcLPT->trigger();
    EXPECT_EQ(FormMain->RandomSource, RndSrcProgram);
    EXPECT_TRUE(FormMain->MenuPrefRndSrcProgram->isChecked());
    EXPECT_FALSE(FormMain->MenuPrefRndSrcLPT->isChecked());
}

TEST_F(LptSourceTest, WithoutTheLibraryThePortIsRefused) {
    // Replaces the path of the simulated library that SetUp has set; it works only because loading
    // waits until StartSound.
    platform::SetPortLibraryPath(dir.file("missing.so").toStdString());
    StartSound();
    EXPECT_FALSE(FormMain->PortDllLoaded);
    ui.AnswerBox(platform::IDOK);
    FormMain->MenuPrefRndSrcLPT->trigger();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "The parallel port can't be used as a random source,\nbecause the library "
                                "libtromvale_port.so couldn't be loaded.");
    EXPECT_EQ(FormMain->RandomSource, RndSrcProgram);
}

TEST(PortLibrary, IsLoadedOnlyByAFullPath) {
    platform::PortLibrary library;
    // For a bare name the system loader searches its library folders, and "./" depends on the
    // working folder. Either could bring in another library of the same name, so both are refused
    // and the handle stays null.
    EXPECT_FALSE(platform::LoadPortLibrary("libtromvale_port.so", library));
    EXPECT_FALSE(platform::LoadPortLibrary("./libtromvale_port.so", library));
    EXPECT_EQ(library.handle, nullptr);
    EXPECT_TRUE(platform::LoadPortLibrary(TROMVALE_PORT_REAL, library));
    EXPECT_NE(library.Inp32, nullptr);
    EXPECT_NE(library.Out32, nullptr);
    EXPECT_NE(library.ReadMemShort, nullptr);
}

TEST(PortLibrary, DefaultPathIsBesideTheProgram) {
    const std::string path = platform::PortLibraryPath();
    EXPECT_EQ(path, platform::ProgramFolder() + "libtromvale_port.so");
    // The default has to be a full path, or the loader would refuse it. The test relies on the
    // fixtures emptying the path override in TearDown.
    EXPECT_EQ(path.front(), '/');
}

// Derives from EngineTest directly, since RandomTest's SetUp would select the simulated library.
// The path is set before the engine's SetUp and cleared after its TearDown.
class RealPortLibraryTest : public engine_test::EngineTest {
protected:
    void SetUp() override {
        platform::SetPortLibraryPath(TROMVALE_PORT_REAL);
        EngineTest::SetUp();
    }
    void TearDown() override {
        EngineTest::TearDown();
        platform::SetPortLibraryPath({});
    }
};

TEST_F(RealPortLibraryTest, LoadsAndListsTheKernelsPorts) {
    StartMono(Ramp(800));
    EXPECT_TRUE(FormMain->PortDllLoaded);
    // The expected list depends on the machine, so the test asks the kernel itself first.
    const bool kernelHasPorts = std::filesystem::exists("/proc/sys/dev/parport/parport0/base-addr");
    if (!kernelHasPorts) {
        EXPECT_EQ(FormParallelPort->ComboBoxPortAddress->count(), 0);
        EXPECT_EQ(FormParallelPort->LabelErrortext->text(), "No parallel printer ports found.");
    } else {
        EXPECT_GT(FormParallelPort->ComboBoxPortAddress->count(), 0);
    }
    // Words outside the port table read 0.
    EXPECT_EQ(FormMain->PortDll.ReadMemShort(0x400), 0);
    EXPECT_EQ(FormMain->PortDll.ReadMemShort(0x409), 0);
}

}  // namespace
