#pragma once
// The OpenAL Soft sound device: the default (or a named) device for the windowed game, and a
// loopback device for headless runs, which mixes exactly as much as it is asked to, far faster
// than real time. Only executables link this library (and tests that mix).

#include <memory>
#include <string>

#include "engine/audio/AudioDevice.h"

namespace engine {

std::unique_ptr<AudioDevice> openOpenAlDevice(const AudioDeviceRequest& request, std::string& why);

// Makes OpenAL the device of every AudioSystem created from now on.
void installOpenAlAudio();

}  // namespace engine
