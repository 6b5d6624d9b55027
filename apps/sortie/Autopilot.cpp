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
#include "game/npc/AI.h"
#include "kit/KitLayers.h"
#include "kit/enemy/EnemyHealth.h"
#include "kit/npc/CharacterDamage.h"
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
constexpr float kStuckDistance = 0.5f;  // metres in kStuckTime that count as moving
constexpr float kStuckTime = 1.5f;
constexpr float kLookAheadTarget =
    30.0f;  // within this, the view stays on the target while walking
constexpr int kBurstFrames = 12;
constexpr int kRestFrames = 4;

float yawOf(const Vec3& d) {
    return std::atan2(d.x, d.z) * kRadToDeg;
}
float pitchOf(const Vec3& d) {
    return std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * kRadToDeg;
}

Vec3 flat(const Vec3& v) {
    return Vec3{v.x, 0.0f, v.z};
}
float flatDistance(const Vec3& a, const Vec3& b) {
    return math::magnitude(flat(b - a));
}

std::string textOf(const Ref<Text>& t) {
    return t ? t->text() : std::string("?");
}

// The button under `panel` whose click runs `operation`, if it can be pressed.
GameObject* buttonFor(const GameObject& panel, std::string_view operation) {
    for (Button* b : panel.getComponentsInChildren<Button>()) {
        for (const OperationBinding& binding : b->onClick().bindings)
            if (binding.operation == operation && b->usable()) return &b->gameObject();
    }
    return nullptr;
}

bool showing(const Ref<GameObject>& panel) {
    return panel && panel->activeInHierarchy();
}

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

std::string Autopilot::enemiesStanding() const {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(1);
    const GameObject* player = player_.get();
    int n = 0;
    for (const Tracked& t : enemies_) {
        const GameObject* e = t.object();
        if (!e || t.dead()) continue;
        const Vec3 p = e->transform().position();
        out << (n++ ? "; " : "") << e->name() << " at (" << p.x << ", " << p.y << ", " << p.z
            << ")";
        if (player) out << ", " << flatDistance(player->transform().position(), p) << " m away";
        if (!e->activeInHierarchy()) out << ", inactive";
        if (!Navigation::isOnMesh(p)) out << ", off the navigation mesh";
        out << (t.inSight ? ", in sight" : ", unseen");
    }
    return n ? out.str() : std::string("none");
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
    squad_.clear();
    squadTold_.clear();
    nextOrder_ = 0.0f;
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
        if (auto* n = go.getComponent<kit::CharacterDamage>()) track(*n);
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
    Tracked t;
    t.enemy = &enemy;
    t.wasDead = enemy.dead;
    trackParts(t, enemy.gameObject());
    enemies_.push_back(std::move(t));
    addScanRoot(enemy.transform());
}

// Its parts, sorted once: the head (one shot kills and pays the headshot) before the chest
// before the limbs. Inactive ones too; they are checked when looked at.
void Autopilot::trackParts(Tracked& t, GameObject& root) {
    std::vector<kit::HitBox*> boxes = root.getComponentsInChildren<kit::HitBox>(true);
    std::stable_sort(boxes.begin(), boxes.end(), [](const kit::HitBox* a, const kit::HitBox* b) {
        return a->damageMultiplier > b->damageMultiplier;
    });
    for (kit::HitBox* box : boxes)
        if (Collider* col = box->getComponent<Collider>()) t.parts.emplace_back(col);
}

bool Autopilot::Tracked::dead() const {
    if (enemy) return enemy->dead;
    return !npc || npc->dead;
}

