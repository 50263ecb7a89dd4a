// Opening, device lists, error texts, handles and failure injection of the
// wave layer, with the simulated backend.

#include "wave_fixture.h"

#include <gmock/gmock.h>

#include <cstring>
#include <set>
#include <thread>

using namespace wave_test;
using platform::WaveDirection;
using ::testing::ElementsAre;

namespace {

// Calls the waveOut and waveIn functions against a simulated backend and checks return codes,
// header flags, the backend's call log and the messages the window receives. The inherited fixture
// installs a new simulated backend before a test and removes it afterwards, so device lists, logs
// and injected failures do not leak between tests. A test opens a device, prepares and queues
// buffers, moves the simulated device on by hand, then looks at the result. Header flags can be
// read at once, but window messages are only posted, so Deliver() has to run before window.got is
// checked.
class WaveApi : public SimWaveTest {};

TEST_F(WaveApi, DeviceListsAndNamesInDeviceOrder) {
    sim->SetDevices(WaveDirection::Output, {"Speakers", "Headphones"});
    sim->SetDevices(WaveDirection::Input, {"Line in", "Microphone", "Stereo mix"});
    ASSERT_EQ(waveOutGetNumDevs(), 2u);
    ASSERT_EQ(waveInGetNumDevs(), 3u);
    WAVEOUTCAPS out{};
    ASSERT_EQ(waveOutGetDevCaps(1, &out, sizeof out), MMSYSERR_NOERROR);
    // Index 1 is the second name given to SetDevices, so the numbering starts at 0 and follows the
    // order of the list.
    EXPECT_STREQ(out.szPname, "Headphones");
    WAVEINCAPS in{};
    ASSERT_EQ(waveInGetDevCaps(2, &in, sizeof in), MMSYSERR_NOERROR);
    EXPECT_STREQ(in.szPname, "Stereo mix");
    // With two outputs the valid numbers are 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(waveOutGetDevCaps(2, &out, sizeof out), MMSYSERR_BADDEVICEID);
    // The mapper stands for a choice made at open and has no record of its own here, although
    // waveOutOpen accepts it.
    EXPECT_EQ(waveInGetDevCaps(WAVE_MAPPER, &in, sizeof in), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveInGetDevCaps(0, nullptr, sizeof in), MMSYSERR_INVALPARAM);
}

TEST_F(WaveApi, LongNamesAreCutToTheRecordWithoutSplittingACharacter) {
    // 30 ASCII bytes, then "é" (2 bytes) would end at byte 32: it is left out.
    sim->SetDevices(WaveDirection::Output, {std::string(30, 'n') + "\xC3\xA9xyz", std::string(40, 'm')});
    WAVEOUTCAPS caps{};
    waveOutGetDevCaps(0, &caps, sizeof caps);
    EXPECT_EQ(std::string(caps.szPname), std::string(30, 'n'));
    waveOutGetDevCaps(1, &caps, sizeof caps);
    // One-byte characters can be cut anywhere, so 31 of the 40 fit and the terminator takes the
    // last byte of the record. The name before it stops at 30, because only one byte of its
    // two-byte character would still fit.
    EXPECT_EQ(std::string(caps.szPname), std::string(31, 'm'));
}

TEST_F(WaveApi, EveryResultHasItsOwnText) {
    const MMRESULT codes[] = {MMSYSERR_NOERROR,     MMSYSERR_ERROR,        MMSYSERR_BADDEVICEID, MMSYSERR_NOTENABLED,
                              MMSYSERR_ALLOCATED,   MMSYSERR_INVALHANDLE,  MMSYSERR_NODRIVER,    MMSYSERR_NOMEM,
                              MMSYSERR_NOTSUPPORTED, MMSYSERR_BADERRNUM,   MMSYSERR_INVALFLAG,   MMSYSERR_INVALPARAM,
                              MMSYSERR_HANDLEBUSY,  WAVERR_BADFORMAT,      WAVERR_STILLPLAYING,  WAVERR_UNPREPARED};
    // A set drops duplicates, so two codes sharing one text would leave it smaller than the code
    // table.
    std::set<std::string> texts;
    for (MMRESULT code : codes) {
        char out[256], in[256];
        ASSERT_EQ(waveOutGetErrorText(code, out, sizeof out), MMSYSERR_NOERROR) << code;
        ASSERT_EQ(waveInGetErrorText(code, in, sizeof in), MMSYSERR_NOERROR) << code;
        EXPECT_STREQ(out, in);
        EXPECT_GT(std::strlen(out), 10u);
        texts.insert(out);
    }
    EXPECT_EQ(texts.size(), std::size(codes));

    char text[256];
    // An unknown code is reported as an error, yet the buffer still gets a text that contains the
    // number, so a caller can show it without looking at the result.
    EXPECT_EQ(waveOutGetErrorText(77, text, sizeof text), MMSYSERR_BADERRNUM);
    EXPECT_NE(std::string(text).find("77"), std::string::npos);
    char small[8];
    // Filling the buffer with a non-zero byte makes the length check meaningful: strlen can give 7
    // for these 8 bytes only if the call itself wrote the terminator into the last one.
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(waveOutGetErrorText(WAVERR_BADFORMAT, small, sizeof small), MMSYSERR_NOERROR);
    EXPECT_EQ(std::strlen(small), 7u);
    EXPECT_EQ(waveOutGetErrorText(WAVERR_BADFORMAT, nullptr, 10), MMSYSERR_INVALPARAM);
}

TEST_F(WaveApi, FormatsOtherThanPlainPcmAreRefused) {
    struct Case {
        const char* name;
        WAVEFORMATEX format;
    };
    std::vector<Case> cases;
    // Each case starts from a valid 44100 Hz, 16 bit stereo format with a block of 4 bytes and
    // spoils it, so a refusal can be traced to the one property named in the case.
    auto with = [](auto change) {
        WAVEFORMATEX f = Format(44100, 16, 2);
        change(f);
        return f;
    };
    // The block size is changed along with the depth, 2 channels of 3 bytes making 6, so the
    // format agrees with itself and is refused for its 24 bits. The 3 channel case does the same
    // with 3 times 2 bytes.
    cases.push_back({"24 bit", with([](WAVEFORMATEX& f) { f.wBitsPerSample = 24; f.nBlockAlign = 6; })});
    cases.push_back({"3 channels", with([](WAVEFORMATEX& f) { f.nChannels = 3; f.nBlockAlign = 6; })});
    cases.push_back({"not PCM", with([](WAVEFORMATEX& f) { f.wFormatTag = 3; })});
    // Two channels of 16 bits need a block of 4, so 2 contradicts the other fields.
    cases.push_back({"block align", with([](WAVEFORMATEX& f) { f.nBlockAlign = 2; })});
    cases.push_back({"rate 0", with([](WAVEFORMATEX& f) { f.nSamplesPerSec = 0; })});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWAVEOUT out = nullptr;
        HWAVEIN in = nullptr;
        // A query and a real open must agree, as callers may ask first and open later.
        EXPECT_EQ(waveOutOpen(&out, 0, &c.format, nullptr, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);
        EXPECT_EQ(waveOutOpen(&out, 0, &c.format, &window, 0, CALLBACK_WINDOW), WAVERR_BADFORMAT);
        EXPECT_EQ(waveInOpen(&in, 0, &c.format, &window, 0, CALLBACK_WINDOW), WAVERR_BADFORMAT);
    }
    // The bytes per second are not checked: the speed control changes only the rate.
    WAVEFORMATEX scaled = Format(44100, 16, 2);
    // 66150 is 1.5 times 44100. The block stays 4 bytes, but nAvgBytesPerSec keeps its old 176400
    // instead of 264600, and the open has to accept that.
    scaled.nSamplesPerSec = 66150;
    HWAVEOUT h = nullptr;
    EXPECT_EQ(waveOutOpen(&h, 0, &scaled, &window, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    // The refused opens in the loop must not have left a device behind, so the one output open now
    // is the one just accepted.
    EXPECT_TRUE(sim->OpenInputs().empty());
    EXPECT_EQ(sim->OpenOutputs().size(), 1u);
}

TEST_F(WaveApi, AFormatQueryOpensNothing) {
    sim->SetFormatPolicy(WaveDirection::Output,
                         [](unsigned, const WAVEFORMATEX& f) { return f.nSamplesPerSec != 44100; });
    // A recognisable value in the handle shows whether a call wrote to it. Neither the queries nor
    // the refused open may, so 7 is still there at the end.
    HWAVEOUT h = reinterpret_cast<HWAVEOUT>(std::uintptr_t{7});
    const WAVEFORMATEX refused = Format(44100, 16, 1), taken = Format(22050, 16, 1);
    EXPECT_EQ(waveOutOpen(&h, 0, &refused, nullptr, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);
    EXPECT_EQ(waveOutOpen(&h, 0, &taken, nullptr, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    // A query returns no handle and therefore takes a null handle pointer, which a real open
    // refuses with MMSYSERR_INVALPARAM.
    EXPECT_EQ(waveOutOpen(nullptr, 0, &taken, nullptr, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutOpen(&h, 0, &refused, &window, 0, CALLBACK_WINDOW), WAVERR_BADFORMAT);
    EXPECT_EQ(Value(h), 7u);
    EXPECT_TRUE(sim->OpenOutputs().empty());
    // Calls are logged whether they succeed or not, as device, rate/bits/channels and then the
    // kind of open, so both refused ones appear too.
    EXPECT_THAT(sim->log, ElementsAre("waveOutOpen dev=0 44100/16/1 query", "waveOutOpen dev=0 22050/16/1 query",
                                      "waveOutOpen dev=0 22050/16/1 query", "waveOutOpen dev=0 44100/16/1 window"));
}

TEST_F(WaveApi, DeviceNumbersAndTheMapper) {
    sim->SetDevices(WaveDirection::Output, {"A", "B"});
    const WAVEFORMATEX f = Format(8000, 16, 1);
    HWAVEOUT h = nullptr;
    EXPECT_EQ(waveOutOpen(&h, 2, &f, &window, 0, CALLBACK_WINDOW), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveOutOpen(&h, 2, &f, nullptr, 0, WAVE_FORMAT_QUERY), MMSYSERR_BADDEVICEID);
    // -1 from an empty device list selects the default device: the first.
    const int none = -1;
    // Converted to unsigned, -1 becomes the value of WAVE_MAPPER. The log prints it as -1 again.
    ASSERT_EQ(waveOutOpen(&h, static_cast<unsigned>(none), &f, &window, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    Buffer a(Ramp16(3));
    Write(h, a);
    sim->AdvanceOutput(h, 3);
    // The bytes turn up under device 0, which proves that the mapper picked the first output.
    EXPECT_EQ(sim->Played(0), a.Bytes());
    // Entries 0 and 1 are the two refused opens above, so the mapper's open is the third.
    EXPECT_EQ(sim->log.at(2), "waveOutOpen dev=-1 8000/16/1 window");

    sim->SetDevices(WaveDirection::Input, {});
    HWAVEIN in = nullptr;
    // Without any device the mapper reports a missing driver, while a plain number is reported as
    // out of range.
    EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, &f, &window, 0, CALLBACK_WINDOW), MMSYSERR_NODRIVER);
    EXPECT_EQ(waveInOpen(&in, 0, &f, &window, 0, CALLBACK_WINDOW), MMSYSERR_BADDEVICEID);
}

TEST_F(WaveApi, FlagsAndParametersOfOpen) {
    const WAVEFORMATEX f = Format(8000, 16, 1);
    HWAVEOUT h = nullptr;
    EXPECT_EQ(waveOutOpen(&h, 0, &f, &window, 0, 0x00030000 /* a callback function */), MMSYSERR_INVALFLAG);
    // CALLBACK_WINDOW promises a window to post to, so a null one is a bad parameter.
    // CALLBACK_NULL is the flag for opening without a window.
    EXPECT_EQ(waveOutOpen(&h, 0, &f, nullptr, 0, CALLBACK_WINDOW), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutOpen(&h, 0, nullptr, &window, 0, CALLBACK_WINDOW), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutOpen(nullptr, 0, &f, &window, 0, CALLBACK_WINDOW), MMSYSERR_INVALPARAM);
    HWAVEIN in = nullptr;
    EXPECT_EQ(waveInOpen(&in, 0, &f, &window, 0, 0x00050000 /* an event */), MMSYSERR_INVALFLAG);
    EXPECT_TRUE(sim->OpenOutputs().empty());
    EXPECT_TRUE(sim->OpenInputs().empty());
}

TEST_F(WaveApi, HeaderSizeAndDataAreChecked) {
    HWAVEOUT h = OpenOut();
    Buffer a(Ramp16(2));
    EXPECT_EQ(waveOutPrepareHeader(h, &a.header, sizeof(WAVEHDR) - 1), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutPrepareHeader(h, nullptr, sizeof(WAVEHDR)), MMSYSERR_INVALPARAM);
    // A size of 32 passes as a whole header, in prepare as well as in write.
    EXPECT_EQ(waveOutPrepareHeader(h, &a.header, 32), MMSYSERR_NOERROR);
    // The data pointer is cleared only after the prepare succeeded, so it is the write's own check
    // that has to catch it.
    a.header.lpData = nullptr;
    EXPECT_EQ(waveOutWrite(h, &a.header, 32), MMSYSERR_INVALPARAM);
    // The refused write leaves the header prepared and not queued, so it could be written again
    // once its data is set.
    EXPECT_EQ(a.header.dwFlags, WHDR_PREPARED);
}

TEST_F(WaveApi, EveryCallOnAClosedOrUnknownHandleFailsHarmlessly) {
    HWAVEOUT closedOut = OpenOut();
    HWAVEIN closedIn = OpenIn();
    ASSERT_EQ(waveOutClose(closedOut), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInClose(closedIn), MMSYSERR_NOERROR);
    // These are opened after the two closes, so a layer that recycled handle values would make the
    // closed handles valid again and fail the checks below.
    HWAVEIN openIn = OpenIn();
    HWAVEOUT openOut = OpenOut();

    const std::vector<std::pair<const char*, HWAVEOUT>> outs = {
        {"closed", closedOut}, {"null", nullptr}, {"made up", reinterpret_cast<HWAVEOUT>(std::uintptr_t{0xBAD})},
        {"an input handle", reinterpret_cast<HWAVEOUT>(openIn)}};
    for (const auto& [name, h] : outs) {
        SCOPED_TRACE(name);
        Buffer b(Ramp16(2));
        // The flag is set by hand because prepare cannot succeed on these handles. Write and
        // unprepare thus meet a prepared header and have only the handle to object to.
        b.header.dwFlags = WHDR_PREPARED;
        EXPECT_EQ(waveOutPrepareHeader(h, &b.header, 32), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutWrite(h, &b.header, 32), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutUnprepareHeader(h, &b.header, 32), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutPause(h), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutRestart(h), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutReset(h), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutSetPlaybackRate(h, 65536), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutClose(h), MMSYSERR_INVALHANDLE);
        // None of the calls may touch the header, so the flag set above is still the only one.
        EXPECT_EQ(b.header.dwFlags, WHDR_PREPARED);
    }
    const std::vector<std::pair<const char*, HWAVEIN>> ins = {
        {"closed", closedIn}, {"null", nullptr}, {"an output handle", reinterpret_cast<HWAVEIN>(openOut)}};
    for (const auto& [name, h] : ins) {
        SCOPED_TRACE(name);
        Buffer b(Ramp16(2));
        EXPECT_EQ(waveInPrepareHeader(h, &b.header, 32), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveInAddBuffer(h, &b.header, 32), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveInUnprepareHeader(h, &b.header, 32), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveInStart(h), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveInStop(h), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveInReset(h), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveInClose(h), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(b.header.dwFlags, 0u);
    }
    // The closes that were given a handle of the wrong kind must not have closed the device behind
    // it.
    EXPECT_EQ(sim->OpenOutputs().size(), 1u);
    EXPECT_EQ(sim->OpenInputs().size(), 1u);
    // A handle that matches no device of the kind called is logged with a question mark in place
    // of the number.
    EXPECT_EQ(sim->log.back(), "waveInClose dev=?");
}

TEST_F(WaveApi, HandleValuesAreNeverReused) {
    std::set<std::uintptr_t> seen;
    HWAVEOUT first = OpenOut();
    waveOutClose(first);
    for (int i = 0; i < 10; ++i) {
        HWAVEOUT out = OpenOut();
        HWAVEIN in = OpenIn();
        // insert reports false for a value already in the set. Outputs and inputs share one set,
        // so a value may not repeat across the two kinds either.
        EXPECT_TRUE(seen.insert(Value(out)).second);
        EXPECT_TRUE(seen.insert(Value(in)).second);
        waveOutClose(out);
        waveInClose(in);
    }
    EXPECT_FALSE(seen.count(Value(first)));
    EXPECT_EQ(waveOutReset(first), MMSYSERR_INVALHANDLE);
    // The numbering has to outlive the backend, otherwise a handle kept from before the change
    // could name a device opened after it.
    sim = &platform::InstallSimulatedWave();  // not even with a new backend
    EXPECT_FALSE(seen.count(Value(OpenOut())));
}

TEST_F(WaveApi, CallsFromAnotherThreadAreRefused) {
    HWAVEOUT h = OpenOut();
    Buffer a(Ramp16(4));
    Write(h, a);
    MMRESULT reset = MMSYSERR_NOERROR;
    // Joining at once makes it safe to read the result here. It starts as MMSYSERR_NOERROR, so the
    // check can pass only if the call really returned the refusal.
    std::thread([&] { reset = waveOutReset(h); }).join();
    EXPECT_EQ(reset, MMSYSERR_HANDLEBUSY);
    // The refused reset must have had no effect: the buffer is still queued and not done.
    EXPECT_EQ(a.header.dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
}

TEST_F(WaveApi, InstallingABackendClosesOpenDevices) {
    HWAVEOUT h = OpenOut();
    Buffer a(Ramp16(4));
    Write(h, a);
    // The fixture's pointer must follow the new backend, as the previous one is no longer
    // installed.
    sim = &platform::InstallSimulatedWave();
    EXPECT_EQ(waveOutReset(h), MMSYSERR_INVALHANDLE);
    // Posted messages would arrive only now. The queued buffer is dropped without telling the
    // window, unlike on a device failure.
    Deliver();
    EXPECT_TRUE(window.got.empty());
}

TEST_F(WaveApi, LogOfAPlayedBuffer) {
    const WAVEFORMATEX f = Format(44100, 16, 2);
    HWAVEOUT h = nullptr;
    waveOutOpen(&h, 0, &f, nullptr, 0, WAVE_FORMAT_QUERY);
    waveOutOpen(&h, 0, &f, &window, 0, CALLBACK_WINDOW);
    // 4410 frames of 4 bytes are 17640 bytes, the number the log shows for prepare, write and
    // unprepare.
    Buffer a(std::string(4410 * 4, '\0'));
    Write(h, a);
    // 98304 is 1.5 times 65536, which stands for normal speed in the 16.16 fixed-point form that
    // waveOutSetPlaybackRate uses.
    waveOutSetPlaybackRate(h, 98304);
    // This moves the simulated device and is no wave call, so it adds no line to the log. It must
    // come before the unprepare, because a buffer still queued cannot be released.
    sim->CompleteHead(h);
    waveOutUnprepareHeader(h, &a.header, 32);
    waveOutClose(h);
    EXPECT_THAT(sim->log, ElementsAre("waveOutOpen dev=0 44100/16/2 query", "waveOutOpen dev=0 44100/16/2 window",
                                      "waveOutPrepareHeader dev=0 17640", "waveOutWrite dev=0 17640",
                                      "waveOutSetPlaybackRate dev=0 98304", "waveOutUnprepareHeader dev=0 17640",
                                      "waveOutClose dev=0"));
}

TEST_F(WaveApi, WithTheCallLogOffCallsWorkUnloggedAndFailuresStillApply) {
    sim->SetCallLog(false);
    const WAVEFORMATEX f = Format(8000, 16, 1);
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, 0, &f, &window, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    Buffer a(Ramp16(4));
    Write(h, a);
    ASSERT_TRUE(sim->CompleteHead(h));
    EXPECT_EQ(sim->Played(0), Ramp16(4));
    // The pattern is matched against the text a call would log, even though nothing is recorded. 8
    // is the byte count of four 16 bit frames.
    sim->Fail("waveOutWrite dev=0 8", MMSYSERR_NOMEM, 1);
    Buffer b(Ramp16(4));
    // The Write helper asserts success, so a write that is meant to fail is spelled out here.
    ASSERT_EQ(waveOutPrepareHeader(h, &b.header, 32), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutWrite(h, &b.header, 32), MMSYSERR_NOMEM);
    // The failure was good for one use, and the failed write left the header prepared, so the same
    // call now succeeds.
    EXPECT_EQ(waveOutWrite(h, &b.header, 32), MMSYSERR_NOERROR);
    EXPECT_TRUE(sim->log.empty());
}

TEST_F(WaveApi, InjectedFailuresReturnTheirCodeWithoutEffect) {
    const WAVEFORMATEX f = Format(8000, 16, 1);
    HWAVEOUT h = nullptr;
    // Only the real open fails; the query before it passes.
    sim->Fail("waveOutOpen window", MMSYSERR_ALLOCATED, 1);
    EXPECT_EQ(waveOutOpen(&h, 0, &f, nullptr, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutOpen(&h, 0, &f, &window, 0, CALLBACK_WINDOW), MMSYSERR_ALLOCATED);
    EXPECT_TRUE(sim->OpenOutputs().empty());
    ASSERT_EQ(waveOutOpen(&h, 0, &f, &window, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);

    // Without a count the failure stays until ClearFailures, so two writes in a row fail.
    sim->Fail("waveOutWrite", MMSYSERR_NOMEM);
    Buffer a(Ramp16(4));
    ASSERT_EQ(waveOutPrepareHeader(h, &a.header, 32), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutWrite(h, &a.header, 32), MMSYSERR_NOMEM);
    EXPECT_EQ(waveOutWrite(h, &a.header, 32), MMSYSERR_NOMEM);
    EXPECT_EQ(a.header.dwFlags, WHDR_PREPARED);
    // Moving 100 frames on would play a queued buffer to its end, so the empty result proves that
    // the failed writes queued nothing.
    sim->AdvanceOutput(h, 100);
    EXPECT_EQ(sim->Played(0), "");
    sim->ClearFailures();
    EXPECT_EQ(waveOutWrite(h, &a.header, 32), MMSYSERR_NOERROR);

    sim->Fail("waveOutReset dev=0", MMSYSERR_ERROR, 1);
    EXPECT_EQ(waveOutReset(h), MMSYSERR_ERROR);
    // A failed reset hands nothing back. The buffer stays queued until the second reset, which is
    // past the single failure.
    EXPECT_EQ(a.header.dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
    EXPECT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
    EXPECT_TRUE(Done(a));

    HWAVEIN in = OpenIn();
    sim->Fail("waveInStart", MMSYSERR_NODRIVER);
    EXPECT_EQ(waveInStart(in), MMSYSERR_NODRIVER);
    sim->AppendInput(0, "abcd");
    Buffer b(std::string(4, '.'));
    Add(in, b);
    // The input was never started, so the waiting bytes do not flow into the queued buffer and
    // there is nothing to complete.
    EXPECT_FALSE(sim->CompleteHead(in));
    EXPECT_EQ(b.header.dwBytesRecorded, 0u);
}

// A device whose backend stops answering has failed for good: every call on
// it says so, yet a reset still hands every queued buffer back, in order,
// and close frees the handle.
TEST_F(SimWaveTest, ADeviceThatStopsAnsweringFailsEveryCallButHandsItsBuffersBack) {
    sim->SetDevices(platform::WaveDirection::Output, {"Speakers", "Headphones"});
    HWAVEOUT out = OpenOut();
    Buffer a(Ramp16(1000)), b(Ramp16(1000, 7));
    Write(out, a);
    Write(out, b);
    sim->AdvanceOutput(out, 10);
    sim->StopAnswering(platform::WaveDirection::Output, 0);
    // 2000 frames would finish both buffers of 1000 if the device still ran. It stands still
    // instead, and nobody notices until a call needs an answer.
    sim->AdvanceOutput(out, 2000);
    EXPECT_FALSE(Done(a));
    // The pause gets no answer: the device fails, and hands back what it held
    // after telling so.
    EXPECT_EQ(waveOutPause(out), MMSYSERR_ERROR);
    // The flags are set during the failing call itself, before any message has been delivered.
    EXPECT_TRUE(Done(a) && Done(b));
    EXPECT_EQ(waveOutReset(out), MMSYSERR_ERROR);
    Deliver();
    // One failure and two buffers: the reset after the pause adds no second failure message and
    // returns no buffer twice.
    ASSERT_EQ(window.got.size(), 3u);
    EXPECT_EQ(window.got[0].id, platform::MM_WOM_FAILED);
    EXPECT_EQ(window.got[0].handle, Value(out));
    EXPECT_EQ(window.got[0].result, MMSYSERR_ERROR);
    EXPECT_EQ(window.got[1].header, &a.header);
    EXPECT_EQ(window.got[2].header, &b.header);
    EXPECT_EQ(waveOutWrite(out, &a.header, sizeof(WAVEHDR)), MMSYSERR_ERROR);
    EXPECT_FALSE(a.header.dwFlags & WHDR_INQUEUE);
    EXPECT_EQ(waveOutUnprepareHeader(out, &a.header, sizeof(WAVEHDR)), MMSYSERR_ERROR);
    // Unprepare reports the error and still clears WHDR_PREPARED, so the owner can free the
    // buffer.
    EXPECT_EQ(a.header.dwFlags, WHDR_DONE);
    EXPECT_EQ(waveOutClose(out), MMSYSERR_ERROR);
    EXPECT_TRUE(sim->OpenOutputs().empty());
    // The close returned an error but did free the handle, which is now unknown rather than
    // failed.
    EXPECT_EQ(waveOutReset(out), MMSYSERR_INVALHANDLE);

    // The other device plays on; one that never answers fails its open.
    const WAVEFORMATEX f = Format(8000, 16, 1);
    HWAVEOUT other = nullptr;
    ASSERT_EQ(waveOutOpen(&other, 1, &f, &window, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(other), MMSYSERR_NOERROR);
    HWAVEOUT again = nullptr;
    // Closing does not revive the device: a new open of device 0 gets no answer either, and the
    // handle stays null.
    EXPECT_EQ(waveOutOpen(&again, 0, &f, &window, 0, CALLBACK_WINDOW), MMSYSERR_ERROR);
    EXPECT_EQ(again, nullptr);

    HWAVEIN in = OpenIn();
    Buffer c(std::string(8, '.'));
    Add(in, c);
    sim->StopAnswering(platform::WaveDirection::Input, 0);
    // Preparing and adding succeeded before the device fell silent, so the start is the first call
    // to find out.
    EXPECT_EQ(waveInStart(in), MMSYSERR_ERROR);
    EXPECT_EQ(waveInReset(in), MMSYSERR_ERROR);
    EXPECT_TRUE(Done(c));
    EXPECT_EQ(waveInClose(in), MMSYSERR_ERROR);
    EXPECT_TRUE(sim->OpenInputs().empty());
}

// A running device that fails with an error of its own: the layer tells the
// window at once with that error, then hands back every queued buffer in
// order, input with the bytes captured until then; a device opened without
// a window only marks its buffers done.
TEST_F(SimWaveTest, ARunningDeviceThatFailsIsToldFirstThenHandsEveryBufferBack) {
    HWAVEOUT out = OpenOut();
    Buffer a(Ramp16(100)), b(Ramp16(100, 7));
    Write(out, a);
    Write(out, b);
    sim->AdvanceOutput(out, 30);
    sim->FailDevice(platform::WaveDirection::Output, 0, MMSYSERR_NODRIVER);
    EXPECT_TRUE(Done(a) && Done(b));
    // 30 frames of 2 bytes were played before the failure, so 60 bytes of the first buffer came
    // out.
    EXPECT_EQ(sim->Played(0), a.Bytes().substr(0, 60));
    sim->AdvanceOutput(out, 100);
    EXPECT_EQ(sim->Played(0).size(), 60u) << "a failed device moved on";

    const WAVEFORMATEX f = Format(8000, 16, 1);
    HWAVEIN in = OpenIn();
    Buffer c(std::string(8, '.')), d(std::string(8, '.'));
    Add(in, c);
    Add(in, d);
    sim->AppendInput(0, "ABCDEFGHIJKL");
    ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
    // Five frames are 10 bytes: 8 fill the first buffer and 2, "IJ", go into the second. "KL" is
    // never captured.
    sim->AdvanceInput(in, 5);
    HWAVEIN quiet = nullptr;
    // The list grows while input 0 is open, to provide a second device that is opened without a
    // window.
    sim->SetDevices(platform::WaveDirection::Input, {"Line in", "Microphone"});
    ASSERT_EQ(waveInOpen(&quiet, 1, &f, nullptr, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    Buffer e(std::string(8, '.'));
    Add(quiet, e);
    sim->FailDevice(platform::WaveDirection::Input, 0, MMSYSERR_ERROR);
    sim->FailDevice(platform::WaveDirection::Input, 1, MMSYSERR_ERROR);
    EXPECT_EQ(c.Bytes(), "ABCDEFGH");
    EXPECT_EQ(d.header.dwBytesRecorded, 2u);
    EXPECT_EQ(d.Bytes().substr(0, 2), "IJ");
    EXPECT_TRUE(Done(d) && Done(e));

    Deliver();
    // The output gives a failure and two buffers, the first input a full buffer, a failure and a
    // part-filled buffer. The device without a window adds nothing.
    ASSERT_EQ(window.got.size(), 6u);
    EXPECT_EQ(window.got[0].id, platform::MM_WOM_FAILED);
    EXPECT_EQ(window.got[0].handle, Value(out));
    EXPECT_EQ(window.got[0].result, MMSYSERR_NODRIVER);
    EXPECT_EQ(window.got[1].header, &a.header);
    EXPECT_EQ(window.got[2].header, &b.header);
    EXPECT_EQ(window.got[3].header, &c.header);  // full before the failure
    EXPECT_EQ(window.got[4].id, platform::MM_WIM_FAILED);
    EXPECT_EQ(window.got[4].handle, Value(in));
    EXPECT_EQ(window.got[5].header, &d.header);

    // Failed for good; reset, unprepare and close still do their part.
    EXPECT_EQ(waveOutWrite(out, &a.header, sizeof(WAVEHDR)), MMSYSERR_ERROR);
    EXPECT_EQ(waveInAddBuffer(in, &c.header, sizeof(WAVEHDR)), MMSYSERR_ERROR);
    EXPECT_EQ(waveInStart(in), MMSYSERR_ERROR);
    EXPECT_EQ(waveInReset(in), MMSYSERR_ERROR);
    EXPECT_EQ(waveInUnprepareHeader(in, &c.header, sizeof(WAVEHDR)), MMSYSERR_ERROR);
    EXPECT_FALSE(c.header.dwFlags & WHDR_PREPARED);
    // The first close reports the failure and frees the handle, so the second finds no device.
    for (HWAVEIN h : {in, quiet}) {
        EXPECT_EQ(waveInClose(h), MMSYSERR_ERROR);
        EXPECT_EQ(waveInClose(h), MMSYSERR_INVALHANDLE);
    }
    EXPECT_EQ(waveOutClose(out), MMSYSERR_ERROR);
    EXPECT_TRUE(sim->OpenOutputs().empty());
    Deliver();
    EXPECT_EQ(window.got.size(), 6u) << "a device told more than once";
}

}  // namespace
