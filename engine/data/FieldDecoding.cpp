/*
 * Turns the raw JSON values queued by the expander into typed field values stored on the
 * components of the scene description. decodeAll walks the queue, decode hands each value to the
 * codec of its field's kind, and link and bindings resolve references and event bindings for those
 * codecs. The scope set by decode is shared state: link looks ids up in it. A failed value is
 * reported through the expander and its field left out, and the walk goes on. Expanding a template
 * can grow both the queue and the object list, so references into either must not be kept across a
 * codec call.
 */
#include "engine/data/FieldDecoding.h"

#include <algorithm>

#include "engine/data/FieldCodecs.h"

namespace engine::loader {

namespace {

constexpr const char* kReferenceForms = "{\"ref\": ID}, {\"prefab\": PATH} or null";

}  // namespace

// d_ refers to the expander's own description, so objects that a template expansion adds are
// visible here at once. The expander must outlive the decoder.
FieldDecoder::FieldDecoder(PrefabExpander& expander) : ex_(expander), d_(expander.description()) {}

void FieldDecoder::decodeAll() {
    // The list grows while templates that fields name are expanded.
    for (std::size_t i = 0; i < ex_.pending().size(); ++i) {
        // A copy, because decoding may append to the queue and move its storage while p is still
        // being read.
        const PendingValue p = ex_.pending()[i];
        decode(p);
    }
    // Fields were stored in the order they were queued. The sort is stable, so two values for one
    // field would keep that order.
    for (ObjectDesc& o : d_.objects)
        for (ComponentDesc& c : o.components)
            std::stable_sort(c.fields.begin(), c.fields.end(),
                             [](const FieldValue& a, const FieldValue& b) {
                                 return a.fieldIndex < b.fieldIndex;
                             });
}

// Stores the field only when its whole value decoded. The component is found by index twice,
// before and after the codec runs, since the codec may move the objects.
void FieldDecoder::decode(const PendingValue& p) {
    // Good only until the codec runs; the type is taken out as a pointer here so that nothing
    // later needs cd.
    const ComponentDesc& cd = obj(p.object).components[static_cast<std::size_t>(p.component)];
    const TypeInfo* type = cd.type;
    const FieldInfo& f = type->fields[static_cast<std::size_t>(p.field)];
    const FieldCodec& codec = fieldCodec(f.kind);
    // Must be set before the codec runs: link resolves ids in this scope.
    scope_ = p.scope;
    Ctx ctx{ex_.fileOf(p.scope).display, *p.path, type->name, f.name};
    FieldValue fv;
    fv.fieldIndex = p.field;
    const json::Value v = p.value;
    bool ok = true;
    if (f.isArray) {
        if (!v.isArray()) {
            error(ctx, std::string("expected an array of ") + fieldKindName(f.kind) +
                           " values, got " + json::describe(v));
            return;
        }
        fv.elements.reserve(v.size());
        std::size_t i = 0;
        for (json::Value item : v) {
            Ctx ec = ctx;
            // Each element gets its own copy of the context, so a message names the element at
            // fault.
            ec.element = static_cast<int>(i++);
            // The loop goes on after a bad element so that one load reports them all, but the
            // field is then dropped whole. If the second of three fails, two are collected and
            // neither is stored, as the third would otherwise sit at index 1. An empty array is
            // stored with no elements.
            if (auto e = codec.decode(f, item, *this, ec))
                fv.elements.push_back(std::move(*e));
            else
                ok = false;
        }
    } else if (auto e = codec.decode(f, v, *this, ctx)) {
        // A single value is kept as a list of one, the same shape as an array field.
        fv.elements.push_back(std::move(*e));
    } else {
        ok = false;
    }
    // Templates may have been expanded above: look the component up again.
    if (ok)
        obj(p.object).components[static_cast<std::size_t>(p.component)].fields.push_back(
            std::move(fv));
}

void FieldDecoder::error(const Ctx& c, std::string msg) {
    ex_.error(c, std::move(msg));
}

// Works in two steps: find the object by id path or by template, then, for component references
// only, find a matching component on it. Each failure returns nullopt; null succeeds with an empty
// link, so callers that need a target must test for it.
std::optional<ObjectLink> FieldDecoder::link(json::Value v, FieldKind kind, const TypeInfo* refType,
                                             const Ctx& ctx, bool allowTemplate) {
    if (v.isNull()) return ObjectLink{};
    if (!v.isObject()) {
        error(ctx, std::string("expected a reference ") + kReferenceForms + ", got " +
                       json::describe(v));
        return std::nullopt;
    }
    json::Value ref, prefab, component;
    if (const std::string_view k =
            pickKeys(v, {{"ref", &ref}, {"prefab", &prefab}, {"component", &component}});
        !k.empty()) {
        error(ctx, "unknown key '" + std::string(k) + "' in a reference (expected " +
                       kReferenceForms + ")");
        return std::nullopt;
    }
    // Equal means both keys are present or neither is, and both cases are refused.
    if (ref.valid() == prefab.valid()) {
        error(ctx, std::string("expected a reference ") + kReferenceForms +
                       ": exactly one of \"ref\" and \"prefab\"");
        return std::nullopt;
    }
    ObjectLink out;
    if (ref.valid()) {
        if (!ref.isString()) {
            error(ctx, "\"ref\": expected an id (a string), got " + json::describe(ref));
            return std::nullopt;
        }
        const std::string_view text = ref.str();
        const std::size_t slash = text.find('/');
        // Without a slash, substr takes the whole text. "door/hinge/pin" gives the id "door" and
        // leaves "hinge/pin" for findChild.
        const std::string id(text.substr(0, slash));
        const auto& ids = ex_.ids(scope_);
        auto it = ids.find(id);
        if (it == ids.end()) {
            error(ctx, "dangling reference: no object with id '" + id + "' in this file");
            return std::nullopt;
        }
        out.object = it->second;
        if (slash != std::string_view::npos) {
            out.object = ex_.findChild(it->second, text.substr(slash + 1));
            if (out.object < 0) {
                error(ctx, "dangling reference: object '" + id + "' has no child '" +
                               std::string(text.substr(slash + 1)) + "'");
                return std::nullopt;
            }
        }
    } else {
        // Bindings pass false here, since their target must be an object of the file.
        if (!allowTemplate) {
            error(ctx, "expected {\"ref\": ID}: a prefab template cannot be the target here");
            return std::nullopt;
        }
        if (!prefab.isString() || prefab.str().empty()) {
            error(ctx, "\"prefab\": expected a prefab path, got " + json::describe(prefab));
            return std::nullopt;
        }
        // May add objects and queue further values, which decodeAll reaches later in its loop. A
        // negative index ends the link with no further message from here.
        out.object = ex_.ensureTemplate(prefab.string(), ctx);
        if (out.object < 0) return std::nullopt;
    }
    if (kind != FieldKind::ComponentRef) {
        if (component.valid()) {
            error(ctx, "\"component\" is only for component references");
            return std::nullopt;
        }
        return out;
    }
    const TypeInfo* wanted = refType;
    // A null refType can only be reported here, when a reference that is not null needs it.
    if (!wanted) {
        error(ctx, "the field refers to a component type that is not registered");
        return std::nullopt;
    }
    if (component.valid()) {
        const TypeInfo* named =
            component.isString() ? TypeRegistry::instance().find(component.string()) : nullptr;
        if (!named) {
            error(ctx, "\"component\": expected a registered type name, got " +
                           json::describe(component));
            return std::nullopt;
        }
        // The key may only narrow the field's type: the named type must be the wanted one or
        // derive from it, or the field could not hold the result.
        if (!named->isA(*wanted)) {
            error(ctx, "\"component\": " + named->name + " is not a " + wanted->name);
            return std::nullopt;
        }
        wanted = named;
    }
    // Looked up only now, after any template expansion that could have moved the objects.
    const auto& comps = obj(out.object).components;
    for (std::size_t i = 0; i < comps.size(); ++i)
        if (comps[i].type->isA(*wanted)) {
            // The first match in component order wins, so with two components of a fitting type
            // the later one can be reached only by naming a narrower type that the first is not.
            out.component = static_cast<int>(i);
            return out;
        }
    error(ctx, "dangling reference: object '" + d_.pathOf(out.object) + "' has no " + wanted->name +
                   " component");
    return std::nullopt;
}

std::optional<std::vector<BindingDesc>> FieldDecoder::bindings(json::Value v, const Ctx& ctx) {
    if (!v.isArray()) {
        error(ctx,
              "expected an array of bindings [{\"target\": {\"ref\": ID}, \"component\": TYPE, "
              "\"operation\": NAME, "
              "\"arg\": VALUE}], got " +
                  json::describe(v));
        return std::nullopt;
    }
    std::vector<BindingDesc> out;
    bool ok = true;
    std::size_t i = 0;
    for (json::Value item : v) {
        Ctx bc = ctx;
        bc.binding = static_cast<int>(i++);
        // As with array fields, every binding is tried so that all errors show, and one failure
        // rejects the whole list.
        if (auto b = binding(item, bc))
            out.push_back(std::move(*b));
        else
            ok = false;
    }
    if (!ok) return std::nullopt;
    return out;
}

// Checks run from shape to meaning: keys, target object, component type, operation, argument, and
// last whether the target has such a component. The first failure ends this binding.
std::optional<BindingDesc> FieldDecoder::binding(json::Value v, const Ctx& ctx) {
    if (!v.isObject()) {
        error(ctx,
              "expected a binding {\"target\": {\"ref\": ID}, \"component\": TYPE, "
              "\"operation\": NAME}, got " +
                  json::describe(v));
        return std::nullopt;
    }
    json::Value target, component, operation, arg;
    if (const std::string_view k = pickKeys(v, {{"target", &target},
                                                {"component", &component},
                                                {"operation", &operation},
                                                {"arg", &arg}});
        !k.empty()) {
        error(ctx, "unknown key '" + std::string(k) +
                       "' in a binding (a binding has: target, component, operation, arg)");
        return std::nullopt;
    }
    if (!target.valid() || !component.valid() || !operation.valid()) {
        error(ctx, "a binding needs \"target\", \"component\" and \"operation\"");
        return std::nullopt;
    }
    auto l = link(target, FieldKind::ObjectRef, nullptr, ctx, false);
    if (!l) return std::nullopt;
    // link accepts null as an empty reference, but a binding has to act on some object.
    if (l->isNull()) {
        error(ctx, "\"target\": expected {\"ref\": ID}, got null");
        return std::nullopt;
    }
    const TypeInfo* type =
        component.isString() ? TypeRegistry::instance().find(component.string()) : nullptr;
    if (!type) {
        error(ctx,
              "\"component\": expected a registered type name, got " + json::describe(component));
        return std::nullopt;
    }
    const OperationInfo* op = operation.isString() ? type->operation(operation.string()) : nullptr;
    if (!op) {
        std::string list;
        // The operation names are gathered only for the message, so that a misspelt name can be
        // corrected from it.
        for (const OperationInfo& o : type->operations) list += (list.empty() ? "" : ", ") + o.name;
        const std::string name =
            operation.isString() ? "'" + operation.string() + "'" : json::describe(operation);
        error(ctx, "\"operation\": " + type->name + " has no operation " + name +
                       (list.empty() ? " (it has none)" : " (it has: " + list + ")"));
        return std::nullopt;
    }
    BindingDesc b;
    b.target = l->object;
    b.component = type->name;
    b.operation = op->name;
    // An absent or null argument is accepted for every operation and leaves b.argument as
    // BindingDesc sets it up.
    if (arg.valid() && !arg.isNull()) {
        const std::string what = type->name + "." + op->name;
        switch (op->arg) {
            case ArgKind::None:
                error(ctx, "\"arg\": " + what + " takes no argument");
                return std::nullopt;
            case ArgKind::Int:
                // On success the break leaves the switch; falling past the if means the value was
                // no integer that asInt accepts.
                if (auto i = asInt(arg)) {
                    b.argument = *i;
                    break;
                }
                error(ctx, "\"arg\": " + what + " takes an integer, got " + json::describe(arg));
                return std::nullopt;
            case ArgKind::Float:
                if (arg.isNumber()) {
                    b.argument = arg.asFloat();
                    break;
                }
                error(ctx, "\"arg\": " + what + " takes a number, got " + json::describe(arg));
                return std::nullopt;
            case ArgKind::Bool:
                if (arg.isBool()) {
                    b.argument = arg.asBool();
                    break;
                }
                error(ctx, "\"arg\": " + what + " takes true or false, got " + json::describe(arg));
                return std::nullopt;
            case ArgKind::String:
                if (arg.isString()) {
                    b.argument = arg.string();
                    break;
                }
                error(ctx, "\"arg\": " + what + " takes a string, got " + json::describe(arg));
                return std::nullopt;
        }
    }
    bool hasComponent = false;
    // A component of a derived type also satisfies the binding, though b.component keeps the name
    // that the file gave.
    for (const ComponentDesc& c : obj(b.target).components)
        hasComponent = hasComponent || c.type->isA(*type);
    if (!hasComponent) {
        error(ctx, "\"target\": object '" + d_.pathOf(b.target) + "' has no " + type->name +
                       " component");
        return std::nullopt;
    }
    return b;
}

}  // namespace engine::loader
