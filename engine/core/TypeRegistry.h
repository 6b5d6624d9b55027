#pragma once
// Every component type registers its name, its fields (declared order, with types) and its
// public operations. One registry serves scene loading, instantiate, button bindings, delayed
// calls by name, the scenario runner and tools.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Value.h"
#include "engine/math/Types.h"

namespace engine {

// How each kind is read from scene files and written into components: one codec per kind in
// engine/data/FieldCodecs.cpp (a kind added here without one does not compile there; Event
// stays last).
enum class FieldKind {
    Int,
    Float,
    Bool,
    String,
    Vec2,
    Vec3,
    Vec4,
    Color,
    Quat,  // written in files as Euler degrees (x, y, z)
    Enum,  // an int-sized enum with named values
    ObjectRef,
    TransformRef,
    ComponentRef,  // Ref<T> of a registered component type
    Event,         // bound operations (button clicks, slider changes)
};

const char* fieldKindName(FieldKind kind);

struct TypeInfo;

struct FieldInfo {
    std::string name;
    FieldKind kind = FieldKind::Int;
    bool isArray = false;
    std::type_index refType = typeid(void);  // ComponentRef target type
    std::vector<std::string> enumNames;      // Enum values 0..n-1
    // Checked when a scene is loaded: every number of the value (each coordinate of a vector) is
    // at least this; a String names a file under the assets folder.
    std::optional<float> atLeast;
    bool assetPath = false;

    // Address of the field (of the std::vector for arrays).
    std::function<void*(Component&)> address;
    // Arrays: element count, resize, element address.
    std::function<std::size_t(Component&)> size;
    std::function<void(Component&, std::size_t)> resize;
    std::function<void*(Component&, std::size_t)> element;
    // Copies this field from one component of the type to another.
    std::function<void(const Component&, Component&)> copy;

    // Element address for plain and array fields alike (index ignored for plain fields).
    void* at(Component& c, std::size_t index) const {
        return isArray ? element(c, index) : address(c);
    }
    std::size_t count(Component& c) const { return isArray ? size(c) : 1; }
    const TypeInfo* refTypeInfo() const;
};

struct OperationInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Component&, const Value&)> call;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    const TypeInfo* base = nullptr;
    std::function<std::unique_ptr<Component>()> create;  // null for abstract types
    std::vector<FieldInfo> fields;                       // base fields first
    std::vector<OperationInfo> operations;

    const FieldInfo* field(std::string_view fieldName) const;
    const OperationInfo* operation(std::string_view opName) const;
    bool isA(const TypeInfo& other) const;
};

// Maps a field's C++ type to its kind.
template <class F>
struct FieldTraits;
template <>
struct FieldTraits<int> {
    static constexpr FieldKind kind = FieldKind::Int;
};
template <>
struct FieldTraits<float> {
    static constexpr FieldKind kind = FieldKind::Float;
};
template <>
struct FieldTraits<bool> {
    static constexpr FieldKind kind = FieldKind::Bool;
};
template <>
struct FieldTraits<std::string> {
    static constexpr FieldKind kind = FieldKind::String;
};
template <>
struct FieldTraits<Vec2> {
    static constexpr FieldKind kind = FieldKind::Vec2;
};
template <>
struct FieldTraits<Vec3> {
    static constexpr FieldKind kind = FieldKind::Vec3;
};
template <>
struct FieldTraits<Vec4> {
    static constexpr FieldKind kind = FieldKind::Vec4;
};
template <>
struct FieldTraits<Quat> {
    static constexpr FieldKind kind = FieldKind::Quat;
};
template <>
struct FieldTraits<Ref<GameObject>> {
    static constexpr FieldKind kind = FieldKind::ObjectRef;
};
template <>
struct FieldTraits<Ref<Transform>> {
    static constexpr FieldKind kind = FieldKind::TransformRef;
};
template <>
struct FieldTraits<Event> {
    static constexpr FieldKind kind = FieldKind::Event;
};
template <class T>
requires std::is_base_of_v<Component, T> &&
    (!std::is_same_v<T, Transform>)struct FieldTraits<Ref<T>> {
    static constexpr FieldKind kind = FieldKind::ComponentRef;
    using Target = T;
};

