/*
 * Turns the text of a scene or prefab file into raw objects, components, fields and overrides, and
 * lists what is wrong with its shape. readInto fetches the text and passes it to parseInto, which
 * fills the File's JSON tree; only after that can readSceneShape or readPrefabShape walk the tree
 * with a RawBuilder. A bad part is reported and skipped while its siblings are still read, so one
 * pass can list several problems. Results, problems and the flags found, parsed and usable all end
 * up on the File. Component types and field names are looked up in the TypeRegistry during the
 * walk, so types must be registered before it; component field values stay as JSON.
 */
#include "engine/data/SceneSyntax.h"

#include <cstring>
#include <tuple>  // std::tie
#include <unordered_set>

#include "engine/data/SceneSettingsJson.h"
#include "engine/math/Math.h"

namespace engine::loader {

// The longer suffix is tried first: "prefabs/Crate.prefab.json" gives "Crate", where testing
// ".json" first would give "Crate.prefab". A name that is nothing but the suffix is kept whole, so
// this step does not make an empty stem.
std::string prefabStem(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    for (const char* suffix : {".prefab.json", ".json"}) {
        const std::size_t n = std::strlen(suffix);
        if (name.size() > n && name.compare(name.size() - n, n, suffix) == 0)
            return name.substr(0, name.size() - n);
    }
    return name;
}

// The path is normalised as text, without touching the disk, so "prefabs/./A.json" and
// "prefabs/A.json" share one key. Symbolic links are not resolved, and an absolute assetPath
// replaces the root.
std::string fileKey(const std::filesystem::path& assetsRoot, const std::string& assetPath) {
    return (assetsRoot / assetPath).lexically_normal().generic_string();
}

namespace {

std::pair<int, int> lineColumn(std::string_view text, std::size_t byte) {
    // nlohmann counts the characters read, the bad one included.
    const std::size_t end = std::min(byte == 0 ? std::size_t{0} : byte - 1, text.size());
    int line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < end; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    return {line, static_cast<int>(end - lineStart) + 1};
}

// Drops the library's prefix and position, since the problem carries line and column in its own
// fields. It cuts after the first ": " that follows "column "; failing that, after "] "; failing
// that, the whole text is kept.
std::string parseErrorText(const std::string& what) {
    // "[json.exception.parse_error.101] parse error at line 2, column 3: syntax error ..."
    std::size_t at = what.find("column ");
    if (at != std::string::npos) at = what.find(": ", at);
    if (at != std::string::npos) return what.substr(at + 2);
    at = what.find("] ");
    return at == std::string::npos ? what : what.substr(at + 2);
}

// Quoted in the unknown-key message only; the keys really accepted are those tested in property()
// and object(), so a new key there needs adding here too.
constexpr const char* kObjectKeys =
    "id, name, tag, layer, active, position, rotation, scale, components, children; "
    "a prefab instance also: prefab, overrides";

// Walks a parsed file, checking its shape, into the file's raw objects and problems.
class RawBuilder {
public:
    explicit RawBuilder(File& file) : f_(file), sink_(file.problems) {}

