// Choosing the ALSA PCM names the device lists offer, and whether a sound server runs.

#include "platform/alsa_devices.h"

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Turns ALSA's hints into the device list in two stages: one pass over the hints sorts out cards,
// servers and "null", then the parts are appended in a fixed order, so the order of the server
// hints has no effect. The position in kServers ties each server to its flag and sets its place in
// the list. SoundServerRunning has the form of the serverRunning callback and looks at the
// environment and at file paths without connecting to anything.
constexpr const char* kServers[] = {"pulse", "pipewire", "jack"};

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::string RuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset, empty or relative value falls back to the per-user folder, such as /run/user/1000
    // for user 1000.
    if (runtime && *runtime == '/') return runtime;
    return "/run/user/" + std::to_string(::getuid());
}

}  // namespace

std::vector<PcmChoice> ChoosePcmDevices(const std::vector<PcmHint>& hints, bool output,
                                        const std::function<bool(const std::string&)>& serverRunning,
                                        bool defaultOpens) {
    const std::string wanted = output ? "Output" : "Input";
    std::vector<PcmChoice> cards;
    bool servers[std::size(kServers)] = {};
    bool null = false;
    for (const PcmHint& hint : hints) {
        if (!hint.ioid.empty() && hint.ioid != wanted) continue;
        // "hw:CARD=PCH,DEV=0" becomes "plughw:CARD=PCH,DEV=0"; a name that is neither a card, a
        // server nor "null" matches no branch and is dropped.
        if (hint.name.starts_with("hw:CARD=")) {
            // "plughw" converts rate, channels and sample size, which a card
            // of its own may not offer.
            PcmChoice choice{FirstLine(hint.description), "plug" + hint.name};
            if (choice.shown.empty()) choice.shown = hint.name;
            // Of two hints that lead to the same PCM the first is kept, with its description.
            const bool known = std::any_of(cards.begin(), cards.end(),
                                           [&](const PcmChoice& c) { return c.pcm == choice.pcm; });
            if (!known) cards.push_back(std::move(choice));
        } else if (hint.name == "null") {
            null = true;
        } else {
            for (std::size_t i = 0; i < std::size(kServers); ++i)
                if (hint.name == kServers[i] && serverRunning(hint.name)) servers[i] = true;
        }
    }
    std::vector<PcmChoice> choices;
    // Shown by its name: its description names whatever it leads to now,
    // and a stored choice must find it again after that changed.
    if (defaultOpens) choices.push_back({"default", "default"});
    for (PcmChoice& card : cards) choices.push_back(std::move(card));
    for (std::size_t i = 0; i < std::size(kServers); ++i) {
        if (!servers[i]) continue;
        for (const PcmHint& hint : hints)
            if (hint.name == kServers[i]) {
                const std::string shown = FirstLine(hint.description);
                choices.push_back({shown.empty() ? hint.name : shown, hint.name});
                break;
            }
    }
    if (null) choices.push_back({"null", "null"});
    return choices;
}

bool SoundServerRunning(const std::string& server) {
    const std::string runtime = RuntimeFolder();
    const std::string uid = std::to_string(::getuid());
    // A set variable is enough on its own, since it can name a server that has no socket in the
    // runtime folder.
    if (server == "pulse") return std::getenv("PULSE_SERVER") || Exists(runtime + "/pulse/native");
    if (server == "pipewire") return std::getenv("PIPEWIRE_REMOTE") || Exists(runtime + "/pipewire-0");
    if (server == "jack") return Exists("/dev/shm/jack_default_" + uid + "_0") || Exists("/tmp/jack-" + uid);
    return false;
}

}  // namespace platform
