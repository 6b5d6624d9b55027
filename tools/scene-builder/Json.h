#pragma once
// A small ordered JSON value for writing scene files: members keep the order they were added in,
// so the generated scene reads like a hand-written one and diffs stay small.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace scene_builder {

class Json {
public:
    using Array = std::vector<Json>;
    using Members = std::vector<std::pair<std::string, Json>>;

    Json() = default;  // null
    Json(std::nullptr_t) {}
    Json(bool b) : v_(b) {}
    Json(int i) : v_(static_cast<double>(i)) {}
    Json(double d) : v_(d) {}
    Json(const char* s) : v_(std::string(s)) {}
    Json(std::string s) : v_(std::move(s)) {}
    Json(Array a) : v_(std::move(a)) {}

    static Json object() {
        Json j;
        j.v_ = Members{};
        return j;
    }
    static Json array() { return Json(Array{}); }

    // Object: sets (or replaces) a member, keeping its first position.
    Json& set(const std::string& key, Json value);
    // Array: appends.
    Json& push(Json value);

    bool isObject() const { return std::holds_alternative<Members>(v_); }
    std::string dump() const;  // two-space indentation, short arrays of numbers on one line

private:
    void write(std::string& out, int indent) const;
    std::variant<std::monostate, bool, double, std::string, Array, Members> v_;
};

// Shorthands for the scene file's common shapes.
Json vec(std::initializer_list<double> values);
Json refTo(const std::string& id);

}  // namespace scene_builder
