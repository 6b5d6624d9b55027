/*
 * Turns changes in counters kept elsewhere into short-lived HUD signals. Start records the
 * counters as a baseline; LateUpdate compares them with the current values, shows a marker with an
 * expiry time for each rise, stores the new values and then hides whatever has expired. Kill lines
 * pass through a queue that is copied to the Text children only when it has changed.
 */
#include "game/mission/CombatFeedback.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/ui/Text.h"
#include "game/mission/EnemyCounter.h"
#include "game/mission/GameStat.h"
#include "kit/player/PlayerBody.h"
#include "kit/player/PlayerWeapons.h"
#include "kit/player/WeaponBehavior.h"

namespace game {

using namespace engine;

namespace {

// Skips objects already in the wanted state, so LateUpdate can call this every frame without
// toggling anything.
void show(const Ref<GameObject>& o, bool on) {
    if (o && o->activeSelf() != on) o->setActive(on);
}

}  // namespace

// Works on the ground plane: height is dropped and the larger of the front and right components
// decides. At the origin facing +z, a source at (3, 0, 1) gives front 0.32 and right 0.95, so the
// result is 1, the right edge.
int CombatFeedback::damageSide(const Vec3& at, const Vec3& forward, const Vec3& from) {
    Vec3 to = from - at;
    to.y = 0.0f;
    Vec3 ahead = forward;
    ahead.y = 0.0f;
    // Also guards the normalizing below, since a vector of no length has no direction. A source
    // straight overhead ends here too once its height is dropped.
    if (glm::length(to) < 0.5f || glm::length(ahead) < 1e-4f) return -1;  // a fall, not a shot
    to = glm::normalize(to);
    ahead = glm::normalize(ahead);
    const float front = glm::dot(to, ahead);
    // Left-handed, y up: right is forward turned a quarter clockwise seen from above.
    const float right = glm::dot(to, Vec3(ahead.z, 0.0f, -ahead.x));
    // An exact diagonal counts as front or behind, not as a side.
    if (std::fabs(front) >= std::fabs(right)) return front >= 0.0f ? 2 : 3;
    return right >= 0.0f ? 1 : 0;
}

// Takes the present counts as the baseline, so only later changes raise a marker. The gun needs
// none: gun_ starts null, and LateUpdate takes the count of the first gun it sees.
void CombatFeedback::Start() {
    for (const auto* o : {&hitMarker, &headshotMarker, &killMarker, &damageLeft, &damageRight,
                          &damageFront, &damageBehind, &lowHealth})
        show(*o, false);
    // Makes the first LateUpdate write the feed lines, which clears any text the scene was saved
    // with.
    feedDirty_ = true;
    if (player) lastDamage_ = player->lastDamageTime;
    if (mission) headshots_ = mission->HeadshotCount;
    if (counter) kills_ = counter->RemainingEnemies;
}

void CombatFeedback::flash(const Ref<GameObject>& marker, float& until, float now) {
    show(marker, true);
    until = now + markerSeconds;
}

void CombatFeedback::pushFeed(std::string line, float now) {
    feed_.push_back({std::move(line), now + feedSeconds});
    // The queue holds no more lines than there are Text children to show them, up to
    // kMaxFeedLines. With three children a fourth kill drops the oldest line; with no killFeed the
    // limit is 0 and nothing piles up.
    const std::size_t lines =
        killFeed ? std::min(kMaxFeedLines, killFeed->getComponentsInChildren<Text>(true).size())
                 : 0;
    while (feed_.size() > lines) feed_.pop_front();
    feedDirty_ = true;
}

void CombatFeedback::LateUpdate() {
    const float now = Time::time();

    // Hits: the current gun counts them. A switch starts counting afresh.
    const kit::WeaponBehavior* gun = weapons ? weapons->current() : nullptr;
    // Hit counts belong to each gun, so comparing a new gun's count with the old one's would flash
    // a false hit or miss a real one.
    if (gun != gun_) {
        gun_ = gun;
        hits_ = gun ? gun->hitsLanded : 0;
    } else if (gun && gun->hitsLanded > hits_) {
        hits_ = gun->hitsLanded;
        flash(hitMarker, hitUntil_, now);
    }
    // Kills and headshots, as the mission counts them.
    const int headshots = mission ? mission->HeadshotCount : 0;
    const int kills = counter ? counter->RemainingEnemies : 0;
    if (headshots > headshots_) flash(headshotMarker, headshotUntil_, now);
    if (kills > kills_) {
        flash(killMarker, killUntil_, now);
        // One line per kill: a count going from 3 to 5 in one frame adds two. The headshot wording
        // depends on whether the headshot count rose in this same frame.
        for (int k = kills_; k < kills; ++k)
            pushFeed(headshots > headshots_ ? "Enemy down: headshot" : "Enemy down", now);
    }
    // Stored only after the feed loop, which still needs the previous values of both counts.
    headshots_ = headshots;
    kills_ = kills;

    // Damage: the edge facing where it came from.
    if (player && player->lastDamageTime > lastDamage_) {
        lastDamage_ = player->lastDamageTime;
        // Sides as the player sees them: from the view when there is one.
        const Camera* eye = Camera::main();
        const Transform& view = eye ? eye->transform() : player->transform();
        // The position is the player's even when the direction comes from the camera.
        const int side =
            damageSide(player->transform().position(), view.forward(), player->lastDamageFrom);
        const Ref<GameObject>* marks[] = {&damageLeft, &damageRight, &damageFront, &damageBehind};
        // A new hit replaces the previous mark. A side of -1 matches no index, so all four are
        // hidden.
        for (int i = 0; i < 4; ++i) show(*marks[i], i == side);
        damageUntil_ = now + damageSeconds;
    }
    if (now >= damageUntil_)
        for (const auto* o : {&damageLeft, &damageRight, &damageFront, &damageBehind})
            show(*o, false);
    if (now >= hitUntil_) show(hitMarker, false);
    if (now >= headshotUntil_) show(headshotMarker, false);
    if (now >= killUntil_) show(killMarker, false);

    show(lowHealth, player && !player->dead && player->hitPoints < lowHealthPoints);

    // Lines are added in time order with the same lifetime, so the front one expires first and the
    // loop can stop at the first that is still current.
    while (!feed_.empty() && now >= feed_.front().until) {
        feed_.pop_front();
        feedDirty_ = true;
    }
    // The flag stays set while there is no killFeed, so the lines are written once one is present.
    if (feedDirty_ && killFeed) {
        std::size_t i = 0;
        // Children beyond the end of the queue get an empty string, which removes expired lines.
        for (Text* line : killFeed->getComponentsInChildren<Text>(true))
            line->setText(i < feed_.size() ? feed_[i++].text : std::string());
        feedDirty_ = false;
    }
}

void registerCombatFeedback() {
    TypeRegistry::instance().add<CombatFeedback>(
        "CombatFeedback", [](TypeBuilder<CombatFeedback>& b) {
            b.field("player", &CombatFeedback::player)
                .field("weapons", &CombatFeedback::weapons)
                .field("mission", &CombatFeedback::mission)
                .field("counter", &CombatFeedback::counter)
                .field("hitMarker", &CombatFeedback::hitMarker)
                .field("headshotMarker", &CombatFeedback::headshotMarker)
                .field("killMarker", &CombatFeedback::killMarker)
                .field("damageLeft", &CombatFeedback::damageLeft)
                .field("damageRight", &CombatFeedback::damageRight)
                .field("damageFront", &CombatFeedback::damageFront)
                .field("damageBehind", &CombatFeedback::damageBehind)
                .field("lowHealth", &CombatFeedback::lowHealth)
                .field("killFeed", &CombatFeedback::killFeed)
                .field("markerSeconds", &CombatFeedback::markerSeconds)
                .field("damageSeconds", &CombatFeedback::damageSeconds)
                .field("lowHealthPoints", &CombatFeedback::lowHealthPoints)
                .field("feedSeconds", &CombatFeedback::feedSeconds);
        });
}

}  // namespace game
