/*
 * Holds one codec per field kind, each with two halves that run at different times. Decoding
 * checks a JSON value and yields a typed element, or nothing when the value is refused; it touches
 * no game object. Writing later copies that element into the field's memory, once the objects
 * exist. References and event targets travel between the halves as indices into the description
 * and become real pointers only on writing. A lookup by kind picks the codec straight from the
 * table.
 */
#include "engine/data/FieldCodecs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/AssetPath.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/math/Math.h"

namespace engine::loader {

// A link is a pair of indices: the object in the description and the component on it. The result
// is null when that object was not built or the link names no component.
Component* Built::componentOf(const ObjectLink& l) const {
    const auto o = static_cast<std::size_t>(l.object);
    GameObject* go = objects[o];
    if (!go || l.component < 0) return nullptr;
    const auto ci = static_cast<std::size_t>(l.component);
    if (ci < components[o].size()) return components[o][ci];
    // A template made by an earlier load: the same occurrence of the type on it.
    const auto& descs = description->objects[o].components;
    // Counts the earlier components of the same type, then skips that many on the real object.
    // With types A, B, A and index 2 the count is 1, so the walk passes the first A and returns
    // the second. The decrement sits behind the type test, so components of other types do not use
    // up the count.
    int occurrence = 0;
    for (std::size_t k = 0; k < ci; ++k) occurrence += descs[k].type == descs[ci].type ? 1 : 0;
    for (const auto& c : go->components())
        if (TypeRegistry::instance().of(*c) == descs[ci].type && occurrence-- == 0) return c.get();
    return nullptr;
}

namespace {

using Decoded = std::optional<ElementValue>;

template <class T>
Decoded held(T value) {
    // Names the variant's alternative outright, so the stored type is exactly T and no conversion
    // can choose another; the writers look for that exact type.
    return Decoded(std::in_place, std::in_place_type<T>, std::move(value));
}

// Reports and fails in one step, so a codec can return this call directly.
Decoded expected(FieldDecoder& decoder, const Ctx& ctx, json::Value v, const std::string& what) {
    decoder.error(ctx, "expected " + what + ", got " + json::describe(v) + outOfFloatRange(v));
    return std::nullopt;
}

// The field's lower bound, for every number of a value.
bool belowMinimum(const FieldInfo& f, const float* values, std::size_t n) {
    if (!f.atLeast) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (values[i] < *f.atLeast) return true;
    return false;
}

// Reads the bound without testing it, so call this only for a field that has one. %g keeps the
// message short: 0.5 prints as "0.5", not "0.500000".
Decoded tooSmall(FieldDecoder& decoder, const FieldInfo& f, const Ctx& ctx, json::Value v) {
    char bound[32];
    std::snprintf(bound, sizeof bound, "%g", static_cast<double>(*f.atLeast));
    decoder.error(ctx, std::string("expected ") + (v.isArray() ? "every number" : "a number") +
                           " to be at least " + bound + ", got " + json::describe(v) +
                           (v.isArray() ? " with a smaller one" : ""));
    return std::nullopt;
}

// The numbers are read straight into the vector through the address of x, so V must hold at least
// N floats in a row starting there.
template <class V, std::size_t N>
Decoded decodeVector(const FieldInfo& f, json::Value v, FieldDecoder& d, const Ctx& ctx,
                     const char* shape) {
    V out;
    if (!readNumbers(v, &out.x, N)) return expected(d, ctx, v, shape);
    if (belowMinimum(f, &out.x, N)) return tooSmall(d, f, ctx, v);
    return held<V>(out);
}

// Plain values: the element holds the field's own type.
template <class T>
void writeAs(const FieldInfo&, void* at, const ElementValue& e, const Built&) {
    // The pointer must lead to a field of type T, which the table ensures by pairing each kind
    // with its type. An element holding another type leaves the field as it was.
    if (const T* v = std::get_if<T>(&e)) *static_cast<T*>(at) = *v;
}

void writeEnum(const FieldInfo&, void* at, const ElementValue& e, const Built&) {
    // The field's own enum type is not known here; copying bytes avoids writing to it through an
    // int pointer, which the aliasing rules forbid.
    if (const int* v = std::get_if<int>(&e)) std::memcpy(at, v, sizeof(int));  // an int-sized enum
}

void writeReference(const FieldInfo& f, void* at, const ElementValue& e, const Built& b) {
    const auto* l = std::get_if<ObjectLink>(&e);
    if (!l) return;
    RefBase& ref = *static_cast<RefBase*>(at);
    // A null link and an object that was not built end alike: the reference is cleared, so no
    // default value survives.
    GameObject* go = l->isNull() ? nullptr : b.objects[static_cast<std::size_t>(l->object)];
    if (!go)
        ref.reset();
    else if (f.kind == FieldKind::ObjectRef)
        ref.assign(go);
    else if (f.kind == FieldKind::TransformRef)
        ref.assign(&go->transform());
    else
        ref.assign(b.componentOf(*l));
}

Decoded decodeReference(const FieldInfo& f, json::Value v, FieldDecoder& d, const Ctx& ctx) {
    // Only component references narrow the link to a type; object and transform references pass
    // null here.
    const TypeInfo* refType = f.kind == FieldKind::ComponentRef ? f.refTypeInfo() : nullptr;
    if (auto l = d.link(v, f.kind, refType, ctx)) return held<ObjectLink>(*l);
    return std::nullopt;
}

// The table's size is taken from Event, so Event has to stay the last kind in the enum.
constexpr std::size_t kKinds = static_cast<std::size_t>(FieldKind::Event) + 1;

constexpr std::array<FieldCodec, kKinds> kCodecs = {{
    {FieldKind::Int,
     [](const FieldInfo& f, json::Value v, FieldDecoder& d, const Ctx& ctx) -> Decoded {
         const auto i = asInt(v);
         if (!i) return expected(d, ctx, v, "an integer");
         // The bound is a float, so the integer is compared as one but stored unchanged.
         if (f.atLeast && static_cast<float>(*i) < *f.atLeast) return tooSmall(d, f, ctx, v);
         return held<int>(*i);
     },
     writeAs<int>},
    {FieldKind::Float,
     [](const FieldInfo& f, json::Value v, FieldDecoder& d, const Ctx& ctx) -> Decoded {
         const float x = v.asFloat();
         // The finite test refuses numbers beyond a float's range, such as 1e40, which would
         // otherwise end up in the field as infinity.
         if (!v.isNumber() || !std::isfinite(x)) return expected(d, ctx, v, "a number");
         if (belowMinimum(f, &x, 1)) return tooSmall(d, f, ctx, v);
         return held<float>(x);
     },
     writeAs<float>},
    {FieldKind::Bool,
     [](const FieldInfo&, json::Value v, FieldDecoder& d, const Ctx& ctx) -> Decoded {
         if (v.isBool()) return held<bool>(v.asBool());
         return expected(d, ctx, v, "true or false");
     },
     writeAs<bool>},
    {FieldKind::String,
     [](const FieldInfo& f, json::Value v, FieldDecoder& d, const Ctx& ctx) -> Decoded {
         if (!v.isString()) return expected(d, ctx, v, "a string");
         std::string why;
         // An asset path must stay inside the assets folder; empty means none.
         if (f.assetPath && !v.str().empty() && !resolveAssetPath(d.assetsRoot(), v.str(), why)) {
             d.error(ctx, "asset path '" + v.string() + "': " + why);
             return std::nullopt;
         }
         return held<std::string>(v.string());
     },
     writeAs<std::string>},
    {FieldKind::Vec2,
     [](const FieldInfo& f, json::Value v, FieldDecoder& d, const Ctx& ctx) {
         return decodeVector<Vec2, 2>(f, v, d, ctx, "[x, y]");
     },
     writeAs<Vec2>},
    {FieldKind::Vec3,
     [](const FieldInfo& f, json::Value v, FieldDecoder& d, const Ctx& ctx) {
         return decodeVector<Vec3, 3>(f, v, d, ctx, "[x, y, z]");
     },
     writeAs<Vec3>},
    {FieldKind::Vec4,
     [](const FieldInfo& f, json::Value v, FieldDecoder& d, const Ctx& ctx) {
         return decodeVector<Vec4, 4>(f, v, d, ctx, "[x, y, z, w]");
     },
     writeAs<Vec4>},
    {FieldKind::Color,
     [](const FieldInfo&, json::Value v, FieldDecoder& d, const Ctx& ctx) -> Decoded {
         if (auto c = asColor(v)) return held<Vec4>(*c);
         return expected(d, ctx, v, "a colour [r, g, b, a] (0..1) or \"#RRGGBB[AA]\"");
     },
     writeAs<Vec4>},
    {FieldKind::Quat,
     [](const FieldInfo&, json::Value v, FieldDecoder& d, const Ctx& ctx) -> Decoded {
         // Files hold angles, but the field receives the quaternion made from them here, so the
         // conversion is done once at decoding.
         if (auto e = asVec3(v)) return held<Quat>(math::fromEuler(*e));
         return expected(d, ctx, v, "Euler angles in degrees [x, y, z]");
     },
     writeAs<Quat>},
    {FieldKind::Enum,
     [](const FieldInfo& f, json::Value v, FieldDecoder& d, const Ctx& ctx) -> Decoded {
         const auto& names = f.enumNames;
         // A name is stored as its position in the list, so the list must follow enumerators
         // numbered from 0. With names Left and Right, "Right" and 1 both give 1, while 2 is
         // refused. Without names any integer passes. An unknown name falls through to the error
         // below, which lists the choices.
         if (v.isString()) {
             auto it = std::find(names.begin(), names.end(), v.str());
             if (it != names.end()) return held<int>(static_cast<int>(it - names.begin()));
         } else if (auto i = asInt(v);
                    i && (names.empty() || (*i >= 0 && *i < static_cast<int>(names.size())))) {
             return held<int>(*i);
         }
         std::string list;
         for (std::size_t i = 0; i < names.size(); ++i) list += (i ? ", " : "") + names[i];
         return expected(d, ctx, v, names.empty() ? std::string("an integer") : "one of: " + list);
     },
     writeEnum},
    {FieldKind::ObjectRef, decodeReference, writeReference},
    {FieldKind::TransformRef, decodeReference, writeReference},
    {FieldKind::ComponentRef, decodeReference, writeReference},
    {FieldKind::Event,
     [](const FieldInfo&, json::Value v, FieldDecoder& d, const Ctx& ctx) -> Decoded {
         if (auto b = d.bindings(v, ctx)) return held<std::vector<BindingDesc>>(std::move(*b));
         return std::nullopt;
     },
     [](const FieldInfo&, void* at, const ElementValue& e, const Built& b) {
         const auto* list = std::get_if<std::vector<BindingDesc>>(&e);
         if (!list) return;
         Event& ev = *static_cast<Event*>(at);
         // Clearing first makes the file's bindings replace those the event already had; writing
         // twice does not double them.
         ev.bindings.clear();
         for (const BindingDesc& bd : *list) {
             OperationBinding ob;
             // Unlike a plain reference, a binding's target is not tested for null before the
             // lookup, so it must be a valid object index.
             ob.target = Ref<GameObject>(b.objects[static_cast<std::size_t>(bd.target)]);
             ob.component = bd.component;
             ob.operation = bd.operation;
             ob.argument = bd.argument;
             ev.bindings.push_back(std::move(ob));
         }
     }},
}};

// Indexed by kind: the table must list every kind, in the enum's order.
constexpr bool inKindOrder() {
    // Evaluated by the compiler: a kind out of place, or a missing row that shifts or empties
    // later ones, stops the build.
    for (std::size_t i = 0; i < kKinds; ++i)
        if (static_cast<std::size_t>(kCodecs[i].kind) != i) return false;
    return true;
}
static_assert(inKindOrder(), "every field kind needs its codec, in the order of FieldKind");

}  // namespace

// Direct indexing relies on the order asserted above; the kind must be a real enumerator, as the
// index is not range-checked.
const FieldCodec& fieldCodec(FieldKind kind) {
    return kCodecs[static_cast<std::size_t>(kind)];
}

}  // namespace engine::loader
