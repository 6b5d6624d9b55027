#pragma once
// The scene builder's JSON value: nlohmann's order-keeping json (members stay in the order they
// were added, so the generated scene reads like a hand-written one and diffs stay small) behind
// the few calls the builder makes, and a writer that keeps short vectors on one line.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace scene_builder {

class Json {
public:
    using Array = std::vector<Json>;

    Json() = default;  // null
    Json(std::nullptr_t) {}
    Json(bool b) : v_(b) {}
    Json(int i) : v_(i) {}
    Json(double d) : v_(d) {}
    Json(const char* s) : v_(s) {}
    Json(std::string s) : v_(std::move(s)) {}
    Json(Array a);

    static Json object();
    static Json array();

    // Object: sets (or replaces) a member, keeping its first position.
    void set(const std::string& key, Json value);
    // Array: appends.
    void push(Json value);

    bool isObject() const { return v_.is_object(); }
    // Two-space indentation; arrays of numbers and strings on one line.
    std::string dump() const;

    const nlohmann::ordered_json& value() const { return v_; }

private:
    explicit Json(nlohmann::ordered_json v) : v_(std::move(v)) {}
    nlohmann::ordered_json v_;
};

// Shorthands for the scene file's common shapes.
Json vec(std::initializer_list<double> values);
Json refTo(const std::string& id);

}  // namespace scene_builder
