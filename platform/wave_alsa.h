#pragma once
// The ALSA sound-device backend of the program: one thread per open device
// opens its PCM and moves whole periods between the PCM and the device's
// ring. Only that thread calls into ALSA for the device, and every wait for
// it is bounded: a PCM that blocks for good (a driver or sound server that
// stops answering) fails the call that waits for it, and its thread ends on
// its own whenever ALSA lets it go.

#include "platform/wave.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

// Playback and capture devices chosen from ALSA's "pcm" name hints as
// platform/alsa_devices.h says, read once on first use; WAVE_MAPPER opens
// "default". config: ALSA configuration text added to the system's for the
// PCMs this backend opens (the name hints stay the system's).
std::unique_ptr<WaveBackend> MakeAlsaWaveBackend(std::string config = {});

// The same over fixed PCM names, e.g. {"null"}, which needs no sound card.
std::unique_ptr<WaveBackend> MakeAlsaWaveBackend(std::vector<std::string> outputs, std::vector<std::string> inputs,
                                                 std::string config = {});

// The backend's threads still running, those of closed devices whose PCM has
// not let them go yet included.
int AlsaThreadsRunning();

}  // namespace platform
