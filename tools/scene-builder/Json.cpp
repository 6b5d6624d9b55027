/*
 * Builds JSON values on top of nlohmann's ordered json and turns them into text with a layout of
 * its own. Json::dump() hands the value to write(), which calls itself for members and elements,
 * sends floating-point numbers to writeNumber() and leaves the other scalars to nlohmann. vec()
 * and refTo() are put together from the same public calls a builder would use.
 */
#include "tools/scene-builder/Json.h"

#include <charconv>
#include <cmath>

namespace scene_builder {

using Ordered = nlohmann::ordered_json;

// Starts from an empty array rather than null, so an empty list is written as [].
Json::Json(Array a) : v_(Ordered::array()) {
    for (Json& e : a) v_.push_back(std::move(e.v_));
}

Json Json::object() {
    return Json(Ordered::object());
}

Json Json::array() {
    return Json(Ordered::array());
}

void Json::set(const std::string& key, Json value) {
    // Any other value, a default null included, is replaced by an empty object first and its old
    // content is lost.
    if (!v_.is_object()) v_ = Ordered::object();
    v_[key] = std::move(value.v_);  // the ordered map replaces a member in place
}

void Json::push(Json value) {
    if (!v_.is_array()) v_ = Ordered::array();
    v_.push_back(std::move(value.v_));
}

namespace {

// 3.0 becomes 3 and 2.5 stays 2.5. Below 1e15 a double holds whole numbers exactly and fits a long
// long, so the cast loses nothing.
void writeNumber(std::string& out, double d) {
    // Integral values print as integers, others in their shortest exact form.
    if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 1e15) {
        out += std::to_string(static_cast<long long>(d));
        return;
    }
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, res.ptr);
}

void newline(std::string& out, int indent) {
    out += '\n';
    out.append(static_cast<std::size_t>(indent) * 2, ' ');
}

// `indent` is the depth of the line the value starts on: children go one level deeper and the
// closing bracket returns to it.
void write(const Ordered& v, std::string& out, int indent) {
    switch (v.type()) {
        case Ordered::value_t::number_float:
            writeNumber(out, v.get<double>());
            return;
        case Ordered::value_t::array: {
            if (v.empty()) {
                out += "[]";
                return;
            }
            bool flat = true;  // numbers (vectors, totals) and strings stay on one line
            // One boolean, null, array or object is enough to break the lines: [[1, 2], [3, 4]]
            // puts each inner pair on its own line, with the pair itself unbroken.
            for (const Ordered& e : v) flat = flat && (e.is_number() || e.is_string());
            out += '[';
            bool first = true;
            for (const Ordered& e : v) {
                if (!first) out += flat ? ", " : ",";
                first = false;
                if (!flat) newline(out, indent + 1);
                write(e, out, indent + 1);
            }
            if (!flat) newline(out, indent);
            out += ']';
            return;
        }
        case Ordered::value_t::object: {
            if (v.empty()) {
                out += "{}";
                return;
            }
            out += '{';
            bool first = true;
            for (const auto& [key, member] : v.items()) {
                if (!first) out += ',';
                first = false;
                newline(out, indent + 1);
                // Dumped as a JSON string so that the key is quoted and escaped like any other.
                out += Ordered(key).dump();
                out += ": ";
                write(member, out, indent + 1);
            }
            newline(out, indent);
            out += '}';
            return;
        }
        default:
            // null, booleans, integers and strings: nlohmann's own (escaped, UTF-8 checked).
            out += v.dump();
            return;
    }
}

}  // namespace

std::string Json::dump() const {
    std::string out;
    write(v_, out, 0);
    out += '\n';
    return out;
}

Json vec(std::initializer_list<double> values) {
    Json a = Json::array();
    for (double v : values) a.push(v);
    return a;
}

Json refTo(const std::string& id) {
    Json j = Json::object();
    j.set("ref", id);
    return j;
}

}  // namespace scene_builder
