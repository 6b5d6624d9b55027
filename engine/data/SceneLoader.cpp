#include "engine/data/SceneLoader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <tuple>  // std::tie
#include <unordered_set>

#include "engine/core/AssetPath.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/data/JsonTree.h"
#include "engine/data/SceneSettingsJson.h"
#include "engine/math/Math.h"

namespace engine {

// ---------------------------------------------------------------- raw file contents
// What a file says, checked for shape, types and field names, but with values still JSON:
// values are converted per use, because references resolve differently in every prefab instance.

namespace dataimpl {

struct ObjectProps {
    std::optional<std::string> name;
    std::optional<std::string> tag;
    std::optional<int> layer;
    std::optional<bool> active;
    std::optional<Vec3> position;
    std::optional<Quat> rotation;
    std::optional<Vec3> scale;
};

struct RawComponent {
    const TypeInfo* type = nullptr;  // null: unknown type (already reported)
    std::optional<bool> enabled;
    std::vector<std::pair<int, json::Value>> fields;
};

struct RawOverride {
    std::string key;
    std::string childPath;           // "" for the instance root
    const TypeInfo* type = nullptr;  // null: an object property (props)
    std::string fieldName;
    int field = -1;  // -1 with a type: the behaviour's enabled flag
    json::Value value;
    ObjectProps props;
};

struct RawObject {
    std::string id;
    std::string name;  // as it will be made (before a prefab instance's own name applies)
    ObjectProps props;
    std::vector<RawComponent> components;
    std::vector<RawObject> children;
    std::string prefab;  // non-empty: an instance of this prefab
    std::vector<RawOverride> overrides;
    std::string path;  // inside its own file, for messages
};

}  // namespace dataimpl

using namespace dataimpl;

struct PrefabCache::File {
    std::string display;    // the name in messages
    std::string assetPath;  // as files name it ("prefabs/X.prefab.json"); empty for a scene
    std::string key;        // normalised path: the template cache's key
    std::string pathError;  // the asset path was refused (absolute, leaves the folder, ...)
    bool found = false;     // could be read
    bool parsed = false;    // well-formed JSON
    bool usable = false;    // has the shape of its kind: roots can be expanded
    json::Tree doc;
    AssetProblems problems;  // of the file on its own (JSON, shape, types, field names)
    std::string sceneName;
    std::shared_ptr<const SceneSettings::Impl> settings;
    std::vector<RawObject> roots;
};

struct PrefabCache::Entries {
    std::unordered_map<std::string, std::unique_ptr<File>> byKey;
};

using File = PrefabCache::File;

namespace {

// ---------------------------------------------------------------- helpers

bool isComment(std::string_view key) {
    return key.size() >= 2 && key[0] == '/' && key[1] == '/';
}

// Picks the members of a small JSON object into the named slots, comments skipped; the first key
// that names no slot is returned (empty when every key was known).
std::string_view pickKeys(json::Value object,
                          std::initializer_list<std::pair<std::string_view, json::Value*>> slots) {
    for (json::Value m : object) {
        const std::string_view k = m.key();
        if (isComment(k)) continue;
        const auto slot =
            std::find_if(slots.begin(), slots.end(), [&](const auto& s) { return s.first == k; });
        if (slot == slots.end()) return k;
        *slot->second = m;
    }
    return {};
}

std::optional<int> asInt(json::Value v) {
    if (v.type() == json::Type::Uint) {
        const auto u = v.asUint64();
        if (u > static_cast<std::uint64_t>(INT_MAX)) return std::nullopt;
        return static_cast<int>(u);
    }
    if (v.type() == json::Type::Int) {
        const auto i = v.asInt64();
        if (i < INT_MIN || i > INT_MAX) return std::nullopt;
        return static_cast<int>(i);
    }
    if (v.type() == json::Type::Float) {
        const double d = v.asDouble();
        if (std::floor(d) == d && d >= INT_MIN && d <= INT_MAX) return static_cast<int>(d);
    }
    return std::nullopt;
}

bool readNumbers(json::Value v, float* out, std::size_t n) {
    if (!v.isArray() || v.size() != n) return false;
    std::size_t i = 0;
    for (json::Value e : v) {
        if (!e.isNumber()) return false;
        out[i++] = e.asFloat();
    }
    return true;
}

std::optional<Vec3> asVec3(json::Value v) {
    Vec3 out;
    if (!readNumbers(v, &out.x, 3)) return std::nullopt;
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<Vec4> asColor(json::Value v) {
    if (v.isString()) {
        const std::string_view s = v.str();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return std::nullopt;
        float c[4] = {0, 0, 0, 1};
        for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
            const int hi = hexValue(s[1 + 2 * i]);
            const int lo = hexValue(s[2 + 2 * i]);
            if (hi < 0 || lo < 0) return std::nullopt;
            c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        return Vec4(c[0], c[1], c[2], c[3]);
    }
    Vec4 out(0.0f, 0.0f, 0.0f, 1.0f);
    if (v.isArray() && v.size() == 3 && readNumbers(v, &out.x, 3)) return out;
    if (v.isArray() && v.size() == 4 && readNumbers(v, &out.x, 4)) return out;
    return std::nullopt;
}

std::string prefabStem(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    for (const char* suffix : {".prefab.json", ".json"}) {
        const std::size_t n = std::strlen(suffix);
        if (name.size() > n && name.compare(name.size() - n, n, suffix) == 0)
            return name.substr(0, name.size() - n);
    }
    return name;
}

std::string fileKey(const std::filesystem::path& assetsRoot, const std::string& assetPath) {
    return (assetsRoot / assetPath).lexically_normal().generic_string();
}

int fieldIndex(const TypeInfo& type, std::string_view name) {
    for (std::size_t i = 0; i < type.fields.size(); ++i)
        if (type.fields[i].name == name) return static_cast<int>(i);
    return -1;
}

std::string fieldList(const TypeInfo& type) {
    if (type.fields.empty()) return type.name + " has no fields";
    std::string s = type.name + " has: ";
    for (std::size_t i = 0; i < type.fields.size(); ++i) s += (i ? ", " : "") + type.fields[i].name;
    return s;
}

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

std::string parseErrorText(const std::string& what) {
    // "[json.exception.parse_error.101] parse error at line 2, column 3: syntax error ..."
    std::size_t at = what.find("column ");
    if (at != std::string::npos) at = what.find(": ", at);
    if (at != std::string::npos) return what.substr(at + 2);
    at = what.find("] ");
    return at == std::string::npos ? what : what.substr(at + 2);
}

// Problems of one parse, each reported once (a prefab's problem repeats in every instance).
class Sink {
public:
    explicit Sink(AssetProblems& out) : out_(out) {}
    void add(AssetProblem p) {
        if (!seen_.insert(p.describe()).second) return;
        if (p.isError()) ++errors_;
        out_.push_back(std::move(p));
    }
    void add(const std::string& file, const std::string& path, const std::string& component,
             const std::string& field, std::string message) {
        AssetProblem p;
        p.file = file;
        p.objectPath = path;
        p.component = component;
        p.field = field;
        p.message = std::move(message);
        add(std::move(p));
    }
    void addAll(const AssetProblems& problems) {
        for (const AssetProblem& p : problems) add(p);
    }
    std::size_t errors() const { return errors_; }

private:
    AssetProblems& out_;
    std::unordered_set<std::string> seen_;
    std::size_t errors_ = 0;
};

// ---------------------------------------------------------------- raw building

constexpr const char* kObjectKeys =
    "id, name, tag, layer, active, position, rotation, scale, components, children; "
    "a prefab instance also: prefab, overrides";
// Deeper trees are refused rather than risking the (worker's) stack.
constexpr int kMaxDepth = 200;

constexpr const char* kReferenceForms = "{\"ref\": ID}, {\"prefab\": PATH} or null";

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
                haveName = true;
                if (v.isString() && !v.str().empty())
                    f_.sceneName = v.string();
                else
                    error("", "", "scene",
                          "expected the scene's name (a string), got " + json::describe(v));
            } else if (k == "settings") {
                if (v.isObject()) {
                    auto impl = std::make_shared<SceneSettings::Impl>();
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
        f_.usable = true;
    }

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

    enum class Prop { NotOne, Ok, Bad };
    // Whether `key` is an object property, and whether its value was good.
    Prop property(ObjectProps& props, std::string_view keyView, json::Value v,
                  const std::string& path) {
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
            if (!p) return bad(path, key, "expected [x, y, z], got " + json::describe(v));
            props.position = *p;
        } else if (key == "rotation") {
            const auto e = asVec3(v);
            if (!e)
                return bad(path, key,
                           "expected Euler angles in degrees [x, y, z], got " + json::describe(v));
            props.rotation = math::fromEuler(*e);
        } else if (key == "scale") {
            if (auto sc = asVec3(v))
                props.scale = *sc;
            else if (v.isNumber())
                props.scale = Vec3(v.asFloat());
            else
                return bad(path, key, "expected [x, y, z] or one number, got " + json::describe(v));
        } else {
            return Prop::NotOne;
        }
        return Prop::Ok;
    }

