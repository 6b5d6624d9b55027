/*
 * Turns the text of scenario lines into words, numbers, vectors, objects and component fields, and
 * compares or changes those fields through the engine's type information. A line is split into
 * words first; resolvePath then finds an object, while parseFieldPath and resolveField turn
 * "Component.field[i]" into a FieldTarget that formatField, fieldEquals and writeField take. A
 * FieldTarget holds raw pointers into a live component, so it must not outlive that component. In
 * it, a negative index on an array field means the whole array. Failures come back as false, null
 * or an error text, and the parsers at the bottom reject trailing characters.
 */
#include "apps/sortie/ScenarioSyntax.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

#include "engine/core/World.h"
#include "engine/math/Math.h"

namespace sortie {

using namespace engine;

// Returns an error text, or nullopt on success. On an unterminated quote, words still holds what
// was read before it. Quotes count only at the start of a word: ab"c d" gives the two words ab"c
// and d". An empty pair of quotes gives an empty word, and a quoted word starting with # is not a
// comment.
std::optional<std::string> splitWords(std::string_view line, std::vector<std::string>& words) {
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A comment starts with a word "#" or "# ..." (and a first word "#..."); "#Type" later
        // on a line is a path.
        if (c == '#' && (words.empty() || i + 1 == line.size() || line[i + 1] == ' ' || line[i + 1] == '\t'))
            break;
        std::string word;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char d = line[i];
                if (d == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    word += line[i + 1];
                    i += 2;
                } else if (d == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    word += d;
                    ++i;
                }
            }
            if (!closed) return std::string("unterminated quote");
            words.push_back(std::move(word));
            // The next word may follow the closing quote with no space between: "a"b gives a and
            // b.
            continue;
        }
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
        words.push_back(std::move(word));
    }
    return std::nullopt;
}

bool parseFloat(std::string_view text, float& out) {
    if (text.empty()) return false;
    // strtof needs a terminated string, which a string_view does not promise, hence the copy.
    std::string s(text);
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    // The end check refuses trailing text such as "1.5x"; isfinite refuses "nan", "inf" and values
    // too large for a float, which strtof returns as infinity. out has been written even when this
    // returns false.
    return end == s.c_str() + s.size() && std::isfinite(out);
}

bool parseInt(std::string_view text, long long& out) {
    if (text.empty()) return false;
    const char* b = text.data();
    // from_chars does not accept a leading plus sign, so it is skipped here.
    if (*b == '+') ++b;
    auto [p, ec] = std::from_chars(b, text.data() + text.size(), out);
    // Values beyond long long fail through ec, and "12x" fails because p stops at the x. Callers
    // that need an int check the narrower range themselves.
    return ec == std::errc() && p == text.data() + text.size();
}

bool parseVec3(std::string_view text, Vec3& out) {
    // The shortest valid form, "(0,0,0)", has seven characters.
    if (text.size() < 7 || text.front() != '(' || text.back() != ')') return false;
    text = text.substr(1, text.size() - 2);
    float v[3];
    for (int k = 0; k < 3; ++k) {
        const std::size_t comma = text.find(',');
        // The first two parts must be followed by a comma and the third must not. "(10,20)" fails
        // at k = 1 for want of a comma, and "(1,2,3,4)" fails at k = 2 because one is left over.
        if ((k < 2) == (comma == std::string_view::npos)) return false;
        std::string_view part = text.substr(0, comma);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        if (!parseFloat(part, v[k])) return false;
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    }
    // Assigned only once all three parts have parsed, so a failure leaves out untouched.
    out = {v[0], v[1], v[2]};
    return true;
}

