#pragma once
// The ALSA sound-device backend of the program: one thread per open device
// moves whole periods between the PCM and the device's ring.

#include "platform/wave.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

// Playback and capture devices chosen from ALSA's "pcm" name hints as
// platform/alsa_devices.h says, read once on first use; WAVE_MAPPER opens
// "default".
std::unique_ptr<WaveBackend> MakeAlsaWaveBackend();

// The same over fixed PCM names, e.g. {"null"}, which needs no sound card.
std::unique_ptr<WaveBackend> MakeAlsaWaveBackend(std::vector<std::string> outputs, std::vector<std::string> inputs);

}  // namespace platform
