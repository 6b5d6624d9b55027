/*
 * Parses JSON text into one flat array of nodes plus one string pool, and reads values back out of
 * it. The parser's events go to Builder, which appends a node for each value, so a container comes
 * before its children, and links siblings through next. Names and strings are offsets into the
 * pool, and a Value is a tree with a node index, so it is usable only while its tree lives and is
 * not parsed or copied into again. copyOf rebuilds a subtree in a tree of its own by the same
 * layout. A failed parse or copy leaves the tree empty.
 */
#include "engine/data/JsonTree.h"

#include <charconv>
#include <limits>
#include <memory>
#include <unordered_set>

#include <nlohmann/json.hpp>

namespace engine::json {

using Node = Tree::Node;

bool Value::asBool() const {
    return tree_ && tree_->nodes_[index_].boolean;
}

// Numbers of each stored kind convert; a missing value or another type gives 0.0. Integers beyond
// 2^53 may be rounded.
double Value::asDouble() const {
    if (!tree_) return 0.0;
    const Node& n = tree_->nodes_[index_];
    switch (n.type) {
        case Type::Int:
            return static_cast<double>(n.data.i);
        case Type::Uint:
            return static_cast<double>(n.data.u);
        case Type::Float:
            return n.data.f;
        default:
            return 0.0;
    }
}

// Unsigned values too large for the result are held at its maximum: 2^63 reads as 2^63 - 1. A
// Float is not truncated but gives 0, so 2.5 reads as 0.
std::int64_t Value::asInt64() const {
    if (!tree_) return 0;
    const Node& n = tree_->nodes_[index_];
    if (n.type == Type::Int) return n.data.i;
    if (n.type == Type::Uint)
        return n.data.u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(n.data.u);
    return 0;
}

std::uint64_t Value::asUint64() const {
    if (!tree_) return 0;
    const Node& n = tree_->nodes_[index_];
    if (n.type == Type::Uint) return n.data.u;
    // A negative number gives 0 instead of wrapping round to a huge one.
    if (n.type == Type::Int) return n.data.i < 0 ? 0 : static_cast<std::uint64_t>(n.data.i);
    return 0;
}

std::size_t Value::size() const {
    return tree_ ? tree_->nodes_[index_].count : 0;
}

// Walks the sibling links, so the cost grows with the index; iterate over the value to visit all
// children. An index past the end gives an invalid Value.
Value Value::at(std::size_t index) const {
    Value v = first();
    for (std::size_t i = 0; i < index && v.valid(); ++i) v = v.next();
    return v;
}

Value Value::find(std::string_view name) const {
    if (!isObject()) return {};
    // A linear scan. Parsing refuses repeated names, so the first match is the only one.
    for (Value v = first(); v.valid(); v = v.next())
        if (v.key() == name) return v;
    return {};
}

// Appends each value as its SAX event arrives; containers link their children as they come.
struct Builder : nlohmann::json_sax<nlohmann::json> {
    Tree& tree;
    struct Open {
        std::uint32_t node;
        std::uint32_t last;  // its last child so far
        // Objects: the member names so far, once there are enough of them that a linear scan
        // for a repeated name would cost more than the set.
        std::unique_ptr<std::unordered_set<std::string>> names;
    };
    // With 15 members present, the 16th distinct name makes key() build the set; smaller objects
    // never allocate one.
    static constexpr std::uint32_t kScanLimit = 16;
    std::vector<Open> open;  // containers being filled
    // The name last read by key(), waiting for add() to put it on the value that follows.
    std::uint32_t keyOffset = 0;
    std::uint32_t keyLength = 0;
    std::string error;
    std::size_t errorByte = 0;

    explicit Builder(Tree& t) : tree(t) {}

    std::uint32_t intern(const std::string& s) {
        const auto offset = static_cast<std::uint32_t>(tree.pool_.size());
        tree.pool_ += s;
        return offset;
    }

    // Links the new node to the innermost open container before appending it. The parent reference
    // is used only before push_back, which may move the nodes.
    std::uint32_t add(Node node) {
        const auto index = static_cast<std::uint32_t>(tree.nodes_.size());
        if (!open.empty()) {
            Open& o = open.back();
            Node& parent = tree.nodes_[o.node];
            if (parent.type == Type::Object) {
                node.keyOffset = keyOffset;
                node.keyLength = keyLength;
            }
            // data.first has a meaning for a container only once count is above zero, and o.last
            // likewise.
            if (parent.count == 0)
                parent.data.first = index;
            else
                tree.nodes_[o.last].next = index;
            o.last = index;
            ++parent.count;
        }
        tree.nodes_.push_back(node);
        return index;
    }

