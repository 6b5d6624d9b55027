// The agent's enable and start sequences, spawning onto the navigation mesh, the pacing flag,
// factions, the kit's link, the mode trace and the debug markers.
#include "game/npc/AI.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/anim/AnimatorComponent.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/ActorRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/platform/DebugDraw.h"
#include "game/npc/PlayerRig.h"
#include "kit/npc/NPCAttack.h"
#include "kit/npc/NPCRegistry.h"
#include "kit/npc/NpcVoice.h"
#include "kit/npc/WaypointGroup.h"
#include "kit/player/KitLinks.h"
#include "kit/player/PlayerWalker.h"
#include "kit/player/PlayerWeapons.h"

namespace game {

using namespace engine;

// ---- enable and start

AudioSource& AI::addSource(float volume) {
    // The source stays silent until something plays it. Full spatial blend with linear rolloff
    // makes it fade with distance up to 10 units, and a doppler level of 0 keeps a running NPC's
    // pitch steady.
    AudioSource& s = gameObject().addComponent<AudioSource>();
    s.playOnAwake = false;
    s.volume = volume;
    s.spatialBlend = 1.0f;
    s.pitch = 1.0f;
    s.dopplerLevel = 0.0f;
    s.bypassEffects = true;
    s.bypassListenerEffects = true;
    s.bypassReverbZones = true;
    s.maxDistance = 10.0f;
    s.rolloffMode = RolloffMode::Linear;
    return s;
}

// Looks the player up afresh and nulls each link whose object is missing, so no link from an
// earlier player is kept. OnEnable and Start both call it, which gives a player absent at the
// first call a second chance.
void AI::findPlayer() {
    const PlayerRig rig = findPlayerRig();
    playerObj = rig.playerObj;
    playerTransform = rig.playerObj ? &rig.playerObj->transform() : nullptr;
    PlayerWeaponsComponent =
        rig.weaponObj ? rig.weaponObj->getComponentInChildren<kit::PlayerWeapons>(true) : nullptr;
    FPSWalker = rig.playerObj ? rig.playerObj->getComponent<kit::PlayerWalker>() : nullptr;
}

void AI::OnEnable() {
    myTransform = &transform();
    upVec = kVecUp;
    startPosition = transform().position();
    attackedTime = -16.0f;
    timeout = 0.0f;
    if (!jokeFx.empty()) jokePlaying = -2.0f * kit::clipLength(jokeFx);
    collisionState = false;
    footstepsFx = &addSource(footStepVol);
    vocalFx = &addSource(vocalVol);
    searchMask = kSearchMask;
    // With no separate model the agent's own transform stands in; SpawnNPC compares against it to
    // decide whether a model yaw has to be updated.
    if (!objectWithAnims) objectWithAnims = &transform();
    AnimatorComponent = objectWithAnims->gameObject().getComponent<engine::AnimatorComponent>();
    findPlayer();
    NPCAttackComponent = getComponent<kit::NPCAttack>();
    colliders.clear();
    for (Collider* c : gameObject().getComponentsInChildren<Collider>(true))
        colliders.emplace_back(c);
    // Copied before SpawnNPC raises attackRange to 2048 for a hunter, so on the first enable
    // attackRangeAmt holds the configured range.
    attackRangeAmt = attackRange;
    setAnimState(0);
    // A deactivation stopped the routines mid-way: no shot or turn is in progress any more, or
    // the agent would ignore every later travel request.
    if (!isRoutineRunning("Shoot")) attackFinished = true;
    if (!isRoutineRunning("RotateTowards")) turning = cancelRotate = false;
    // An agent already marked as spawned keeps its running routines. Otherwise they are cleared
    // first, so that two spawn sequences never run side by side.
    if (!spawned) {
        stopAllCoroutines();
        start(SpawnNPC(), "SpawnNPC");
    }
}

void AI::Start() {
    NPCMgrObj = ActorRegistry::of(world()).find(kit::kNpcManagerObject);
    NPCRegistryComponent = NPCMgrObj ? NPCMgrObj->getComponent<kit::NPCRegistry>() : nullptr;
    findPlayer();
    // The chance is a share of NPCs to keep: at 0.25 a draw of 0.2 stays and a draw of 0.3 is
    // removed. Clamping makes values above 1 mean "keep" and values below 0 behave as 0.
    randomSpawnChance = math::clamp01(randomSpawnChance);
    agent = getComponent<NavMeshAgent>();
    // The draw comes before registering: a removed NPC never enters the registry's list.
    if (Random::value() > randomSpawnChance) {
        // OnEnable has already started SpawnNPC, so it is stopped before the object goes.
        stopAllCoroutines();
        world().destroy(gameObject());
        return;
    }
    if (NPCRegistryComponent) NPCRegistryComponent->addNpc(*this);
}

// Also reached by an NPC that Start removed before registering it, so removeNpc can be given an
// agent that was never added.
void AI::OnDestroy() {
    if (NPCRegistryComponent) NPCRegistryComponent->removeNpc(*this);
}

// The name is the key that OnEnable passes to isRoutineRunning, so "RotateTowards" must be spelled
// the same at both ends; a mismatch would make a running turn look finished.
RoutineHandle AI::start(Routine routine, const char* name) {
    return startCoroutine(std::move(routine), name);
}

void AI::setAnimState(int state) {
    if (AnimatorComponent) AnimatorComponent->setInteger("AnimState", state);
}

// ---- spawning

Routine AI::SpawnNPC() {
    // Start can make its draw and stop this routine during the wait, before a mode is entered.
    // What follows picks exactly one behaviour: hunting, patrolling or standing watch.
    co_await WaitSeconds{0.1f};
    agent = getComponent<NavMeshAgent>();
    if (agent) {
        agent->setEnabled(false);
        agent->setEnabled(true);
        agent->speed = runSpeed;
        agent->acceleration = 60.0f;
    }
    // An agent that is off the mesh gets one more frame. If it is still off, the routine ends with
    // a warning, before a mode or any behaviour routine is started.
    if (!agent || !agent->isOnNavMesh()) {
        co_await NextFrame{};
        if (!agent || !agent->isOnNavMesh()) {
            Log::warning(kNoNavMeshMessage);
            co_return;
        }
    }
    spawnTime = Time::time();
    enterMode(NpcMode::Spawned, huntPlayer ? "hunting the player" : "on the navigation mesh");
    start(PlayFootSteps(), "PlayFootSteps");
    // Only a model on its own transform needs this routine; when the model is the agent itself
    // there is no second yaw to keep.
    if (objectWithAnims.get() != &transform()) start(UpdateModelYaw(), "UpdateModelYaw");

    // A hunter skips waypoints and watch altogether. Target, aim point and range are set before
    // AttackTarget starts, so it begins with complete data; if there is no player, the aim point
    // and the travel request are skipped.
    if (huntPlayer) {
        factionNum = 2;
        target = playerTransform;
        // A quarter of the capsule height: a capsule 2.0 high gives 0.5.
        targetEyeHeight = 0.25f * playerCapsuleHeight();
        if (target) lastVisibleTargetPosition = aimPointOf(*target);
        attackRange = 2048.0f;
        perceived_ = "hunting the player";
        start(AttackTarget(), "AttackTarget");
        speedAmt = runSpeed;
        if (playerObj) TravelToPoint(playerObj->transform().position());
        co_return;
    }
    // Waypoint numbers count from 1; one outside 1..(number of waypoints) is no usable first
    // waypoint, and the NPC stands watch.
    kit::WaypointGroup* group = waypointGroup.get();
    // The condition reads as (!standWatch && group) ? lookup : nullptr, so a watching NPC or one
    // without a group never asks for a waypoint. A patroller's startPosition then moves from where
    // it was enabled to its first waypoint.
    if (Transform* first = !standWatch && group ? group->waypointNumber(firstWaypoint) : nullptr) {
        curWayPoint = first;
        speedAmt = runSpeed;
        startPosition = first->position();
        TravelToPoint(first->position());
        start(Patrol(), "Patrol");
        co_return;
    }
    // Here startPosition is still the place recorded by OnEnable, so a watcher holds the spot
    // where it was enabled.
    TravelToPoint(startPosition);
    start(StandWatch(), "StandWatch");
}

// Makes animInit a one-time pulse: the first call sets both flags, the second clears animInit, and
// later calls leave it false for as long as animInitialized stays set.
void AI::InitializeAnim() {
    if (animInit || animInitialized) {
        animInit = false;
    } else {
        animInit = true;
        animInitialized = true;
    }
}

// The target was chosen under the old faction, so it is dropped along with it.
void AI::ChangeFaction(int factionChange) {
    factionNum = factionChange;
    target = nullptr;
}

// ---- the kit's link

kit::NpcAgentFields AI::npcFields() {
    // The values are matched to kit::NpcAgentFields by position. Swapping two neighbours of the
    // same type, such as huntPlayer and leadPlayer, would still compile and silently cross them,
    // so a new entry must go in the same place in both lists.
    return {factionNum,
            eyeHeight,
            sneakRangeMod,
            huntPlayer,
            leadPlayer,
            ignoreFriendlyFire,
            searchMask,
            pickNextDestDist,
            moveToFx1,
            moveToFx2,
            heardPlayer,
            followPlayer,
            orderedMove,
            playerIsBehind,
            playerAttacked,
            damaged,
            attackedTime,
            targetEyeHeight,
            target,
            lastVisibleTargetPosition,
            followed,
            spawned,
            standWatch,
            walkOnPatrol,
            firstWaypoint,
            waypointGroup,
            NPCSpawnerComponent,
            vocalFx,
            agent};
}

kit::NpcAgent* AI::targetAgent() const {
    return TargetAIComponent.get();
}

// Null, or an agent that is not an AI, clears the link, and targetAgent then returns null.
void AI::setTargetAgent(kit::NpcAgent* other) {
    TargetAIComponent = dynamic_cast<AI*>(other);
}

void AI::startSpawnNPC() {
    // A spawner's copy started SpawnNPC when it was enabled; one SpawnNPC leads to one mode.
    stopAllCoroutines();
    start(SpawnNPC(), "SpawnNPC");
}

void AI::startRotateTowards(const Vec3& position, float rotationSpeed, float turnTimer,
                            bool attacking) {
    start(RotateTowards(position, rotationSpeed, turnTimer, attacking), "RotateTowards");
}

void AI::onKilled(const std::string& reason) {
    enterMode(NpcMode::Dead, reason);
}

// ---- the mode trace

void AI::enterMode(NpcMode mode, std::string_view reason) {
    // When the trace does not take the change, nothing is logged either. The level is tested
    // before the line is built, which spares the string work while debug logging is off.
    if (!trace_.enter(mode, Time::time(), reason)) return;
    if (Log::enabled(LogLevel::Debug)) {
        std::string line = "NPC ";
        line += name();
        line += ": ";
        line += npcModeName(mode);
        if (!reason.empty()) {
            line += " (";
            line += reason;
            line += ")";
        }
        Log::debug(line);
    }
}

// ---- debug markers

namespace {

// Draws three circles, one around each axis, of 12 lines each. Step 0 only sets the starting
// point, and step 12 comes back to the full angle and closes the circle, hence the <= in the loop.
void drawSphere(const Vec3& c, float r, const Color& color) {
    constexpr int kSegments = 12;
    for (int axis = 0; axis < 3; ++axis) {
        Vec3 prev{0.0f};
        for (int i = 0; i <= kSegments; ++i) {
            const float a = 2.0f * math::kPi * static_cast<float>(i) / kSegments;
            const float s = std::sin(a) * r, k = std::cos(a) * r;
            const Vec3 p = axis == 0   ? c + Vec3{0.0f, s, k}
                           : axis == 1 ? c + Vec3{s, 0.0f, k}
                                       : c + Vec3{s, k, 0.0f};
            if (i > 0) DebugDraw::line(prev, p, color);
            prev = p;
        }
    }
}

}  // namespace

void AI::LateUpdate() {
    if (drawDebugGizmos) drawMarkers();
}

// Must run every frame to stay visible as the agent moves, which is why LateUpdate calls it, after
// the frame's Update work has moved things.
void AI::drawMarkers() {
    const Color yellow{1.0f, 0.92f, 0.016f, 1.0f}, red{1.0f, 0.0f, 0.0f, 1.0f},
        green{0.0f, 1.0f, 0.0f, 1.0f}, blue{0.0f, 0.0f, 1.0f, 1.0f};
    const Transform& t = transform();
    const Vec3 pos = t.position();
    const Vec3 eye = pos + t.up() * eyeHeight;
    drawSphere(pos, 0.2f, yellow);
    // Uses the fixed upVec while eye follows the agent's own up axis, so the red sphere and the
    // start of the sight line part when the agent is tilted.
    drawSphere(pos + upVec * eyeHeight, 0.2f, red);
    // Red means that something blocks the line from the eye to the last seen target position;
    // green means it is clear.
    const Color sight = Physics::linecast(eye, lastVisibleTargetPosition) ? red : green;
    DebugDraw::line(eye, lastVisibleTargetPosition, sight);
    drawSphere(lastVisibleTargetPosition, 0.2f, sight);
    if (target) DebugDraw::line(eye, target->position() + t.up() * targetEyeHeight, yellow);
    drawSphere(eye + t.forward() * 0.6f, 0.2f, green);
    // The blue spheres mark the agent's width at eye height, with 0.5 as the radius when there is
    // no navigation agent.
    const float r = agent ? agent->radius : 0.5f;
    drawSphere(eye - t.right() * r, 0.2f, blue);
    drawSphere(eye + t.right() * r, 0.2f, blue);
}

}  // namespace game
