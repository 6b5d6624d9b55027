#pragma once
// The SDK's own files (the house advert inventory) are read with nlohmann-json, like every other
// JSON file of the game; this adds the SDK's error wording and a depth limit.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace sdk::ads::json {

using Value = nlohmann::json;

// "a string", "an array", ... for messages.
const char* typeName(const Value& value);

// The member `key` of an object, or null (also when `object` is not an object).
const Value* find(const Value& object, std::string_view key);

// False with `error` = "line L, column C: what went wrong" on malformed text, or a note that the
// text is nested more than kMaxDepth levels deep.
constexpr int kMaxDepth = 64;
bool parse(std::string_view text, Value& out, std::string& error);

}  // namespace sdk::ads::json
