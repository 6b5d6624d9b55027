#pragma once
// Registers the kit's NPC side (registry, attack, damage, spawner, waypoint group, move
// triggers) with fields in declared order. Idempotent; part of registerKitTypes.

namespace kit {

void registerNpcKitTypes();

}  // namespace kit
