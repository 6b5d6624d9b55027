/*
 * Runs an enemy soldier that looks and listens for the player, moves or takes cover, and fires in
 * bursts. Update() drives it: think() refreshes sight, hearing and alert state at intervals,
 * move() then picks a destination from them, updateCover() times hiding and peeking, and turning
 * and shooting come last. These steps share targetVisible, lastKnownPlayerPos and the sighting
 * times, so their order matters. A claimed cover point names this soldier as its occupant until
 * releaseCover() gives it back, and provoke() lets a hit raise the alarm from outside.
 */
#include "kit/enemy/Soldier.h"
#include "kit/KitLayers.h"

#include <algorithm>
#include <array>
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
#include "kit/enemy/CoverPoint.h"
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
constexpr float kAtCover = 0.8f;        // metres from its point that count as there
constexpr float kMinCoverToPlayer = 5.0f;
constexpr float kCrouchSpeed = 3.0f;  // crouches per second
constexpr int kHitsBeforeMoving = 2;
}

void Soldier::Start() {
    agent_ = getComponent<NavMeshAgent>();
    findPlayer();
    // Stagger the thinking of soldiers made in the same frame.
    nextThink_ = Time::time() + thinkInterval * Random::value();
    slotAngle_ = Random::range(-60.0f, 60.0f);
}

void Soldier::OnDisable() {
    releaseCover();
    targetVisible = false;
    burstLeft_ = 0;
    if (agent_ && agent_->isActiveAndEnabled()) agent_->resetPath();
}

// Keeps the found player while its body is active, otherwise looks up all three references again.
// A player object without a PlayerBody leaves player_ set but returns false.
bool Soldier::findPlayer() {
    if (body_ && body_->isActiveAndEnabled()) return true;
    GameObject* p = playerLink_.get(*this);
    player_ = p;
    body_ = p ? p->getComponent<PlayerBody>() : nullptr;
    walker_ = p ? p->getComponent<PlayerWalker>() : nullptr;
    return static_cast<bool>(body_);
}

Vec3 Soldier::eyePoint() const {
    return transform().position() + Vec3{0.0f, eyeHeight - crouchDepth * crouch_, 0.0f};
}

Vec3 Soldier::playerEye() const {
    // Without a walker a height of 1.8 is assumed, which puts the eye 0.72 above the player's
    // position.
    const float h = walker_ ? walker_->capsuleHeight() : 1.8f;
    return player_->transform().position() + Vec3{0.0f, 0.4f * h, 0.0f};
}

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
    // When the last sighting is later than the first, reactionTime starts over and Update() holds
    // fire that long.
    if (firstSeenTime < lastSeenTime) firstSeenTime = Time::time();
    // The hit is news of the player: without it the next think would forget at once.
    lastSeenTime = Time::time();
    if (cover_) ++hitsAtCover_;
    nextThink_ = 0.0f;  // look at once
}

bool Soldier::canSee(const Vec3& aim, float /*now*/) {
    const Vec3 eye = eyePoint();
    const Vec3 to = aim - eye;
    const float d = math::magnitude(to);
    if (d > sightRange || d < 1e-3f) return d < 1e-3f;
    const Vec3 dir = to / d;
    // Only an idle soldier is limited by its field of view: 120 degrees allows 60 to either side,
    // height ignored. An alert one sees all round.
    if (state == State::Idle) {
        const Vec3 fwd = aimTransform().forward();
        const Vec3 flatDir = math::normalized(Vec3{dir.x, 0.0f, dir.z});
        if (math::angle(Vec3{fwd.x, 0.0f, fwd.z}, flatDir) > fieldOfView * 0.5f) return false;
    }
    const std::uint32_t mask = searchMask != 0 ? static_cast<std::uint32_t>(searchMask) : layers::kNpcSearch;
    // Relies on hits sorted nearest first: the soldier's own parts are skipped and the first other
    // thing decides.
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
    // A shot fired at 10.0 is heard until 11.0, so one that falls between two thinks is still
    // noticed while thinkInterval is shorter than that.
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
        // Needs the old targetVisible: the reaction delay counts from the moment the player comes
        // into view, not from each think.
        if (!targetVisible) firstSeenTime = now;
        lastSeenTime = now;
        lastKnownPlayerPos = player_->transform().position();
        state = State::Alert;
    } else if (hears(now)) {
        heardPlayer = true;
        lastKnownPlayerPos = player_->transform().position();
        // While already alert, a shot updates the place but does not extend the alert.
        if (state == State::Idle) lastSeenTime = now;  // forget from the moment it was heard
        state = State::Alert;
    }
    targetVisible = seen;
    // Last seen at 20 with forgetTime 8, the soldier gives up at the first think after 28.
    if (state == State::Alert && !seen && now > lastSeenTime + forgetTime) {
        state = State::Idle;
        heardPlayer = false;
        if (agent_ && agent_->isActiveAndEnabled()) agent_->resetPath();
    }
}