    Prop bad(const std::string& path, const std::string& key, std::string msg) {
        error(path, "", key, std::move(msg));
        return Prop::Bad;
    }

    void object(json::Value j, RawObject& out, const std::string& parentPath,
                const std::string& defaultName, int depth = 0) {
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
        if (overrides.valid()) {
            if (out.prefab.empty())
                error(out.path, "", "overrides",
                      "overrides are only for prefab instances (add \"prefab\": PATH)");
            else
                overrideList(overrides, out);
        }
    }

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
                if (!out.type) continue;
                for (json::Value f : v) {
                    if (isComment(f.key())) continue;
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
            const std::size_t colon = key.rfind(':');
            ov.childPath = colon == std::string::npos ? "" : key.substr(0, colon);
            const std::string rest = colon == std::string::npos ? key : key.substr(colon + 1);
            const std::string where =
                ov.childPath.empty() ? out.path : out.path + "/" + ov.childPath;
            const std::size_t dot = rest.find('.');
            if (dot == std::string::npos) {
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
            out.overrides.push_back(std::move(ov));
        }
    }

    File& f_;
    Sink sink_;
    std::unordered_set<std::string> ids_;
};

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
    if (byte > 0) std::tie(p.line, p.column) = lineColumn(text, byte);
    p.message = "malformed JSON: " + parseErrorText(error);
    f.problems.push_back(std::move(p));
}