    void scene() {
        const json::Value d = f_.doc.root();
        if (!d.isObject()) {
            error(
                "", "", "",
                "expected a scene {\"scene\": NAME, \"objects\": [...]}, got " + json::describe(d));
            return;
        }
        bool haveName = false;
        bool haveObjects = false;
        for (json::Value v : d) {
            const std::string_view k = v.key();
            if (isComment(k)) continue;
            if (k == "scene") {
                // Set before the value is checked, so a name of the wrong type gives one error and
                // not a second one saying it is missing. haveObjects works the same way.
                haveName = true;
                if (v.isString() && !v.str().empty())
                    f_.sceneName = v.string();
                else
                    error("", "", "scene",
                          "expected the scene's name (a string), got " + json::describe(v));
            } else if (k == "settings") {
                if (v.isObject()) {
                    auto impl = std::make_shared<SceneSettings::Impl>();
                    // The section gets a tree of its own, held by a shared pointer in the
                    // settings. A false result is reported as nesting deeper than kMaxDepth.
                    if (!impl->tree.copyOf(v, kMaxDepth))
                        error("", "", "settings",
                              "nested more than " + std::to_string(kMaxDepth) + " levels deep");
                    f_.settings = std::move(impl);
                } else {
                    error("", "", "settings", "expected an object, got " + json::describe(v));
                }
            } else if (k == "objects") {
                haveObjects = true;
                if (!v.isArray()) {
                    error("", "", "objects",
                          "expected an array of objects, got " + json::describe(v));
                    continue;
                }
                // Sized before the walk so that the reference given to object() stays good while
                // it recurses, and so that slot i matches array element i. An element that is not
                // an object still keeps its slot, with only a path filled in.
                f_.roots.resize(v.size());
                std::size_t i = 0;
                for (json::Value e : v) object(e, f_.roots[i++], "", "GameObject");
            } else {
                error(
                    "", "", "",
                    "unknown key '" + std::string(k) + "' (a scene has: scene, settings, objects)");
            }
        }
        if (!haveName) error("", "", "", "missing \"scene\": the scene's name");
        if (!haveObjects) error("", "", "", "missing \"objects\": the list of root objects");
        // Usable means the top level was an object that could be walked, not that it was free of
        // errors; those are in the problems list.
        f_.usable = true;
    }

    // A prefab file holds exactly one root under "prefab". That root may itself be an instance of
    // another prefab, since it goes through the same object() as scene objects.
    void prefab(const std::string& defaultName) {
        const json::Value d = f_.doc.root();
        json::Value root;
        if (d.isObject()) {
            for (json::Value v : d) {
                if (isComment(v.key())) continue;
                if (v.key() == "prefab")
                    root = v;
                else
                    error("", "", "",
                          "unknown key '" + std::string(v.key()) + "' (a prefab file has: prefab)");
            }
        }
        // Reached both when the top level is not an object and when it has no "prefab" key, since
        // root stays invalid in either case.
        if (!root.valid()) {
            error("", "", "", "expected a prefab {\"prefab\": OBJECT}, got " + json::describe(d));
            return;
        }
        f_.roots.resize(1);
        object(root, f_.roots[0], "", defaultName);
        f_.usable = root.isObject();
    }

private:
    void error(const std::string& path, const std::string& component, const std::string& field,
               std::string msg) {
        sink_.add(f_.display, path, component, field, std::move(msg));
    }

    // NotOne reports nothing and lets the caller try other keys; Bad means the error is already
    // reported, so the caller must not report it again.
    enum class Prop { NotOne, Ok, Bad };
    // Whether `key` is an object property, and whether its value was good.
    Prop property(ObjectProps& props, std::string_view keyView, json::Value v,
                  const std::string& path) {
        // Shared by objects and by overrides without a component name, so both accept the same
        // properties under the same rules. A prop is written only when its value is good; a bad
        // one leaves it as it was.
        const std::string key(keyView);
        if (key == "name") {
            if (!v.isString()) return bad(path, key, "expected a string, got " + json::describe(v));
            props.name = v.string();
        } else if (key == "tag") {
            if (!v.isString() || v.str().empty())
                return bad(path, key, "expected a tag name (a string), got " + json::describe(v));
            props.tag = v.string();
        } else if (key == "layer") {
            const auto layer = asInt(v);
            if (!layer || *layer < 0 || *layer > 31)
                return bad(path, key, "expected a layer number 0..31, got " + json::describe(v));
            props.layer = *layer;
        } else if (key == "active") {
            if (!v.isBool())
                return bad(path, key, "expected true or false, got " + json::describe(v));
            props.active = v.asBool();
        } else if (key == "position") {
            const auto p = asVec3(v);
            if (!p)
                return bad(path, key,
                           "expected [x, y, z], got " + json::describe(v) + outOfFloatRange(v));
            props.position = *p;
        } else if (key == "rotation") {
            const auto e = asVec3(v);
            if (!e)
                return bad(path, key,
                           "expected Euler angles in degrees [x, y, z], got " + json::describe(v) +
                               outOfFloatRange(v));
            // The file gives angles in degrees; the props hold the rotation that math::fromEuler
            // makes from them.
            props.rotation = math::fromEuler(*e);
        } else if (key == "scale") {
            // One number sets a uniform scale, so 2 means the same as [2, 2, 2]. The isfinite test
            // turns away a number that becomes infinite as a float, as 1e39 would, being past the
            // float limit of about 3.4e38.
            if (auto sc = asVec3(v))
                props.scale = *sc;
            else if (v.isNumber() && std::isfinite(v.asFloat()))
                props.scale = Vec3(v.asFloat());
            else
                return bad(path, key,
                           "expected [x, y, z] or one number, got " + json::describe(v) +
                               outOfFloatRange(v));
        } else {
            return Prop::NotOne;
        }
        return Prop::Ok;
    }

