#pragma once
// The autopilot: plays a mission as a player would. Each frame, before Game::frame(), it looks at
// the world the way a player sees it (where the enemies stand and whether they are alive, walls
// between, pickups lying about, the panels on screen) and answers only through the input
// system's autopilot channel (move and look axes, fire, aim, reload, jump) and UI clicks. It never
// touches health, counters or results.
//
// Steering: the look axes turn the view by axis × MouseLook::sensitivity degrees in the frame
// they are read, so the autopilot asks for the angle it still needs divided by the sensitivity,
// clamped to what a fast hand on a real mouse gives in one frame.
//
// Attention: like a player it follows the enemy it is shooting every frame, but only glances at
// the others (and at a target behind cover) every kGlanceInterval, and looks around for enemies
// and pickups that joined the mission after each kill and every kScanInterval. Sight lines are
// ray casts, which are what the autopilot costs; these rates keep them few.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Types.h"

namespace engine {
class Collider;
class GameObject;
class Transform;
class World;
}  // namespace engine

namespace kit {
class CharacterDamage;
class EnemyHealth;
class MouseLook;
class PlayerWeapons;
}  // namespace kit

namespace game {
class AI;
class GameStat;
class PickupReward;
}  // namespace game

namespace sortie {

class Game;

struct AutopilotEvent {
    enum class Kind { MissionStarted, Kill, Pickup, Completed, Failed, Order };
    Kind kind = Kind::MissionStarted;
    int mission = -1;       // the mission index shown by the mission controller
    bool headshot = false;  // Kill
    std::string text;       // one line for a person to read
};

class Autopilot {
public:
    static constexpr float kMaxLookAxis = 4.0f;      // a 40-pixel flick per frame
    static constexpr float kFireRange = 60.0f;       // metres: nearer visible enemies are shot
    static constexpr float kSquadOrderTime = 12.0f;  // seconds into a mission to order the squad
    static constexpr float kAimTolerance = 0.8f;     // degrees off the aim point still worth firing
    static constexpr float kCornerReach = 0.6f;      // metres to a path corner to take the next
    static constexpr float kRepathInterval = 0.5f;   // seconds
    static constexpr float kPickupDetour = 12.0f;    // metres of path worth walking for a pickup
    static constexpr float kDryPickupReach = 150.0f;  // metres walked for a pickup with no bullets
    static constexpr float kPickupGiveUp = 8.0f;      // seconds before a pickup is left alone
    static constexpr float kGlanceInterval = 0.15f;   // seconds between looks at the others
    static constexpr float kScanInterval = 0.5f;      // seconds between looks for newcomers
    static constexpr int kWeaponKeys = 9;             // "Weapon1".."Weapon9": the n-th owned gun

    explicit Autopilot(Game& game);

    // Watches what the last frame changed and gives the input for the next one.
    void update();

    // What happened since the last call, in order.
    std::vector<AutopilotEvent> takeEvents();

    int missionsCompleted() const { return completed_; }
    bool failed() const { return failed_; }
    // Game time (unscaled) since the current mission started; 0 without one.
    float missionTime() const;
    // The enemies of this mission still up, each with where it stands and what the pilot last
    // saw of it ("Agent3 at (20.0, 0.0, 20.0), 31 m away, off the navigation mesh, unseen"), for
    // a mission that ran out of time; "none" when every tracked one is down.
    std::string enemiesStanding() const;

private:
    struct Tracked {
        engine::Ref<kit::EnemyHealth> enemy;               // a soldier ...
        engine::Ref<kit::CharacterDamage> npc;             // ... or a hostile NPC agent
        std::vector<engine::Ref<engine::Collider>> parts;  // its hit boxes, the most damaging first
        bool wasDead = false;
        // What the last look at it saw.
        bool inSight = false;
        engine::Vec3 aim{0.0f};  // the best part in view, when in sight
        float lookedAt = -1.0f;  // mission time of that look
        float nextGlance = 0.0f;