template <class C>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class F>
    TypeBuilder& field(std::string name, F C::*member) {
        FieldInfo f;
        f.name = std::move(name);
        if constexpr (isVector<F>::value) {
            using E = typename F::value_type;
            f.kind = FieldTraits<E>::kind;
            f.isArray = true;
            if constexpr (FieldTraits<E>::kind == FieldKind::ComponentRef)
                f.refType = typeid(typename FieldTraits<E>::Target);
            f.size = [member](Component& c) { return (static_cast<C&>(c).*member).size(); };
            f.resize = [member](Component& c, std::size_t n) {
                (static_cast<C&>(c).*member).resize(n);
            };
            f.element = [member](Component& c, std::size_t i) -> void* {
                return &(static_cast<C&>(c).*member)[i];
            };
        } else if constexpr (std::is_enum_v<F>) {
            static_assert(sizeof(F) == sizeof(int), "enum fields are int-sized");
            f.kind = FieldKind::Enum;
        } else {
            f.kind = FieldTraits<F>::kind;
            if constexpr (FieldTraits<F>::kind == FieldKind::ComponentRef)
                f.refType = typeid(typename FieldTraits<F>::Target);
        }
        f.address = [member](Component& c) -> void* { return &(static_cast<C&>(c).*member); };
        f.copy = [member](const Component& from, Component& to) {
            static_cast<C&>(to).*member = static_cast<const C&>(from).*member;
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // Constraints on the field added last: .field("size", &Box::size).atLeast(0.0f).
    TypeBuilder& atLeast(float minimum) {
        info_.fields.back().atLeast = minimum;
        return *this;
    }
    TypeBuilder& asset() {
        info_.fields.back().assetPath = true;
        return *this;
    }

    // A colour field (stored as Vec4, written in files as [r, g, b, a]).
    TypeBuilder& color(std::string name, Vec4 C::*member) {
        field(std::move(name), member);
        info_.fields.back().kind = FieldKind::Color;
        return *this;
    }

    template <class E>
    requires std::is_enum_v<E> TypeBuilder& enumField(std::string name, E C::*member,
                                                      std::vector<std::string> names) {
        field(std::move(name), member);
        info_.fields.back().enumNames = std::move(names);
        return *this;
    }

    TypeBuilder& op(std::string name, void (C::*fn)()) {
        return addOp(std::move(name), ArgKind::None,
                     [fn](Component& c, const Value&) { (static_cast<C&>(c).*fn)(); });
    }
    TypeBuilder& op(std::string name, void (C::*fn)(int)) {
        return addOp(std::move(name), ArgKind::Int,
                     [fn](Component& c, const Value& v) { (static_cast<C&>(c).*fn)(asInt(v)); });
    }
    TypeBuilder& op(std::string name, void (C::*fn)(float)) {
        return addOp(std::move(name), ArgKind::Float,
                     [fn](Component& c, const Value& v) { (static_cast<C&>(c).*fn)(asFloat(v)); });
    }
    TypeBuilder& op(std::string name, void (C::*fn)(bool)) {
        return addOp(std::move(name), ArgKind::Bool,
                     [fn](Component& c, const Value& v) { (static_cast<C&>(c).*fn)(asBool(v)); });
    }
    TypeBuilder& op(std::string name, void (C::*fn)(const std::string&)) {
        return addOp(std::move(name), ArgKind::String,
                     [fn](Component& c, const Value& v) { (static_cast<C&>(c).*fn)(asString(v)); });
    }
    TypeBuilder& op(std::string name, void (C::*fn)(std::string)) {
        return addOp(std::move(name), ArgKind::String,
                     [fn](Component& c, const Value& v) { (static_cast<C&>(c).*fn)(asString(v)); });
    }

    static int asInt(const Value& v);
    static float asFloat(const Value& v);
    static bool asBool(const Value& v);
    static std::string asString(const Value& v);

private:
    template <class T>
    struct isVector : std::false_type {};
    template <class T, class A>
    struct isVector<std::vector<T, A>> : std::true_type {};

    TypeBuilder& addOp(std::string name, ArgKind kind,
                       std::function<void(Component&, const Value&)> call) {
        info_.operations.push_back({std::move(name), kind, std::move(call)});
        return *this;
    }

    TypeInfo& info_;
};

// Conversions shared by operation arguments: numbers convert, strings stay strings.
int valueToInt(const Value& v);
float valueToFloat(const Value& v);
bool valueToBool(const Value& v);
std::string valueToString(const Value& v);

template <class C>
int TypeBuilder<C>::asInt(const Value& v) {
    return valueToInt(v);
}
template <class C>
float TypeBuilder<C>::asFloat(const Value& v) {
    return valueToFloat(v);
}
template <class C>
bool TypeBuilder<C>::asBool(const Value& v) {
    return valueToBool(v);
}
template <class C>
std::string TypeBuilder<C>::asString(const Value& v) {
    return valueToString(v);
}

class TypeRegistry {
public:
    static TypeRegistry& instance();

    // Registers C under `name`; Base (if not Component/Behaviour) must be registered first
    // and its fields and operations come first.
    template <class C, class Base = void>
    TypeInfo& add(std::string name, const std::function<void(TypeBuilder<C>&)>& describe = {}) {
        auto info = std::make_unique<TypeInfo>();
        info->name = std::move(name);
        info->type = typeid(C);
        if constexpr (!std::is_void_v<Base>) {
            const TypeInfo* base = find(typeid(Base));
            if (base) {
                info->base = base;
                info->fields = base->fields;
                info->operations = base->operations;
            }
        }
        if constexpr (!std::is_abstract_v<C> && std::is_default_constructible_v<C>)
            info->create = [] {
                auto c = std::make_unique<C>();
                if constexpr (std::is_base_of_v<Behaviour, C>) c->setFrameHooks(frameHooksOf<C>());
                return std::unique_ptr<Component>(std::move(c));
            };
        TypeBuilder<C> builder(*info);
        if (describe) describe(builder);
        return insert(std::move(info));
    }

    const TypeInfo* find(std::type_index type) const;
    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* of(const Component& c) const { return find(typeid(c)); }
    std::vector<const TypeInfo*> all() const;

private:
    TypeInfo& insert(std::unique_ptr<TypeInfo> info);
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
    std::unordered_map<std::string, TypeInfo*> byName_;
};

}  // namespace engine
