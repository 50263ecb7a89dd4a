// Which of ALSA's PCM names the device lists offer, and in which order.

#include "platform/alsa_devices.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using platform::ChoosePcmDevices;
using platform::PcmChoice;
using platform::PcmHint;

// Feeds hand-written ALSA hints to ChoosePcmDevices and compares the choices it returns, in order,
// so no sound hardware or server is involved. What the function would otherwise have to find out
// from the machine is passed in: a predicate that says whether a named server runs, and a flag
// that says whether "default" opens. Shown flattens each choice to "label -> pcm", so one vector
// comparison catches a wrong label, a wrong device name, a missing or repeated entry and a wrong
// order.
std::vector<std::string> Shown(const std::vector<PcmChoice>& choices) {
    std::vector<std::string> shown;
    for (const PcmChoice& c : choices) shown.push_back(c.shown + " -> " + c.pcm);
    return shown;
}

// The hints of a machine with an onboard card (analog in and out, HDMI out)
// and a USB headset, with the plugins ALSA's configuration always names.
const std::vector<PcmHint> kTwoCards = {
    {"null", "Discard all samples (playback) or generate zero samples (capture)", ""},
    {"jack", "JACK Audio Connection Kit", ""},
    {"lavrate", "Rate Converter Plugin Using Libav/FFmpeg Library", ""},
    {"pipewire", "PipeWire Sound Server", ""},
    {"pulse", "PulseAudio Sound Server", ""},
    {"upmix", "Plugin for channel upmix (4,6,8)", ""},
    {"default", "Default ALSA Output (currently PulseAudio Sound Server)", ""},
    {"hw:CARD=PCH,DEV=0", "HDA Intel PCH, ALC892 Analog\nDirect hardware device without any conversions", ""},
    {"plughw:CARD=PCH,DEV=0", "HDA Intel PCH, ALC892 Analog\nHardware device with all software conversions", ""},
    {"sysdefault:CARD=PCH", "HDA Intel PCH, ALC892 Analog\nDefault Audio Device", ""},
    {"front:CARD=PCH,DEV=0", "HDA Intel PCH, ALC892 Analog\nFront output / input", ""},
    {"surround51:CARD=PCH,DEV=0", "HDA Intel PCH, ALC892 Analog\n5.1 Surround output", "Output"},
    {"dmix:CARD=PCH,DEV=0", "HDA Intel PCH, ALC892 Analog\nDirect sample mixing device", "Output"},
    {"dsnoop:CARD=PCH,DEV=0", "HDA Intel PCH, ALC892 Analog\nDirect sample snooping device", "Input"},
    {"hw:CARD=PCH,DEV=3", "HDA Intel PCH, HDMI 0\nDirect hardware device without any conversions", "Output"},
    {"hw:CARD=Headset,DEV=0", "USB Headset, USB Audio\nDirect hardware device without any conversions", ""},
    {"hw:CARD=Headset,DEV=0", "USB Headset, USB Audio\nDirect hardware device without any conversions", ""},
};

TEST(AlsaDevices, CardDevicesThenRunningServersThenNull) {
    // Refuses PipeWire alone, so its hint must vanish from both lists while those of pulse and
    // jack stay.
    const auto running = [](const std::string& server) { return server != "pipewire"; };
    // Each card device comes out once, as plughw, labelled with the first line of its hint. HDMI
    // has only an hw hint and still becomes plughw:CARD=PCH,DEV=3, and the headset's doubled hint
    // gives one entry. The "default" hint is dropped because the last argument is false.
    EXPECT_EQ(Shown(ChoosePcmDevices(kTwoCards, true, running, false)),
              (std::vector<std::string>{
                  "HDA Intel PCH, ALC892 Analog -> plughw:CARD=PCH,DEV=0",
                  "HDA Intel PCH, HDMI 0 -> plughw:CARD=PCH,DEV=3",
                  "USB Headset, USB Audio -> plughw:CARD=Headset,DEV=0",
                  "PulseAudio Sound Server -> pulse",
                  "JACK Audio Connection Kit -> jack",
                  "null -> null",
              }));
    // For capture the HDMI device goes, as its hint is marked "Output"; hints with an empty
    // direction count for both lists.
    EXPECT_EQ(Shown(ChoosePcmDevices(kTwoCards, false, running, false)),
              (std::vector<std::string>{
                  "HDA Intel PCH, ALC892 Analog -> plughw:CARD=PCH,DEV=0",
                  "USB Headset, USB Audio -> plughw:CARD=Headset,DEV=0",
                  "PulseAudio Sound Server -> pulse",
                  "JACK Audio Connection Kit -> jack",
                  "null -> null",
              }));
}