void Soldier::turnTowards(const Vec3& point, float dt) {
    const Vec3 d = point - transform().position();
    if (d.x * d.x + d.z * d.z < 1e-4f) return;
    // Yaw 0 looks along +Z and 90 along +X. The rotation is built from yaw alone, so any pitch or
    // roll is dropped.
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
    // An inaccuracy of 2 becomes 4 against a sprinter, 3 against a walker and 1.6 against a player
    // crouched or prone and still.
    if (walker_ && walker_->moving) cone *= walker_->sprintActive ? 2.0f : 1.5f;
    if (walker_ && (walker_->crouched || walker_->prone) && !walker_->moving) cone *= 0.8f;
    // The square root spreads shots evenly over the cone's disc; without it they would bunch at
    // the centre.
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
    // The random factor of 0.8 to 1.2 keeps soldiers from all repathing in the same frame.
    nextRepath_ = now + repathInterval * (0.8f + 0.4f * Random::value());
    if (state != State::Alert) {
        releaseCover();
        return;
    }
    if (useCover && player_) {
        // Once a point is held, takeCover() owns the destination; the rest runs only when none was
        // found.
        takeCover(now, playerEye());
        if (cover_) return;
    }
    const Vec3 here = transform().position();
    const float d = math::distance(here, lastKnownPlayerPos);
    if (!targetVisible) {
        // Towards where the player was last seen or heard, to get a line of fire again; each
        // soldier to its own side of that spot, so a squad fans out instead of bunching up.
        agent_->speed = runSpeed;
        Vec3 from = here - lastKnownPlayerPos;
        from.y = 0.0f;
        const float len = math::magnitude(from);
        const Vec3 dir = len > 1e-3f ? from / len : Vec3{0.0f, 0.0f, 1.0f};
        const Vec3 side = math::angleAxis(slotAngle_, kVecUp) * dir;
        // From 20 away with preferredDistance 10 the goal lies 3.5 from the spot; a soldier
        // already nearer than that keeps its distance.
        agent_->setDestination(lastKnownPlayerPos +
                               side * std::min(len, preferredDistance * 0.35f));
    } else if (d > preferredDistance * 1.4f) {
        // With preferredDistance 10, a soldier beyond 14 walks up to 10, one under 4 backs off by
        // 3, and in between it stands. The wide gap stops it from shuffling back and forth.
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
    updateCover(now, dt);
    if (state != State::Alert || !player_) return;

    const Vec3 aim = targetVisible ? playerAimPoint() : lastKnownPlayerPos;
    if (targetVisible || !model || !agent_ || !agent_->hasPath())
        turnTowards(aim, dt);
    else  // walking: face the way the agent goes
        model->setLocalRotation(math::rotateTowards(model->localRotation(), kQuatIdentity, turnSpeed * dt));
    if (!targetVisible || now < firstSeenTime + reactionTime || now < nextShot_) return;
    if (inCover && !peeking) return;  // hidden: it fires only when it peeks out
    const Vec3 fwd = aimTransform().forward();
    const Vec3 to = aim - transform().position();
    if (math::angle(Vec3{fwd.x, 0.0f, fwd.z}, Vec3{to.x, 0.0f, to.z}) > kAimTolerance) return;
    if (burstLeft_ <= 0) burstLeft_ = burstSize;
    shootAt(aim);
    --burstLeft_;
    // A burst of 3 waits shotInterval after the first two shots, then 0.8 to 1.3 times burstPause.
    // A burst broken off by lost sight resumes where it stopped.
    nextShot_ = now + (burstLeft_ > 0 ? shotInterval : burstPause * (0.8f + 0.5f * Random::value()));
}

// ---- cover

CoverPoint* Soldier::pickCover(const Vec3& threat) const {
    const Vec3 here = transform().position();
    const Vec3 playerPos = player_->transform().position();
    // Nearest first; only the few candidates in reach get a line test.
    struct Candidate {
        CoverPoint* point;
        float score;
    };
    std::array<Candidate, 8> best{};
    std::size_t n = 0;
    for (CoverPoint* p : CoverPoint::activePoints(world())) {
        // The point just given up is skipped, so the soldier does not run straight back to it.
        if (!p->freeFor(gameObject()) || p == leftCover_.get()) continue;
        const Vec3 at = p->transform().position();
        const float d = math::distance(here, at);
        if (d > coverSearchRadius || math::distance(at, playerPos) < kMinCoverToPlayer) continue;
        // Lower is better: a point 6 away that is 14 from the player, with preferredDistance 10,
        // scores 6 + 2 = 8.
        const float score = d + 0.5f * std::fabs(math::distance(at, playerPos) - preferredDistance);
        if (n == best.size() && score >= best[n - 1].score) continue;
        // Insert in order, dropping the worst when full.
        std::size_t i = n < best.size() ? n++ : n - 1;
        // With 3, 5 and 8 stored, a 4 shifts 8 and 5 up and lands in slot 1.
        for (; i > 0 && best[i - 1].score > score; --i) best[i] = best[i - 1];
        best[i] = {p, score};
    }
    // Line casts come last, best score first, and stop at the first point that shields. If none of
    // the stored eight or fewer does, there is no cover.
    for (std::size_t i = 0; i < n; ++i)
        if (best[i].point->protectsFrom(threat)) return best[i].point;
    return nullptr;
}

void Soldier::releaseCover() {
    // The point may have been disabled, which clears its occupant, and taken by another soldier
    // since.
    if (cover_ && cover_->occupant.get() == &gameObject()) cover_->occupant = nullptr;
    cover_ = nullptr;
    inCover = peeking = false;
    hitsAtCover_ = 0;
}

void Soldier::takeCover(float now, const Vec3& threat) {
    // Two hits here, or a threat with a clear line to the point, make the soldier move on.
    // leftCover_ is saved before releaseCover() clears cover_.
    if (cover_ && (!cover_->protectsFrom(threat) || hitsAtCover_ >= kHitsBeforeMoving)) {
        leftCover_ = cover_;
        releaseCover();
        ++coverMoves;
    }
    if (!cover_) {
        CoverPoint* p = pickCover(threat);
        if (!p) return;
        cover_ = p;
        // Claimed before arrival, so two soldiers do not run for the same point.
        p->occupant = &gameObject();
        coverPhaseEnd_ = now + hideTime;
    }
    agent_->speed = runSpeed;
    // A repath during a peek has to keep the peek spot, or it would pull the soldier back.
    const Vec3 spot = cover_->transform().position() + (peeking ? cover_->peekOffset : Vec3{0.0f});
    agent_->setDestination(spot);
}

void Soldier::updateCover(float now, float dt) {
    if (cover_) {
        const Vec3 spot =
            cover_->transform().position() + (peeking ? cover_->peekOffset : Vec3{0.0f});
        Vec3 off = transform().position() - spot;
        off.y = 0.0f;
        const bool there = math::magnitude(off) < kAtCover || (inCover && peeking);
        if (there && !inCover) {
            inCover = true;
            coverPhaseEnd_ = now + hideTime * (0.8f + 0.4f * Random::value());
        }
        if (inCover && now >= coverPhaseEnd_) {
            peeking = !peeking;
            coverPhaseEnd_ =
                now + (peeking ? peekTime : hideTime * (0.8f + 0.4f * Random::value()));
            // Sent at once, as move() may not repath until later in the phase; with no offset the
            // soldier peeks by standing up.
            if (agent_ && agent_->isActiveAndEnabled() && cover_->peekOffset != Vec3{0.0f})
                agent_->setDestination(cover_->transform().position() +
                                       (peeking ? cover_->peekOffset : Vec3{0.0f}));
        }
    }
    // Crouch behind the cover; stand to peek or to move.
    const float goal = inCover && !peeking ? 1.0f : 0.0f;
    if (crouch_ != goal && model) {
        // At three per second a full crouch takes a third of a second. eyePoint() reads crouch_,
        // so sight sinks with the model.
        crouch_ = math::moveTowards(crouch_, goal, kCrouchSpeed * dt);
        Vec3 p = model->localPosition();
        // Overwrites the height, so the model has to stand at local y 0.
        p.y = -crouchDepth * crouch_;
        model->setLocalPosition(p);
    }
}

}  // namespace kit
