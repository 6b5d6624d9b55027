#include "game/mission/KitAccess.h"

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace game::kit_access {

using namespace engine;

namespace {

void* fieldOn(const GameObject* object, std::string_view name, FieldKind kind) {
    if (!object) return nullptr;
    const TypeRegistry& registry = TypeRegistry::instance();
    for (const auto& c : object->components()) {
        const TypeInfo* info = registry.of(*c);
        if (!info) continue;
        const FieldInfo* f = info->field(name);
        if (f && f->kind == kind && !f->isArray) return f->address(*c);
    }
    return nullptr;
}

}  // namespace

int* ammo(Component& weapon) {
    const TypeInfo* info = TypeRegistry::instance().of(weapon);
    const FieldInfo* f = info ? info->field(kAmmoField) : nullptr;
    return f && f->kind == FieldKind::Int && !f->isArray ? static_cast<int*>(f->address(weapon)) : nullptr;
}

float* hitPoints(const GameObject* player) {
    return static_cast<float*>(fieldOn(player, kHitPointsField, FieldKind::Float));
}

int* ammo(const GameObject* weapon) {
    return static_cast<int*>(fieldOn(weapon, kAmmoField, FieldKind::Int));
}

float* sensitivity(const GameObject* look) {
    return static_cast<float*>(fieldOn(look, kSensitivityField, FieldKind::Float));
}

Component* findActiveWeapon() {
    World* world = World::current();
    if (!world || !TypeRegistry::instance().find(kWeaponType)) return nullptr;
    Component* found = nullptr;
    world->visitObjects(false, [&](const GameObject& go) {
        found = go.getComponentByTypeName(kWeaponType);
        return found == nullptr;
    });
    return found;
}

bool giveSlot3(GameObject& weapons) {
    for (const auto& c : weapons.components()) {
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (!b || !b->typeInfo()) continue;
        if (b->typeInfo()->operation(kGiveSlot3Operation)) return b->callOperation(kGiveSlot3Operation);
        if (const OperationInfo* op = b->typeInfo()->operation(kGiveWeaponOperation);
            op && op->arg == ArgKind::Int)
            return b->callOperation(kGiveWeaponOperation, Value{3});
    }
    return false;
}

}  // namespace game::kit_access