GameObject* Autopilot::Tracked::object() const {
    if (enemy) return &enemy->gameObject();
    return npc ? &npc->gameObject() : nullptr;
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
        line << "mission " << mission_ << " started: " << (counter ? counter->TotalEnemies : 0)
             << " enemies";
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
        const bool dead = t.dead();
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
        line << "mission " << mission_ << " completed: kills " << textOf(stat.TotalKillsText)
             << " (" << textOf(stat.TotalKillsRewardText) << "), headshots "
             << textOf(stat.TotalHeadshotText) << " (" << textOf(stat.TotalHeadshotRewardText)
             << "), coins " << textOf(stat.TotalCoinsPickText) << " ("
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
        if (GameObject* close = buttonFor(*stat.RewardPanel, "CloseRewardPanel"))
            UiSystem::click(*close);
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
bool Autopilot::clearShot(const Vec3& from, const Vec3& to, const GameObject& enemy) const {
    const Vec3 d = to - from;
    const float dist = math::magnitude(d);
    if (dist < 1e-3f) return true;
    const std::uint32_t mask = kit::layers::mask({kit::layers::kDefault, kit::layers::kHitBox,
                                                  kit::layers::kObstacle, kit::layers::kTerrain});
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

bool Autopilot::crosshairOn(const GameObject& camera, const GameObject& enemy) const {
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
        if (clearShot(eye, p, *t.object())) {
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
        GameObject* e = t.object();
        if (!e || t.dead() || !e->activeInHierarchy()) continue;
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

game::PickupReward* Autopilot::choosePickup(const Vec3& feet, float reach) {
    if (game::PickupReward* p = pickupGoal_.get()) {
        if (missionTime() - pickupSince_ < kPickupGiveUp) return p;
        givenUp_.push_back(pickupGoal_);
        pickupGoal_ = nullptr;
    }
    game::PickupReward* best = nullptr;
    float bestLen = reach;
    for (const TrackedPickup& t : pickups_) {
        game::PickupReward* p = t.pickup.get();
        if (!p || !p->gameObject().activeInHierarchy()) continue;
        if (std::any_of(givenUp_.begin(), givenUp_.end(),
                        [&](const auto& g) { return g.get() == p; }))
            continue;
        const Vec3 at = p->transform().position();
        if (flatDistance(feet, at) > reach) continue;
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
    const float pitchErr =
        math::clamp(wantPitch, look.minPitch, look.maxPitch) - (look.pitch + look.recoilY);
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
    kit::PlayerWeapons* weapons = body->weapons();
    if (weapons) weapon = weapons->current();
    // A gun with nothing in the clip and nothing in reserve is dead weight (a minigun empties
    // its 800 rounds long before a long mission ends): take up another owned one that still
    // has bullets, with its number key, as a player does.
    // With no such gun, the pickups lying about are the only way on (the "ScarL" gives a loaded
    // rifle, ammunition tops up the gun in hand): go and get them, whatever is in sight.
    const bool dry = weapon && !weapon->isGrenade() && !weapon->reloading &&
                     weapon->bulletsLeft <= 0 && weapon->ammo <= 0;
    if (dry && weapons && switchToLoadedWeapon(*weapons)) return;

    if (orderSquad(eye)) return;
    Tracked* tracked = chooseTarget(eye);
    GameObject* target = tracked ? tracked->object() : nullptr;
    if (target != target_.get()) {
        target_ = target;
        fireFrames_ = restFrames_ = 0;
    }
    if (!target) {
        // Nothing left in view or in play (the counter finishes the mission): tidy the clip.
        if (weapon && !weapon->reloading && weapon->bulletsLeft < weapon->bulletsPerClip &&
            weapon->ammo > 0)
            pilot.tap("Reload");
        return;
    }

    const Vec3 targetPos = target->transform().position();
    const float dist = math::magnitude(targetPos - eye);

    if (tracked->inSight && !dry) {  // looked at this frame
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
        float friendSide = 0.0f;
        const Vec3 crosshair = eye + math::forward(camera->transform().rotation()) * (dist + 1.0f);
        if (friendInLine(eye, tracked->aim, &friendSide) ||
            friendInLine(eye, crosshair, &friendSide)) {
            // A squad mate stands in the line of fire: step aside instead of shooting through it.
            pilot.axis("Horizontal", friendSide > 0.0f ? -1.0f : 1.0f, 1);
            fireFrames_ = 0;
        } else if (err < kAimTolerance && crosshairOn(*camera, *target)) {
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
    if (game::PickupReward* p = choosePickup(feet, dry ? kDryPickupReach : kPickupDetour))
        goal = p->transform().position();
    walkTowards(goal, feet, look->yaw);
    if (dist < kLookAheadTarget) {
        const Vec3 d = (targetPos + Vec3{0.0f, 1.5f, 0.0f}) - eye;
        lookAt(*look, yawOf(d), pitchOf(d));
    } else if (corner_ < path_.size()) {
        lookAt(*look, yawOf(flat(path_[corner_] - feet)), 0.0f);
    }
    if (weapon && !weapon->reloading && weapon->bulletsLeft * 3 < weapon->bulletsPerClip &&
        weapon->ammo > 0)
        pilot.tap("Reload");
}

bool Autopilot::switchToLoadedWeapon(const kit::PlayerWeapons& weapons) {
    for (int n = 0; n < kWeaponKeys; ++n) {
        const int slot = weapons.ownedSlot(n);
        if (slot < 0) break;
        if (slot == weapons.currentWeapon) continue;
        const kit::WeaponBehavior* w = weapons.weaponOrder[static_cast<std::size_t>(slot)].get();
        if (!w || w->isGrenade() || w->bulletsLeft + w->ammo <= 0) continue;
        game_.input().autopilot().tap("Weapon" + std::to_string(n + 1));
        return true;
    }
    return false;
}

// ---- NPC agents: hostile ones are targets, friendly ones a squad to order and never to shoot

void Autopilot::track(kit::CharacterDamage& npc) {
    auto* ai = npc.getComponent<game::AI>();
    if (ai && ai->factionNum == 1) {
        trackFriend(*ai);
        return;
    }
    const auto same = [&](const Tracked& t) { return t.npc.get() == &npc; };
    if (std::any_of(enemies_.begin(), enemies_.end(), same)) return;
    Tracked t;
    t.npc = &npc;
    t.wasDead = npc.dead;
    trackParts(t, npc.gameObject());
    enemies_.push_back(std::move(t));
    addScanRoot(npc.transform());
}

void Autopilot::trackFriend(game::AI& ally) {
    const auto same = [&](const Ref<game::AI>& r) { return r.get() == &ally; };
    if (std::none_of(squad_.begin(), squad_.end(), same)) {
        squad_.emplace_back(&ally);
        squadTold_.push_back(false);
    }
}

// At a mission's start, each squad mate that takes orders is looked at and used, as a player
// presses use on it, until it follows. True while that takes the pilot's attention.
bool Autopilot::orderSquad(const Vec3& eye) {
    for (std::size_t i = 0; i < squad_.size(); ++i)
        if (const game::AI* a = squad_[i].get(); a && a->followPlayer && !squadTold_[i]) {
            squadTold_[i] = true;
            emit(AutopilotEvent::Kind::Order, "squad: " + a->name() + " follows");
        }
    game::AI* mate = nullptr;
    for (const Ref<game::AI>& r : squad_)
        if (game::AI* a = r.get();
            a && a->isActiveAndEnabled() && a->followOnUse && !a->followPlayer) {
            mate = a;
            break;
        }
    if (!mate || missionTime() > kSquadOrderTime) return false;
    kit::MouseLook* look = look_.get();
    GameObject* player = player_.get();
    if (!look || !player) return false;
    const Vec3 chest = mate->transform().position() + Vec3{0.0f, 1.2f, 0.0f};
    const Vec3 d = chest - eye;
    const kit::PlayerBody* body = player->getComponent<kit::PlayerBody>();
    const float reach = body ? body->useRange : 2.5f;
    const Vec3 feet = player->transform().position();
    if (math::magnitude(d) > reach - 0.3f) {
        walkTowards(mate->transform().position(), feet, look->yaw);
        lookAt(*look, yawOf(d), pitchOf(d));
        return true;
    }
    lookAt(*look, yawOf(d), pitchOf(d));
    const float err = std::fabs(math::deltaAngle(look->yaw + look->recoilX, yawOf(d)));
    if (err < 4.0f && missionTime() >= nextOrder_) {
        game_.input().autopilot().tap("Use");
        nextOrder_ = missionTime() + 0.6f;  // one accepted order per half second
    }
    return true;
}

// A friendly NPC near the line of fire, closer than the target: hold the trigger.
bool Autopilot::friendInLine(const Vec3& eye, const Vec3& to, float* side) const {
    const Vec3 aim = to - eye;
    const float range = math::magnitude(aim);
    if (range < 1e-3f) return false;
    for (const Ref<game::AI>& r : squad_) {
        const game::AI* a = r.get();
        if (!a || !a->gameObject().activeInHierarchy()) continue;
        const Vec3 p = a->transform().position() + Vec3{0.0f, 1.1f, 0.0f} - eye;
        const float along = math::dot(p, aim) / range;
        if (along <= 0.0f || along > range + 1.0f) continue;
        const float off = math::magnitude(p - aim * (along / range));
        if (off <
            0.7f + along * 0.07f) {  // its body, widened by the gun's spread and the aim's error
            // Which side of the line it stands on, seen from the player: + to the right.
            if (side) *side = aim.z * p.x - aim.x * p.z;
            return true;
        }
    }
    return false;
}

}  // namespace sortie