// Splits at the first dot: "Foo.items[2]" gives component Foo, field items and index 2. Both names
// must be non-empty, so ".x", "Foo." and "Foo.[2]" are refused.
std::optional<FieldPath> parseFieldPath(std::string_view text) {
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == text.size()) return std::nullopt;
    FieldPath fp;
    fp.component = std::string(text.substr(0, dot));
    std::string_view field = text.substr(dot + 1);
    if (const std::size_t br = field.find('['); br != std::string_view::npos) {
        if (field.back() != ']') return std::nullopt;
        long long idx = 0;
        // The length drops the name and both brackets: for "items[2]", 8 - 5 - 2 = 1 character.
        // "items[]" leaves empty text, which parseInt refuses. Negative numbers are refused
        // because a negative index stands for no index in FieldTarget.
        if (!parseInt(field.substr(br + 1, field.size() - br - 2), idx) || idx < 0) return std::nullopt;
        fp.index = static_cast<int>(idx);
        field = field.substr(0, br);
    }
    if (field.empty()) return std::nullopt;
    fp.field = std::string(field);
    return fp;
}

// Looks the names up on the live object. On failure it fills error and returns an empty target, so
// callers test t.field before using it.
FieldTarget resolveField(GameObject& object, const FieldPath& path, std::string& error) {
    FieldTarget t;
    Component* c = object.getComponentByTypeName(path.component);
    if (!c) {
        error = "no component " + path.component + " on '" + object.name() + "'";
        return {};
    }
    const TypeInfo* info = c->typeInfo();
    const FieldInfo* f = info ? info->field(path.field) : nullptr;
    if (!f) {
        error = path.component + " has no field '" + path.field + "'";
        return {};
    }
    if (path.index >= 0) {
        if (!f->isArray) {
            error = path.component + "." + path.field + " is not an array";
            return {};
        }
        // The later reads and writes do not check the index again, so the target should be used
        // before the array can shrink.
        if (static_cast<std::size_t>(path.index) >= f->size(*c)) {
            error = path.component + "." + path.field + "[" + std::to_string(path.index) +
                    "] is past its end (" + std::to_string(f->size(*c)) + " entries)";
            return {};
        }
    }
    t.component = c;
    t.field = f;
    t.index = path.index;
    return t;
}

namespace {

// The object a reference field points at, or the object that owns the component it points at; null
// when the reference is empty. The cast to RefBase is unchecked, so the field must be of a kind
// isRefKind accepts. A negative index reads entry 0, the slot used for fields that are not arrays.
GameObject* objectOfRef(const FieldTarget& t) {
    void* p = t.field->at(*t.component, static_cast<std::size_t>(std::max(0, t.index)));
    Object* o = static_cast<RefBase*>(p)->object();
    if (!o) return nullptr;
    if (auto* go = dynamic_cast<GameObject*>(o)) return go;
    if (auto* c = dynamic_cast<Component*>(o)) return &c->gameObject();
    return nullptr;
}

bool isRefKind(FieldKind k) {
    return k == FieldKind::ObjectRef || k == FieldKind::TransformRef || k == FieldKind::ComponentRef;
}

// One path segment step: a child by name or by "[i]".
GameObject* childStep(GameObject& from, std::string_view segment) {
    // A bracketed segment is always an index, never a name, so "[x]" finds nothing. "[]" is too
    // short for this and is looked up as a name.
    if (segment.size() > 2 && segment.front() == '[' && segment.back() == ']') {
        long long idx = 0;
        if (!parseInt(segment.substr(1, segment.size() - 2), idx)) return nullptr;
        Transform* c = from.transform().child(static_cast<int>(idx));
        return c ? &c->gameObject() : nullptr;
    }
    // The first child with the name wins; later ones with the same name can be reached only by
    // index.
    for (Transform* c : from.transform().children())
        if (c->gameObject().name() == segment) return &c->gameObject();
    return nullptr;
}

// Returns at least one piece, even for empty text, so resolvePath may call front() on the result.
// Empty pieces are kept: "a/" gives "a" and "". The pieces are views into s and live no longer
// than its text.
std::vector<std::string_view> splitSlash(std::string_view s) {
    std::vector<std::string_view> out;
    while (true) {
        const std::size_t p = s.find('/');
        out.push_back(s.substr(0, p));
        if (p == std::string_view::npos) break;
        s = s.substr(p + 1);
    }
    return out;
}

}  // namespace