        bool dead() const;
        engine::GameObject* object() const;
    };
    struct PendingKill {
        int framesLeft = 0;
    };
    struct TrackedPickup {
        engine::Ref<game::PickupReward> pickup;
        std::string name;
    };

    void observe();
    void startMission(game::GameStat& stat);
    void scanMission();
    void track(kit::EnemyHealth& enemy);
    void track(kit::CharacterDamage& npc);
    void trackParts(Tracked& t, engine::GameObject& root);
    // The friendly squad: ordered to follow at the mission's start, never shot at.
    void trackFriend(game::AI& ally);
    bool orderSquad(const engine::Vec3& eye);
    // A squad mate near the line of fire; `side` (if given) is + when it stands to the right.
    bool friendInLine(const engine::Vec3& eye, const engine::Vec3& to, float* side = nullptr) const;
    void track(game::PickupReward& pickup);
    void addScanRoot(const engine::Transform& t);
    void handlePanels(game::GameStat& stat);
    engine::GameObject* resultsWayOn(game::GameStat& stat) const;
    void play(game::GameStat& stat);

    Tracked* chooseTarget(const engine::Vec3& eye);
    void glance(Tracked& t, const engine::Vec3& eye);
    bool crosshairOn(const engine::GameObject& camera, const engine::GameObject& enemy) const;
    bool clearShot(const engine::Vec3& from, const engine::Vec3& to,
                   const engine::GameObject& enemy) const;
    // The nearest pickup within `reach` metres of path.
    game::PickupReward* choosePickup(const engine::Vec3& feet, float reach);

    // Presses the number key of an owned gun with bullets left; false when there is none.
    bool switchToLoadedWeapon(const kit::PlayerWeapons& weapons);

    void lookAt(kit::MouseLook& look, float wantYaw, float wantPitch);
    void walkTowards(const engine::Vec3& goal, const engine::Vec3& feet, float yaw);
    void moveAlongPath(const engine::Vec3& feet, float yaw);
    bool isPlayerPart(const engine::Transform& t) const;

    void emit(AutopilotEvent::Kind kind, std::string text, bool headshot = false);

    Game& game_;
    std::vector<AutopilotEvent> events_;

    // The mission being played.
    engine::Ref<game::GameStat> stat_;
    int mission_ = -1;
    float missionStart_ = 0.0f;
    bool startTold_ = false;
    bool resultsSeen_ = false;
    bool failSeen_ = false;
    bool nextClicked_ = false;
    int completed_ = 0;
    bool failed_ = false;
    std::vector<Tracked> enemies_;
    std::vector<TrackedPickup> pickups_;
    std::vector<engine::Ref<engine::GameObject>> scanRoots_;  // where later scans look
    std::vector<PendingKill> pendingKills_;
    int headshotsSeen_ = 0;
    int headshotsTold_ = 0;
    int coinsSeen_ = 0;
    float nextScan_ = 0.0f;

    // The player's rig, for skipping its own colliders in rays.
    engine::Ref<engine::GameObject> player_;
    engine::Ref<engine::GameObject> camera_;
    engine::Ref<kit::MouseLook> look_;

    // Navigation.
    engine::Ref<engine::GameObject> target_;
    std::vector<engine::Ref<game::AI>> squad_;  // friendly NPCs of this mission
    std::vector<bool> squadTold_;               // ... whose following was told
    float nextOrder_ = 0.0f;
    engine::Ref<game::PickupReward> pickupGoal_;
    float pickupSince_ = 0.0f;
    std::vector<engine::Ref<game::PickupReward>> givenUp_;
    std::vector<engine::Vec3> path_;
    std::size_t corner_ = 0;
    engine::Vec3 pathGoal_{0.0f};
    float nextRepath_ = 0.0f;
    engine::Vec3 lastProgressPos_{0.0f};
    float lastProgressTime_ = 0.0f;
    int fireFrames_ = 0;  // frames the trigger has been held in this burst
    int restFrames_ = 0;  // frames left of the pause after a burst
};

}  // namespace sortie
