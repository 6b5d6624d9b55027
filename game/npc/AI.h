#pragma once
// The NPC agent: one computer-controlled character that spawns onto the navigation mesh,
// perceives the player and hostile NPCs, stands watch or patrols, chases, turns and shoots, and,
// when friendly, follows the player's orders. Its voice and footsteps come from two audio
// sources it adds to itself when enabled.
//
// Everything runs in the engine's enable and start calls and in routines on the agent:
//   SpawnNPC → StandWatch | Patrol | AttackTarget (hunting), with AttackTarget nested in the
//   two watch modes, PlayFootSteps and UpdateModelYaw for the rest of its life.
// Each routine is started under its own name (isRoutineRunning("StandWatch")), and every change
// of mode goes through enterMode, which keeps it with its reason in `trace()` and the debug log.
//
// The sources are split by subject: AI.cpp (enable, start, spawning, factions), AIPerception.cpp,
// AIMovement.cpp, AICombat.cpp and AIOrders.cpp.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/math/Types.h"
#include "engine/physics/Physics.h"
#include "game/npc/NpcModeTrace.h"
#include "kit/npc/NpcAgent.h"

namespace engine {
class AnimatorComponent;
class AudioSource;
class Collider;
class NavMeshAgent;
}  // namespace engine

namespace kit {
class NPCAttack;
class NPCRegistry;
class NPCSpawner;
class PlayerWalker;
class PlayerWeapons;
class WaypointGroup;
class WeaponBehavior;
}  // namespace kit

namespace game {

class AI : public kit::NpcAgent {
public:
    static constexpr int kSearchMask = 1059841;  // layers 0, 10, 11, 13, 20
    static constexpr const char* kNoNavMeshMessage =
        "<color=red>NPC can't find Navmesh:</color> Please bake Navmesh for this scene or "
        "reposition NPC "
        "closer to navmesh.";

    // ---- in declared order
    bool spawned = false;
    engine::Ref<engine::GameObject> playerObj;
    engine::Ref<engine::Transform> playerTransform;
    engine::Ref<engine::GameObject> NPCMgrObj;
    engine::Ref<kit::PlayerWalker> FPSWalker;
    engine::Ref<kit::NPCAttack> NPCAttackComponent;
    engine::Ref<kit::PlayerWeapons> PlayerWeaponsComponent;
    engine::Ref<kit::WeaponBehavior> WeaponBehaviorComponent;
    engine::Ref<kit::NPCSpawner> NPCSpawnerComponent;
    engine::Ref<kit::NPCRegistry> NPCRegistryComponent;
    engine::Ref<AI> TargetAIComponent;
    engine::Ref<engine::NavMeshAgent> agent;
    std::vector<engine::Ref<engine::Collider>> colliders;
    bool collisionState = false;
    engine::Ref<engine::AnimatorComponent> AnimatorComponent;
    engine::Ref<engine::Transform> objectWithAnims;
    float randomSpawnChance = 1.0f;
    float runSpeed = 6.0f;
    float walkSpeed = 1.0f;
    float speedAmt = 1.0f;
    float lastRunTime = 0.0f;
    float idleYaw = 0.0f;
    float movingYaw = 0.0f;
    float yawAmt = 0.0f;
    int factionNum = 1;
    bool ignoreFriendlyFire = false;
    bool playerAttacked = false;
    float attackedTime = -16.0f;
    engine::Ref<engine::Transform> myTransform;
    engine::Vec3 upVec{0.0f, 1.0f, 0.0f};
    bool huntPlayer = false;
    bool patrolOnce = false;
    bool walkOnPatrol = true;
    engine::Ref<engine::Transform> curWayPoint;
    engine::Ref<kit::WaypointGroup> waypointGroup;
    int firstWaypoint = 1;
    bool standWatch = false;
    bool followPlayer = false;
    bool followOnUse = false;
    bool leadPlayer = false;
    bool orderedMove = false;
    bool animInit = false;
    bool animInitialized = false;
    float commandedTime = 0.0f;
    float talkedTime = 0.0f;
    bool countBackwards = false;
    float pickNextDestDist = 2.5f;
    engine::Vec3 startPosition{0.0f};
    float spawnTime = 0.0f;
    float vocalVol = 0.7f;
    std::string stayFx1, stayFx2;
    std::string followFx1, followFx2;
    std::string moveToFx1, moveToFx2;
    std::string jokeFx, jokeFx2;
    int jokeActivate = 33;
    float jokePlaying = 0.0f;
    int jokeCount = 0;
    std::vector<std::string> tauntSnds;
    bool cancelAttackTaunt = false;
    float lastTauntTime = 0.0f;
    float tauntDelay = 2.0f;
    float tauntChance = 0.5f;
    float tauntVol = 0.7f;
    std::vector<std::string> alertSnds;
    float alertVol = 0.7f;
    bool alertTaunt = false;
    engine::Ref<engine::AudioSource> vocalFx;
    engine::Ref<engine::AudioSource> footstepsFx;
    std::vector<std::string> footSteps;
    float footStepVol = 0.5f;
    float walkStepTime = 1.0f;
    float runStepTime = 1.0f;
    float stepInterval = 0.0f;
    float shootRange = 15.0f;
    float attackRange = 30.0f;
    float listenRange = 30.0f;
    float shotDuration = 0.0f;
    float attackRangeAmt = 30.0f;
    float sneakRangeMod = 0.4f;
    float shootAngle = 3.0f;
    float delayShootTime = 0.35f;
    float eyeHeight = 0.4f;
    bool drawDebugGizmos = false;
    engine::Ref<engine::Transform> target;
    bool targetVisible = false;
    engine::Vec3 targetPos{0.0f};
    float attackTime = -16.0f;
    bool attackFinished = true;
    bool turning = false;
    bool cancelRotate = false;
    bool followed = false;
    float targetDistance = 0.0f;
    engine::Vec3 targetDirection{0.0f};
    std::vector<engine::RayHit> hits;
    bool sightBlocked = false;
    bool playerIsBehind = false;
    float targetEyeHeight = 0.0f;
    bool pursueTarget = false;
    engine::Vec3 lastVisibleTargetPosition{0.0f};
    float timeout = 0.0f;
    bool heardPlayer = false;
    bool heardTarget = false;
    bool damaged = false;
    int searchMask = 0;
    engine::RayHit attackHit;