    bool null() override {
        add(Node{});
        return true;
    }
    bool boolean(bool val) override {
        Node n;
        n.type = Type::Bool;
        n.boolean = val;
        add(n);
        return true;
    }
    // The parser sends negative integers here and the others to number_unsigned, so -5 is stored
    // as Int and 5 as Uint.
    bool number_integer(number_integer_t val) override {
        Node n;
        n.type = Type::Int;
        n.data.i = val;
        add(n);
        return true;
    }
    bool number_unsigned(number_unsigned_t val) override {
        Node n;
        n.type = Type::Uint;
        n.data.u = val;
        add(n);
        return true;
    }
    bool number_float(number_float_t val, const string_t&) override {
        Node n;
        n.type = Type::Float;
        n.data.f = val;
        add(n);
        return true;
    }
    bool string(string_t& val) override {
        Node n;
        n.type = Type::String;
        n.data.str.length = static_cast<std::uint32_t>(val.size());
        n.data.str.offset = intern(val);
        add(n);
        return true;
    }
    // JSON text has no binary values; the interface just requires the method.
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override {
        Node n;
        n.type = Type::Object;
        // add() runs before the push, so the object is linked to its parent and not to itself. The
        // 0 is a placeholder that is not read until a child exists.
        open.push_back({add(n), 0, nullptr});
        return true;
    }
    bool key(string_t& val) override {
        Open& o = open.back();
        const Node& object = tree.nodes_[o.node];
        bool repeated = false;
        if (o.names) {
            // insert reports false in second when the name was already there.
            repeated = !o.names->insert(val).second;
        } else {
            for (std::uint32_t c = object.count ? object.data.first : Tree::kNone; c != Tree::kNone;
                 c = tree.nodes_[c].next) {
                const Node& n = tree.nodes_[c];
                repeated = repeated ||
                           std::string_view(tree.pool_.data() + n.keyOffset, n.keyLength) == val;
            }
            // Moves from scanning to the set: the names so far are copied in, then the new one, so
            // later calls need only the insert above.
            if (!repeated && object.count + 1 >= kScanLimit) {
                o.names = std::make_unique<std::unordered_set<std::string>>();
                for (std::uint32_t c = object.data.first; c != Tree::kNone; c = tree.nodes_[c].next)
                    o.names->emplace(tree.pool_.data() + tree.nodes_[c].keyOffset,
                                     tree.nodes_[c].keyLength);
                o.names->insert(val);
            }
        }
        if (repeated) {
            // A second value for one name would silently win or lose: refuse the file.
            error = "duplicate key \"" + val + "\" in an object" + where();
            return false;
        }
        keyLength = static_cast<std::uint32_t>(val.size());
        // Interned only after the check, so a refused name never reaches the pool.
        keyOffset = intern(val);
        return true;
    }

    // " at objects[2].components[0].fields" for messages: the open containers, outermost first.
    std::string where() const {
        std::string path;
        // Starts at 1 because the root has no name or index. A repeat in the root object itself
        // therefore gives an empty path and no suffix.
        for (std::size_t i = 1; i < open.size(); ++i) {
            const Node& parent = tree.nodes_[open[i - 1].node];
            const Node& n = tree.nodes_[open[i].node];
            if (parent.type == Type::Object) {
                if (!path.empty()) path += '.';
                path.append(tree.pool_.data() + n.keyOffset, n.keyLength);
            } else {
                // The open child is the last one added, so its index is count - 1: the third
                // element of an array shows as [2].
                path += "[" + std::to_string(parent.count - 1) + "]";
            }
        }
        return path.empty() ? std::string() : " at " + path;
    }
    bool end_object() override {
        open.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        Node n;
        n.type = Type::Array;
        open.push_back({add(n), 0, nullptr});
        return true;
    }
    bool end_array() override {
        open.pop_back();
        return true;
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        errorByte = position;
        error = ex.what();
        return false;
    }
};

// Returns true and leaves error and errorByte alone on success. For a repeated key errorByte stays
// 0, as only parse_error sets it; the message holds the path instead.
bool Tree::parse(std::string_view text, std::string& error, std::size_t& errorByte) {
    nodes_.clear();
    pool_.clear();
    // Estimates to save regrowth, not limits: 1000 bytes of text reserve 116 nodes and 349 pool
    // bytes.
    nodes_.reserve(text.size() / 10 + 16);
    pool_.reserve(text.size() / 3 + 16);
    Builder builder(*this);
    bool ok = false;
    try {
        // Strict means that anything but whitespace or comments after the root value is an error.
        ok = nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &builder,
                                       nlohmann::json::input_format_t::json, /*strict=*/true,
                                       /*ignore_comments=*/true);
    } catch (const std::exception& e) {
        builder.error = e.what();
        ok = false;
    }
    if (!ok) {
        error = builder.error.empty() ? "malformed JSON" : builder.error;
        errorByte = builder.errorByte;
        nodes_.clear();
        pool_.clear();
        return false;
    }
    return true;
}

