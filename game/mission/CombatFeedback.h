#pragma once
// What the HUD tells a player about the fight, beyond the numbers: a hit marker when a shot lands
// (a distinct one for a headshot and for a kill), which side the last damage came from, a warning
// while health is low, and a short feed of kills. It reads the player body, the current gun, the
// mission controller's headshot count and the enemy counter; it changes nothing they hold.
//
// Fields, in registry order: player, weapons, mission (the mission controller), counter (the
// enemy counter), hitMarker, headshotMarker, killMarker (objects shown for markerSeconds),
// damageLeft, damageRight, damageFront, damageBehind (edge marks shown for damageSeconds),
// lowHealth (shown while hit points are below lowHealthPoints), killFeed (an object whose Text
// children show the last kills, oldest first, each kept for feedSeconds), markerSeconds,
// damageSeconds, lowHealthPoints, feedSeconds.

#include <deque>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Types.h"

namespace engine {
class Text;
}
namespace kit {
class PlayerBody;
class PlayerWeapons;
class WeaponBehavior;
}  // namespace kit

namespace game {

class GameStat;
class EnemyCounter;

class CombatFeedback final : public engine::Behaviour {
public:
    static constexpr std::size_t kMaxFeedLines = 8;

    // ---- fields
    engine::Ref<kit::PlayerBody> player;
    engine::Ref<kit::PlayerWeapons> weapons;
    engine::Ref<GameStat> mission;
    engine::Ref<EnemyCounter> counter;
    engine::Ref<engine::GameObject> hitMarker;
    engine::Ref<engine::GameObject> headshotMarker;
    engine::Ref<engine::GameObject> killMarker;
    engine::Ref<engine::GameObject> damageLeft;
    engine::Ref<engine::GameObject> damageRight;
    engine::Ref<engine::GameObject> damageFront;
    engine::Ref<engine::GameObject> damageBehind;
    engine::Ref<engine::GameObject> lowHealth;
    engine::Ref<engine::GameObject> killFeed;
    float markerSeconds = 0.2f;
    float damageSeconds = 0.8f;
    float lowHealthPoints = 300.0f;
    float feedSeconds = 4.0f;

    void Start() override;
    void LateUpdate() override;

    // Which edge mark points at a source at `from` for a player at `at` facing `forward`
    // (0 left, 1 right, 2 front, 3 behind); -1 when the source is the player's own spot.
    static int damageSide(const engine::Vec3& at, const engine::Vec3& forward,
                          const engine::Vec3& from);

private:
    struct FeedLine {
        std::string text;
        float until;
    };
    void flash(const engine::Ref<engine::GameObject>& marker, float& until, float now);
    void pushFeed(std::string line, float now);

    const kit::WeaponBehavior* gun_ = nullptr;
    int hits_ = 0, kills_ = 0, headshots_ = 0;
    float lastDamage_ = -10.0f;
    float hitUntil_ = -1.0f, headshotUntil_ = -1.0f, killUntil_ = -1.0f, damageUntil_ = -1.0f;
    std::deque<FeedLine> feed_;
    bool feedDirty_ = false;
};

void registerCombatFeedback();

}  // namespace game
