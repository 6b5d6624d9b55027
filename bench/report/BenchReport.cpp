// bench-report GOALS RESULTS_DIR: the table that `make bench` ends with.
//
// GOALS lists one row a line (see bench/README.md):
//   label | figure | anchor | goal
// figure and anchor name a result as "SUITE NAME" or "SUITE NAME[counter]"; the anchor may be
// "-". A result file RESULTS_DIR/SUITE.json is Google Benchmark's JSON output (scripts write the
// same shape). A figure is the run's CPU time in its own unit, or the counter named. goal is
// "ratio <= X" (figure / anchor), "<= X" or ">= X" (the figure itself), or "-".
//
// Prints every row with its figure, anchor, ratio and goal, then the goals missed. Exits 1 when a
// row cannot be filled (a suite did not run, a benchmark is missing or reported an error), 2 on a
// malformed goals line, 0 otherwise: a missed goal is news, not a broken benchmark.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::vector<std::string> splitBars(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string part;
    while (std::getline(in, part, '|')) out.push_back(trim(part));
    return out;
}

struct Ref {
    std::string suite, name, counter;  // counter empty: CPU time
    std::string text() const {
        return suite + " " + name + (counter.empty() ? "" : "[" + counter + "]");
    }
};

std::optional<Ref> parseRef(const std::string& s) {
    if (s == "-") return Ref{};
    const auto space = s.find(' ');
    if (space == std::string::npos) return std::nullopt;
    Ref r{s.substr(0, space), trim(s.substr(space + 1)), ""};
    if (const auto open = r.name.find('['); open != std::string::npos) {
        if (r.name.back() != ']') return std::nullopt;
        r.counter = r.name.substr(open + 1, r.name.size() - open - 2);
        r.name = trim(r.name.substr(0, open));
    }
    if (r.suite.empty() || r.name.empty()) return std::nullopt;
    return r;
}

struct Goal {
    enum Kind { None, RatioAtMost, AtMost, AtLeast } kind = None;
    double value = 0;
    std::string text() const {
        char b[64];
        switch (kind) {
            case RatioAtMost:
                std::snprintf(b, sizeof b, "<= %gx", value);
                return b;
            case AtMost:
                std::snprintf(b, sizeof b, "<= %g", value);
                return b;
            case AtLeast:
                std::snprintf(b, sizeof b, ">= %g", value);
                return b;
            case None:
                break;
        }
        return "-";
    }
};

std::optional<Goal> parseGoal(const std::string& s) {
    if (s == "-") return Goal{};
    std::stringstream in(s);
    std::string a, b;
    double v = 0;
    in >> a;
    if (a == "ratio") {
        in >> b >> v;
        if (!in || b != "<=") return std::nullopt;
        return Goal{Goal::RatioAtMost, v};
    }
    in >> v;
    if (!in || (a != "<=" && a != ">=")) return std::nullopt;
    return Goal{a == "<=" ? Goal::AtMost : Goal::AtLeast, v};
}

struct Value {
    double value = 0;
    std::string unit;
};

// One suite's results, read once.
class Results {
public:
    explicit Results(fs::path dir) : dir_(std::move(dir)) {}

    // The value, or an error saying why there is none.
    std::optional<Value> find(const Ref& r, std::string& error) {
        const json* suite = load(r.suite, error);
        if (!suite) return std::nullopt;
        for (const json& b : (*suite)["benchmarks"]) {
            if (b.value("name", "") != r.name) continue;
            if (b.value("error_occurred", false)) {
                error = r.text() + ": " + b.value("error_message", std::string("error"));
                return std::nullopt;
            }
            if (r.counter.empty()) {
                if (!b.contains("cpu_time")) break;
                return Value{b["cpu_time"].get<double>(), b.value("time_unit", "ns")};
            }
            if (!b.contains(r.counter) || !b[r.counter].is_number()) {
                error = r.text() + ": no counter '" + r.counter + "'";
                return std::nullopt;
            }
            return Value{b[r.counter].get<double>(), r.counter};
        }
        error = r.text() + ": not in " + (dir_ / (r.suite + ".json")).string();
        return std::nullopt;
    }

    // Every benchmark any suite reported as failed, listed or not.
    std::vector<std::string> errors() {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (entry.path().extension() != ".json") continue;
            std::string e;
            const json* suite = load(entry.path().stem().string(), e);
            if (!suite) {
                out.push_back(e);
                continue;
            }
            for (const json& b : (*suite)["benchmarks"])
                if (b.value("error_occurred", false))
                    out.push_back(entry.path().stem().string() + " " + b.value("name", "?") + ": " +
                                  b.value("error_message", std::string("error")));
        }
        return out;
    }