// Appends `v` and its children, linked after `last` (kNone: the first); false when too deep.
bool Tree::copyNode(const Value& v, std::vector<Node>& nodes, std::string& pool,
                    std::uint32_t& last, bool member, int depth) {
    // A limit of 0 admits a scalar or an empty container; [1] needs 1 and [[1]] needs 2.
    if (depth < 0) return false;
    Node n = v.tree_->nodes_[v.index_];
    // The copied link is an index into the source tree and means nothing here.
    n.next = Tree::kNone;
    if (member) {
        n.keyOffset = static_cast<std::uint32_t>(pool.size());
        pool += v.key();
    } else {
        n.keyOffset = n.keyLength = 0;
    }
    if (n.type == Type::String) {
        const std::string_view s = v.str();
        n.data.str.offset = static_cast<std::uint32_t>(pool.size());
        pool += s;
    }
    // Kept as an index, since the recursion below appends to nodes and may move them.
    const auto index = static_cast<std::uint32_t>(nodes.size());
    if (last != Tree::kNone) nodes[last].next = index;
    last = index;
    nodes.push_back(n);
    if (n.type != Type::Array && n.type != Type::Object) return true;
    // Counted again as children arrive. An empty container keeps the source's data.first, which a
    // count of 0 makes meaningless.
    nodes[index].count = 0;
    std::uint32_t child = Tree::kNone;
    for (Value c : v) {
        // The first child will take the next free slot, so its index is known before it is copied.
        if (child == Tree::kNone)
            nodes[index].data.first = static_cast<std::uint32_t>(nodes.size());
        if (!copyNode(c, nodes, pool, child, n.type == Type::Object, depth - 1)) return false;
        ++nodes[index].count;
    }
    return true;
}

// Copies v as the root, without its member name. v must belong to another tree, because this one
// is cleared before v is read. An invalid v gives an empty tree and counts as success.
bool Tree::copyOf(Value v, int maxDepth) {
    nodes_.clear();
    pool_.clear();
    if (!v.valid()) return true;
    std::uint32_t last = kNone;
    if (!copyNode(v, nodes_, pool_, last, false, maxDepth)) {
        nodes_.clear();
        pool_.clear();
        return false;
    }
    return true;
}

std::string describe(const Value& v) {
    switch (v.type()) {
        case Type::Null:
            return "null";
        case Type::Bool:
            return v.asBool() ? "true" : "false";
        case Type::Int:
            return "the number " + std::to_string(v.asInt64());
        case Type::Uint:
            return "the number " + std::to_string(v.asUint64());
        case Type::Float: {
            char buf[32];
            // Without a precision, to_chars writes the shortest text that reads back as the same
            // double, which fits in the buffer.
            const auto r = std::to_chars(buf, buf + sizeof buf, v.asDouble());
            return "the number " + std::string(buf, r.ptr);
        }
        case Type::String: {
            std::string s(v.str());
            // Keeps messages short: 40 bytes pass whole, while 41 become 37 and three dots, again
            // 40.
            if (s.size() > 40) s = s.substr(0, 37) + "...";
            return "the string \"" + s + "\"";
        }
        case Type::Array:
            return "an array of " + std::to_string(v.size());
        case Type::Object:
            return "an object";
    }
    return "a value";
}

}  // namespace engine::json