// The first segment picks a start: "@name" asks the world, "#Type[n]" takes the nth object with
// that component, and anything else is a root's name. Further segments step down through children.
// For "#Door[1]/Hinge:Foo.target" that means the second object with a Door, its child Hinge, then
// the object that Foo.target refers to. Nothing can follow the reference. Returns null with error
// filled when a step fails.
GameObject* resolvePath(World& world, std::string_view path, std::string& error) {
    // A trailing ":Component.field" follows a reference.
    std::string_view objectPart = path;
    std::string_view refPart;
    // The first colon ends the object part, so an object whose name contains one cannot be written
    // here by name.
    if (const std::size_t colon = path.find(':'); colon != std::string_view::npos) {
        objectPart = path.substr(0, colon);
        refPart = path.substr(colon + 1);
    }
    std::vector<std::string_view> segments = splitSlash(objectPart);
    GameObject* current = nullptr;
    std::string_view head = segments.front();
    if (!head.empty() && head.front() == '@') {
        current = world.find(head.substr(1));
        if (!current) {
            error = "no active object named '" + std::string(head.substr(1)) + "'";
            return nullptr;
        }
    } else if (!head.empty() && head.front() == '#') {
        std::string_view type = head.substr(1);
        long long nth = 0;
        if (const std::size_t br = type.find('['); br != std::string_view::npos && type.back() == ']') {
            // No match is ever numbered -1, so a malformed index ends in the error below instead
            // of silently taking the first object.
            if (!parseInt(type.substr(br + 1, type.size() - br - 2), nth)) nth = -1;
            type = type.substr(0, br);
        }
        long long seen = 0;
        world.visitObjects(false, [&](const GameObject& go) {
            if (go.getComponentByTypeName(type)) {
                // seen advances only on objects that have the component, counting from 0: with nth
                // = 1 the first match is passed over and the second taken.
                if (seen++ == nth) {
                    current = const_cast<GameObject*>(&go);
                    return false;
                }
            }
            return true;
        });
        if (!current) {
            error = "no active object with a " + std::string(type) + " (index " + std::to_string(nth) + ")";
            return nullptr;
        }
    } else {
        for (GameObject* root : world.rootsInOrder())
            if (root->name() == head) {
                current = root;
                break;
            }
        if (!current) {
            error = "no root object named '" + std::string(head) + "'";
            return nullptr;
        }
    }
    for (std::size_t i = 1; i < segments.size(); ++i) {
        GameObject* next = childStep(*current, segments[i]);
        if (!next) {
            error = "'" + current->name() + "' has no child '" + std::string(segments[i]) + "'";
            return nullptr;
        }
        current = next;
    }
    if (refPart.empty()) return current;
    auto fp = parseFieldPath(refPart);
    if (!fp) {
        error = "bad field reference '" + std::string(refPart) + "'";
        return nullptr;
    }
    FieldTarget t = resolveField(*current, *fp, error);
    // resolveField has already filled error.
    if (!t.field) return nullptr;
    // A whole array of references names no single object, so an index is required. This check also
    // makes the cast in objectOfRef valid.
    if (!isRefKind(t.field->kind) || (t.field->isArray && t.index < 0)) {
        error = fp->component + "." + fp->field + " is not a reference";
        return nullptr;
    }
    GameObject* target = objectOfRef(t);
    if (!target) error = std::string(refPart) + " is an empty reference";
    return target;
}

