/*
 * Keeps one sound-system source in step with a component's fields and its object's position, and
 * passes playback calls on to it. Awake links to the world's service and creates the source. From
 * then on sync() carries the fields across, comparing them with pushed_, the last settings sent,
 * so an unchanged source costs no call. Playback calls lock the service link first and do nothing
 * once the service is gone.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioService.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {
namespace {

// A setting missing from this list would not reach the system when it alone changes.
bool sameSettings(const SourceSettings& a, const SourceSettings& b) {
    return a.clip == b.clip && a.volume == b.volume && a.pitch == b.pitch &&
           a.spatialBlend == b.spatialBlend && a.dopplerLevel == b.dopplerLevel &&
           a.bypassEffects == b.bypassEffects &&
           a.bypassListenerEffects == b.bypassListenerEffects &&
           a.bypassReverbZones == b.bypassReverbZones && a.minDistance == b.minDistance &&
           a.maxDistance == b.maxDistance && a.rolloff == b.rolloff && a.loop == b.loop &&
           a.position == b.position && a.velocity == b.velocity;
}

}  // namespace

AudioSource::~AudioSource() {
    release();
}

void AudioSource::Awake() {
    AudioService* svc =
        service_.connect(*this,
                         "audio: an audio source woke in a world without an audio "
                         "service; it stays silent (install the world services first)",
                         "audio: the audio service must be made by AudioService::install");
    if (!svc) return;
    svc->sources_.add(*this);
    handle_ = svc->system().createSource();
    sync(*svc, 0.0f);
}

void AudioSource::OnEnable() {
    if (playOnAwake) play();
}

void AudioSource::OnDisable() {
    stop();
}

void AudioSource::OnDestroy() {
    release();
}

// Runs from both OnDestroy and the destructor; resetting the link leaves the second run no service
// to act on.
void AudioSource::release() {
    if (std::shared_ptr<AudioService> svc = service_.lock()) {
        svc->system().destroySource(handle_);
        svc->sources_.remove(*this);
    }
    slot_ = -1;  // also when the service went first
    handle_ = {};
    service_.reset();
}

void AudioSource::sync(AudioService& service, float dt) {
    const Vec3 position = transform().position();
    // With dt 0, as from play(), the last velocity is kept and lastPosition_ stays, so the next
    // timed sync still measures the whole step.
    Vec3 velocity = everPushed_ ? pushed_.velocity : Vec3(0.0f);
    if (dt > 0.0f) {
        // Moving 0.5 units in 0.02 s gives 25 units per second; the first timed sync has no
        // earlier position and gives 0.
        velocity = hasLastPosition_ ? (position - lastPosition_) / dt : Vec3(0.0f);
        lastPosition_ = position;
        hasLastPosition_ = true;
    }
    SourceSettings s = pushed_;
    // Compares paths, not clips, so a path that gave a null clip is not requested again until it
    // changes.
    if (!everPushed_ || clip != clipPath_) {
        clipPath_ = clip;
        s.clip = clip.empty() ? nullptr : service.clip(clip);
    }
    s.volume = mute ? 0.0f : volume;
    s.pitch = pitch;
    s.spatialBlend = spatialBlend;
    s.dopplerLevel = dopplerLevel;
    s.bypassEffects = bypassEffects;
    s.bypassListenerEffects = bypassListenerEffects;
    s.bypassReverbZones = bypassReverbZones;
    s.minDistance = minDistance;
    s.maxDistance = maxDistance;
    s.rolloff = rolloffMode;
    s.loop = loop;
    s.position = position;
    s.velocity = velocity;
    if (everPushed_ && sameSettings(s, pushed_)) return;
    // A changed clip makes the system stop the playing clip voice, while one-shots play on.
    service.system().setSettings(handle_, s);
    pushed_ = std::move(s);
    everPushed_ = true;
}

void AudioSource::play() {
    std::shared_ptr<AudioService> svc = service_.lock();
    if (!svc || !handle_.valid() || !isActiveAndEnabled()) return;
    // Fields set just before this call must count for this start.
    sync(*svc, 0.0f);
    if (!pushed_.clip) return;
    svc->system().play(handle_);
    ++starts_;
    svc->noteStart(*this, *pushed_.clip);
}

void AudioSource::playOneShot(const std::string& clipPath, float volumeScale) {
    std::shared_ptr<AudioService> svc = service_.lock();
    if (!svc || !handle_.valid() || !isActiveAndEnabled()) return;
    playOneShot(svc->clip(clipPath), volumeScale);
}

void AudioSource::playOneShot(AudioClipPtr clip, float volumeScale) {
    std::shared_ptr<AudioService> svc = service_.lock();
    if (!svc || !handle_.valid() || !isActiveAndEnabled() || !clip) return;
    sync(*svc, 0.0f);
    // Must come before the next call, which moves the clip away.
    svc->noteStart(*this, *clip);
    svc->system().playOneShot(handle_, std::move(clip), volumeScale);
    ++starts_;
}

void AudioSource::stop() {
    if (std::shared_ptr<AudioService> svc = service_.lock()) svc->system().stop(handle_);
}

void AudioSource::pause() {
    if (std::shared_ptr<AudioService> svc = service_.lock()) svc->system().pause(handle_);
}

void AudioSource::unPause() {
    if (std::shared_ptr<AudioService> svc = service_.lock()) svc->system().unpause(handle_);
}

bool AudioSource::isPlaying() const {
    std::shared_ptr<AudioService> svc = service_.lock();
    return svc && svc->system().isPlaying(handle_);
}

// Can be true together with isPlaying(): a one-shot started after pause() sounds while the clip
// stays paused.
bool AudioSource::isPaused() const {
    std::shared_ptr<AudioService> svc = service_.lock();
    return svc && svc->system().isPaused(handle_);
}

}  // namespace engine
