/*
 * Makes the AI component known to the type registry under text names, so that its fields and two
 * of its operations can be reached without the C++ type, and adds the NPC scene check to
 * validation. Both happen in one guarded call, so the type and the check that reads its fields
 * arrive together. That check looks up the same names as plain strings, which ties the strings
 * here to those in the checks.
 */
#include "game/npc/NpcTypes.h"

#include "engine/anim/AnimatorComponent.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/AssetValidator.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "game/npc/AI.h"
#include "game/npc/NpcChecks.h"
#include "kit/npc/NPCAttack.h"
#include "kit/npc/NPCRegistry.h"
#include "kit/npc/NPCSpawner.h"
#include "kit/npc/WaypointGroup.h"
#include "kit/player/PlayerWalker.h"
#include "kit/player/PlayerWeapons.h"
#include "kit/player/WeaponBehavior.h"

namespace game {

using namespace engine;

// Safe to repeat: the static flag lets the first call through and turns later ones into no-ops, so
// neither the type nor the scene check is added twice. The flag is a plain bool, so calls must not
// overlap on two threads.
void registerNpcTypes() {
    static bool done = false;
    if (done) return;
    // Set before the work rather than after it, so a call that came back here during registration
    // would return at once instead of starting over.
    done = true;
    // hits and attackHit (ray hit records) are runtime state only: scenes have no such values.
    TypeRegistry::instance().add<AI>("AI", [](TypeBuilder<AI>& b) {
        // Each line pairs a text name with a member pointer. Renaming a member breaks the build at
        // its line, but changing only the string does not: if "waypointGroup" became another name
        // in scenes, checkFirstWaypoint would find no group and pass every agent without a word.
        // Nothing is collected automatically, so a new AI member needs a line of its own. Settings
        // such as runSpeed and listenRange stand beside working state such as timeout, heardPlayer
        // and targetVisible, which CanSeeTarget rewrites as it runs. CommandNPC keeps its own
        // conditions when invoked as an operation: it does nothing unless factionNum is 1 and
        // followOnUse is set.
        b.field("spawned", &AI::spawned)
            .field("playerObj", &AI::playerObj)
            .field("playerTransform", &AI::playerTransform)
            .field("NPCMgrObj", &AI::NPCMgrObj)
            .field("FPSWalker", &AI::FPSWalker)
            .field("NPCAttackComponent", &AI::NPCAttackComponent)
            .field("PlayerWeaponsComponent", &AI::PlayerWeaponsComponent)
            .field("WeaponBehaviorComponent", &AI::WeaponBehaviorComponent)
            .field("NPCSpawnerComponent", &AI::NPCSpawnerComponent)
            .field("NPCRegistryComponent", &AI::NPCRegistryComponent)
            .field("TargetAIComponent", &AI::TargetAIComponent)
            .field("agent", &AI::agent)
            .field("colliders", &AI::colliders)
            .field("collisionState", &AI::collisionState)
            .field("AnimatorComponent", &AI::AnimatorComponent)
            .field("objectWithAnims", &AI::objectWithAnims)
            .field("randomSpawnChance", &AI::randomSpawnChance)
            .field("runSpeed", &AI::runSpeed)
            .field("walkSpeed", &AI::walkSpeed)
            .field("speedAmt", &AI::speedAmt)
            .field("lastRunTime", &AI::lastRunTime)
            .field("idleYaw", &AI::idleYaw)
            .field("movingYaw", &AI::movingYaw)
            .field("yawAmt", &AI::yawAmt)
            .field("factionNum", &AI::factionNum)
            .field("ignoreFriendlyFire", &AI::ignoreFriendlyFire)
            .field("playerAttacked", &AI::playerAttacked)
            .field("attackedTime", &AI::attackedTime)
            .field("myTransform", &AI::myTransform)
            .field("upVec", &AI::upVec)
            .field("huntPlayer", &AI::huntPlayer)
            .field("patrolOnce", &AI::patrolOnce)
            .field("walkOnPatrol", &AI::walkOnPatrol)
            .field("curWayPoint", &AI::curWayPoint)
            .field("waypointGroup", &AI::waypointGroup)
            .field("firstWaypoint", &AI::firstWaypoint)
            .field("standWatch", &AI::standWatch)
            .field("followPlayer", &AI::followPlayer)
            .field("followOnUse", &AI::followOnUse)
            .field("leadPlayer", &AI::leadPlayer)
            .field("orderedMove", &AI::orderedMove)
            .field("animInit", &AI::animInit)
            .field("animInitialized", &AI::animInitialized)
            .field("commandedTime", &AI::commandedTime)
            .field("talkedTime", &AI::talkedTime)
            .field("countBackwards", &AI::countBackwards)
            .field("pickNextDestDist", &AI::pickNextDestDist)
            .field("startPosition", &AI::startPosition)
            .field("spawnTime", &AI::spawnTime)
            .field("vocalVol", &AI::vocalVol)
            .field("stayFx1", &AI::stayFx1)
            .field("stayFx2", &AI::stayFx2)
            .field("followFx1", &AI::followFx1)
            .field("followFx2", &AI::followFx2)
            .field("moveToFx1", &AI::moveToFx1)
            .field("moveToFx2", &AI::moveToFx2)
            .field("jokeFx", &AI::jokeFx)
            .field("jokeFx2", &AI::jokeFx2)
            .field("jokeActivate", &AI::jokeActivate)
            .field("jokePlaying", &AI::jokePlaying)
            .field("jokeCount", &AI::jokeCount)
            .field("tauntSnds", &AI::tauntSnds)
            .field("cancelAttackTaunt", &AI::cancelAttackTaunt)
            .field("lastTauntTime", &AI::lastTauntTime)
            .field("tauntDelay", &AI::tauntDelay)
            .field("tauntChance", &AI::tauntChance)
            .field("tauntVol", &AI::tauntVol)
            .field("alertSnds", &AI::alertSnds)
            .field("alertVol", &AI::alertVol)
            .field("alertTaunt", &AI::alertTaunt)
            .field("vocalFx", &AI::vocalFx)
            .field("footstepsFx", &AI::footstepsFx)
            .field("footSteps", &AI::footSteps)
            .field("footStepVol", &AI::footStepVol)
            .field("walkStepTime", &AI::walkStepTime)
            .field("runStepTime", &AI::runStepTime)
            .field("stepInterval", &AI::stepInterval)
            .field("shootRange", &AI::shootRange)
            .field("attackRange", &AI::attackRange)
            .field("listenRange", &AI::listenRange)
            .field("shotDuration", &AI::shotDuration)
            .field("attackRangeAmt", &AI::attackRangeAmt)
            .field("sneakRangeMod", &AI::sneakRangeMod)
            .field("shootAngle", &AI::shootAngle)
            .field("delayShootTime", &AI::delayShootTime)
            .field("eyeHeight", &AI::eyeHeight)
            .field("drawDebugGizmos", &AI::drawDebugGizmos)
            .field("target", &AI::target)
            .field("targetVisible", &AI::targetVisible)
            .field("targetPos", &AI::targetPos)
            .field("attackTime", &AI::attackTime)
            .field("attackFinished", &AI::attackFinished)
            .field("turning", &AI::turning)
            .field("cancelRotate", &AI::cancelRotate)
            .field("followed", &AI::followed)
            .field("targetDistance", &AI::targetDistance)
            .field("targetDirection", &AI::targetDirection)
            .field("sightBlocked", &AI::sightBlocked)
            .field("playerIsBehind", &AI::playerIsBehind)
            .field("targetEyeHeight", &AI::targetEyeHeight)
            .field("pursueTarget", &AI::pursueTarget)
            .field("lastVisibleTargetPosition", &AI::lastVisibleTargetPosition)
            .field("timeout", &AI::timeout)
            .field("heardPlayer", &AI::heardPlayer)
            .field("heardTarget", &AI::heardTarget)
            .field("damaged", &AI::damaged)
            .field("searchMask", &AI::searchMask)
            .op("CommandNPC", &AI::CommandNPC)
            .op("ChangeFaction", &AI::ChangeFaction);
    });
    // Passes the function itself, to be called later with a scene description and a problem list.
    // It also covers NPCSpawner and WaypointGroup, whose fields are not registered here; it finds
    // them by type name in the description. It stays below the guard because a check added twice
    // could report each problem twice.
    addSceneCheck(checkNpcScene);
}

}  // namespace game
