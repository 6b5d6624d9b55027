#pragma once
// A small JSON reader for the SDK's own files (the house advert inventory). The SDK keeps to
// engine headers only, so it reads its few files itself rather than through a JSON library.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sdk::ads::json {

struct Value {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    double number = 0.0;
    std::string string;
    std::vector<Value> items;                            // Array
    std::vector<std::pair<std::string, Value>> members;  // Object, in file order

    const Value* find(std::string_view key) const;  // Object member, or null
};

const char* typeName(Value::Type type);

// False with `error` = "line L, column C: what was expected" on malformed text.
bool parse(std::string_view text, Value& out, std::string& error);

}  // namespace sdk::ads::json