private:
    const json* load(const std::string& suite, std::string& error) {
        auto it = suites_.find(suite);
        if (it == suites_.end()) {
            const fs::path file = dir_ / (suite + ".json");
            std::ifstream in(file);
            std::stringstream text;
            text << in.rdbuf();
            // Google Benchmark writes NaN and Infinity for undefined counters (a coefficient of
            // variation of zero, a rate of nothing): JSON has no such numbers.
            static const std::regex kNotANumber(R"((:\s*)-?(NaN|nan|Infinity|inf)\b)");
            json j =
                json::parse(std::regex_replace(text.str(), kNotANumber, "$1null"), nullptr, false);
            if (!in.is_open())
                error = suite + ": no results (" + file.string() + "): did it run?";
            else if (j.is_discarded() || !j.contains("benchmarks"))
                error = suite + ": unreadable results in " + file.string();
            it = suites_.emplace(suite, error.empty() ? std::move(j) : json()).first;
            errorsBySuite_[suite] = error;
        }
        if (!errorsBySuite_[suite].empty()) {
            error = errorsBySuite_[suite];
            return nullptr;
        }
        return &it->second;
    }

    fs::path dir_;
    std::map<std::string, json> suites_;
    std::map<std::string, std::string> errorsBySuite_;
};

std::string number(double v, const std::string& unit) {
    char b[64];
    const double a = std::fabs(v);
    std::snprintf(b, sizeof b, a >= 100 ? "%.0f" : a >= 10 ? "%.1f" : a >= 1 ? "%.2f" : "%.3g", v);
    return std::string(b) + (unit.empty() ? "" : " " + unit);
}

std::string pad(const std::string& s, std::size_t w) {
    // Column widths count characters, not the bytes of "≤" and friends (none are used).
    return s.size() >= w ? s + " " : s + std::string(w - s.size(), ' ');
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: bench-report GOALS RESULTS_DIR\n";
        return 2;
    }
    std::ifstream goals(argv[1]);
    if (!goals) {
        std::cerr << "bench-report: cannot read " << argv[1] << "\n";
        return 2;
    }
    Results results(argv[2]);

    struct Row {
        std::string label, figure, anchor, ratio, goal, verdict;
    };
    std::vector<Row> rows;
    std::vector<std::string> missed, broken;
    std::string line;
    for (int n = 1; std::getline(goals, line); ++n) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = splitBars(line);
        std::optional<Ref> fig, anc;
        std::optional<Goal> goal;
        if (f.size() != 4 || !(fig = parseRef(f[1])) || fig->suite.empty() ||
            !(anc = parseRef(f[2])) || !(goal = parseGoal(f[3])) ||
            (goal->kind == Goal::RatioAtMost && anc->suite.empty())) {
            std::cerr << argv[1] << ":" << n
                      << ": expected 'label | SUITE NAME[counter] | SUITE NAME[counter] or - | "
                         "ratio <= X, <= X, >= X or -', got: "
                      << line << "\n";
            return 2;
        }
        Row row{f[0], "", "-", "-", goal->text(), ""};
        std::string error;
        const std::optional<Value> v = results.find(*fig, error);
        std::optional<Value> a;
        if (v && !anc->suite.empty()) a = results.find(*anc, error);
        if (!v || (!anc->suite.empty() && !a)) {
            row.figure = "(none)";
            row.verdict = "BROKEN";
            broken.push_back(row.label + ": " + error);
            rows.push_back(row);
            continue;
        }
        row.figure = number(v->value, v->unit);
        double ratio = NAN;
        if (a) {
            row.anchor = number(a->value, a->unit);
            ratio = v->value / a->value;
            row.ratio = number(ratio, "") + "x";
        }
        bool met = true;
        switch (goal->kind) {
            case Goal::RatioAtMost:
                met = ratio <= goal->value;
                break;
            case Goal::AtMost:
                met = v->value <= goal->value;
                break;
            case Goal::AtLeast:
                met = v->value >= goal->value;
                break;
            case Goal::None:
                break;
        }
        row.verdict = goal->kind == Goal::None ? "" : met ? "met" : "MISSED";
        if (!met) missed.push_back(row.label);
        rows.push_back(row);
    }

    std::size_t w = 6;
    for (const Row& r : rows) w = std::max(w, r.label.size() + 1);
    std::cout << "\n"
              << pad("figure", w) << pad("value", 22) << pad("anchor", 22) << pad("ratio", 9)
              << pad("goal", 11) << "\n";
    for (const Row& r : rows)
        std::cout << pad(r.label, w) << pad(r.figure, 22) << pad(r.anchor, 22) << pad(r.ratio, 9)
                  << pad(r.goal, 11) << r.verdict << "\n";

    // A failure the table does not list still fails the run.
    for (const std::string& e : results.errors())
        if (std::find_if(broken.begin(), broken.end(), [&](const std::string& b) {
                return b.find(e) != std::string::npos;
            }) == broken.end())
            broken.push_back(e);

    std::cout << "\n" << rows.size() << " figures; goals missed: " << missed.size();
    for (std::size_t i = 0; i < missed.size(); ++i) std::cout << (i ? ", " : " (") << missed[i];
    std::cout << (missed.empty() ? "" : ")") << "\n";
    for (const std::string& b : broken) std::cout << "BROKEN: " << b << "\n";
    return broken.empty() ? 0 : 1;
}
