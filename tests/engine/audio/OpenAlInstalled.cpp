// These tests mix through the OpenAL device, as the game executable does.
#include "engine/audio/openal/OpenAlDevice.h"

namespace {
const bool kOpenAlInstalled = (engine::installOpenAlAudio(), true);
}  // namespace