void readInto(File& f, const std::filesystem::path& path, const FileReader& reader) {
    std::string text;
    if (!(reader ? reader : FileReader(readFileFromDisk))(path, text)) {
        AssetProblem p;
        p.file = f.display;
        p.message = "cannot read the file";
        f.problems.push_back(std::move(p));
        return;
    }
    parseInto(f, text);
}

// ---------------------------------------------------------------- expansion

std::string missingPrefab(const File& pf, const std::string& path) {
    if (!pf.pathError.empty()) return "prefab path '" + path + "': " + pf.pathError;
    return "prefab file '" + path + "' not found (" + pf.display + ")";
}

// Where a value is, for messages. Element and binding indices are spelled out only when a
// message is made: most values are fine.
struct Ctx {
    const std::string& file;
    const std::string& path;
    std::string_view component;
    std::string_view field;
    int element = -1;  // in an array field
    int binding = -1;  // in an event

    std::string fieldName() const {
        std::string name(field);
        if (element >= 0) name += "[" + std::to_string(element) + "]";
        if (binding >= 0) name += "[" + std::to_string(binding) + "]";
        return name;
    }
};

class Expander {
public:
    Expander(PrefabCache& cache, Sink& sink, SceneDescription& desc)
        : cache_(cache), sink_(sink), d_(desc) {}

    int newScope(const File& file) {
        scopes_.push_back(Scope{&file, {}});
        return static_cast<int>(scopes_.size()) - 1;
    }

    // A root or child of the file that `scope` belongs to; -1 when it could not be made.
    int expand(const RawObject& raw, int parent, int scope) {
        if (!raw.prefab.empty()) return expandInstance(raw, parent, scope);
        const int index = newObject(parent);
        ObjectDesc& o = obj(index);
        o.name = raw.name;
        applyProps(index, raw.props);
        if (!raw.id.empty()) scopes_[static_cast<std::size_t>(scope)].ids[raw.id] = index;
        addComponents(index, raw.components, scope, raw.path);
        for (const RawObject& child : raw.children) expand(child, index, scope);
        return index;
    }

    // A prefab file's root as its own description (tools, templates by hand).
    int expandPrefabRoot(const File& file) {
        stack_ = {&file};
        const int root = expand(file.roots[0], -1, newScope(file));
        stack_.clear();
        return root;
    }

    // Converts every field value; templates that fields name are expanded on the way.
    void finish() {
        for (std::size_t i = 0; i < pending_.size(); ++i) {
            const Pending p = pending_[i];  // the list grows while templates expand
            convert(p);
        }
        for (ObjectDesc& o : d_.objects)
            for (ComponentDesc& c : o.components)
                std::stable_sort(c.fields.begin(), c.fields.end(),
                                 [](const FieldValue& a, const FieldValue& b) {
                                     return a.fieldIndex < b.fieldIndex;
                                 });
    }

private:
    struct Scope {
        const File* file;
        std::unordered_map<std::string, int> ids;
    };
    struct Pending {
        int object;
        int component;
        int field;
        json::Value value;
        int scope;
        const std::string* path;  // in the file of `scope`; owned by the raw file or paths_
    };

    ObjectDesc& obj(int i) { return d_.objects[static_cast<std::size_t>(i)]; }
    const File& fileOf(int scope) const { return *scopes_[static_cast<std::size_t>(scope)].file; }

    void error(const Ctx& c, std::string msg) {
        sink_.add(c.file, c.path, std::string(c.component), c.fieldName(), std::move(msg));
    }

    int newObject(int parent) {
        const int index = static_cast<int>(d_.objects.size());
        d_.objects.emplace_back();
        d_.objects.back().parent = parent;
        if (parent >= 0) obj(parent).children.push_back(index);
        return index;
    }

    void applyProps(int index, const ObjectProps& p) {
        ObjectDesc& o = obj(index);
        if (p.name) o.name = *p.name;
        if (p.tag) o.tag = *p.tag;
        if (p.layer) o.layer = *p.layer;
        if (p.active) o.active = *p.active;
        if (p.position) o.position = *p.position;
        if (p.rotation) o.rotation = *p.rotation;
        if (p.scale) o.scale = *p.scale;
    }

    void addComponents(int index, const std::vector<RawComponent>& comps, int scope,
                       const std::string& path) {
        for (const RawComponent& rc : comps) {
            if (!rc.type || !rc.type->create) continue;
            ComponentDesc cd;
            cd.type = rc.type;
            cd.enabled = rc.enabled.value_or(true);
            cd.fields.reserve(rc.fields.size());
            obj(index).components.push_back(std::move(cd));
            const int ci = static_cast<int>(obj(index).components.size()) - 1;
            for (const auto& [field, value] : rc.fields)
                pending_.push_back({index, ci, field, value, scope, &path});
        }
    }

    // An override replaces the prefab's value. Everything it can target was added since the
    // instance began (`from`), so only that part of the list is searched.
    void setOverride(Pending p, std::size_t from) {
        for (std::size_t i = from; i < pending_.size(); ++i) {
            Pending& q = pending_[i];
            if (q.object == p.object && q.component == p.component && q.field == p.field) {
                q = p;
                return;
            }
        }
        pending_.push_back(p);
    }

