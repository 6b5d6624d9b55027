#include "apps/sortie/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "apps/sortie/Game.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/math/Math.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/mission/EnemyCounter.h"
#include "game/mission/GameStat.h"
#include "game/mission/PickupReward.h"
#include "game/mission/SaveKeys.h"
#include "kit/enemy/EnemyHealth.h"
#include "kit/KitLayers.h"
#include "kit/player/KitLinks.h"
#include "kit/player/MouseLook.h"
#include "kit/player/PlayerBody.h"
#include "kit/player/PlayerWalker.h"
#include "kit/player/PlayerWeapons.h"
#include "kit/player/WeaponBehavior.h"

namespace sortie {

using namespace engine;

namespace {

constexpr float kRadToDeg = 57.29577951308232f;
constexpr float kStuckDistance = 0.5f;    // metres in kStuckTime that count as moving
constexpr float kStuckTime = 1.5f;
constexpr float kLookAheadTarget = 30.0f; // within this, the view stays on the target while walking
constexpr int kBurstFrames = 12;
constexpr int kRestFrames = 4;

float yawOf(const Vec3& d) { return std::atan2(d.x, d.z) * kRadToDeg; }
float pitchOf(const Vec3& d) { return std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * kRadToDeg; }

Vec3 flat(const Vec3& v) { return Vec3{v.x, 0.0f, v.z}; }
float flatDistance(const Vec3& a, const Vec3& b) { return math::magnitude(flat(b - a)); }

std::string textOf(const Ref<Text>& t) { return t ? t->text() : std::string("?"); }

// The button under `panel` whose click runs `operation`, if it can be pressed.
GameObject* buttonFor(const GameObject& panel, std::string_view operation) {
    for (Button* b : panel.getComponentsInChildren<Button>()) {
        for (const OperationBinding& binding : b->onClick().bindings)
            if (binding.operation == operation && b->usable()) return &b->gameObject();
    }
    return nullptr;
}

bool showing(const Ref<GameObject>& panel) { return panel && panel->activeInHierarchy(); }

}  // namespace

Autopilot::Autopilot(Game& game) : game_(game) {}

std::vector<AutopilotEvent> Autopilot::takeEvents() {
    std::vector<AutopilotEvent> out;
    out.swap(events_);
    return out;
}

float Autopilot::missionTime() const {
    if (!stat_) return 0.0f;
    return static_cast<float>(game_.world().time().unscaledTime) - missionStart_;
}

void Autopilot::emit(AutopilotEvent::Kind kind, std::string text, bool headshot) {
    AutopilotEvent e;
    e.kind = kind;
    e.mission = mission_;
    e.headshot = headshot;
    e.text = std::move(text);
    events_.push_back(std::move(e));
}

bool Autopilot::isPlayerPart(const Transform& t) const {
    if (player_ && kit::belongsTo(t, player_->transform())) return true;
    if (camera_) {
        // The camera's own rig (pivot, weapons) hangs from the camera's root.
        const Transform* root = &camera_->transform();
        while (root->parent()) root = root->parent();
        if (kit::belongsTo(t, *root)) return true;
    }
    return false;
}

// ---- watching

void Autopilot::update() {
    World& world = game_.world();
    world.makeCurrent();
    observe();
    game::GameStat* stat = stat_.get();
    if (!stat) return;
    handlePanels(*stat);
    if (!resultsSeen_ && !failSeen_) play(*stat);
}

void Autopilot::startMission(game::GameStat& stat) {
    stat_ = &stat;
    mission_ = stat.SelectedLevel;
    missionStart_ = static_cast<float>(game_.world().time().unscaledTime);
    resultsSeen_ = failSeen_ = nextClicked_ = false;
    enemies_.clear();
    pickups_.clear();
    scanRoots_.clear();
    pendingKills_.clear();
    givenUp_.clear();
    headshotsSeen_ = headshotsTold_ = stat.HeadshotCount;
    coinsSeen_ = stat.CoinsPickUpCount;
    target_ = nullptr;
    pickupGoal_ = nullptr;
    path_.clear();
    nextScan_ = 0.0f;
    nextRepath_ = 0.0f;
    fireFrames_ = restFrames_ = 0;
    startTold_ = false;
    scanMission();
}

// Enemies and pickups that are in play now; waves join when they are switched on where they were
// placed. The first look goes over the whole world, later ones only over the scene roots holding
// what it found (the mission's own object, with its waves below it).
void Autopilot::scanMission() {
    auto visit = [&](const GameObject& go) {
        if (auto* e = go.getComponent<kit::EnemyHealth>()) track(*e);
        if (auto* p = go.getComponent<game::PickupReward>()) track(*p);
        return true;
    };
    if (scanRoots_.empty()) {
        game_.world().visitObjects(false, visit);
    } else {
        for (std::size_t i = 0; i < scanRoots_.size(); ++i)  // by index: a find may add a root
            if (GameObject* root = scanRoots_[i].get()) root->visitDepthFirst(false, visit);
    }
    nextScan_ = missionTime() + kScanInterval;
}

void Autopilot::addScanRoot(const Transform& t) {
    const Transform* root = &t;
    while (root->parent()) root = root->parent();
    const GameObject& go = root->gameObject();
    const auto same = [&](const Ref<GameObject>& r) { return r.get() == &go; };
    if (std::none_of(scanRoots_.begin(), scanRoots_.end(), same)) scanRoots_.emplace_back(&go);
}

void Autopilot::track(kit::EnemyHealth& enemy) {
    const auto same = [&](const Tracked& t) { return t.enemy.get() == &enemy; };
    if (std::any_of(enemies_.begin(), enemies_.end(), same)) return;
    // Its parts, sorted once: the head (one shot kills and pays the headshot) before the chest
    // before the limbs. Inactive ones too; they are checked when looked at.
    std::vector<kit::HitBox*> boxes = enemy.gameObject().getComponentsInChildren<kit::HitBox>(true);
    std::stable_sort(boxes.begin(), boxes.end(), [](const kit::HitBox* a, const kit::HitBox* b) {
        return a->damageMultiplier > b->damageMultiplier;
    });
    Tracked t;
    t.enemy = &enemy;
    t.wasDead = enemy.dead;
    for (kit::HitBox* box : boxes)
        if (Collider* col = box->getComponent<Collider>()) t.parts.emplace_back(col);
    enemies_.push_back(std::move(t));
    addScanRoot(enemy.transform());
}

void Autopilot::track(game::PickupReward& pickup) {
    const auto same = [&](const TrackedPickup& t) { return t.pickup.get() == &pickup; };
    if (std::any_of(pickups_.begin(), pickups_.end(), same)) return;
    pickups_.push_back(TrackedPickup{Ref<game::PickupReward>(&pickup), pickup.gameObject().name()});
    addScanRoot(pickup.transform());
}

void Autopilot::observe() {
    World& world = game_.world();
    if (!stat_) {
        GameObject* scripts = world.find(kit::kScriptsObject);
        game::GameStat* stat = scripts ? scripts->getComponent<game::GameStat>() : nullptr;
        if (!stat || !stat->isActiveAndEnabled()) return;
        player_ = world.find(kit::kPlayerObject);
        camera_ = kit::mainCamera();
        look_ = world.findObjectOfType<kit::MouseLook>();
        startMission(*stat);
    }
    game::GameStat& stat = *stat_;
    // Told once the mission's first frame has run: the counter takes its total at start-up.
    if (!startTold_ && missionTime() > 0.0f) {
        startTold_ = true;
        const game::EnemyCounter* counter = stat.enemyCounter();
        std::ostringstream line;
        line << "mission " << mission_ << " started: " << (counter ? counter->TotalEnemies : 0) << " enemies";
        emit(AutopilotEvent::Kind::MissionStarted, line.str());
    }
    if (!player_) player_ = world.find(kit::kPlayerObject);
    if (!camera_) camera_ = kit::mainCamera();
    if (!look_) look_ = world.findObjectOfType<kit::MouseLook>();  // once a mission, not per frame

    // Kills are told two frames late, so a head's reward (given by the copy the shot made, on
    // its first frame) is counted with the kill it belongs to.
    if (stat.HeadshotCount > headshotsSeen_) headshotsSeen_ = stat.HeadshotCount;
    bool killSeen = false;
    for (Tracked& t : enemies_) {
        const bool dead = !t.enemy || t.enemy->dead;
        if (dead && !t.wasDead) {
            pendingKills_.push_back(PendingKill{2});
            killSeen = true;
        }
        t.wasDead = dead;
    }
    // A kill is what releases the next wave: look around for it at once.
    if (killSeen || missionTime() >= nextScan_) scanMission();
    for (auto it = pendingKills_.begin(); it != pendingKills_.end();) {
        if (--it->framesLeft > 0) {
            ++it;
            continue;
        }
        const bool head = headshotsSeen_ > headshotsTold_;
        if (head) ++headshotsTold_;
        const game::EnemyCounter* counter = stat.enemyCounter();
        std::ostringstream line;
        line << "kill" << (head ? " (headshot)" : "");
        if (counter) line << ": " << counter->RemainingEnemies << "/" << counter->TotalEnemies;
        emit(AutopilotEvent::Kind::Kill, line.str(), head);
        it = pendingKills_.erase(it);
    }
    for (auto it = pickups_.begin(); it != pickups_.end();) {
        if (it->pickup) {
            ++it;
            continue;
        }
        emit(AutopilotEvent::Kind::Pickup, "pickup: " + it->name);
        it = pickups_.erase(it);
    }
    if (stat.CoinsPickUpCount != coinsSeen_) coinsSeen_ = stat.CoinsPickUpCount;

    if (!resultsSeen_ && showing(stat.CompletePanel)) {
        resultsSeen_ = true;
        ++completed_;
        std::ostringstream line;
        line << "mission " << mission_ << " completed: kills " << textOf(stat.TotalKillsText) << " ("
             << textOf(stat.TotalKillsRewardText) << "), headshots " << textOf(stat.TotalHeadshotText) << " ("
             << textOf(stat.TotalHeadshotRewardText) << "), coins " << textOf(stat.TotalCoinsPickText) << " ("
             << textOf(stat.TotalCoinsPickTextReward) << "), total " << textOf(stat.TotalRewardText)
             << "; Coins " << Prefs::GetInt(game::keys::kCoins);
        emit(AutopilotEvent::Kind::Completed, line.str());
    }
    if (!failSeen_ && showing(stat.FailPanel)) {
        failSeen_ = true;
        failed_ = true;
        emit(AutopilotEvent::Kind::Failed, "mission " + std::to_string(mission_) + " failed");
    }
}

void Autopilot::handlePanels(game::GameStat& stat) {
    if (!resultsSeen_ || nextClicked_) return;
    // The reward panel sits over the results: close it first, as a player would.
    if (showing(stat.RewardPanel)) {
        if (GameObject* close = buttonFor(*stat.RewardPanel, "CloseRewardPanel")) UiSystem::click(*close);
        return;
    }
    if (GameObject* onward = resultsWayOn(stat)) nextClicked_ = UiSystem::click(*onward);
}

// Next to the following mission; after an episode's last mission the results offer only Home.
GameObject* Autopilot::resultsWayOn(game::GameStat& stat) const {
    if (GameObject* next = buttonFor(*stat.CompletePanel, "Next")) return next;
    return buttonFor(*stat.CompletePanel, "Home");
}

// ---- playing

// The first thing a ray from `from` to `to` meets past the player's own rig belongs to `enemy`.
bool Autopilot::clearShot(const Vec3& from, const Vec3& to, const kit::EnemyHealth& enemy) const {
    const Vec3 d = to - from;
    const float dist = math::magnitude(d);
    if (dist < 1e-3f) return true;
    const std::uint32_t mask = kit::layers::mask({kit::layers::kDefault, kit::layers::kHitBox, kit::layers::kObstacle, kit::layers::kTerrain});
    const float range = dist + 0.5f;
    // The player's body collider shares the hit box layer, but rays from the eye start inside it
    // and pass out unseen: the nearest hit is nearly always the answer, in one query.
    RayHit first;
    if (!Physics::raycast(from, d, first, range, mask)) return false;
    const Transform* seen = first.transform();
    if (seen && !isPlayerPart(*seen)) return kit::belongsTo(*seen, enemy.transform());
    // It met the player's own rig (or a collider already gone): the first hit past that.
    for (const RayHit& h : Physics::raycastAll(from, d, range, mask)) {
        const Transform* t = h.transform();
        if (!t || isPlayerPart(*t)) continue;
        return kit::belongsTo(*t, enemy.transform());
    }
    return false;
}

bool Autopilot::crosshairOn(const GameObject& camera, const kit::EnemyHealth& enemy) const {
    const Transform& c = camera.transform();
    return clearShot(c.position(), c.position() + math::forward(c.rotation()) * 300.0f, enemy);
}

// Sees which of the enemy's parts is in view, the most damaging first: the head when it can be
// seen, else the chest, else any part.
void Autopilot::glance(Tracked& t, const Vec3& eye) {
    const float now = missionTime();
    t.inSight = false;
    t.lookedAt = now;
    t.nextGlance = now + kGlanceInterval;
    for (const Ref<Collider>& part : t.parts) {
        Collider* col = part.get();
        if (!col || !col->isActiveAndEnabled()) continue;
        const Vec3 p = col->transform().position();
        if (clearShot(eye, p, *t.enemy)) {
            t.inSight = true;
            t.aim = p;
            return;
        }
    }
}

// The nearest enemy in sight (and in range), else the nearest one in play. The target in sight is
// followed every frame; the others are glanced at now and then, as a player's eyes do.
Autopilot::Tracked* Autopilot::chooseTarget(const Vec3& eye) {
    const float now = missionTime();
    Tracked* nearest = nullptr;
    Tracked* nearestInSight = nullptr;
    float best = 1e30f, bestInSight = 1e30f;
    for (Tracked& t : enemies_) {
        kit::EnemyHealth* e = t.enemy.get();
        if (!e || e->dead || !e->gameObject().activeInHierarchy()) continue;
        const float d = math::magnitude(e->transform().position() - eye);
        if (d < best) {
            best = d;
            nearest = &t;
        }
        if (d >= kFireRange) {
            t.inSight = false;
            continue;
        }
        const bool following = t.inSight && e == target_.get();
        if (following || now >= t.nextGlance) glance(t, eye);
        if (t.inSight && d < bestInSight) {
            bestInSight = d;
            nearestInSight = &t;
        }
    }
    Tracked* chosen = nearestInSight ? nearestInSight : nearest;
    // A new target was seen a glance ago: look again before aiming at it.
    if (chosen && chosen->inSight && chosen->lookedAt != now) glance(*chosen, eye);
    return chosen;
}

game::PickupReward* Autopilot::choosePickup(const Vec3& feet) {
    if (game::PickupReward* p = pickupGoal_.get()) {
        if (missionTime() - pickupSince_ < kPickupGiveUp) return p;
        givenUp_.push_back(pickupGoal_);
        pickupGoal_ = nullptr;
    }
    game::PickupReward* best = nullptr;
    float bestLen = kPickupDetour;
    for (const TrackedPickup& t : pickups_) {
        game::PickupReward* p = t.pickup.get();
        if (!p || !p->gameObject().activeInHierarchy()) continue;
        if (std::any_of(givenUp_.begin(), givenUp_.end(), [&](const auto& g) { return g.get() == p; })) continue;
        const Vec3 at = p->transform().position();
        if (flatDistance(feet, at) > kPickupDetour) continue;
        const NavPath path = Navigation::findPath(feet, at);
        if (!path.found() || path.status != NavPathStatus::Complete) continue;
        const float len = path.length();
        if (len < bestLen) {
            bestLen = len;
            best = p;
        }
    }
    if (best) {
        pickupGoal_ = best;
        pickupSince_ = missionTime();
    }
    return best;
}

void Autopilot::lookAt(kit::MouseLook& look, float wantYaw, float wantPitch) {
    if (look.sensitivity <= 0.0f) return;
    // Pull against the recoil the way a hand does, so the crosshair (not the base view) lands.
    const float yawErr = math::deltaAngle(look.yaw + look.recoilX, wantYaw);
    const float pitchErr = math::clamp(wantPitch, look.minPitch, look.maxPitch) - (look.pitch + look.recoilY);
    ScriptedInput& pilot = game_.input().autopilot();
    pilot.axis("Mouse X", math::clamp(yawErr / look.sensitivity, -kMaxLookAxis, kMaxLookAxis), 1);
    pilot.axis("Mouse Y", math::clamp(pitchErr / look.sensitivity, -kMaxLookAxis, kMaxLookAxis), 1);
}

void Autopilot::moveAlongPath(const Vec3& feet, float yaw) {
    while (corner_ < path_.size() && flatDistance(feet, path_[corner_]) < kCornerReach) ++corner_;
    if (corner_ >= path_.size()) return;
    Vec3 d = flat(path_[corner_] - feet);
    const float len = math::magnitude(d);
    if (len < 1e-4f) return;
    d = d / len;
    const float r = yaw / kRadToDeg;
    const Vec3 fwd{std::sin(r), 0.0f, std::cos(r)};
    const Vec3 right{fwd.z, 0.0f, -fwd.x};  // up × forward
    ScriptedInput& pilot = game_.input().autopilot();
    pilot.axis("Vertical", math::dot(d, fwd), 1);
    pilot.axis("Horizontal", math::dot(d, right), 1);
}

void Autopilot::walkTowards(const Vec3& goal, const Vec3& feet, float yaw) {
    const float now = missionTime();
    if (path_.empty() || now >= nextRepath_ || math::magnitude(goal - pathGoal_) > 1.5f) {
        const std::optional<Vec3> from = Navigation::nearestPoint(feet);
        const std::optional<Vec3> to = Navigation::nearestPoint(goal);
        path_.clear();
        corner_ = 0;
        if (from && to) {
            NavPath p = Navigation::findPath(*from, *to);
            if (p.found()) path_ = std::move(p.corners);
        }
        if (path_.empty()) path_ = {goal};  // no mesh: straight at it
        pathGoal_ = goal;
        nextRepath_ = now + kRepathInterval;
    }
    moveAlongPath(feet, yaw);

    // Not getting anywhere: hop and think again.
    if (math::magnitude(flat(feet - lastProgressPos_)) > kStuckDistance) {
        lastProgressPos_ = feet;
        lastProgressTime_ = now;
    } else if (now - lastProgressTime_ > kStuckTime) {
        game_.input().autopilot().tap("Jump");
        nextRepath_ = 0.0f;
        lastProgressTime_ = now;
    }
}

void Autopilot::play(game::GameStat& stat) {
    (void)stat;
    World& world = game_.world();
    GameObject* player = player_.get();
    GameObject* camera = camera_.get();
    if (!player || !camera) return;
    kit::PlayerBody* body = player->getComponent<kit::PlayerBody>();
    kit::MouseLook* look = look_.get();
    if (!body || body->dead || !look) return;
    if (world.time().timeScale <= 0.0f) return;  // paused or frozen

    ScriptedInput& pilot = game_.input().autopilot();
    const Vec3 feet = player->transform().position();
    const Vec3 eye = camera->transform().position();
    const float now = missionTime();

    kit::WeaponBehavior* weapon = nullptr;
    if (kit::PlayerWeapons* weapons = body->weapons()) weapon = weapons->current();

    Tracked* tracked = chooseTarget(eye);
    kit::EnemyHealth* target = tracked ? tracked->enemy.get() : nullptr;
    if (target != target_.get()) {
        target_ = target;
        fireFrames_ = restFrames_ = 0;
    }
    if (!target) {
        // Nothing left in view or in play (the counter finishes the mission): tidy the clip.
        if (weapon && !weapon->reloading && weapon->bulletsLeft < weapon->bulletsPerClip && weapon->ammo > 0)
            pilot.tap("Reload");
        return;
    }

    const Vec3 targetPos = target->transform().position();
    const float dist = math::magnitude(targetPos - eye);

    if (tracked->inSight) {  // looked at this frame
        const Vec3 d = tracked->aim - eye;
        const float wantYaw = yawOf(d), wantPitch = pitchOf(d);
        lookAt(*look, wantYaw, wantPitch);
        pilot.hold("Aim", 1);
        lastProgressPos_ = feet;
        lastProgressTime_ = now;

        const bool empty = weapon && !weapon->isGrenade() && weapon->bulletsLeft <= 0;
        if (empty) {
            if (!weapon->reloading && weapon->ammo > 0) pilot.tap("Reload");
            return;
        }
        if (restFrames_ > 0) {
            --restFrames_;
            return;
        }
        const float err = std::max(std::fabs(math::deltaAngle(look->yaw + look->recoilX, wantYaw)),
                                   std::fabs(wantPitch - (look->pitch + look->recoilY)));
        if (err < kAimTolerance && crosshairOn(*camera, *target)) {
            const bool automatic = !weapon || weapon->automatic;
            if (automatic || fireFrames_ % 2 == 0) pilot.hold("Fire", 1);
            if (++fireFrames_ >= kBurstFrames) {
                fireFrames_ = 0;
                restFrames_ = kRestFrames;
            }
        } else {
            fireFrames_ = 0;
        }
        return;
    }

    // Out of sight: a pickup near the way first, else on towards the target until it shows.
    Vec3 goal = targetPos;
    if (game::PickupReward* p = choosePickup(feet)) goal = p->transform().position();
    walkTowards(goal, feet, look->yaw);
    if (dist < kLookAheadTarget) {
        const Vec3 d = (targetPos + Vec3{0.0f, 1.5f, 0.0f}) - eye;
        lookAt(*look, yawOf(d), pitchOf(d));
    } else if (corner_ < path_.size()) {
        lookAt(*look, yawOf(flat(path_[corner_] - feet)), 0.0f);
    }
    if (weapon && !weapon->reloading && weapon->bulletsLeft * 3 < weapon->bulletsPerClip && weapon->ammo > 0)
        pilot.tap("Reload");
}

}  // namespace sortie
