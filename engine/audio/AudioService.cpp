/*
 * Ties a world to its audio system. Once per frame, in the audio stage, it syncs the enabled
 * sources, moves the listener and then updates the system. It also loads clips by asset path and
 * keeps them, records which sounds were started, and registers the audio component types.
 * install() is the usual way in: it makes or adopts the AudioSystem and then sets the service on
 * the world.
 */
#include "engine/audio/AudioService.h"

#include <algorithm>
#include <mutex>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/OneShotSound.h"
#include "engine/core/AssetPath.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"

namespace engine {

AudioService::AudioService(World& world, std::shared_ptr<AudioSystem> system,
                           std::filesystem::path assetsRoot)
    : world_(world), system_(std::move(system)), assetsRoot_(std::move(assetsRoot)) {
    // A null system is replaced by a default one, so the other methods use system_ without
    // checking it.
    if (!system_) system_ = std::make_shared<AudioSystem>();
    // The hook captures `this`, so it must be removed before the service is gone. It passes
    // unscaled time, which keeps audio running at normal pace when game time is slowed or paused.
    hookId_ =
        world_.addStageHook(FrameStage::Audio, [this] { update(world_.time().unscaledDeltaTime); });
}

AudioService::~AudioService() {
    world_.removeStageHook(hookId_);
    // Sources and listeners outliving the service (they should not) must not reach back into it.
    sources_.detachAll();
    listeners_.detachAll();
}

AudioService& AudioService::install(World& world, const AudioSystemConfig& config,
                                    std::filesystem::path assetsRoot) {
    // A second call returns the service already there and ignores its config and assetsRoot.
    if (AudioService* existing = world.service<AudioService>()) return *existing;
    std::shared_ptr<AudioSystem> system;
    if (AudioSystem* adopted = world.service<AudioSystem>()) {
        // The world owns it; both are services of the same world and the service never touches
        // the system on its way out, so a non-owning pointer is enough.
        system = std::shared_ptr<AudioSystem>(std::shared_ptr<AudioSystem>{}, adopted);
        Log::warning(
            "audio: the world already has an AudioSystem; the audio service adopts it "
            "(nothing else may update it)");
    } else {
        system = std::make_shared<AudioSystem>(config);
        // The world and the service share ownership of this system; the local pointer is moved
        // into the service only after the world has its copy.
        world.setService(system);
    }
    return world.setService(
        std::make_shared<AudioService>(world, std::move(system), std::move(assetsRoot)));
}

AudioService* AudioService::of(const World& world) {
    return world.service<AudioService>();
}

AudioService* AudioService::current() {
    World* w = World::current();
    return w ? w->service<AudioService>() : nullptr;
}

AudioClipPtr AudioService::clip(const std::string& path) {
    // The key is the path text as given, so two spellings of one file load two clips. A hit may be
    // null, meaning that an earlier load failed.
    if (auto it = clips_.find(path); it != clips_.end()) return it->second;
    std::string refused;
    const std::optional<std::filesystem::path> file = findAssetFile(assetsRoot_, path, refused);
    AudioClipResult r;
    if (file)
        r = AudioClip::loadWav(file->string());
    else
        r.error = refused;
    if (!r) Log::error("audio: clip '" + path + "': " + r.error);
    // The cache holds a strong reference, so a loaded clip lives at least as long as its entry. A
    // failed path is not tried again while its entry remains, even if the file appears later.
    clips_.emplace(path, r.clip);  // failures too: one log line per path
    return r.clip;
}

AudioListener* AudioService::activeListener() const {
    // The list may hold listeners that are not active right now; they are skipped, not removed.
    for (AudioListener* l : listeners_)
        if (l->isActiveAndEnabled()) return l;
    return nullptr;
}

void AudioService::followListener(float dt) {
    const Transform* t = nullptr;
    if (AudioListener* l = activeListener()) {
        t = &l->transform();
    } else if (World::current() == &world_) {
        if (Camera* c = Camera::main()) t = &c->transform();
    }
    if (!t) return;
    const Vec3 p = t->position();
    // Velocity is the distance moved over the frame time: from x = 2 to x = 3 in 0.5 s gives 2
    // units per second. It is zero on the first call, which has no earlier position, and when dt
    // is zero, which would otherwise divide by zero.
    const Vec3 v = hasListenerPosition_ && dt > 0.0f ? (p - listenerPosition_) / dt : Vec3(0.0f);
    system_->setListenerPosition(p);
    system_->setListenerOrientation(t->rotation());
    system_->setListenerVelocity(v);
    // Stored only after the velocity has been worked out from the old value.
    listenerPosition_ = p;
    hasListenerPosition_ = true;
}

void AudioService::update(float unscaledDt) {
    // The order matters: sources and listener hand over this frame's state first, so that the
    // system's update works with it and not with the last frame's.
    for (AudioSource* s : sources_) s->sync(*this, unscaledDt);
    followListener(unscaledDt);
    system_->update(unscaledDt);
}

void registerAudioTypes() {
    static std::once_flag once;
    // Repeated or concurrent calls register the types once.
    std::call_once(once, [] {
        TypeRegistry& r = TypeRegistry::instance();
        r.add<AudioSource>("AudioSource", [](TypeBuilder<AudioSource>& b) {
            b.field("clip", &AudioSource::clip)
                .asset()
                .field("volume", &AudioSource::volume)
                .field("pitch", &AudioSource::pitch)
                .field("spatialBlend", &AudioSource::spatialBlend)
                .field("dopplerLevel", &AudioSource::dopplerLevel)
                .field("bypassEffects", &AudioSource::bypassEffects)
                .field("bypassListenerEffects", &AudioSource::bypassListenerEffects)
                .field("bypassReverbZones", &AudioSource::bypassReverbZones)
                .field("minDistance", &AudioSource::minDistance)
                .field("maxDistance", &AudioSource::maxDistance)
                .enumField("rolloffMode", &AudioSource::rolloffMode, {"Logarithmic", "Linear"})
                .field("playOnAwake", &AudioSource::playOnAwake)
                .field("loop", &AudioSource::loop)
                .field("mute", &AudioSource::mute)
                .op("Play", &AudioSource::play)
                .op("Stop", &AudioSource::stop)
                .op("Pause", &AudioSource::pause)
                .op("UnPause", &AudioSource::unPause)
                .op("PlayOneShot", &AudioSource::playOneShotPath);
        });
        // No fields are registered, since the listener volume belongs to the system and not to the
        // component.
        r.add<AudioListener>("AudioListener");
        r.add<OneShotSound>("OneShotSound", [](TypeBuilder<OneShotSound>& b) {
            b.field("timeout", &OneShotSound::timeout);
        });
    });
}

void AudioService::noteStart(const AudioSource& source, const AudioClip& clip) {
    // The history is bounded: at kStartHistory entries the oldest makes room for the new one, and
    // startsDropped_ counts those pushed out.
    if (starts_.size() >= kStartHistory) {
        starts_.pop_front();
        ++startsDropped_;
    }
    starts_.push_back({source.gameObject().name(), clip.name(), world_.time().unscaledTime});
}

}  // namespace engine
