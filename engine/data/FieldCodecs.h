#pragma once
// Engine-internal. One codec per field kind: how a value of that kind is read from a scene file
// into the description (stage 3, FieldDecoding.h) and written into a component when the scene's
// objects are built (stage 4). Everything the loader knows about a kind is in its codec, so a
// new kind is one entry in FieldCodecs.cpp.

#include <optional>
#include <vector>

#include "engine/data/FieldDecoding.h"

namespace engine {
class Component;
class GameObject;
}  // namespace engine

namespace engine::loader {

// The objects and components made for a description (stage 4), by description index. Template
// objects that an earlier load made are reused: their components are found on the object.
struct Built {
    const SceneDescription* description = nullptr;
    std::vector<GameObject*> objects;
    std::vector<std::vector<Component*>> components;

    Component* componentOf(const ObjectLink& link) const;
};

struct FieldCodec {
    FieldKind kind;
    // One value (one element of an array field); nullopt after reporting what was expected.
    std::optional<ElementValue> (*decode)(const FieldInfo& field, json::Value value,
                                          FieldDecoder& decoder, const Ctx& ctx);
    // Into the field's storage (`at`: the member, or the array element).
    void (*write)(const FieldInfo& field, void* at, const ElementValue& value, const Built& built);
};

const FieldCodec& fieldCodec(FieldKind kind);

}  // namespace engine::loader
