/*
 * Describes six component types to the type registry, each under a string name with its fields
 * and, for two of them, a callable operation. registerNpcKitTypes is the one entry: its first call
 * fills the shared TypeRegistry instance, and later calls return at once. Each add call is given a
 * function that fills in a builder for its type, pairing names with member pointers.
 */
#include "kit/npc/NpcTypes.h"

#include "engine/core/TypeRegistry.h"
#include "kit/npc/CharacterDamage.h"
#include "kit/npc/MoveTrigger.h"
#include "kit/npc/NPCAttack.h"
#include "kit/npc/NPCRegistry.h"
#include "kit/npc/NPCSpawner.h"
#include "kit/npc/WaypointGroup.h"

namespace kit {

using namespace engine;

void registerNpcKitTypes() {
    static bool done = false;
    if (done) return;
    // Set before the adds, so a call made while they run would return instead of adding the types
    // twice.
    done = true;
    TypeRegistry& r = TypeRegistry::instance();

    r.add<NPCRegistry>("NPCRegistry", [](TypeBuilder<NPCRegistry>& b) {
        // Only the count is listed; the agent list and the kept player handles are private, so a
        // member pointer taken here could not name them.
        b.field("npcCount", &NPCRegistry::npcCount);
    });

    r.add<NPCAttack>("NPCAttack", [](TypeBuilder<NPCAttack>& b) {
        // The strings are separate from the members: renaming a member breaks the build here, but
        // its string has to be changed by hand.
        b.field("burstSize", &NPCAttack::burstSize)
            .field("fireRate", &NPCAttack::fireRate)
            .field("damage", &NPCAttack::damage)
            .field("inaccuracy", &NPCAttack::inaccuracy)
            .field("range", &NPCAttack::range)
            .field("bulletsPerClip", &NPCAttack::bulletsPerClip)
            .field("reloadTime", &NPCAttack::reloadTime)
            .field("muzzleFlash", &NPCAttack::muzzleFlash)
            .field("tracer", &NPCAttack::tracer)
            .field("fireSound", &NPCAttack::fireSound)
            .field("fireVolume", &NPCAttack::fireVolume)
            .field("bulletsLeft", &NPCAttack::bulletsLeft)
            .field("reloading", &NPCAttack::reloading)
            .field("reloadEndTime", &NPCAttack::reloadEndTime)
            .field("lastShotTime", &NPCAttack::lastShotTime)
            .field("burstLeft", &NPCAttack::burstLeft)
            .field("shotsFired", &NPCAttack::shotsFired)
            .field("shotsHit", &NPCAttack::shotsHit)
            .op("Fire", &NPCAttack::Fire);
    });

    r.add<CharacterDamage>("CharacterDamage", [](TypeBuilder<CharacterDamage>& b) {
        b.field("hitPoints", &CharacterDamage::hitPoints)
            .field("behindMultiplier", &CharacterDamage::behindMultiplier)
            .field("dropTime", &CharacterDamage::dropTime)
            .field("body", &CharacterDamage::body)
            .field("dieSound", &CharacterDamage::dieSound)
            .field("initialHitPoints", &CharacterDamage::initialHitPoints)
            .field("dead", &CharacterDamage::dead)
            .field("deathCalls", &CharacterDamage::deathCalls)
            .field("lastHitTime", &CharacterDamage::lastHitTime)
            .field("playerHits", &CharacterDamage::playerHits)
            .op("ApplyDamage", &CharacterDamage::ApplyDamage);
    });

    r.add<NPCSpawner>("NPCSpawner", [](TypeBuilder<NPCSpawner>& b) {
        // The two running counters come last, as in the class; the list of copies is left out, so
        // aliveCount is all that is registered of it.
        b.field("npcTemplate", &NPCSpawner::npcTemplate)
            .field("count", &NPCSpawner::count)
            .field("interval", &NPCSpawner::interval)
            .field("huntPlayer", &NPCSpawner::huntPlayer)
            .field("waypointGroup", &NPCSpawner::waypointGroup)
            .field("firstWaypoint", &NPCSpawner::firstWaypoint)
            .field("spread", &NPCSpawner::spread)
            .field("spawnedCount", &NPCSpawner::spawnedCount)
            .field("aliveCount", &NPCSpawner::aliveCount);
    });

    r.add<WaypointGroup>("WaypointGroup", [](TypeBuilder<WaypointGroup>& b) {
        // The order of this list matters, and an empty entry keeps its place, since waypointNumber
        // goes by position.
        b.field("waypoints", &WaypointGroup::waypoints);
    });

    r.add<MoveTrigger>("MoveTrigger", [](TypeBuilder<MoveTrigger>& b) {
        b.field("npcToMove", &MoveTrigger::npcToMove)
            .field("movePosition", &MoveTrigger::movePosition)
            .field("runToPos", &MoveTrigger::runToPos)
            .field("moving", &MoveTrigger::moving)
            .field("ordersGiven", &MoveTrigger::ordersGiven);
    });
}

}  // namespace kit
