#pragma once
// Voice clips of the NPCs: the shared "voice play" of the agents' orders and the registry's
// move order, and clip lengths for the joke gate.

#include <string>

namespace engine {
class AudioSource;
}

namespace kit {

// One of two clips (both set: the first when a uniform draw is above 0.5; one set: that one) as
// the source's clip, pitch uniform in 0.94..1, fully 3D, played once at the source's volume.
// False when neither clip is set or there is no source.
bool voicePlay(engine::AudioSource* source, const std::string& clip1, const std::string& clip2);

// Seconds of the clip at pitch 1; 0 for an empty path or a clip that does not load.
float clipLength(const std::string& clip);

}  // namespace kit