    // Reports and returns Bad in one expression. The component part is left empty because the
    // property belongs to the object itself.
    Prop bad(const std::string& path, const std::string& key, std::string msg) {
        error(path, "", key, std::move(msg));
        return Prop::Bad;
    }

    // Works in two steps: name, prefab and path are found first, then the keys are checked in file
    // order. The path has to be known before the loop because errors quote it, wherever "name"
    // stands in the file.
    void object(json::Value j, RawObject& out, const std::string& parentPath,
                const std::string& defaultName, int depth = 0) {
        // Bounds the recursion, and so the stack, on deeply nested files. Roots are at depth 0, so
        // an object at depth kMaxDepth is still read and its children are refused. With no name
        // worked out yet, the error uses the parent's path.
        if (depth > kMaxDepth) {
            out.path = parentPath;
            error(parentPath, "", "children",
                  "objects nested more than " + std::to_string(kMaxDepth) + " levels deep");
            return;
        }
        if (!j.isObject()) {
            out.path = parentPath;
            error(parentPath, "", "",
                  "expected an object {\"name\": ..., \"components\": [...]}, got " +
                      json::describe(j));
            return;
        }
        std::string name = defaultName;
        // An explicit "name" wins over the prefab's stem, which wins over the default. An instance
        // of "prefabs/Crate.prefab.json" without a name, under "Yard", gets the path "Yard/Crate".
        if (json::Value p = j.find("prefab"); p.isString()) {
            out.prefab = p.string();
            name = prefabStem(out.prefab);
        }
        if (json::Value n = j.find("name"); n.isString()) name = n.string();
        out.name = name;
        out.path = parentPath.empty() ? name : parentPath + "/" + name;

        json::Value overrides;
        for (json::Value v : j) {
            const std::string_view k = v.key();
            // property() both tests the key and stores its value. A Bad result is skipped here as
            // well; otherwise the key would go on to be reported as unknown.
            if (isComment(k) || property(out.props, k, v, out.path) != Prop::NotOne) continue;
            if (k == "id") {
                if (!v.isString() || v.str().empty()) {
                    error(out.path, "", "id",
                          "expected a non-empty string, got " + json::describe(v));
                } else if (v.str().find('/') != std::string::npos) {
                    error(out.path, "", "id",
                          "an id cannot contain '/' (it separates a child path in references)");
                } else {
                    out.id = v.string();
                    // The set covers the whole file, nested children included, because one builder
                    // does the whole recursion. The later of two equal ids is the one reported.
                    if (!ids_.insert(out.id).second)
                        error(out.path, "", "id", "duplicate id '" + out.id + "' in this file");
                }
            } else if (k == "components") {
                if (!v.isArray()) {
                    error(out.path, "", "components",
                          "expected an array of components, got " + json::describe(v));
                    continue;
                }
                out.components.resize(v.size());
                std::size_t i = 0;
                for (json::Value e : v) component(e, out.components[i++], out.path);
            } else if (k == "children") {
                if (!v.isArray()) {
                    error(out.path, "", "children",
                          "expected an array of objects, got " + json::describe(v));
                    continue;
                }
                out.children.resize(v.size());
                std::size_t i = 0;
                for (json::Value e : v)
                    object(e, out.children[i++], out.path, "GameObject", depth + 1);
            } else if (k == "prefab") {
                if (!v.isString() || v.str().empty())
                    error(out.path, "", "prefab",
                          "expected a prefab path (\"prefabs/X.prefab.json\"), got " +
                              json::describe(v));
            } else if (k == "overrides") {
                overrides = v;
            } else {
                error(out.path, "", "",
                      "unknown key '" + std::string(k) + "' (an object has: " + kObjectKeys + ")");
            }
        }
        // Overrides are handled after the object's other keys. out.prefab was filled before the
        // loop, so it does not matter whether "prefab" comes before or after "overrides" in the
        // file.
        if (overrides.valid()) {
            if (out.prefab.empty())
                error(out.path, "", "overrides",
                      "overrides are only for prefab instances (add \"prefab\": PATH)");
            else
                overrideList(overrides, out);
        }
    }