    int findChild(int from, std::string_view path) const {
        int at = from;
        while (!path.empty() && at >= 0) {
            const std::size_t slash = path.find('/');
            const std::string_view head = path.substr(0, slash);
            int next = -1;
            for (int c : d_.objects[static_cast<std::size_t>(at)].children)
                if (d_.objects[static_cast<std::size_t>(c)].name == head) {
                    next = c;
                    break;
                }
            at = next;
            path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        }
        return at;
    }

    int expandInstance(const RawObject& raw, int parent, int scope) {
        const File& here = fileOf(scope);
        const Ctx ctx{here.display, raw.path, "", "prefab"};
        const File& pf = cache_.get(raw.prefab);
        if (!pf.found) {
            error(ctx, missingPrefab(pf, raw.prefab));
            return -1;
        }
        sink_.addAll(pf.problems);
        if (!pf.usable || pf.roots.empty()) {
            error(ctx, "prefab '" + raw.prefab + "' cannot be used: it has errors");
            return -1;
        }
        if (std::find(stack_.begin(), stack_.end(), &pf) != stack_.end()) {
            std::string chain;
            for (const File* f : stack_) chain += f->assetPath + " -> ";
            error(ctx, "prefab cycle: " + chain + pf.assetPath);
            return -1;
        }
        stack_.push_back(&pf);
        const std::size_t firstPending = pending_.size();
        const int root = expand(pf.roots[0], parent, newScope(pf));
        stack_.pop_back();
        if (root < 0) return -1;

        applyProps(root, raw.props);
        if (!raw.id.empty()) scopes_[static_cast<std::size_t>(scope)].ids[raw.id] = root;
        addComponents(root, raw.components, scope, raw.path);
        for (const RawOverride& ov : raw.overrides)
            applyOverride(root, raw, ov, scope, here, firstPending);
        for (const RawObject& child : raw.children) expand(child, root, scope);
        return root;
    }

    void applyOverride(int root, const RawObject& raw, const RawOverride& ov, int scope,
                       const File& here, std::size_t firstPending) {
        const std::string& where =
            ov.childPath.empty() ? raw.path : paths_.emplace_back(raw.path + "/" + ov.childPath);
        const int target = ov.childPath.empty() ? root : findChild(root, ov.childPath);
        if (target < 0) {
            error(Ctx{here.display, raw.path, "", "overrides"},
                  "override '" + ov.key + "': prefab '" + raw.prefab + "' has no object '" +
                      ov.childPath + "'");
            return;
        }
        if (!ov.type) {
            applyProps(target, ov.props);
            return;
        }
        const Ctx ctx{here.display, where, ov.type->name, ov.fieldName};
        ObjectDesc& o = obj(target);
        int ci = -1;
        for (std::size_t i = 0; i < o.components.size(); ++i)
            if (o.components[i].type->isA(*ov.type)) {
                ci = static_cast<int>(i);
                break;
            }
        if (ci < 0) {
            error(ctx,
                  "override '" + ov.key + "': the object has no " + ov.type->name + " component");
            return;
        }
        const TypeInfo& actual = *o.components[static_cast<std::size_t>(ci)].type;
        const int field = fieldIndex(actual, ov.fieldName);
        if (field < 0) {
            o.components[static_cast<std::size_t>(ci)].enabled = ov.value.asBool();
            return;
        }
        setOverride({target, ci, field, ov.value, scope, &where}, firstPending);
    }

    int ensureTemplate(const std::string& path, const Ctx& ctx) {
        const File& pf = cache_.get(path);
        if (auto it = templates_.find(pf.key); it != templates_.end()) return it->second;
        templates_[pf.key] = -1;
        if (!pf.found) {
            error(ctx, missingPrefab(pf, path));
            return -1;
        }
        sink_.addAll(pf.problems);
        if (!pf.usable || pf.roots.empty()) {
            error(ctx, "prefab '" + path + "' cannot be used: it has errors");
            return -1;
        }
        const int root = expandPrefabRoot(pf);
        if (root < 0) return -1;
        d_.templates.push_back({path, pf.key, root, static_cast<int>(d_.objects.size())});
        templates_[pf.key] = root;
        return root;
    }

    // ---------------------------------------------------------------- values