    // ---- engine calls
    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;
    void LateUpdate() override;  // the debug markers, only with drawDebugGizmos

    // ---- public operations
    engine::Routine SpawnNPC();
    engine::Routine RotateTowards(engine::Vec3 position, float rotationSpeed, float turnTimer,
                                  bool attacking);
    void CommandNPC() override;
    void GoToPosition(const engine::Vec3& position, bool runToPos) override;
    void ChangeFaction(int factionChange) override;

    // ---- the kit's link
    kit::NpcAgentFields npcFields() override;
    kit::NpcAgent* targetAgent() const override;
    void setTargetAgent(kit::NpcAgent* other) override;
    void startSpawnNPC() override;
    void startRotateTowards(const engine::Vec3& position, float rotationSpeed, float turnTimer,
                            bool attacking) override;
    void onKilled(const std::string& reason) override;

    // ---- what the agent decided
    const NpcModeTrace& trace() const { return trace_; }
    NpcMode mode() const { return trace_.current(); }

    // Test seams: the perception update and the pacing flag, as the routines call them.
    void CanSeeTarget();
    void InitializeAnim();

private:
    // Perception
    void SearchTarget(const engine::Vec3& position);
    bool targetIsPlayer() const;
    bool targetIsLean() const;
    bool targetAiEnabled() const;
    engine::Vec3 aimPointOf(const engine::Transform& t) const;
    float playerCapsuleHeight() const;
    bool capsuleOrLean(const engine::Collider* c) const;
    // Movement
    engine::Routine StandWatch();
    engine::Routine Patrol();
    engine::Routine PlayFootSteps();
    engine::Routine UpdateModelYaw();
    void TravelToPoint(const engine::Vec3& position);
    void SetSpeed(float speed);
    engine::Transform* PickNextWaypoint(engine::Transform* currentWaypoint, int curWaypointNumber);
    void stopMoving();
    void passHead();
    bool followThePlayer(bool initAnim);
    // Combat
    engine::Routine AttackTarget();
    engine::Routine Shoot();
    void playVocal(const std::vector<std::string>& clips, float volume);
    // Orders
    bool jokeGateOpen() const;
    // Set-up
    void findPlayer();
    void setAnimState(int state);
    engine::AudioSource& addSource(float volume);
    void enterMode(NpcMode mode, std::string_view reason);
    void drawMarkers();
    engine::RoutineHandle start(engine::Routine routine, const char* name);

    NpcModeTrace trace_;
    const char* perceived_ = "";  // what the last perception update found, for the trace
};

}  // namespace game