    // Resolves the type first, with a direct lookup, because "fields" may stand before "type" in
    // the file and its names can only be checked against a known type.
    void component(json::Value j, RawComponent& out, const std::string& path) {
        if (!j.isObject()) {
            error(path, "", "",
                  "expected a component {\"type\": NAME, \"fields\": {...}}, got " +
                      json::describe(j));
            return;
        }
        std::string typeName;
        const json::Value typeValue = j.find("type");
        if (!typeValue.isString()) {
            error(path, "", "", "a component needs \"type\": a registered type name");
        } else {
            typeName = typeValue.string();
            out.type = TypeRegistry::instance().find(typeName);
            // Neither error stops the walk, so the other keys are still checked. An abstract type
            // stays in out.type, which lets its field names be checked too.
            if (!out.type)
                error(path, typeName, "", "unknown component type (not registered)");
            else if (!out.type->create)
                error(path, typeName, "", "cannot be created (an abstract type)");
        }
        for (json::Value v : j) {
            const std::string_view k = v.key();
            if (isComment(k) || k == "type") continue;
            if (k == "enabled") {
                if (v.isBool())
                    out.enabled = v.asBool();
                else
                    error(path, typeName, "enabled",
                          "expected true or false, got " + json::describe(v));
            } else if (k == "fields") {
                if (!v.isObject()) {
                    error(path, typeName, "",
                          "\"fields\": expected an object {NAME: VALUE}, got " + json::describe(v));
                    continue;
                }
                // Without a type there is no field list to check against, and the missing or
                // unknown type has already been reported.
                if (!out.type) continue;
                for (json::Value f : v) {
                    if (isComment(f.key())) continue;
                    // Fields are stored as the index in the type plus the JSON value. Whether the
                    // value suits the field is not checked at this point.
                    const int index = fieldIndex(*out.type, f.key());
                    if (index < 0)
                        error(path, typeName, std::string(f.key()),
                              "unknown field (" + fieldList(*out.type) + ")");
                    else
                        out.fields.emplace_back(index, f);
                }
            } else {
                error(path, typeName, "",
                      "unknown key '" + std::string(k) +
                          "' (a component has: type, enabled, fields)");
            }
        }
    }