namespace {

std::string formatFloat(float f) {
    char buf[64];
    // %g keeps six significant digits: 0.1f prints as 0.1, and 1234567 as 1.23457e+06. Comparisons
    // made on this text are no finer than that.
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
    return buf;
}

// Reads n floats in a row starting at v, so callers pass the address of a vector's first member.
// There is no space after the commas.
std::string formatVec(const float* v, int n) {
    std::string s = "(";
    for (int i = 0; i < n; ++i) s += (i ? "," : "") + formatFloat(v[i]);
    return s + ")";
}

std::string formatElement(const FieldTarget& t, std::size_t i) {
    void* p = t.field->at(*t.component, i);
    switch (t.field->kind) {
        case FieldKind::Int: return std::to_string(*static_cast<int*>(p));
        case FieldKind::Enum: {
            const int v = *static_cast<int*>(p);
            const auto& names = t.field->enumNames;
            // A value outside the name table prints as its number.
            return v >= 0 && static_cast<std::size_t>(v) < names.size() ? names[static_cast<std::size_t>(v)] : std::to_string(v);
        }
        case FieldKind::Float: return formatFloat(*static_cast<float*>(p));
        case FieldKind::Bool: return *static_cast<bool*>(p) ? "true" : "false";
        case FieldKind::String: return *static_cast<std::string*>(p);
        case FieldKind::Vec2: return formatVec(&static_cast<Vec2*>(p)->x, 2);
        case FieldKind::Vec3: return formatVec(&static_cast<Vec3*>(p)->x, 3);
        case FieldKind::Vec4:
        case FieldKind::Color: return formatVec(&static_cast<Vec4*>(p)->x, 4);
        case FieldKind::Quat: {
            // Rotations are shown as Euler angles, the same form fieldEquals and writeField read.
            const Vec3 e = math::toEuler(*static_cast<Quat*>(p));
            return formatVec(&e.x, 3);
        }
        case FieldKind::ObjectRef:
        case FieldKind::TransformRef:
        case FieldKind::ComponentRef: {
            // objectOfRef takes its position from the target's index, so a copy carries i. With t
            // itself, a whole array would show entry 0 each time.
            FieldTarget one = t;
            one.index = static_cast<int>(i);
            GameObject* go = objectOfRef(one);
            return go ? go->name() : "null";
        }
        case FieldKind::Event: return std::to_string(static_cast<Event*>(p)->bindings.size()) + " bindings";
    }
    return "?";
}

}  // namespace

// A whole array becomes "[a, b]", and an empty one "[]".
std::string formatField(const FieldTarget& t) {
    if (t.field->isArray && t.index < 0) {
        const std::size_t n = t.field->size(*t.component);
        std::string s = "[";
        for (std::size_t i = 0; i < n; ++i) s += (i ? ", " : "") + formatElement(t, i);
        return s + "]";
    }
    return formatElement(t, static_cast<std::size_t>(std::max(0, t.index)));
}

// Fills actual before comparing, so the caller has the text on a mismatch too. Expected text that
// does not parse counts as unequal, not as an error.
bool fieldEquals(const FieldTarget& t, std::string_view expected, float tolerance, std::string& actual) {
    actual = formatField(t);
    // Whole arrays are compared as text: spacing must match formatField, and tolerance plays no
    // part.
    if (t.field->isArray && t.index < 0) return actual == expected;
    void* p = t.field->at(*t.component, static_cast<std::size_t>(std::max(0, t.index)));
    switch (t.field->kind) {
        case FieldKind::Int: {
            long long v = 0;
            return parseInt(expected, v) && v == *static_cast<int*>(p);
        }
        case FieldKind::Float: {
            float v = 0;
            // With a tolerance of 0.01, an expected 1.5 matches a field of 1.508 but not one of
            // 1.52.
            return parseFloat(expected, v) && std::fabs(v - *static_cast<float*>(p)) <= tolerance;
        }
        case FieldKind::Vec3: {
            Vec3 v;
            return parseVec3(expected, v) && glm::all(glm::lessThanEqual(glm::abs(v - *static_cast<Vec3*>(p)), Vec3(tolerance)));
        }
        case FieldKind::Quat: {
            Vec3 v;
            if (!parseVec3(expected, v)) return false;
            // Measures the angle between the two rotations, because different Euler triples can
            // describe the same one. The tolerance used is at least 1e-2, even if the caller
            // passes 0.
            return math::angle(math::fromEuler(v), *static_cast<Quat*>(p)) <= std::max(tolerance, 1e-2f);
        }
        case FieldKind::Enum: {
            long long v = 0;
            // An enum may be expected by number or by name; the number is tried first.
            if (parseInt(expected, v)) return v == *static_cast<int*>(p);
            return actual == expected;
        }
        case FieldKind::ObjectRef:
        case FieldKind::TransformRef:
        case FieldKind::ComponentRef:
        // The remaining kinds compare as printed, without tolerance. References match by object
        // name, so two objects with the same name are not told apart, and a Vec2 must be written
        // like "(1,2)" with no space.
        default: return actual == expected;
    }
}