    void convert(const Pending& p) {
        const ComponentDesc& cd = obj(p.object).components[static_cast<std::size_t>(p.component)];
        const TypeInfo* type = cd.type;
        const FieldInfo& f = type->fields[static_cast<std::size_t>(p.field)];
        Ctx ctx{fileOf(p.scope).display, *p.path, type->name, f.name};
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
                ec.element = static_cast<int>(i++);
                if (auto e = element(f, item, p.scope, ec))
                    fv.elements.push_back(std::move(*e));
                else
                    ok = false;
            }
        } else if (auto e = element(f, v, p.scope, ctx)) {
            fv.elements.push_back(std::move(*e));
        } else {
            ok = false;
        }
        // Templates may have been expanded above: look the component up again.
        if (ok)
            obj(p.object).components[static_cast<std::size_t>(p.component)].fields.push_back(
                std::move(fv));
    }

    template <class T>
    static std::optional<ElementValue> held(T value) {
        return ElementValue(std::in_place_type<T>, std::move(value));
    }

    std::optional<ElementValue> element(const FieldInfo& f, json::Value v, int scope,
                                        const Ctx& ctx) {
        auto expected = [&](const std::string& what) -> std::optional<ElementValue> {
            error(ctx, "expected " + what + ", got " + json::describe(v));
            return std::nullopt;
        };
        switch (f.kind) {
            case FieldKind::Int:
                if (auto i = asInt(v)) return held<int>(*i);
                return expected("an integer");
            case FieldKind::Float:
                if (v.isNumber()) return held<float>(v.asFloat());
                return expected("a number");
            case FieldKind::Bool:
                if (v.isBool()) return held<bool>(v.asBool());
                return expected("true or false");
            case FieldKind::String:
                if (v.isString()) return held<std::string>(v.string());
                return expected("a string");
            case FieldKind::Vec2: {
                Vec2 out;
                if (readNumbers(v, &out.x, 2)) return held<Vec2>(out);
                return expected("[x, y]");
            }
            case FieldKind::Vec3:
                if (auto out = asVec3(v)) return held<Vec3>(*out);
                return expected("[x, y, z]");
            case FieldKind::Vec4: {
                Vec4 out;
                if (readNumbers(v, &out.x, 4)) return held<Vec4>(out);
                return expected("[x, y, z, w]");
            }
            case FieldKind::Color:
                if (auto c = asColor(v)) return held<Vec4>(*c);
                return expected("a colour [r, g, b, a] (0..1) or \"#RRGGBB[AA]\"");
            case FieldKind::Quat:
                if (auto e = asVec3(v)) return held<Quat>(math::fromEuler(*e));
                return expected("Euler angles in degrees [x, y, z]");
            case FieldKind::Enum: {
                const auto& names = f.enumNames;
                if (v.isString()) {
                    auto it = std::find(names.begin(), names.end(), v.str());
                    if (it != names.end()) return held<int>(static_cast<int>(it - names.begin()));
                } else if (auto i = asInt(v);
                           i &&
                           (names.empty() || (*i >= 0 && *i < static_cast<int>(names.size())))) {
                    return held<int>(*i);
                }
                std::string list;
                for (std::size_t i = 0; i < names.size(); ++i) list += (i ? ", " : "") + names[i];
                return expected(names.empty() ? std::string("an integer") : "one of: " + list);
            }
            case FieldKind::ObjectRef:
            case FieldKind::TransformRef:
            case FieldKind::ComponentRef:
                if (auto l = link(v, f.kind,
                                  f.kind == FieldKind::ComponentRef ? f.refTypeInfo() : nullptr,
                                  scope, ctx, true))
                    return held<ObjectLink>(*l);
                return std::nullopt;
            case FieldKind::Event:
                if (auto b = bindings(v, scope, ctx))
                    return held<std::vector<BindingDesc>>(std::move(*b));
                return std::nullopt;
        }
        return std::nullopt;
    }

    std::optional<ObjectLink> link(json::Value v, FieldKind kind, const TypeInfo* refType,
                                   int scope, const Ctx& ctx, bool allowTemplate) {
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
            const std::string id(text.substr(0, slash));
            const auto& ids = scopes_[static_cast<std::size_t>(scope)].ids;
            auto it = ids.find(id);
            if (it == ids.end()) {
                error(ctx, "dangling reference: no object with id '" + id + "' in this file");
                return std::nullopt;
            }
            out.object = it->second;
            if (slash != std::string_view::npos) {
                out.object = findChild(it->second, text.substr(slash + 1));
                if (out.object < 0) {
                    error(ctx, "dangling reference: object '" + id + "' has no child '" +
                                   std::string(text.substr(slash + 1)) + "'");
                    return std::nullopt;
                }
            }
        } else {
            if (!allowTemplate) {
                error(ctx, "expected {\"ref\": ID}: a prefab template cannot be the target here");
                return std::nullopt;
            }
            if (!prefab.isString() || prefab.str().empty()) {
                error(ctx, "\"prefab\": expected a prefab path, got " + json::describe(prefab));
                return std::nullopt;
            }
            out.object = ensureTemplate(prefab.string(), ctx);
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
            if (!named->isA(*wanted)) {
                error(ctx, "\"component\": " + named->name + " is not a " + wanted->name);
                return std::nullopt;
            }
            wanted = named;
        }
        const auto& comps = obj(out.object).components;
        for (std::size_t i = 0; i < comps.size(); ++i)
            if (comps[i].type->isA(*wanted)) {
                out.component = static_cast<int>(i);
                return out;
            }
        error(ctx, "dangling reference: object '" + d_.pathOf(out.object) + "' has no " +
                       wanted->name + " component");
        return std::nullopt;
    }

    std::optional<std::vector<BindingDesc>> bindings(json::Value v, int scope, const Ctx& ctx) {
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
            if (auto b = binding(item, scope, bc))
                out.push_back(std::move(*b));
            else
                ok = false;
        }
        if (!ok) return std::nullopt;
        return out;
    }

    std::optional<BindingDesc> binding(json::Value v, int scope, const Ctx& ctx) {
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
        auto l = link(target, FieldKind::ObjectRef, nullptr, scope, ctx, false);
        if (!l) return std::nullopt;
        if (l->isNull()) {
            error(ctx, "\"target\": expected {\"ref\": ID}, got null");
            return std::nullopt;
        }
        const TypeInfo* type =
            component.isString() ? TypeRegistry::instance().find(component.string()) : nullptr;
        if (!type) {
            error(ctx, "\"component\": expected a registered type name, got " +
                           json::describe(component));
            return std::nullopt;
        }
        const OperationInfo* op =
            operation.isString() ? type->operation(operation.string()) : nullptr;
        if (!op) {
            std::string list;
            for (const OperationInfo& o : type->operations)
                list += (list.empty() ? "" : ", ") + o.name;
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
        if (arg.valid() && !arg.isNull()) {
            const std::string what = type->name + "." + op->name;
            switch (op->arg) {
                case ArgKind::None:
                    error(ctx, "\"arg\": " + what + " takes no argument");
                    return std::nullopt;
                case ArgKind::Int:
                    if (auto i = asInt(arg)) {
                        b.argument = *i;
                        break;
                    }
                    error(ctx,
                          "\"arg\": " + what + " takes an integer, got " + json::describe(arg));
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
                    error(ctx,
                          "\"arg\": " + what + " takes true or false, got " + json::describe(arg));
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
        for (const ComponentDesc& c : obj(b.target).components)
            hasComponent = hasComponent || c.type->isA(*type);
        if (!hasComponent) {
            error(ctx, "\"target\": object '" + d_.pathOf(b.target) + "' has no " + type->name +
                           " component");
            return std::nullopt;
        }
        return b;
    }

    PrefabCache& cache_;
    Sink& sink_;
    SceneDescription& d_;
    std::deque<Scope> scopes_;
    std::vector<Pending> pending_;
    std::deque<std::string> paths_;   // object paths of overrides, for messages
    std::vector<const File*> stack_;  // prefab instances being expanded, outermost first
    std::unordered_map<std::string, int> templates_;
};

std::filesystem::path defaultAssetsRoot(const std::filesystem::path& file) {
    const std::filesystem::path dir = file.parent_path();
    return dir.has_parent_path() ? dir.parent_path() : std::filesystem::path(".");
}

SceneDescription describeScene(File& file, AssetProblems& problems, PrefabCache& cache) {
    RawBuilder(file).scene();
    SceneDescription d;
    d.file = file.display;
    d.sceneName = file.sceneName;
    if (file.settings) d.settings = SceneSettings(file.settings);
    Sink sink(problems);
    sink.addAll(file.problems);
    if (file.usable) {
        Expander ex(cache, sink, d);
        const int scope = ex.newScope(file);
        for (const RawObject& raw : file.roots)
            if (const int root = ex.expand(raw, -1, scope); root >= 0) d.roots.push_back(root);
        ex.finish();
    }
    d.ok = sink.errors() == 0;
    return d;
}

}  // namespace

// ---------------------------------------------------------------- files and the cache

bool readFileFromDisk(const std::filesystem::path& path, std::string& text) {
    std::string error;
    return readRegularFile(path, text, error);
}

PrefabCache::PrefabCache(std::filesystem::path assetsRoot, FileReader reader)
    : assetsRoot_(std::move(assetsRoot)),
      reader_(std::move(reader)),
      entries_(std::make_unique<Entries>()) {}

PrefabCache::~PrefabCache() = default;

const PrefabCache::File& PrefabCache::get(const std::string& assetPath) {
    const std::string key = fileKey(assetsRoot_, assetPath);
    auto& slot = entries_->byKey[key];
    if (slot) return *slot;
    slot = std::make_unique<File>();
    File& f = *slot;
    f.display = key;
    f.assetPath = assetPath;
    f.key = key;
    std::string why;
    if (!resolveAssetPath(assetsRoot_, assetPath, why)) {
        f.display = assetPath;
        f.pathError = std::move(why);
        return f;
    }
    readInto(f, key, reader_);
    std::error_code ec;
    if (!f.found && std::filesystem::exists(key, ec)) {
        // There, but refused: say why (a directory, a FIFO, too large) rather than "not found".
        std::string text;
        if (!readRegularFile(key, text, why)) f.pathError = why;
    }
    if (f.parsed) RawBuilder(f).prefab(prefabStem(assetPath));
    return f;
}

namespace {

// Scene files are the big ones. Their node buffers stay with the thread (in the game: the
// loading worker) from one parse to the next, instead of being freed and faulted in afresh.
// The largest scene's tree stays allocated; prefab trees live only as long as their cache.
class ScratchTree {
public:
    explicit ScratchTree(File& file) : file_(file) { file_.doc = std::move(spare()); }
    ~ScratchTree() { spare() = std::move(file_.doc); }
    ScratchTree(const ScratchTree&) = delete;
    ScratchTree& operator=(const ScratchTree&) = delete;

private:
    static json::Tree& spare() {
        thread_local json::Tree tree;
        return tree;
    }
    File& file_;
};

}  // namespace

SceneDescription parseSceneText(const std::string& text, const std::string& displayName,
                                AssetProblems& problems, const ParseOptions& options) {
    const std::filesystem::path root =
        options.assetsRoot.empty() ? std::filesystem::path(".") : options.assetsRoot;
    std::optional<PrefabCache> local;
    PrefabCache& cache =
        options.cache ? *options.cache
                      : local.emplace(root, options.reader ? options.reader : readFileFromDisk);
    File f;
    const ScratchTree scratch(f);
    f.display = displayName;
    parseInto(f, text);
    if (!f.parsed) {
        Sink(problems).addAll(f.problems);
        SceneDescription d;
        d.file = displayName;
        return d;
    }
    return describeScene(f, problems, cache);
}

SceneDescription parseSceneFile(const std::filesystem::path& file, AssetProblems& problems,
                                const ParseOptions& options) {
    const std::filesystem::path root =
        options.assetsRoot.empty() ? defaultAssetsRoot(file) : options.assetsRoot;
    std::optional<PrefabCache> local;
    PrefabCache& cache =
        options.cache ? *options.cache
                      : local.emplace(root, options.reader ? options.reader : readFileFromDisk);
    File f;
    const ScratchTree scratch(f);
    f.display = file.generic_string();
    readInto(f, file, options.reader);
    if (!f.parsed) {
        Sink(problems).addAll(f.problems);
        SceneDescription d;
        d.file = f.display;
        return d;
    }
    return describeScene(f, problems, cache);
}

SceneDescription parsePrefabFile(const std::string& assetPath, AssetProblems& problems,
                                 const ParseOptions& options) {
    std::optional<PrefabCache> local;
    PrefabCache& cache =
        options.cache
            ? *options.cache
            : local.emplace(options.assetsRoot, options.reader ? options.reader : readFileFromDisk);
    const File& f = cache.get(assetPath);
    SceneDescription d;
    d.file = f.display;
    Sink sink(problems);
    sink.addAll(f.problems);
    if (f.usable && !f.roots.empty()) {
        Expander ex(cache, sink, d);
        if (const int root = ex.expandPrefabRoot(f); root >= 0) d.roots.push_back(root);
        ex.finish();
    }
    d.ok = sink.errors() == 0 && !d.roots.empty();
    return d;
}

// ---------------------------------------------------------------- instantiation

namespace {

// Templates live as long as the world: objects kept across scene loads may hold them.
struct TemplateCacheService {
    std::unordered_map<std::string, Ref<GameObject>> byFile;
};

TemplateCacheService& templateCache(World& world) {
    if (auto* s = world.service<TemplateCacheService>()) return *s;
    return world.setService(std::make_shared<TemplateCacheService>());
}

struct Built {
    std::vector<GameObject*> objects;
    std::vector<std::vector<Component*>> components;
};

Component* componentOf(const SceneDescription& d, const Built& b, const ObjectLink& l) {
    const auto o = static_cast<std::size_t>(l.object);
    GameObject* go = b.objects[o];
    if (!go || l.component < 0) return nullptr;
    const auto ci = static_cast<std::size_t>(l.component);
    if (ci < b.components[o].size()) return b.components[o][ci];
    // A template made by an earlier load: the same occurrence of the type on it.
    const auto& descs = d.objects[o].components;
    int occurrence = 0;
    for (std::size_t k = 0; k < ci; ++k) occurrence += descs[k].type == descs[ci].type ? 1 : 0;
    for (const auto& c : go->components())
        if (TypeRegistry::instance().of(*c) == descs[ci].type && occurrence-- == 0) return c.get();
    return nullptr;
}

void writeElement(const FieldInfo& f, void* p, const ElementValue& e, const SceneDescription& d,
                  const Built& b) {
    switch (f.kind) {
        case FieldKind::Int:
            if (auto* v = std::get_if<int>(&e)) *static_cast<int*>(p) = *v;
            break;
        case FieldKind::Enum:
            if (auto* v = std::get_if<int>(&e)) std::memcpy(p, v, sizeof(int));
            break;
        case FieldKind::Float:
            if (auto* v = std::get_if<float>(&e)) *static_cast<float*>(p) = *v;
            break;
        case FieldKind::Bool:
            if (auto* v = std::get_if<bool>(&e)) *static_cast<bool*>(p) = *v;
            break;
        case FieldKind::String:
            if (auto* v = std::get_if<std::string>(&e)) *static_cast<std::string*>(p) = *v;
            break;
        case FieldKind::Vec2:
            if (auto* v = std::get_if<Vec2>(&e)) *static_cast<Vec2*>(p) = *v;
            break;
        case FieldKind::Vec3:
            if (auto* v = std::get_if<Vec3>(&e)) *static_cast<Vec3*>(p) = *v;
            break;
        case FieldKind::Vec4:
        case FieldKind::Color:
            if (auto* v = std::get_if<Vec4>(&e)) *static_cast<Vec4*>(p) = *v;
            break;
        case FieldKind::Quat:
            if (auto* v = std::get_if<Quat>(&e)) *static_cast<Quat*>(p) = *v;
            break;
        case FieldKind::ObjectRef:
        case FieldKind::TransformRef:
        case FieldKind::ComponentRef: {
            const auto* l = std::get_if<ObjectLink>(&e);
            if (!l) break;
            RefBase& ref = *static_cast<RefBase*>(p);
            GameObject* go = l->isNull() ? nullptr : b.objects[static_cast<std::size_t>(l->object)];
            if (!go)
                ref.reset();
            else if (f.kind == FieldKind::ObjectRef)
                ref.assign(go);
            else if (f.kind == FieldKind::TransformRef)
                ref.assign(&go->transform());
            else
                ref.assign(componentOf(d, b, *l));
            break;
        }
        case FieldKind::Event: {
            const auto* list = std::get_if<std::vector<BindingDesc>>(&e);
            if (!list) break;
            Event& ev = *static_cast<Event*>(p);
            ev.bindings.clear();
            for (const BindingDesc& bd : *list) {
                OperationBinding ob;
                ob.target = Ref<GameObject>(b.objects[static_cast<std::size_t>(bd.target)]);
                ob.component = bd.component;
                ob.operation = bd.operation;
                ob.argument = bd.argument;
                ev.bindings.push_back(std::move(ob));
            }
            break;
        }
    }
}

// Makes every object of the description unborn (templates that this world already has are
// reused), fills the fields and records new templates. Nothing is brought to life here.
void build(World& world, const SceneDescription& d, Transform* parent, Built& b) {
    TemplateCacheService& cache = templateCache(world);
    const std::size_t n = d.objects.size();
    b.objects.assign(n, nullptr);
    b.components.assign(n, {});
    std::vector<char> skip(n, 0);
    std::vector<char> templateRoot(n, 0);
    for (const TemplateDesc& t : d.templates) {
        templateRoot[static_cast<std::size_t>(t.root)] = 1;
        auto it = cache.byFile.find(t.file);
        if (it == cache.byFile.end() || !it->second) continue;
        b.objects[static_cast<std::size_t>(t.root)] = it->second.get();
        std::fill(skip.begin() + t.root, skip.begin() + t.end, 1);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (skip[i]) continue;
        const ObjectDesc& o = d.objects[i];
        Transform* p = o.parent >= 0 ? &b.objects[static_cast<std::size_t>(o.parent)]->transform()
                                     : (templateRoot[i] ? nullptr : parent);
        GameObject& go = world.createUnborn(o.name, p);
        go.setTag(o.tag);
        go.setLayer(o.layer);
        if (!o.active) go.setActive(false);
        Transform& t = go.transform();
        t.setLocalPosition(o.position);
        t.setLocalRotation(o.rotation);
        t.setLocalScale(o.scale);
        b.objects[i] = &go;
        auto& made = b.components[i];
        made.reserve(o.components.size());
        for (const ComponentDesc& cd : o.components) {
            std::unique_ptr<Component> c = cd.type->create();
            // Before life: a disabled behaviour wakes but is not enabled.
            if (auto* beh = componentCast<Behaviour>(c.get()))
                beh->setEnabled(cd.enabled);
            else if (!cd.enabled)
                Log::warning(d.file + ": " + d.pathOf(static_cast<int>(i)) + ": " + cd.type->name +
                             " is not a behaviour: \"enabled\": false has no effect");
            made.push_back(&go.attachComponent(std::move(c)));
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (skip[i]) continue;
        const auto& descs = d.objects[i].components;
        for (std::size_t k = 0; k < descs.size(); ++k) {
            Component& c = *b.components[i][k];
            for (const FieldValue& v : descs[k].fields) {
                const FieldInfo& f = descs[k].fieldInfo(v);
                if (f.isArray) {
                    f.resize(c, v.elements.size());
                    for (std::size_t e = 0; e < v.elements.size(); ++e)
                        writeElement(f, f.element(c, e), v.elements[e], d, b);
                } else if (!v.elements.empty()) {
                    writeElement(f, f.address(c), v.elements[0], d, b);
                }
            }
        }
    }
    for (const TemplateDesc& t : d.templates)
        if (!skip[static_cast<std::size_t>(t.root)])
            cache.byFile[t.file] = Ref<GameObject>(b.objects[static_cast<std::size_t>(t.root)]);
}

}  // namespace

bool instantiateScene(World& world, const SceneDescription& description, AssetProblems& problems,
                      std::vector<GameObject*>* roots) {
    if (!description.ok) {
        AssetProblem p;
        p.file = description.file;
        p.message = "not instantiated: the file has errors";
        problems.push_back(std::move(p));
        return false;
    }
    Built b;
    build(world, description, nullptr, b);
    for (int r : description.roots) {
        GameObject& root = *b.objects[static_cast<std::size_t>(r)];
        world.bringToLife(root);
        if (roots) roots->push_back(&root);
    }
    return true;
}

GameObject* instantiatePrefabFile(World& world, const std::filesystem::path& assetsRoot,
                                  const std::string& assetPath, AssetProblems& problems,
                                  Transform* parent) {
    ParseOptions options;
    options.assetsRoot = assetsRoot;
    const SceneDescription d = parsePrefabFile(assetPath, problems, options);
    if (!d.ok) return nullptr;
    Built b;
    build(world, d, parent, b);
    GameObject& root = *b.objects[static_cast<std::size_t>(d.roots[0])];
    world.bringToLife(root);
    return &root;
}

GameObject* prefabTemplate(World& world, const std::filesystem::path& assetsRoot,
                           const std::string& assetPath, AssetProblems& problems) {
    TemplateCacheService& cache = templateCache(world);
    const std::string key = fileKey(assetsRoot, assetPath);
    if (auto it = cache.byFile.find(key); it != cache.byFile.end() && it->second)
        return it->second.get();
    ParseOptions options;
    options.assetsRoot = assetsRoot;
    const SceneDescription d = parsePrefabFile(assetPath, problems, options);
    if (!d.ok) return nullptr;
    Built b;
    build(world, d, nullptr, b);
    GameObject* root = b.objects[static_cast<std::size_t>(d.roots[0])];
    cache.byFile[key] = Ref<GameObject>(root);
    return root;
}

}  // namespace engine
