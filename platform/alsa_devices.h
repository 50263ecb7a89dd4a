#pragma once
// Which of ALSA's PCM names the device lists offer. ALSA's configuration
// names every plugin it knows ("lavrate", "upmix", "speex" ...), most of
// which open nothing a user could choose; the lists hold only what a user
// would pick, in an order that stays the same from run to run so that a
// stored device number keeps naming the same device:
//   0. "default", the user's own choice in the system's configuration,
//      where it opens;
//   1. each sound card's devices, as the hints give them (card by card),
//      shown by their description ("card name, device name") and opened
//      with format conversion;
//   2. the sound servers that are running (PulseAudio, PipeWire, JACK);
//   3. "null", which works on every machine.

#include <functional>
#include <string>
#include <vector>

namespace platform {

struct PcmHint {
    std::string name;         // NAME, such as "hw:CARD=PCH,DEV=0"
    std::string description;  // DESC, its lines separated by '\n'
    std::string ioid;         // IOID: "Input", "Output" or empty for both
};

struct PcmChoice {
    std::string shown;  // the name in the device list
    std::string pcm;    // what is opened
};

// serverRunning is asked for "pulse", "pipewire" and "jack"; defaultOpens
// tells whether "default" opened in this direction.
std::vector<PcmChoice> ChoosePcmDevices(const std::vector<PcmHint>& hints, bool output,
                                        const std::function<bool(const std::string&)>& serverRunning,
                                        bool defaultOpens);

// Whether the sound server's socket is present for this user.
bool SoundServerRunning(const std::string& server);

}  // namespace platform
