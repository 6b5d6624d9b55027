#include "kit/enemy/Soldier.h"
#include "kit/KitLayers.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "kit/enemy/EnemyHealth.h"
#include "kit/player/KitLinks.h"
#include "kit/player/PlayerBody.h"
#include "kit/player/PlayerWalker.h"
#include "kit/player/PlayerWeapons.h"
#include "kit/player/WeaponBehavior.h"

namespace kit {

using namespace engine;

namespace {
constexpr float kHeardFor = 1.0f;     // a shot is heard this long after it was fired
constexpr float kAimTolerance = 15.0f;  // degrees off the target before a shot is taken
}

void Soldier::Start() {
    agent_ = getComponent<NavMeshAgent>();
    findPlayer();
    // Stagger the thinking of soldiers made in the same frame.
    nextThink_ = Time::time() + thinkInterval * Random::value();
}

void Soldier::OnDisable() {
    targetVisible = false;
    burstLeft_ = 0;
    if (agent_ && agent_->isActiveAndEnabled()) agent_->resetPath();
}

bool Soldier::findPlayer() {
    if (body_ && body_->isActiveAndEnabled()) return true;
    GameObject* p = playerLink_.get(*this);
    player_ = p;
    body_ = p ? p->getComponent<PlayerBody>() : nullptr;
    walker_ = p ? p->getComponent<PlayerWalker>() : nullptr;
    return static_cast<bool>(body_);
}

Vec3 Soldier::eyePoint() const { return transform().position() + Vec3{0.0f, eyeHeight, 0.0f}; }

Vec3 Soldier::playerAimPoint() const {
    const Transform& t = player_->transform();
    const float h = walker_ ? walker_->capsuleHeight() : 1.8f;
    return t.position() + t.up() * (0.25f * h);
}

void Soldier::provoke(const Vec3& from) {
    if (state == State::Dead) return;
    state = State::Alert;
    heardPlayer = true;
    lastKnownPlayerPos = player_ ? player_->transform().position() : from;
    if (firstSeenTime < lastSeenTime) firstSeenTime = Time::time();
    nextThink_ = 0.0f;  // look at once
}

bool Soldier::canSee(const Vec3& aim, float /*now*/) {
    const Vec3 eye = eyePoint();
    const Vec3 to = aim - eye;
    const float d = math::magnitude(to);
    if (d > sightRange || d < 1e-3f) return d < 1e-3f;
    const Vec3 dir = to / d;
    if (state == State::Idle) {
        const Vec3 fwd = aimTransform().forward();
        const Vec3 flatDir = math::normalized(Vec3{dir.x, 0.0f, dir.z});
        if (math::angle(Vec3{fwd.x, 0.0f, fwd.z}, flatDir) > fieldOfView * 0.5f) return false;
    }
    const std::uint32_t mask = searchMask != 0 ? static_cast<std::uint32_t>(searchMask) : layers::kNpcSearch;
    for (const RayHit& h : Physics::raycastAll(eye, dir, d, mask)) {
        const Transform* t = h.transform();
        if (!t || belongsTo(*t, transform())) continue;
        return belongsTo(*t, player_->transform());
    }
    return true;  // nothing between: the aim point is in the open
}

bool Soldier::hears(float now) {
    if (!player_) return false;
    GameObject* wo = body_ && body_->weaponObj ? body_->weaponObj.get() : weaponsLink_.get(*this);
    auto* pw = wo ? wo->getComponentInChildren<PlayerWeapons>(true) : nullptr;
    WeaponBehavior* w = pw ? pw->current() : nullptr;
    if (!w || w->silentShots || now > w->lastFireTime + kHeardFor) return false;
    return math::distance(transform().position(), player_->transform().position()) < hearingRange;
}

void Soldier::think(float now) {
    if (!findPlayer() || body_->dead) {
        targetVisible = false;
        if (state == State::Alert) state = State::Idle;
        return;
    }
    const bool seen = canSee(playerAimPoint(), now);
    if (seen) {
        if (!targetVisible) firstSeenTime = now;
        lastSeenTime = now;
        lastKnownPlayerPos = player_->transform().position();
        state = State::Alert;
    } else if (hears(now)) {
        heardPlayer = true;
        lastKnownPlayerPos = player_->transform().position();
        if (state == State::Idle) lastSeenTime = now;  // forget from the moment it was heard
        state = State::Alert;
    }
    targetVisible = seen;
    if (state == State::Alert && !seen && now > lastSeenTime + forgetTime) {
        state = State::Idle;
        heardPlayer = false;
        if (agent_ && agent_->isActiveAndEnabled()) agent_->resetPath();
    }
}

void Soldier::turnTowards(const Vec3& point, float dt) {
    const Vec3 d = point - transform().position();
    if (d.x * d.x + d.z * d.z < 1e-4f) return;
    const float want = std::atan2(d.x, d.z) * math::kRad2Deg;
    Transform& t = aimTransform();
    const float have = t.eulerAngles().y;
    t.setRotation(math::angleAxis(math::moveTowardsAngle(have, want, turnSpeed * dt), kVecUp));
}

void Soldier::shootAt(const Vec3& aim) {
    const Vec3 origin = muzzle ? muzzle->position() : eyePoint();
    const Vec3 to = aim - origin;
    const float d = math::magnitude(to);
    if (d < 1e-3f) return;
    // Wider cone against a moving player; tighter against one lying low and still.
    float cone = inaccuracy;
    if (walker_ && walker_->moving) cone *= walker_->sprintActive ? 2.0f : 1.5f;
    if (walker_ && (walker_->crouched || walker_->prone) && !walker_->moving) cone *= 0.8f;
    const float r = cone * std::sqrt(Random::value());
    const float a = Random::range(0.0f, 2.0f * math::kPi);
    const Quat aimRot = math::lookRotation(to / d) * math::fromEuler(r * std::sin(a), r * std::cos(a), 0.0f);
    const Vec3 dir = math::forward(aimRot);
    ++shotsFired;
    if (muzzleFlash) instantiate(*muzzleFlash, origin, aimRot);
    if (!fireSound.empty())
        if (AudioSource* source = gameObject().getComponentInChildren<AudioSource>()) source->playOneShot(fireSound);
    const std::uint32_t mask = searchMask != 0 ? static_cast<std::uint32_t>(searchMask) : layers::kNpcSearch;
    for (const RayHit& h : Physics::raycastAll(origin, dir, sightRange * 1.5f, mask)) {
        const Transform* t = h.transform();
        if (!t || belongsTo(*t, transform())) continue;
        if (auto* b = h.gameObject()->getComponentInParent<PlayerBody>()) {
            b->applyDamage(shotDamage, transform().position());
            ++shotsHit;
        }
        return;  // the first thing hit stops the bullet
    }
}

void Soldier::move(float now) {
    if (!agent_ || !agent_->isActiveAndEnabled() || !agent_->isOnNavMesh()) return;
    if (now < nextRepath_) return;
    nextRepath_ = now + repathInterval * (0.8f + 0.4f * Random::value());
    if (state != State::Alert) return;
    const Vec3 here = transform().position();
    const float d = math::distance(here, lastKnownPlayerPos);
    if (!targetVisible) {
        // Go to where the player was last seen or heard, to get a line of fire again.
        agent_->speed = runSpeed;
        agent_->setDestination(lastKnownPlayerPos);
    } else if (d > preferredDistance * 1.4f) {
        agent_->speed = walkSpeed;
        const Vec3 toward = math::normalized(lastKnownPlayerPos - here);
        agent_->setDestination(lastKnownPlayerPos - toward * preferredDistance);
    } else if (d < preferredDistance * 0.4f) {
        agent_->speed = walkSpeed;
        const Vec3 away = math::normalized(here - lastKnownPlayerPos);
        agent_->setDestination(here + away * 3.0f);
    } else {
        agent_->resetPath();
    }
}

void Soldier::Update() {
    if (state == State::Dead) return;
    if (auto* h = getComponent<EnemyHealth>(); h && h->dead) {
        state = State::Dead;
        return;
    }
    const float now = Time::time();
    const float dt = Time::deltaTime();
    if (dt <= 0.0f) return;
    if (now >= nextThink_) {
        nextThink_ = now + thinkInterval;
        think(now);
    }
    move(now);
    if (state != State::Alert || !player_) return;

    const Vec3 aim = targetVisible ? playerAimPoint() : lastKnownPlayerPos;
    if (targetVisible || !model || !agent_ || !agent_->hasPath())
        turnTowards(aim, dt);
    else  // walking: face the way the agent goes
        model->setLocalRotation(math::rotateTowards(model->localRotation(), kQuatIdentity, turnSpeed * dt));
    if (!targetVisible || now < firstSeenTime + reactionTime || now < nextShot_) return;
    const Vec3 fwd = aimTransform().forward();
    const Vec3 to = aim - transform().position();
    if (math::angle(Vec3{fwd.x, 0.0f, fwd.z}, Vec3{to.x, 0.0f, to.z}) > kAimTolerance) return;
    if (burstLeft_ <= 0) burstLeft_ = burstSize;
    shootAt(aim);
    --burstLeft_;
    nextShot_ = now + (burstLeft_ > 0 ? shotInterval : burstPause * (0.8f + 0.5f * Random::value()));
}

}  // namespace kit
