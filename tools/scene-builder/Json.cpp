#include "tools/scene-builder/Json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace scene_builder {

Json& Json::set(const std::string& key, Json value) {
    if (!isObject()) v_ = Members{};
    Members& m = std::get<Members>(v_);
    for (auto& [k, v] : m)
        if (k == key) {
            v = std::move(value);
            return v;
        }
    m.emplace_back(key, std::move(value));
    return m.back().second;
}

Json& Json::push(Json value) {
    if (!std::holds_alternative<Array>(v_)) v_ = Array{};
    Array& a = std::get<Array>(v_);
    a.push_back(std::move(value));
    return a.back();
}

namespace {

void writeNumber(std::string& out, double d) {
    // Integral values print as integers; others in their shortest exact form.
    if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 1e15) {
        out += std::to_string(static_cast<long long>(d));
        return;
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, res.ptr);
}

void writeString(std::string& out, const std::string& s) {
    out += '"';
    for (char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void newline(std::string& out, int indent) {
    out += '\n';
    out.append(static_cast<std::size_t>(indent) * 2, ' ');
}

}  // namespace

void Json::write(std::string& out, int indent) const {
    if (std::holds_alternative<std::monostate>(v_)) {
        out += "null";
    } else if (const bool* b = std::get_if<bool>(&v_)) {
        out += *b ? "true" : "false";
    } else if (const double* d = std::get_if<double>(&v_)) {
        writeNumber(out, *d);
    } else if (const std::string* s = std::get_if<std::string>(&v_)) {
        writeString(out, *s);
    } else if (const Array* a = std::get_if<Array>(&v_)) {
        if (a->empty()) {
            out += "[]";
            return;
        }
        bool flat = true;  // numbers (vectors, totals) and strings stay on one line
        for (const Json& e : *a)
            flat = flat && (std::holds_alternative<double>(e.v_) || std::holds_alternative<std::string>(e.v_));
        out += '[';
        for (std::size_t i = 0; i < a->size(); ++i) {
            if (i) out += flat ? ", " : ",";
            if (!flat) newline(out, indent + 1);
            (*a)[i].write(out, indent + 1);
        }
        if (!flat) newline(out, indent);
        out += ']';
    } else {
        const Members& m = std::get<Members>(v_);
        if (m.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        for (std::size_t i = 0; i < m.size(); ++i) {
            if (i) out += ',';
            newline(out, indent + 1);
            writeString(out, m[i].first);
            out += ": ";
            m[i].second.write(out, indent + 1);
        }
        newline(out, indent);
        out += '}';
    }
}

std::string Json::dump() const {
    std::string out;
    write(out, 0);
    out += '\n';
    return out;
}

Json vec(std::initializer_list<double> values) {
    Json::Array a;
    for (double v : values) a.emplace_back(v);
    return Json(std::move(a));
}

Json refTo(const std::string& id) {
    Json j = Json::object();
    j.set("ref", id);
    return j;
}

}  // namespace scene_builder