TEST(AlsaDevices, TheOrderDoesNotFollowTheOrderOfTheServerHints) {
    // Reversed, the hints name pulse, pipewire, jack, which is also the order expected below. It
    // is together with the test above, where jack's hint precedes pulse's and pulse still comes
    // first, that this shows a fixed order.
    std::vector<PcmHint> reversed(kTwoCards.rbegin(), kTwoCards.rend());
    const auto all = [](const std::string&) { return true; };
    std::vector<std::string> servers;
    // Card entries are skipped, so this test says nothing about their order.
    for (const PcmChoice& c : ChoosePcmDevices(reversed, true, all, false))
        if (!c.pcm.starts_with("plughw:")) servers.push_back(c.pcm);
    EXPECT_EQ(servers, (std::vector<std::string>{"pulse", "pipewire", "jack", "null"}));
}

TEST(AlsaDevices, AMachineWithoutASoundCardOffersOnlyWhatWorks) {
    const std::vector<PcmHint> plugins = {
        {"null", "Discard all samples (playback) or generate zero samples (capture)", ""},
        {"lavrate", "Rate Converter Plugin Using Libav/FFmpeg Library", ""},
        {"samplerate", "Rate Converter Plugin Using Samplerate Library", ""},
        {"speexrate", "Rate Converter Plugin Using Speex Resampler", ""},
        {"jack", "JACK Audio Connection Kit", ""},
        {"oss", "Open Sound System", ""},
        {"pulse", "PulseAudio Sound Server", ""},
        {"speex", "Plugin using Speex DSP (resample, agc, denoise, echo, dereverb)", ""},
        {"upmix", "Plugin for channel upmix (4,6,8)", ""},
        {"vdownmix", "Plugin for channel downmix (stereo) with a simple spacialization", ""},
    };
    // With no server running, the pulse and jack hints must not lead to an entry; the converter
    // and mixing plugins must not either.
    const auto none = [](const std::string&) { return false; };
    for (bool output : {true, false})
        EXPECT_EQ(Shown(ChoosePcmDevices(plugins, output, none, false)), std::vector<std::string>{"null -> null"});
    // The null entry comes from its hint and is not added by itself: no hints, no choices.
    EXPECT_TRUE(ChoosePcmDevices({}, true, none, false).empty());
}

// "default" is whatever the user made it in the system's configuration; it
// comes first where it opens, under its own name whatever its hint says, so
// that a stored choice of it still finds it when the server behind it changed.
TEST(AlsaDevices, TheDefaultDeviceComesFirstWhereItOpens) {
    const auto none = [](const std::string&) { return false; };
    const struct {
        std::vector<PcmHint> hints;
        bool opens;
        std::vector<std::string> shown;
    } cases[] = {
        {kTwoCards, true,
         {"default -> default", "HDA Intel PCH, ALC892 Analog -> plughw:CARD=PCH,DEV=0",
          "HDA Intel PCH, HDMI 0 -> plughw:CARD=PCH,DEV=3", "USB Headset, USB Audio -> plughw:CARD=Headset,DEV=0",
          "null -> null"}},
        // A "default" of the user's own, without a hint.
        {{}, true, {"default -> default"}},
        {{{"default", "Default ALSA Output (currently PulseAudio Sound Server)", ""}}, false, {}},
    };
    for (const auto& c : cases) {
        // The hint count (17, 0 or 1) tells which case failed.
        EXPECT_EQ(Shown(ChoosePcmDevices(c.hints, true, none, c.opens)), c.shown) << c.hints.size();
        // For capture only the first entry is compared, since the rest differs from the playback
        // list. The guard matters: where "default" does not open, the expected list is empty, and
        // front() on an empty vector is undefined.
        if (c.opens) EXPECT_EQ(ChoosePcmDevices(c.hints, false, none, true).front().pcm, "default");
    }
}

}  // namespace