    // Splits each key into child path, component type and field. "Lid/Hinge:Joint.limit" gives
    // childPath "Lid/Hinge", type name "Joint" and field "limit"; "Lid:position" has no dot and is
    // taken as an object property of the child.
    void overrideList(json::Value j, RawObject& out) {
        if (!j.isObject()) {
            error(out.path, "", "overrides",
                  "expected an object {\"Component.field\": VALUE, \"Child/Path:Component.field\": "
                  "VALUE}, got " +
                      json::describe(j));
            return;
        }
        for (json::Value value : j) {
            const std::string key(value.key());
            if (isComment(key)) continue;
            RawOverride ov;
            ov.key = key;
            ov.value = value;
            // The last colon divides the key, so a child name may contain colons itself. Without a
            // colon the child path is empty and the override is for the instance's own root.
            const std::size_t colon = key.rfind(':');
            ov.childPath = colon == std::string::npos ? "" : key.substr(0, colon);
            const std::string rest = colon == std::string::npos ? key : key.substr(colon + 1);
            // Problems name the child the override is aimed at, below this instance's path.
            // Whether such a child exists is not checked here.
            const std::string where =
                ov.childPath.empty() ? out.path : out.path + "/" + ov.childPath;
            const std::size_t dot = rest.find('.');
            if (dot == std::string::npos) {
                // rest goes in without the child path, so property() sees a bare name such as
                // "scale". A Bad value has been reported there; only NotOne needs the message
                // below, and both are left out of the list.
                const Prop prop = property(ov.props, rest, value, where);
                if (prop == Prop::NotOne)
                    error(out.path, "", "overrides",
                          "override '" + key +
                              "': expected 'Component.field', 'Child/Path:Component.field' or an "
                              "object property (name, tag, layer, active, position, rotation, "
                              "scale)");
                if (prop != Prop::Ok) continue;
            } else {
                const std::string typeName = rest.substr(0, dot);
                ov.fieldName = rest.substr(dot + 1);
                ov.type = TypeRegistry::instance().find(typeName);
                if (!ov.type) {
                    error(where, typeName, ov.fieldName,
                          "override '" + key + "': unknown component type");
                    continue;
                }
                ov.field = fieldIndex(*ov.type, ov.fieldName);
                // "enabled" is accepted although it is no registered field: it stands for the
                // component's own switch, and a negative ov.field together with that name marks
                // it. If a type does register a field called "enabled", the index is not negative
                // and that field is meant instead.
                if (ov.field < 0 && ov.fieldName != "enabled") {
                    error(where, typeName, ov.fieldName,
                          "unknown field (" + fieldList(*ov.type) + ")");
                    continue;
                }
                if (ov.field < 0 && !value.isBool()) {
                    error(where, typeName, "enabled",
                          "expected true or false, got " + json::describe(value));
                    continue;
                }
            }
            // Only overrides that passed the checks above get here, in the order the walk met
            // them.
            out.overrides.push_back(std::move(ov));
        }
    }

    File& f_;
    Sink sink_;
    // Ids seen so far in this file. Each shape call makes a new builder, so the same id in two
    // files is not a duplicate.
    std::unordered_set<std::string> ids_;
};

}  // namespace

// Sets found even when the JSON is malformed, since there was text to parse; parsed is set only on
// success. f.display should be filled in beforehand, because problems are labelled with it.
void parseInto(File& f, std::string_view text) {
    f.found = true;
    std::string error;
    std::size_t byte = 0;
    if (f.doc.parse(text, error, byte)) {
        f.parsed = true;
        return;
    }
    AssetProblem p;
    p.file = f.display;
    // Byte 0 means the parser gave no position, so line and column keep their defaults.
    if (byte > 0) std::tie(p.line, p.column) = lineColumn(text, byte);
    p.message = "malformed JSON: " + parseErrorText(error);
    f.problems.push_back(std::move(p));
}

void readInto(File& f, const std::filesystem::path& path, const FileReader& reader) {
    std::string text;
    // An empty reader falls back to the disk. When reading fails, found is not set, which tells an
    // unreadable file from one that was read but is malformed.
    if (!(reader ? reader : FileReader(readFileFromDisk))(path, text)) {
        AssetProblem p;
        p.file = f.display;
        p.message = "cannot read the file";
        f.problems.push_back(std::move(p));
        return;
    }
    parseInto(f, text);
}

// Needs a File whose doc has been parsed, as the walk starts from its root.
void readSceneShape(File& f) {
    RawBuilder(f).scene();
}

// defaultName is used only when the prefab's root gives neither a "name" nor a "prefab" string to
// take a name from.
void readPrefabShape(File& f, const std::string& defaultName) {
    RawBuilder(f).prefab(defaultName);
}

}  // namespace engine::loader
