/*
 * Walks the object's components in order and lets the first behaviour that offers either operation
 * decide the result, GiveSlot3 being tried before GiveWeapon on the same component.
 */
#include "game/mission/KitAccess.h"

#include "engine/core/TypeRegistry.h"

namespace game::kit_access {

using namespace engine;

bool giveSlot3(GameObject& weapons) {
    for (const auto& c : weapons.components()) {
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (!b || !b->typeInfo()) continue;
        if (b->typeInfo()->operation(kGiveSlot3Operation)) return b->callOperation(kGiveSlot3Operation);
        // The argument check keeps the value 3 from going to an operation of that name that
        // doesn't take an int.
        if (const OperationInfo* op = b->typeInfo()->operation(kGiveWeaponOperation);
            op && op->arg == ArgKind::Int)
            return b->callOperation(kGiveWeaponOperation, Value{3});
    }
    return false;
}

}  // namespace game::kit_access
