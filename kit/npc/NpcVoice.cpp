/*
 * Plays one of two voice clips on a source with a slightly varied pitch, and looks up how long a
 * clip lasts.
 */
#include "kit/npc/NpcVoice.h"

#include "engine/audio/AudioService.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"

namespace kit {

using namespace engine;

bool voicePlay(AudioSource* source, const std::string& clip1, const std::string& clip2) {
    if (!source || (clip1.empty() && clip2.empty())) return false;
    // The check above leaves at least one clip set, so the choice below never ends on an empty
    // one.
    const std::string* pick = &clip1;
    if (!clip1.empty() && !clip2.empty())
        pick = Random::value() > 0.5f ? &clip1 : &clip2;
    else if (clip1.empty())
        pick = &clip2;
    source->clip = *pick;
    source->pitch = Random::range(0.94f, 1.0f);
    source->spatialBlend = 1.0f;
    source->play();
    return true;
}

float clipLength(const std::string& clip) {
    if (clip.empty()) return 0.0f;
    AudioService* audio = AudioService::current();
    // Having no audio service gives 0 too, the same as an empty path.
    AudioClipPtr c = audio ? audio->clip(clip) : nullptr;
    return c ? static_cast<float>(c->length()) : 0.0f;
}

}  // namespace kit