// Returns nullopt once the value is stored, or an error text with the field left as it was. The
// world is needed only for reference fields, whose value is a path.
std::optional<std::string> writeField(World& world, const FieldTarget& t, std::string_view value) {
    void* p = t.field->at(*t.component, static_cast<std::size_t>(std::max(0, t.index)));
    const std::string kind = fieldKindName(t.field->kind);
    auto bad = [&] { return "expected a " + kind + ", got '" + std::string(value) + "'"; };
    if (t.field->isArray && t.index < 0) return std::string("give an index to write an array entry");
    switch (t.field->kind) {
        case FieldKind::Int:
        case FieldKind::Enum: {
            long long v = 0;
            if (!parseInt(value, v)) {
                // Names are tried only after the text fails to parse as a number, so an enum name
                // made of digits would be read as a value.
                if (t.field->kind == FieldKind::Enum)
                    for (std::size_t i = 0; i < t.field->enumNames.size(); ++i)
                        if (t.field->enumNames[i] == value) {
                            *static_cast<int*>(p) = static_cast<int>(i);
                            return std::nullopt;
                        }
                return bad();
            }
            // Checked while still a long long: narrowing 3000000000 to int would typically store
            // -1294967296.
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                return "'" + std::string(value) + "' is outside the range of a " + kind + " (" +
                       std::to_string(std::numeric_limits<int>::min()) + " to " +
                       std::to_string(std::numeric_limits<int>::max()) + ")";
            // With three names, 0 to 2 are accepted. An enum without a name table takes any int.
            if (t.field->kind == FieldKind::Enum && !t.field->enumNames.empty() &&
                (v < 0 || static_cast<std::size_t>(v) >= t.field->enumNames.size()))
                return "'" + std::string(value) + "' is not one of the " +
                       std::to_string(t.field->enumNames.size()) + " values of this " + kind;
            *static_cast<int*>(p) = static_cast<int>(v);
            return std::nullopt;
        }
        case FieldKind::Float: {
            float v = 0;
            if (!parseFloat(value, v)) return bad();
            *static_cast<float*>(p) = v;
            return std::nullopt;
        }
        case FieldKind::Bool:
            if (value != "true" && value != "false") return bad();
            *static_cast<bool*>(p) = value == "true";
            return std::nullopt;
        case FieldKind::String: *static_cast<std::string*>(p) = std::string(value); return std::nullopt;
        case FieldKind::Vec3: {
            Vec3 v;
            if (!parseVec3(value, v)) return bad();
            *static_cast<Vec3*>(p) = v;
            return std::nullopt;
        }
        case FieldKind::Quat: {
            Vec3 v;
            if (!parseVec3(value, v)) return bad();
            *static_cast<Quat*>(p) = math::fromEuler(v);
            return std::nullopt;
        }
        case FieldKind::ObjectRef:
        case FieldKind::TransformRef:
        case FieldKind::ComponentRef: {
            auto* ref = static_cast<RefBase*>(p);
            // The word null clears the reference, so a root object of that name cannot be assigned
            // by its plain name.
            if (value == "null") {
                ref->reset();
                return std::nullopt;
            }
            std::string error;
            // Any path form works, including one that ends in another field's reference, which
            // copies where that field points.
            GameObject* go = resolvePath(world, value, error);
            if (!go) return error;
            if (t.field->kind == FieldKind::ObjectRef) {
                ref->assign(go);
            } else if (t.field->kind == FieldKind::TransformRef) {
                ref->assign(&go->transform());
            } else {
                // A component reference is written as the path of an object; the component is then
                // looked up there by the type the field declares. If the object lacks it, the old
                // reference stays.
                const TypeInfo* target = t.field->refTypeInfo();
                Component* c = target ? go->getComponentByTypeName(target->name) : nullptr;
                if (!c) return "'" + go->name() + "' has no " + (target ? target->name : std::string("component")) + " for this reference";
                ref->assign(c);
            }
            return std::nullopt;
        }
        // Vec2, Vec4, Color and Event fields end up here: formatField can print them, but a
        // scenario cannot set them.
        default: return "fields of kind " + kind + " cannot be set from a scenario";
    }
}

}  // namespace sortie
