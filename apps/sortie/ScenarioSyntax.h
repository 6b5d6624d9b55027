#pragma once
// Words, paths and values of scenario files (the format is documented in the README).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace sortie {

// Splits one line into words: spaces separate, "double quotes" keep spaces (with \" and \\),
// and a word that is "#" or starts with "# " begins a comment, as does a "#" that starts
// the line; "#Type" after the first word is a path. Returns an error text for an unterminated quote.
std::optional<std::string> splitWords(std::string_view line, std::vector<std::string>& words);

// A field reference "Component.field" or "Component.field[3]".
struct FieldPath {
    std::string component;
    std::string field;
    int index = -1;
};
std::optional<FieldPath> parseFieldPath(std::string_view text);

// The component and field a FieldPath names on an object, or an error text.
struct FieldTarget {
    engine::Component* component = nullptr;
    const engine::FieldInfo* field = nullptr;
    int index = -1;
};
FieldTarget resolveField(engine::GameObject& object, const FieldPath& path, std::string& error);

// Resolves an object path against the world:
//   A/B/C      from a scene root (inactive objects included)
//   @Name      the first active object of that exact name
//   #Type[2]   the third active object carrying a component of that type, in scene order
//   Levels/[2] a child by index
//   ...:Component.field[i]  the object that a reference field points to
engine::GameObject* resolvePath(engine::World& world, std::string_view path, std::string& error);

// Reads a field (one element for arrays with an index) as display text; references show the
// target object's name or "null".
std::string formatField(const FieldTarget& target);

// Compares a field against a scenario value; `tolerance` applies to floats and vectors.
bool fieldEquals(const FieldTarget& target, std::string_view expected, float tolerance, std::string& actual);

// Writes a scenario value into a field; returns an error text on a value of the wrong kind.
std::optional<std::string> writeField(engine::World& world, const FieldTarget& target, std::string_view value);

// "(1,2,3)" → vector; false on malformed text.
bool parseVec3(std::string_view text, engine::Vec3& out);
bool parseFloat(std::string_view text, float& out);
bool parseInt(std::string_view text, long long& out);

}  // namespace sortie
