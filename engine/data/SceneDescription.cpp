/*
 * Read-only lookups over a described scene: fields and components by name, free-form settings by
 * dotted path, and objects by slash path or index. Nothing here changes the description or reports
 * a problem. A lookup that finds nothing answers with null, -1, false, an empty string or the
 * caller's fallback.
 */
#include "engine/data/SceneDescription.h"

#include "engine/data/SceneSettingsJson.h"

namespace engine {

const FieldValue* ComponentDesc::find(std::string_view fieldName) const {
    for (const FieldValue& v : fields)
        if (fieldInfo(v).name == fieldName) return &v;
    return nullptr;
}

const ComponentDesc* ObjectDesc::findComponent(std::string_view typeName) const {
    // The name becomes a TypeInfo first, so that isA can also match components of derived types.
    // An unregistered name finds nothing.
    const TypeInfo* wanted = TypeRegistry::instance().find(typeName);
    if (!wanted) return nullptr;
    for (const ComponentDesc& c : components)
        if (c.type && c.type->isA(*wanted)) return &c;
    return nullptr;
}

// ---------------------------------------------------------------- settings

namespace {

// One empty Impl shared by all default-made settings, so the getters can use impl_ without a null
// check.
const std::shared_ptr<const SceneSettings::Impl>& emptySettings() {
    static const auto empty = std::make_shared<const SceneSettings::Impl>();
    return empty;
}

json::Value lookup(const json::Value& root, std::string_view path) {
    json::Value node = root;
    while (!path.empty() && node.valid()) {
        const std::size_t dot = path.find('.');
        node = node.find(path.substr(0, dot));
        // For "navigation.agentRadius" the first pass descends into "navigation" and leaves
        // "agentRadius"; the second finds no dot, takes it whole and empties the path, ending the
        // loop.
        path = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
    }
    return node;
}

}  // namespace

SceneSettings::SceneSettings() : impl_(emptySettings()) {}

bool SceneSettings::has(std::string_view path) const {
    return lookup(impl_->tree.root(), path).valid();
}

double SceneSettings::number(std::string_view path, double fallback) const {
    const json::Value v = lookup(impl_->tree.root(), path);
    // A value of another kind counts as missing: the text "5" gives the fallback.
    return v.isNumber() ? v.asDouble() : fallback;
}

bool SceneSettings::boolean(std::string_view path, bool fallback) const {
    const json::Value v = lookup(impl_->tree.root(), path);
    return v.isBool() ? v.asBool() : fallback;
}

std::string SceneSettings::string(std::string_view path, std::string fallback) const {
    const json::Value v = lookup(impl_->tree.root(), path);
    return v.isString() ? v.string() : fallback;
}

// ---------------------------------------------------------------- description

std::string SceneDescription::pathOf(int object) const {
    std::string path;
    // Climbs from the object to its root, putting each parent's name in front. An index out of
    // range gives an empty path.
    for (int i = object; i >= 0 && i < static_cast<int>(objects.size());
         i = objects[static_cast<std::size_t>(i)].parent)
        path = path.empty() ? objects[static_cast<std::size_t>(i)].name
                            : objects[static_cast<std::size_t>(i)].name + "/" + path;
    return path;
}

int SceneDescription::findPath(std::string_view path) const {
    const std::vector<int>* level = &roots;
    int found = -1;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view head = path.substr(0, slash);
        found = -1;
        // The first sibling with the name wins, and there is no going back: if the rest of the
        // path exists only under a later namesake, the result is -1.
        for (int i : *level)
            if (objects[static_cast<std::size_t>(i)].name == head) {
                found = i;
                break;
            }
        if (found < 0) return -1;
        level = &objects[static_cast<std::size_t>(found)].children;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return found;
}

bool SceneDescription::isTemplateObject(int object) const {
    for (const TemplateDesc& t : templates)
        if (object >= t.root && object < t.end) return true;
    return false;
}

}  // namespace engine
