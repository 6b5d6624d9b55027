#pragma once
// Engine-internal: a compact, read-only JSON tree built through nlohmann-json's SAX parser.
// Scene files of thousands of objects load several times faster this way than through
// nlohmann::json values (one node array and one string pool instead of a heap node per value).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::json {

enum class Type : std::uint8_t { Null, Bool, Int, Uint, Float, String, Array, Object };

class Tree;

// A value in a tree (or nothing: valid() is false). Cheap to copy; valid while the tree lives.
class Value {
public:
    Value() = default;
    Value(const Tree* tree, std::uint32_t index) : tree_(tree), index_(index) {}

    bool valid() const { return tree_ != nullptr; }
    Type type() const;
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isNumber() const {
        return type() == Type::Int || type() == Type::Uint || type() == Type::Float;
    }
    bool isInteger() const { return type() == Type::Int || type() == Type::Uint; }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isObject() const { return type() == Type::Object; }

    bool asBool() const;
    double asDouble() const;  // any number
    float asFloat() const { return static_cast<float>(asDouble()); }
    std::int64_t asInt64() const;    // Int (Uint above the range saturates)
    std::uint64_t asUint64() const;  // Uint
    std::string_view str() const;    // String
    std::string string() const { return std::string(str()); }

    // Elements of an array or members of an object, in file order.
    std::size_t size() const;
    Value first() const;                     // first element or member
    Value next() const;                      // next sibling
    std::string_view key() const;            // the member name, for members of an object
    Value at(std::size_t index) const;       // linear
    Value find(std::string_view key) const;  // first member of that name (invalid if none)

    class Iterator;
    Iterator begin() const;
    Iterator end() const;

private:
    friend class Tree;
    const Tree* tree_ = nullptr;
    std::uint32_t index_ = 0;
};

class Value::Iterator {
public:
    explicit Iterator(Value v) : v_(v) {}
    Value operator*() const { return v_; }
    Iterator& operator++() {
        v_ = v_.next();
        return *this;
    }
    bool operator!=(const Iterator& o) const {
        return v_.tree_ != o.v_.tree_ || v_.index_ != o.v_.index_;
    }

private:
    Value v_;
};

inline Value::Iterator Value::begin() const {
    return Iterator(first());
}
inline Value::Iterator Value::end() const {
    return Iterator(Value());
}

class Tree {
public:
    // False for malformed JSON: `error` says what, `errorByte` where (nlohmann's count of
    // characters read, the bad one included; 0 when unknown). Comments are allowed; a name that
    // appears twice in one object is an error.
    bool parse(std::string_view text, std::string& error, std::size_t& errorByte);
    Value root() const { return nodes_.empty() ? Value() : Value(this, 0); }
    // This tree becomes a copy of `v` (a value of another tree) as its root. False, leaving the
    // tree empty, when `v` is nested deeper than `maxDepth`.
    bool copyOf(Value v, int maxDepth);

    // 32 bytes: a value is a number, a string or a container, never two of them.
    struct Node {
        union {
            std::int64_t i;
            std::uint64_t u;
            double f;
            struct {
                std::uint32_t offset;  // in the pool
                std::uint32_t length;
            } str;
            std::uint32_t first;  // Array/Object with children: the first one
        } data{0};
        std::uint32_t keyOffset = 0;  // member of an object: its name in the pool
        std::uint32_t keyLength = 0;
        std::uint32_t count = 0;     // Array/Object: number of children
        std::uint32_t next = kNone;  // next sibling
        Type type = Type::Null;
        bool boolean = false;
    };
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

private:
    friend class Value;
    friend struct Builder;
    static bool copyNode(const Value& v, std::vector<Node>& nodes, std::string& pool,
                         std::uint32_t& last, bool member, int depth);
    std::vector<Node> nodes_;
    std::string pool_;
};

// Hot accessors, inline: a scene walk calls them for every value.
inline Type Value::type() const {
    return tree_ ? tree_->nodes_[index_].type : Type::Null;
}
inline Value Value::first() const {
    if (!tree_) return {};
    const Tree::Node& n = tree_->nodes_[index_];
    if ((n.type != Type::Array && n.type != Type::Object) || n.count == 0) return {};
    return Value(tree_, n.data.first);
}
inline Value Value::next() const {
    if (!tree_) return {};
    const std::uint32_t n = tree_->nodes_[index_].next;
    return n == Tree::kNone ? Value() : Value(tree_, n);
}
inline std::string_view Value::key() const {
    if (!tree_) return {};
    const Tree::Node& n = tree_->nodes_[index_];
    return std::string_view(tree_->pool_.data() + n.keyOffset, n.keyLength);
}
inline std::string_view Value::str() const {
    if (!tree_) return {};
    const Tree::Node& n = tree_->nodes_[index_];
    if (n.type != Type::String) return {};
    return std::string_view(tree_->pool_.data() + n.data.str.offset, n.data.str.length);
}

// "the number 1.5", "the string \"abc\"", "an array of 2", ... for messages.
std::string describe(const Value& v);

}  // namespace engine::json
