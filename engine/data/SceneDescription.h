#pragma once
// A parsed and checked scene (or prefab): everything needed to build its objects, with no world
// and no JSON in sight. Prefab instances are already expanded, overrides applied, and every
// reference resolved to an index in `objects`. Parsing makes it on a worker thread; the loader
// turns it into objects on the main thread. Game-level asset checks read it too.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/TypeRegistry.h"
#include "engine/core/Value.h"
#include "engine/math/Types.h"

namespace engine {

// A reference held by a field: an object by index, and for component references the index of
// the component in that object's list. object == -1 is an empty reference.
struct ObjectLink {
    int object = -1;
    int component = -1;
    bool isNull() const { return object < 0; }
};

struct BindingDesc {
    int target = -1;        // object index
    std::string component;  // registered type name
    std::string operation;
    Value argument;  // monostate: the event's own value is passed
};

// One value of a field (one element of an array field). Int and Enum hold int; Vec4 and Color
// hold Vec4; Quat holds the rotation (files give Euler degrees); references hold ObjectLink;
// Event holds its bindings.
using ElementValue = std::variant<std::monostate, int, float, bool, std::string, Vec2, Vec3, Vec4,
                                  Quat, ObjectLink, std::vector<BindingDesc>>;

struct FieldValue {
    int fieldIndex = -1;                 // into TypeInfo::fields
    std::vector<ElementValue> elements;  // exactly one for a plain field
};

struct ComponentDesc {
    const TypeInfo* type = nullptr;
    bool enabled = true;             // behaviours only
    std::vector<FieldValue> fields;  // in declared order; fields the file leaves out are absent

    const FieldInfo& fieldInfo(const FieldValue& v) const {
        return type->fields[static_cast<std::size_t>(v.fieldIndex)];
    }
    // The value the file gives for a field, or null when it gives none.
    const FieldValue* find(std::string_view fieldName) const;
};

struct ObjectDesc {
    std::string name = "GameObject";
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 scale{1.0f};
    int parent = -1;
    std::vector<int> children;
    std::vector<ComponentDesc> components;

    const ComponentDesc* findComponent(
        std::string_view typeName) const;  // first of that type (or derived)
};

// A prefab that a field names as a template ({"prefab": PATH}): objects[root .. end) are its
// tree, never brought to life.
struct TemplateDesc {
    std::string prefabPath;  // as the file names it ("prefabs/ClickSound.prefab.json")
    std::string file;        // the file read: the key of the world's template cache
    int root = -1;
    int end = -1;
};

// Free-form scene settings ("settings" in the file), for other systems (navigation build
// settings and the like). Paths are dotted: "navigation.agentRadius".
class SceneSettings {
public:
    SceneSettings();
    bool has(std::string_view path) const;
    double number(std::string_view path, double fallback = 0.0) const;
    bool boolean(std::string_view path, bool fallback = false) const;
    std::string string(std::string_view path, std::string fallback = {}) const;

    struct Impl;
    const Impl& impl() const { return *impl_; }
    explicit SceneSettings(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

private:
    std::shared_ptr<const Impl> impl_;
};

struct SceneDescription {
    std::string file;                  // where it was read from, for messages
    std::string sceneName;             // "scene" of a scene file; empty for a prefab
    std::filesystem::path assetsRoot;  // the folder its prefabs and asset paths are under
    SceneSettings settings;
    std::vector<ObjectDesc> objects;  // depth first in file order; templates after the scene
    std::vector<int> roots;           // scene roots (or the prefab's root) in file order
    std::vector<TemplateDesc> templates;
    bool ok = false;  // parsed and checked without errors

    // "Canvas/PausePanel/Slider"
    std::string pathOf(int object) const;
    // An object by path from the roots (names, "/"-separated), or -1.
    int findPath(std::string_view path) const;
    bool isTemplateObject(int object) const;
};

}  // namespace engine
