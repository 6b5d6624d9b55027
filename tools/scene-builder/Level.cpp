/*
 * Reads a level's JSON text into a Level and stops at the first thing wrong, with a message that
 * names its place in the file. readLevel() parses the text, checks the top-level keys and passes
 * each entry of "missions" to mission(), which calls the small readers for numbers, placements,
 * agents and spawners. Those readers take the path of the value they look at and throw Bad;
 * readLevel() catches it and returns its message as the error. A mission's floor has to be read
 * before its positions, because they are checked against it. Optional keys that are absent leave
 * the struct's own default.
 */
#include "tools/scene-builder/Level.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include "engine/data/JsonTree.h"

namespace scene_builder {

namespace {

using engine::json::Value;

// The one exception readLevel() turns into an error message; every check in these readers has to
// throw this type to be reported that way.
struct Bad : std::runtime_error {
    Bad(const std::string& where, const std::string& what)
        : std::runtime_error(where + ": " + what) {}
    // For a message that already names its place, as those from readLevelShapes() do.
    explicit Bad(const std::string& message) : std::runtime_error(message) {}
};

// Levels are a few hundred metres across; larger numbers are mistakes (and would overflow the
// arithmetic that places arenas and the ints that messages print).
constexpr double kLargest = 1e6;

double number(Value v, const std::string& where) {
    if (!v.isNumber()) throw Bad(where, "expected a number");
    const double d = v.asDouble();
    // The limits themselves are accepted. The finite test comes first in the condition because a
    // NaN would pass the size comparison.
    if (!std::isfinite(d) || std::fabs(d) > kLargest)
        throw Bad(where, "expected a number from -1000000 to 1000000");
    return d;
}

double positive(Value v, const std::string& where) {
    const double d = number(v, where);
    if (d <= 0.0) throw Bad(where, "expected a number above 0");
    return d;
}

// [n0, n1, ...] with a count in [minCount, maxCount].
std::vector<double> numbers(Value v, const std::string& where, std::size_t minCount,
                            std::size_t maxCount) {
    // Checks the count before any element is read, so callers may index up to minCount without
    // looking at the size again.
    if (!v.isArray() || v.size() < minCount || v.size() > maxCount)
        throw Bad(where, minCount == maxCount
                             ? "expected an array of " + std::to_string(minCount) + " numbers"
                             : "expected an array of " + std::to_string(minCount) + " to " +
                                   std::to_string(maxCount) + " numbers");
    std::vector<double> out;
    std::size_t i = 0;
    // The index goes into the path, so a bad second element of "floor" is reported at "floor[1]".
    for (Value e : v) out.push_back(number(e, where + "[" + std::to_string(i++) + "]"));
    return out;
}

// Refusing unknown keys turns a misspelt optional key into an error instead of a silent default.
// Keys that start with // pass, which gives level files a way to hold comments. `more` takes a
// list put together at run time, such as the shape keys.
void checkKeys(Value object, const std::string& where, std::initializer_list<const char*> allowed,
               const std::vector<const char*>& more = {}) {
    if (!object.isObject()) throw Bad(where, "expected an object");
    for (Value m : object) {
        bool known = false;
        for (const char* k : allowed) known = known || m.key() == k;
        for (const char* k : more) known = known || m.key() == k;
        if (!known && !m.key().starts_with("//"))
            throw Bad(where, "unknown key \"" + std::string(m.key()) + "\"");
    }
}

std::vector<Placement> placements(Value v, const std::string& where) {
    if (!v.isArray())
        throw Bad(where, "expected an array of [x, z], [x, z, yaw] or [x, z, yaw, y]");
    std::vector<Placement> out;
    std::size_t i = 0;
    for (Value e : v) {
        const std::vector<double> p = numbers(e, where + "[" + std::to_string(i++) + "]", 2, 4);
        // Yaw comes before y, so a height can only be given together with a yaw: [3, -2, 90] is x
        // 3, z -2, yaw 90, y 0.
        out.push_back({p[0], p[1], p.size() > 2 ? p[2] : 0.0, p.size() > 3 ? p[3] : 0.0});
    }
    return out;
}

// The field names are passed on as written; only the values are checked, and they may be zero or
// negative.
SoldierTuning tuning(Value v, const std::string& where) {
    if (!v.isObject()) throw Bad(where, "expected an object of Soldier fields and numbers");
    SoldierTuning out;
    for (Value m : v)
        out.emplace_back(std::string(m.key()), number(m, where + "." + std::string(m.key())));
    return out;
}

// The floor is centred on the origin and its edge does not count as inside: with a width of 20, x
// = 9.9 passes and x = 10 fails. Needs the mission's width and depth to be final.
void inside(const Mission& m, double x, double z, const std::string& where) {
    if (std::fabs(x) >= m.width / 2.0 || std::fabs(z) >= m.depth / 2.0)
        throw Bad(where, "lies outside the arena's floor");
}

int faction(Value v, const std::string& where) {
    // The range is tested on the 64-bit value, before the cast to int could cut off a larger
    // number.
    if (!v.isInteger() || v.asInt64() < 1 || v.asInt64() > 3)
        throw Bad(where, "expected a faction 1, 2 or 3");
    return static_cast<int>(v.asInt64());
}

bool flag(Value v, const std::string& where) {
    if (!v.isBool()) throw Bad(where, "expected true or false");
    return v.asBool();
}

// Needs a mission whose floor has been read. Serves both the mission's own spawners and those of a
// wave, with `where` telling them apart in messages.
std::vector<Spawner> spawners(Value v, const Mission& m, const std::string& where) {
    if (!v.isArray()) throw Bad(where, "expected an array of spawners");
    std::vector<Spawner> out;
    std::size_t i = 0;
    for (Value e : v) {
        const std::string at = where + "[" + std::to_string(i++) + "]";
        checkKeys(e, at, {"at", "count", "interval", "hunt", "faction"});
        Spawner s;
        Value a = e.find("at");
        // The position is the only required key; count, interval, hunt and faction keep the
        // Spawner's defaults when left out.
        if (!a.valid()) throw Bad(at, "no \"at\"");
        const std::vector<double> p = numbers(a, at + ".at", 2, 2);
        s.x = p[0];
        s.z = p[1];
        inside(m, s.x, s.z, at + ".at");
        if (Value c = e.find("count"); c.valid()) {
            if (!c.isInteger() || c.asInt64() < 1 || c.asInt64() > 50)
                throw Bad(at + ".count", "expected 1 to 50");
            s.count = static_cast<int>(c.asInt64());
        }
        if (Value t = e.find("interval"); t.valid()) s.interval = positive(t, at + ".interval");
        if (Value h = e.find("hunt"); h.valid()) s.hunt = flag(h, at + ".hunt");
        if (Value f = e.find("faction"); f.valid()) s.faction = faction(f, at + ".faction");
        // Tested outside the branch that reads the key, so the default faction is held to the same
        // rule as a written one.
        if (s.faction == 1)
            throw Bad(at + ".faction", "a spawner's copies are enemies: faction 2 or 3");
        out.push_back(s);
    }
    return out;
}

std::vector<Agent> agents(Value v, const Mission& m, const std::string& where) {
    if (!v.isArray()) throw Bad(where, "expected an array of agents");
    std::vector<Agent> out;
    std::size_t i = 0;
    for (Value e : v) {
        const std::string at = where + "[" + std::to_string(i++) + "]";
        checkKeys(e, at, {"at", "faction", "route", "once", "hunt"});
        Agent a;
        Value p = e.find("at");
        if (!p.valid()) throw Bad(at, "no \"at\"");
        const std::vector<double> xyz = numbers(p, at + ".at", 2, 3);
        // The third number is optional and counts as 0 when left out.
        a.at = {xyz[0], xyz[1], xyz.size() > 2 ? xyz[2] : 0.0};
        inside(m, a.at.x, a.at.z, at + ".at");
        if (Value f = e.find("faction"); f.valid()) a.faction = faction(f, at + ".faction");
        if (Value r = e.find("route"); r.valid()) {
            // Waypoints are read as placements, so each may carry a yaw and a height, but only x
            // and z are kept.
            for (const Placement& w : placements(r, at + ".route")) {
                inside(m, w.x, w.z, at + ".route");
                a.route.emplace_back(w.x, w.z);
            }
            // An agent without a route leaves the key out; an empty array is taken for a mistake.
            if (a.route.empty()) throw Bad(at + ".route", "expected at least one waypoint");
        }
        if (Value o = e.find("once"); o.valid()) a.patrolOnce = flag(o, at + ".once");
        if (Value h = e.find("hunt"); h.valid()) a.hunt = flag(h, at + ".hunt");
        out.push_back(std::move(a));
    }
    return out;
}

// The NPC parts of a mission: agents, the friendly squad and spawners.
void npcParts(Value v, Mission& m, const std::string& where) {
    // These lists are checked against the floor already stored in `m`, so mission() must have read
    // "floor" by now.
    if (Value a = v.find("agents"); a.valid()) m.agents = agents(a, m, where + ".agents");
    if (Value s = v.find("squad"); s.valid()) {
        m.squad = placements(s, where + ".squad");
        for (std::size_t i = 0; i < m.squad.size(); ++i)
            inside(m, m.squad[i].x, m.squad[i].z, where + ".squad[" + std::to_string(i) + "]");
    }
    if (Value s = v.find("spawners"); s.valid()) m.spawners = spawners(s, m, where + ".spawners");
}

// Reads one arena. "spawn" and "enemies" are required, the rest is optional, and positions count
// from the arena's own centre, not from its place in the level.
Mission mission(Value v, const std::string& where) {
    checkKeys(v, where,
              {"floor", "wallHeight", "spawn", "cover", "enemies", "waves", "pickups", "timer",
               "soldier", "agents", "squad", "spawners"},
              levelShapeKeys());
    Mission m;
    // Comes first because inside() measures every later position against this width and depth;
    // without the key the Mission's default size applies.
    if (Value f = v.find("floor"); f.valid()) {
        const std::vector<double> size = numbers(f, where + ".floor", 2, 2);
        m.width = size[0];
        m.depth = size[1];
        if (m.width < 8.0 || m.depth < 8.0)
            throw Bad(where + ".floor", "an arena needs at least 8 x 8");
    }
    if (Value h = v.find("wallHeight"); h.valid())
        m.wallHeight = positive(h, where + ".wallHeight");
    Value s = v.find("spawn");
    if (!s.valid()) throw Bad(where, "no \"spawn\"");
    // Same order as a placement: x, z, then yaw and y, each 0 when left out.
    const std::vector<double> spawn = numbers(s, where + ".spawn", 2, 4);
    m.spawnX = spawn[0];
    m.spawnZ = spawn[1];
    m.spawnYaw = spawn.size() > 2 ? spawn[2] : 0.0;
    m.spawnY = spawn.size() > 3 ? spawn[3] : 0.0;
    inside(m, m.spawnX, m.spawnZ, where + ".spawn");

    if (Value c = v.find("cover"); c.valid()) {
        if (!c.isArray())
            throw Bad(where + ".cover", "expected an array of [x, z, width, height, depth]");
        std::size_t i = 0;
        for (Value e : c) {
            const std::string at = where + ".cover[" + std::to_string(i++) + "]";
            const std::vector<double> b = numbers(e, at, 5, 6);
            // Entries 2 to 4 are width, height and depth. The sixth number is optional and has no
            // such limit.
            if (b[2] <= 0.0 || b[3] <= 0.0 || b[4] <= 0.0)
                throw Bad(at, "a box needs a size above 0");
            // Tests the box's x and z only, not how far its sides reach.
            inside(m, b[0], b[1], at);
            m.cover.push_back({b[0], b[1], b[2], b[3], b[4], b.size() > 5 ? b[5] : 0.0});
        }
    }
    Value e = v.find("enemies");
    // The key must be there, but its array may be empty; a mission with no enemies then cannot
    // have waves.
    if (!e.valid()) throw Bad(where, "no \"enemies\"");
    m.enemies = placements(e, where + ".enemies");
    for (std::size_t i = 0; i < m.enemies.size(); ++i)
        inside(m, m.enemies[i].x, m.enemies[i].z, where + ".enemies[" + std::to_string(i) + "]");

    if (Value w = v.find("waves"); w.valid()) {
        if (!w.isArray()) throw Bad(where + ".waves", "expected an array of waves");
        std::size_t i = 0;
        // Size of the group that releases the next wave. With 3 enemies at the start, the first
        // wave's "by" may be 0 to 2; if that wave brings 2 enemies, the second wave's may be 0 or
        // 1.
        std::size_t before = m.enemies.size();
        for (Value wave : w) {
            const std::string at = where + ".waves[" + std::to_string(i++) + "]";
            checkKeys(wave, at, {"by", "enemies", "spawners"});
            Wave out;
            // Has to come before "by" is looked at: with `before` at 0, the `before - 1` in that
            // message would wrap round to a huge number.
            if (before == 0) throw Bad(at, "the group before it has no enemy to release it");
            if (Value by = wave.find("by"); by.valid()) {
                if (!by.isInteger() || by.asInt64() < 0 ||
                    by.asInt64() >= static_cast<std::int64_t>(before))
                    throw Bad(at + ".by", "expected an enemy index of the group before (0.." +
                                              std::to_string(before - 1) + ")");
                out.releasedBy = static_cast<int>(by.asInt64());
            }
            Value we = wave.find("enemies");
            if (!we.valid()) throw Bad(at, "no \"enemies\"");
            out.enemies = placements(we, at + ".enemies");
            for (std::size_t k = 0; k < out.enemies.size(); ++k)
                inside(m, out.enemies[k].x, out.enemies[k].z,
                       at + ".enemies[" + std::to_string(k) + "]");
            if (Value ws = wave.find("spawners"); ws.valid())
                out.spawners = spawners(ws, m, at + ".spawners");
            // Only the wave's listed enemies count for the next one, not the copies its spawners
            // make. A wave with none can therefore only be the last.
            before = out.enemies.size();
            m.waves.push_back(std::move(out));
        }
    }
    if (Value p = v.find("pickups"); p.valid()) {
        if (!p.isArray()) throw Bad(where + ".pickups", "expected an array of [kind, x, z]");
        std::size_t i = 0;
        for (Value e2 : p) {
            const std::string at = where + ".pickups[" + std::to_string(i++) + "]";
            // The order matters: the type and the size are settled before the first element is
            // touched.
            if (!e2.isArray() || e2.size() < 3 || e2.size() > 4 || !e2.at(0).isString())
                throw Bad(at, "expected [kind, x, z] or [kind, x, z, y]");
            Pickup out{e2.at(0).string(), number(e2.at(1), at + "[1]"),
                       number(e2.at(2), at + "[2]"),
                       e2.size() > 3 ? number(e2.at(3), at + "[3]") : 0.0};
            // The match is exact, capitals included, so a new kind of pickup has to be added both
            // here and in the message.
            if (out.kind != "Ammo" && out.kind != "Coin" && out.kind != "MedKit" &&
                out.kind != "ScarL")
                throw Bad(at, "unknown pickup \"" + out.kind + "\" (Ammo, Coin, MedKit or ScarL)");
            inside(m, out.x, out.z, at);
            m.pickups.push_back(std::move(out));
        }
    }
    if (Value t = v.find("timer"); t.valid()) m.timer = positive(t, where + ".timer");
    if (Value st = v.find("soldier"); st.valid()) m.soldier = tuning(st, where + ".soldier");
    npcParts(v, m, where);
    try {
        // Takes half the width and depth, the same bounds inside() uses.
        m.shapes = readLevelShapes(v, where, m.width / 2.0, m.depth / 2.0);
    } catch (const std::runtime_error& bad) {
        // Thrown again as Bad because readLevel() catches nothing wider. The text is used as it
        // is, since `where` was already handed to the call.
        throw Bad(bad.what());
    }
    return m;
}

// "ambience": a clip path under the assets ("audio/....wav"), or "" for none; absent: the default.
void readAmbience(Value root, const std::string& fileName, Level& out) {
    Value a = root.find("ambience");
    if (!a.valid()) return;
    const std::string where = fileName + ": ambience";
    if (!a.isString())
        throw Bad(where, "expected a clip path such as \"audio/ambient_loop.wav\", or \"\"");
    const std::string clip = a.string();
    // The shortest name accepted is one character plus the ending, such as "a.wav". The size test
    // also keeps `size() - 4` from wrapping round on shorter strings.
    if (!clip.empty() && (clip.size() < 5 || clip.substr(clip.size() - 4) != ".wav"))
        throw Bad(where, "expected a .wav clip path, or \"\" for none");
    out.ambience = clip;
}

}  // namespace

// Returns true with `out` filled, or false with `error` set. `out` is written along the way, so
// after a failure it may hold part of a level. Missions are appended, so callers should pass a
// fresh Level.
bool readLevel(const std::string& text, const std::string& fileName, Level& out,
               std::string& error) {
    engine::json::Tree tree;
    std::size_t errorByte = 0;
    if (!tree.parse(text, error, errorByte)) {
        // `error` holds the parser's message here and is wrapped with the file name; a byte
        // position of 0 is left out of the text.
        error = fileName + ": malformed JSON" +
                (errorByte > 0 ? " near byte " + std::to_string(errorByte) : std::string()) + ": " +
                error;
        return false;
    }
    try {
        Value root = tree.root();
        checkKeys(
            root, fileName,
            {"scene", "chapterScene", "spacing", "columns", "soldier", "ambience", "missions"});
        Value scene = root.find("scene");
        if (!scene.isString() || scene.str().empty())
            throw Bad(fileName + ": scene", "expected the scene's name");
        out.scene = scene.string();
        if (Value chapter = root.find("chapterScene"); chapter.valid()) {
            // Compared with the scene name stored just above, so "scene" must be read first.
            if (!chapter.isString() || chapter.str().empty() || chapter.str() == out.scene)
                throw Bad(fileName + ": chapterScene",
                          "expected a scene name other than \"scene\"");
            out.chapterScene = chapter.string();
        }
        if (Value sp = root.find("spacing"); sp.valid())
            out.spacing = positive(sp, fileName + ": spacing");
        if (Value c = root.find("columns"); c.valid()) {
            if (!c.isInteger() || c.asInt64() < 1 || c.asInt64() > 100)
                throw Bad(fileName + ": columns", "expected an integer from 1 to 100");
            out.columns = static_cast<int>(c.asInt64());
        }
        if (Value st = root.find("soldier"); st.valid())
            out.soldier = tuning(st, fileName + ": soldier");
        readAmbience(root, fileName, out);
        // Needs at least one entry, and each is read with its index in the path, as in
        // "missions[0]".
        Value missions = root.find("missions");
        if (!missions.isArray() || missions.size() == 0)
            throw Bad(fileName + ": missions", "expected a non-empty array of missions");
        std::size_t i = 0;
        for (Value m : missions) {
            out.missions.push_back(mission(m, fileName + ": missions[" + std::to_string(i) + "]"));
            ++i;
        }
        // Arenas must not overlap: the one navigation mesh and the physics world hold them all.
        double largest = 0.0;
        // Takes the longest side of any arena, width or depth, so one spacing serves both
        // directions.
        for (const Mission& m : out.missions) largest = std::max({largest, m.width, m.depth});
        // Runs last because it needs every floor and the final spacing, whether written or
        // default. Floors of 40 x 60 and 30 x 30 make the longest side 60, so a spacing of 70
        // passes and 69 does not.
        if (largest + 10.0 > out.spacing)
            throw Bad(fileName + ": spacing",
                      "arenas up to " + std::to_string(static_cast<int>(largest)) +
                          " m wide need a spacing of at least their size + 10");
    } catch (const Bad& bad) {
        error = bad.what();
        return false;
    }
    return true;
}

}  // namespace scene_builder
