#pragma once
// Engine-internal: what the loader's stages share (SceneSyntax, PrefabExpansion, FieldDecoding,
// FieldCodecs, SceneBuilding): where a problem is, the collected problems, and readers of the
// JSON shapes that several stages accept.

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "engine/core/TypeRegistry.h"
#include "engine/data/AssetProblem.h"
#include "engine/data/JsonTree.h"
#include "engine/math/Types.h"

namespace engine::loader {

// Deeper trees are refused rather than risking the (worker's) stack.
inline constexpr int kMaxDepth = 200;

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

// ---------------------------------------------------------------- JSON shapes

inline bool isComment(std::string_view key) {
    return key.size() >= 2 && key[0] == '/' && key[1] == '/';
}

// Picks the members of a small JSON object into the named slots, comments skipped; the first key
// that names no slot is returned (empty when every key was known).
inline std::string_view pickKeys(
    json::Value object, std::initializer_list<std::pair<std::string_view, json::Value*>> slots) {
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

inline std::optional<int> asInt(json::Value v) {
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

inline bool readNumbers(json::Value v, float* out, std::size_t n) {
    if (!v.isArray() || v.size() != n) return false;
    std::size_t i = 0;
    for (json::Value e : v) {
        if (!e.isNumber()) return false;
        out[i] = e.asFloat();
        if (!std::isfinite(out[i++])) return false;  // 1e308 is no float
    }
    return true;
}

inline std::optional<Vec3> asVec3(json::Value v) {
    Vec3 out;
    if (!readNumbers(v, &out.x, 3)) return std::nullopt;
    return out;
}

inline int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

inline std::optional<Vec4> asColor(json::Value v) {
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

// " (a number beyond a float's range)" when `v` holds one (itself or as an element), for
// messages that would otherwise call [1e308, 0, 0] simply "an array of 3".
inline std::string outOfFloatRange(json::Value v) {
    auto beyond = [](json::Value n) { return n.isNumber() && !std::isfinite(n.asFloat()); };
    bool any = beyond(v);
    for (json::Value e : v) any = any || beyond(e);
    return any ? " (a number beyond a float's range)" : "";
}

inline int fieldIndex(const TypeInfo& type, std::string_view name) {
    for (std::size_t i = 0; i < type.fields.size(); ++i)
        if (type.fields[i].name == name) return static_cast<int>(i);
    return -1;
}

inline std::string fieldList(const TypeInfo& type) {
    if (type.fields.empty()) return type.name + " has no fields";
    std::string s = type.name + " has: ";
    for (std::size_t i = 0; i < type.fields.size(); ++i) s += (i ? ", " : "") + type.fields[i].name;
    return s;
}

}  // namespace engine::loader
