/*
 * Holds the run-time descriptions of component types, finds them by C++ type or by name, and
 * converts loosely typed values for operation calls. The header's add builds a TypeInfo and passes
 * it to insert, which owns it in types_ and indexes it in two maps. Event::invoke joins the parts:
 * it looks up a component on the target by type name, asks the registry for its description, picks
 * the operation and calls it, and that call converts the Value through the valueTo functions.
 */
#include "engine/core/TypeRegistry.h"

#include <charconv>
#include <cstdlib>

#include "engine/core/Log.h"

namespace engine {

const char* fieldKindName(FieldKind kind) {
    switch (kind) {
        case FieldKind::Int: return "int";
        case FieldKind::Float: return "float";
        case FieldKind::Bool: return "bool";
        case FieldKind::String: return "string";
        case FieldKind::Vec2: return "vector2";
        case FieldKind::Vec3: return "vector3";
        case FieldKind::Vec4: return "vector4";
        case FieldKind::Color: return "colour";
        case FieldKind::Quat: return "rotation";
        case FieldKind::Enum: return "enum";
        case FieldKind::ObjectRef: return "object reference";
        case FieldKind::TransformRef: return "transform reference";
        case FieldKind::ComponentRef: return "component reference";
        case FieldKind::Event: return "operation bindings";
    }
    return "?";
}

// Looked up on each call, so the target type may be registered after the type that holds this
// field. Null when it is not registered.
const TypeInfo* FieldInfo::refTypeInfo() const { return TypeRegistry::instance().find(refType); }

// The first match wins. Base fields come first in the list, so a base field hides a derived one of
// the same name, the reverse of operation().
const FieldInfo* TypeInfo::field(std::string_view fieldName) const {
    for (const FieldInfo& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::operation(std::string_view opName) const {
    // Later registrations (derived types) win over base operations of the same name.
    for (auto it = operations.rbegin(); it != operations.rend(); ++it)
        if (it->name == opName) return &*it;
    return nullptr;
}

// Compares descriptions by address, which works because insert keeps one TypeInfo object per name.
// A type counts as being itself.
bool TypeInfo::isA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

TypeRegistry& TypeRegistry::instance() {
    static TypeRegistry registry;
    return registry;
}

TypeInfo& TypeRegistry::insert(std::unique_ptr<TypeInfo> info) {
    if (auto it = byName_.find(info->name); it != byName_.end()) {
        // Registering twice (tests, tools) replaces the description in place.
        TypeInfo& existing = *it->second;
        // The new description may name another C++ type, so the old key goes first. Assigning into
        // the existing object keeps base pointers held by derived types valid.
        byType_.erase(existing.type);
        existing = std::move(*info);
        byType_[existing.type] = &existing;
        return existing;
    }
    TypeInfo& ref = *info;
    byType_[ref.type] = &ref;
    byName_[ref.name] = &ref;
    types_.push_back(std::move(info));
    return ref;
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::all() const {
    std::vector<const TypeInfo*> out;
    for (const auto& t : types_) out.push_back(t.get());
    return out;
}

// ---------------------------------------------------------------- values

int valueToInt(const Value& v) {
    if (auto* i = std::get_if<int>(&v)) return *i;
    // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (auto* f = std::get_if<float>(&v)) return static_cast<int>(*f);
    if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    if (auto* s = std::get_if<std::string>(&v)) {
        int out = 0;
        // Reads leading digits only: "12px" gives 12. Text with no number in front, or one too
        // large for int, leaves out at 0.
        std::from_chars(s->data(), s->data() + s->size(), out);
        return out;
    }
    return 0;
}

float valueToFloat(const Value& v) {
    if (auto* i = std::get_if<int>(&v)) return static_cast<float>(*i);
    if (auto* f = std::get_if<float>(&v)) return *f;
    if (auto* b = std::get_if<bool>(&v)) return *b ? 1.0f : 0.0f;
    if (auto* s = std::get_if<std::string>(&v)) return std::strtof(s->c_str(), nullptr);
    return 0.0f;
}

bool valueToBool(const Value& v) {
    if (auto* i = std::get_if<int>(&v)) return *i != 0;
    if (auto* f = std::get_if<float>(&v)) return *f != 0.0f;
    if (auto* b = std::get_if<bool>(&v)) return *b;
    // The match is exact, so "True" and "yes" count as false.
    if (auto* s = std::get_if<std::string>(&v)) return *s == "true" || *s == "1";
    return false;
}

std::string valueToString(const Value& v) {
    if (auto* i = std::get_if<int>(&v)) return std::to_string(*i);
    // std::to_string prints six decimals: 1.5f becomes "1.500000".
    if (auto* f = std::get_if<float>(&v)) return std::to_string(*f);
    if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return {};
}

// ---------------------------------------------------------------- events

void Event::invoke(const Value& value) const {
    // Copy: a bound operation may change this very event (a panel rebinding its button).
    const std::vector<OperationBinding> bindingsNow = bindings;
    for (const OperationBinding& b : bindingsNow) {
        GameObject* target = b.target.get();
        if (!target) continue;
        Component* c = target->getComponentByTypeName(b.component);
        const TypeInfo* info = c ? TypeRegistry::instance().of(*c) : nullptr;
        const OperationInfo* op = info ? info->operation(b.operation) : nullptr;
        if (!op) {
            Log::warning("bound operation " + b.component + "." + b.operation + " not found on '" +
                         target->name() + "'");
            continue;
        }
        // An argument stored in the binding wins; without one, the value given to invoke is passed
        // on. A slider's 0.5 therefore reaches a binding that has no argument of its own.
        op->call(*c, std::holds_alternative<std::monostate>(b.argument) ? value : b.argument);
    }
    // Listeners run after the bindings, also from a copy, so one that adds or removes listeners
    // does not disturb this loop.
    const auto listenersNow = listeners_;
    for (const auto& l : listenersNow) l(value);
}

}  // namespace engine
