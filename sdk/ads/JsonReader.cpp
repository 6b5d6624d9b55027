/*
 * Wraps nlohmann-json so that callers deal in return values and error texts, not parse exceptions.
 * parse() produces the document while a callback watches the nesting depth; find() and typeName()
 * then serve code that walks the result and words its complaints.
 */
#include "sdk/ads/JsonReader.h"

namespace sdk::ads::json {

// The library's three number kinds share one wording, since a JSON author sees no difference
// between them.
const char* typeName(const Value& value) {
    switch (value.type()) {
        case Value::value_t::null:
            return "null";
        case Value::value_t::boolean:
            return "a boolean";
        case Value::value_t::number_integer:
        case Value::value_t::number_unsigned:
        case Value::value_t::number_float:
            return "a number";
        case Value::value_t::string:
            return "a string";
        case Value::value_t::array:
            return "an array";
        case Value::value_t::object:
            return "an object";
        default:
            return "a value";
    }
}

// The pointer leads into `object` and is good only while that value is unchanged. A member whose
// value is JSON null still gives a non-null pointer.
const Value* find(const Value& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool parse(std::string_view text, Value& out, std::string& error) {
    // Once set it stays set, so the callback rejects whatever follows. The outermost container
    // opens at depth 0: 64 nested arrays use depths 0 to 63 and pass, and the 65th opens at depth
    // 64 and sets the flag.
    bool tooDeep = false;
    // Containers deeper than the limit are dropped as they open; the parse is then refused.
    const Value::parser_callback_t limitDepth = [&](int depth, Value::parse_event_t event, Value&) {
        if ((event == Value::parse_event_t::object_start ||
             event == Value::parse_event_t::array_start) &&
            depth >= kMaxDepth)
            tooDeep = true;
        return !tooDeep;
    };
    const auto deep = [&] {
        error = "nested more than " + std::to_string(kMaxDepth) +
                " levels deep; expected a less deeply nested document";
        return false;
    };
    try {
        Value parsed = Value::parse(text.begin(), text.end(), limitDepth);
        // Dropped containers raise no exception, so without this test a truncated document would
        // be returned as a success.
        if (tooDeep) return deep();
        out = std::move(parsed);
        return true;
    } catch (const Value::parse_error& e) {
        // Text that is both too deep and malformed gets the depth message.
        if (tooDeep) return deep();
        // "[json.exception.parse_error.101] parse error at line 1, column 14: syntax error ..."
        const std::string what = e.what();
        const std::size_t at = what.find("line ");
        error = at == std::string::npos ? what : what.substr(at);
        return false;
    }
}

}  // namespace sdk::ads::json
