/*
 * Turns the built places of a mission (buildings, walls, corridors, walkways, ramps, water, props)
 * from JSON into scene objects made of boxes. The work has two halves: readLevelShapes checks the
 * description and fills plain structs, then addLevelShapes expands those structs into Json parts.
 * A bad value throws Bad with its place in the description, so no half-read result comes back. The
 * expanding half checks nothing again: it counts on sorted gaps, segments with a real length and
 * stairs that fit, so shapes must come through the readers first. Walls, slabs and decks are
 * placed by shared helpers that end in box().
 */
#include "tools/scene-builder/LevelShapes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace scene_builder {

namespace {

using engine::json::Value;

// These numbers go straight into an object's "layer": structure gets the default one, water
// volumes and props get their own.
constexpr int kDefaultLayer = 0;
constexpr int kWaterLayer = 4;
constexpr int kObstacleLayer = 13;
constexpr double kPi = 3.14159265358979323846;
// The trigonometry here works in radians, while yaw, pitch and the steepness limit are in degrees.
constexpr double kRadToDeg = 180.0 / kPi;
constexpr double kParapetHeight = 1.0;
// Measured square to the sloping surface. Freestanding ramps and the ramp flights inside buildings
// share it.
constexpr double kRampThickness = 0.3;

// Thrown by the readers and not caught here, so it leaves readLevelShapes and the caller has to
// catch it. The message is the place, a colon and what was expected there.
struct Bad : std::runtime_error {
    Bad(const std::string& where, const std::string& what)
        : std::runtime_error(where + ": " + what) {}
};

// Extends a place by an index: "walls" and 2 give "walls[2]", counted from 0 as in the JSON array.
std::string at(const std::string& where, std::size_t i) {
    return where + "[" + std::to_string(i) + "]";
}

// As for the rest of the description: larger numbers are mistakes.
constexpr double kLargest = 1e6;

double number(Value v, const std::string& where) {
    if (!v.isNumber()) throw Bad(where, "expected a number");
    const double d = v.asDouble();
    // The finite test has to be there as well as the range test: a NaN compares false with
    // everything, so it would pass the second half alone.
    if (!std::isfinite(d) || std::fabs(d) > kLargest)
        throw Bad(where, "expected a number from -1000000 to 1000000");
    return d;
}

// Zero is refused too, because these values become box sizes and gap widths.
double positive(Value v, const std::string& where) {
    const double d = number(v, where);
    if (d <= 0.0) throw Bad(where, "expected a number above 0");
    return d;
}

// The count must match exactly, so callers may index the result without a check of their own. A
// wrong element is reported by its own index, for example ".size[1]" for a bad depth.
std::vector<double> numbers(Value v, const std::string& where, std::size_t count) {
    if (!v.isArray() || v.size() != count)
        throw Bad(where, "expected an array of " + std::to_string(count) + " numbers");
    std::vector<double> out;
    std::size_t i = 0;
    for (Value e : v) out.push_back(number(e, at(where, i++)));
    return out;
}

// Catches misspelt keys. Without it a typo in an optional key would go unnoticed, since the
// optional readers fall back to a default when their key is absent. Keys that start with "//"
// pass, which lets a description carry notes.
void checkKeys(Value object, const std::string& where, std::initializer_list<const char*> allowed) {
    if (!object.isObject()) throw Bad(where, "expected an object");
    for (Value m : object) {
        bool known = false;
        for (const char* k : allowed) known = known || m.key() == k;
        if (!known && !m.key().starts_with("//"))
            throw Bad(where, "unknown key \"" + std::string(m.key()) + "\"");
    }
}

// Each element of an array member, with its place; a missing member is an empty list.
template <class F>
void eachOf(Value mission, const char* key, const std::string& where, F&& read) {
    Value list = mission.find(key);
    // Absent is fine, but a key that is present with something other than an array is an error.
    if (!list.valid()) return;
    const std::string place = where + "." + key;
    if (!list.isArray()) throw Bad(place, "expected an array");
    std::size_t i = 0;
    for (Value e : list) {
        read(e, at(place, i));
        ++i;
    }
}

// The fallback stands in only for a missing key. A value of the wrong type still throws and is not
// replaced by the default.
double optionalNumber(Value object, const char* key, const std::string& where, double fallback) {
    Value v = object.find(key);
    return v.valid() ? number(v, where + "." + key) : fallback;
}

double optionalPositive(Value object, const char* key, const std::string& where, double fallback) {
    Value v = object.find(key);
    return v.valid() ? positive(v, where + "." + key) : fallback;
}

bool optionalBool(Value object, const char* key, const std::string& where, bool fallback) {
    Value v = object.find(key);
    if (!v.valid()) return fallback;
    if (!v.isBool()) throw Bad(where + "." + key, "expected true or false");
    return v.asBool();
}

// For coordinates that have no sensible default: a missing key is an error here, unlike in the
// optional readers.
void point(Value object, const char* key, const std::string& where, double& x, double& z) {
    Value v = object.find(key);
    if (!v.valid()) throw Bad(where, std::string("no \"") + key + "\"");
    const std::vector<double> p = numbers(v, where + "." + key, 2);
    x = p[0];
    z = p[1];
}

// The arena's floor as half sizes, which is enough because arena-local coordinates have their
// origin at its centre.
class Bounds {
public:
    Bounds(double halfWidth, double halfDepth) : hw_(halfWidth), hd_(halfDepth) {}
    void contains(double x, double z, const std::string& where) const {
        // The small tolerance lets a shape end exactly on the edge despite rounding. On a floor 40
        // wide the limit is 20, so a box at x 15 and 10 wide just fits.
        if (std::fabs(x) > hw_ + 1e-9 || std::fabs(z) > hd_ + 1e-9)
            throw Bad(where, "lies outside the arena's floor");
    }
    // Two opposite corners are enough, because the box is aligned with the axes.
    void containsBox(double x, double z, double w, double d, const std::string& where) const {
        contains(x - w / 2, z - d / 2, where);
        contains(x + w / 2, z + d / 2, where);
    }

private:
    double hw_, hd_;
};

Side side(Value v, const std::string& where) {
    // A value that is not a string becomes an empty one, matches no side and ends in the same
    // error as a wrong word.
    const std::string s = v.isString() ? v.string() : std::string();
    if (s == "north") return Side::North;
    if (s == "south") return Side::South;
    if (s == "east") return Side::East;
    if (s == "west") return Side::West;
    throw Bad(where, "expected \"north\", \"south\", \"east\" or \"west\"");
}

// Gaps must lie inside the wall, between its foot and top, apart from each other.
void checkGaps(std::vector<Gap>& gaps, double length, double height,
               const std::vector<std::string>& places) {
    // gaps and places run in parallel: places[i] says where gaps[i] was written. Only gaps is put
    // in order at the end, so the two no longer match once this returns.
    for (std::size_t i = 0; i < gaps.size(); ++i) {
        const Gap& g = gaps[i];
        if (g.along < 0.0 || g.along + g.width > length + 1e-9)
            throw Bad(places[i], "the gap runs past the wall's end (the wall is " +
                                     std::to_string(length) + " m long)");
        if (g.sill < 0.0 || g.top <= g.sill || g.top > height + 1e-9)
            throw Bad(places[i], "the gap must have 0 <= sill < top <= the wall's height");
    }
    // Sorts indices instead of the gaps themselves, so that an overlap can still be reported at
    // the place where the gap was written.
    std::vector<std::size_t> order(gaps.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return gaps[a].along < gaps[b].along; });
    for (std::size_t k = 1; k < order.size(); ++k) {
        const Gap& a = gaps[order[k - 1]];
        // Once sorted by start, comparing neighbours finds any overlap. Gaps that merely touch,
        // such as 1 to 2 and 2 to 3, are accepted.
        if (gaps[order[k]].along < a.along + a.width)
            throw Bad(places[order[k]], "the gap overlaps another gap of the same wall");
    }
    std::vector<Gap> sorted;
    for (std::size_t i : order) sorted.push_back(gaps[i]);
    // addWall walks the gaps from the wall's start to its end and relies on this order.
    gaps = std::move(sorted);
}

Gap gap(Value v, const std::string& where, std::size_t first, double defaultSill,
        double defaultTop) {
    // `first` is the index where "along" stands: 0 for a wall, 1 after a door's or corridor's
    // side, 2 after a window's side and floor. Sill and top come as a pair or not at all.
    if (!v.isArray() || (v.size() != first + 2 && v.size() != first + 4))
        throw Bad(where, first == 0 ? "expected [along, width] or [along, width, sill, top]"
                                    : "expected [side, along, width] or [side, along, width, "
                                      "sill, top]");
    Gap g;
    g.along = number(v.at(first), at(where, first));
    g.width = positive(v.at(first + 1), at(where, first + 1));
    // Only the form is checked here. Whether the gap fits is left to checkGaps, which knows the
    // wall's length and height.
    g.sill = defaultSill;
    g.top = defaultTop;
    if (v.size() == first + 4) {
        g.sill = number(v.at(first + 2), at(where, first + 2));
        g.top = number(v.at(first + 3), at(where, first + 3));
    }
    return g;
}

// ---- reading

double segmentLength(double x0, double z0, double x1, double z1) {
    return std::hypot(x1 - x0, z1 - z0);
}

// Reads one building and proves that its stairs fit before anything is expanded. Optional values
// that are missing keep the defaults of Building.
Building building(Value v, const std::string& where, const Bounds& bounds) {
    checkKeys(v, where,
              {"at", "size", "floors", "storey", "doors", "windows", "stairs", "ramps", "roof",
               "roofAccess"});
    Building b;
    point(v, "at", where, b.x, b.z);
    Value size = v.find("size");
    if (!size.valid()) throw Bad(where, "no \"size\"");
    const std::vector<double> s = numbers(size, where + ".size", 2);
    b.width = s[0];
    b.depth = s[1];
    if (b.width < 4.0 || b.depth < 4.0) throw Bad(where + ".size", "a building needs 4 x 4");
    // Tests the whole footprint, so no outer wall can stand beyond the arena's floor.
    bounds.containsBox(b.x, b.z, b.width, b.depth, where);
    if (Value f = v.find("floors"); f.valid()) {
        // The range is tested on the 64-bit value, before it is narrowed to int.
        if (!f.isInteger() || f.asInt64() < 1 || f.asInt64() > 8)
            throw Bad(where + ".floors", "expected an integer from 1 to 8");
        b.floors = static_cast<int>(f.asInt64());
    }
    b.storey = optionalPositive(v, "storey", where, b.storey);
    if (b.storey < 2.6 || b.storey > 6.0)
        throw Bad(where + ".storey", "a storey is 2.6 to 6 m high (headroom over the stairs)");
    b.ramps = optionalBool(v, "ramps", where, false);
    b.roof = optionalBool(v, "roof", where, true);
    b.roofAccess = optionalBool(v, "roofAccess", where, false);
    // Access needs a roof: addBuilding cuts the opening and puts up the parapet only as part of
    // the roof.
    if (b.roofAccess && !b.roof) throw Bad(where + ".roofAccess", "the building has no roof");
    if (Value st = v.find("stairs"); st.valid()) {
        b.stairs = side(st, where + ".stairs");
        // addBuilding lays the flights north to south, so only the two walls that run that way can
        // carry them.
        if (b.stairs != Side::East && b.stairs != Side::West)
            throw Bad(where + ".stairs", "stairs run along the east or the west wall");
    }

    const double t = kBuildingWallThickness;
    auto sideLength = [&](Side sd) {
        return sd == Side::North || sd == Side::South ? b.width : b.depth;
    };
    // One slot for each side of a level, at floor * 4 + side. Floor 2 with side value 3 is slot
    // 11, and 11 % 4 and 11 / 4 give 3 and 2 back. This needs the Side values to be 0 to 3.
    std::vector<std::vector<std::string>> places(4 * static_cast<std::size_t>(b.floors + 1));
    std::vector<std::vector<Gap>> bySide(places.size());
    // Files a gap under its wall, because lengths and overlaps can only be judged wall by wall.
    auto add = [&](Side sd, int floor, Gap g, const std::string& place) {
        const std::size_t k = static_cast<std::size_t>(floor) * 4 + static_cast<std::size_t>(sd);
        bySide[k].push_back(g);
        places[k].push_back(place);
        b.gaps.push_back({sd, floor, g});
    };
    eachOf(v, "doors", where, [&](Value d, const std::string& place) {
        // The array needs an element before at(0) is read; gap() then checks the exact length.
        // Doors are always on floor 0.
        if (!d.isArray() || d.size() < 1) throw Bad(place, "expected [side, along, width]");
        add(side(d.at(0), at(place, 0)), 0, gap(d, place, 1, 0.0, kDoorHeight), place);
    });
    eachOf(v, "windows", where, [&](Value w, const std::string& place) {
        // The floor number must be known to be an integer before it is read, so this comes ahead
        // of the length check in gap().
        if (!w.isArray() || w.size() < 2 || !w.at(1).isInteger())
            throw Bad(place, "expected [side, floor, along, width]");
        const std::int64_t floor = w.at(1).asInt64();
        if (floor < 0 || floor >= b.floors)
            throw Bad(at(place, 1), "the building has floors 0.." + std::to_string(b.floors - 1));
        add(side(w.at(0), at(place, 0)), static_cast<int>(floor),
            gap(w, place, 2, kWindowSill, kWindowTop), place);
    });
    // The height limit is one storey, so a window cannot reach into the level above.
    for (std::size_t k = 0; k < bySide.size(); ++k)
        checkGaps(bySide[k], sideLength(static_cast<Side>(k % 4)), b.storey, places[k]);
    // Rebuilt from the checked slots. The list now runs by floor, then side, then position along
    // the wall, so when addBuilding picks out one wall's gaps they are already sorted.
    b.gaps.clear();
    for (std::size_t k = 0; k < bySide.size(); ++k)
        for (const Gap& g : bySide[k])
            b.gaps.push_back({static_cast<Side>(k % 4), static_cast<int>(k / 4), g});

    if (b.flights() > 0) {
        const double inner = b.depth - 2 * t;
        // Room for the two lanes in which the flights alternate, plus 1 m beside them to walk
        // past.
        if (b.width - 2 * t < 2 * kStairWidth + 1.0)
            throw Bad(where + ".size", "a building with stairs needs to be at least " +
                                           std::to_string(2 * kStairWidth + 1.0 + 2 * t) +
                                           " m wide");
        if (b.ramps) {
            // A ramp uses whatever depth is left between the two landings, so its angle follows
            // from the building. A storey of 3 m over a run of 6 m gives about 26.6 degrees.
            const double run = inner - 2 * kLanding;
            if (run <= 0.0 || std::atan2(b.storey, run) * kRadToDeg > kMaxRampDegrees)
                throw Bad(where + ".ramps", "the building is too shallow for ramps of at most " +
                                                std::to_string(static_cast<int>(kMaxRampDegrees)) +
                                                " degrees");
        } else {
            // Number of steps times tread depth. The tiny subtraction keeps rounding from adding a
            // step: a quotient of 15.0000000001 still gives 15, not 16. addBuilding computes the
            // steps with the same expression, and the two must stay alike or the stairs outgrow
            // the space checked here.
            const double run = std::ceil(b.storey / kStepRise - 1e-9) * kStepTread;
            if (run + 2 * kLanding > inner + 1e-9)
                throw Bad(where + ".size", "the stairs need a building at least " +
                                               std::to_string(run + 2 * kLanding + 2 * t) +
                                               " m deep");
        }
        // The first flight stands against the stairs wall from the landing on: a door there
        // would open onto the side of the steps.
        const double run =
            b.ramps ? inner - 2 * kLanding : std::ceil(b.storey / kStepRise - 1e-9) * kStepTread;
        // Gaps are measured from the building's outer corner, so the inner landing starts one wall
        // thickness further on.
        const double from = t + kLanding, to = from + run;
        for (std::size_t i = 0; i < b.gaps.size(); ++i) {
            const SideGap& g = b.gaps[i];
            // A gap counts as a door when it reaches the floor, so a ground-floor window with sill
            // 0 is tested too. A raised window above the steps is allowed.
            if (g.floor != 0 || g.side != b.stairs || g.gap.sill > 0.0) continue;
            // Overlap of two intervals. With stairs from 1.5 to 6, a door from 0.5 to 1.5 passes
            // and one from 0.5 to 1.6 does not.
            if (g.gap.along < to && g.gap.along + g.gap.width > from)
                throw Bad(where + ".doors",
                          "a door in the " + std::string(b.stairs == Side::East ? "east" : "west") +
                              " wall opens onto the stairs, which run along it from " +
                              std::to_string(from) + " to " + std::to_string(to) + " m");
        }
    }
    return b;
}

Wall wall(Value v, const std::string& where, const Bounds& bounds) {
    checkKeys(v, where, {"from", "to", "height", "thickness", "y", "gaps"});
    Wall w;
    point(v, "from", where, w.x0, w.z0);
    point(v, "to", where, w.x1, w.z1);
    bounds.contains(w.x0, w.z0, where + ".from");
    bounds.contains(w.x1, w.z1, where + ".to");
    // frameOf divides by the length, so a wall whose ends coincide must be stopped here.
    if (segmentLength(w.x0, w.z0, w.x1, w.z1) < 0.1) throw Bad(where, "a wall needs a length");
    w.height = optionalPositive(v, "height", where, w.height);
    w.thickness = optionalPositive(v, "thickness", where, w.thickness);
    w.y = optionalNumber(v, "y", where, 0.0);
    std::vector<std::string> places;
    eachOf(v, "gaps", where, [&](Value g, const std::string& place) {
        // A wall lower than a door gets a gap up to its own top. With the plain door height as
        // default, checkGaps would refuse such a gap.
        w.gaps.push_back(gap(g, place, 0, 0.0, std::min(kDoorHeight, w.height)));
        places.push_back(place);
    });
    checkGaps(w.gaps, segmentLength(w.x0, w.z0, w.x1, w.z1), w.height, places);
    return w;
}

Corridor corridor(Value v, const std::string& where, const Bounds& bounds) {
    checkKeys(v, where, {"from", "to", "width", "height", "roof", "gaps"});
    Corridor c;
    point(v, "from", where, c.x0, c.z0);
    point(v, "to", where, c.x1, c.z1);
    bounds.contains(c.x0, c.z0, where + ".from");
    bounds.contains(c.x1, c.z1, where + ".to");
    const double length = segmentLength(c.x0, c.z0, c.x1, c.z1);
    // Besides being too short to use, a zero length would have no direction for frameOf.
    if (length < 1.0) throw Bad(where, "a corridor needs a length of 1 m or more");
    c.width = optionalPositive(v, "width", where, c.width);
    c.height = optionalPositive(v, "height", where, c.height);
    if (c.width < 1.5) throw Bad(where + ".width", "a corridor is at least 1.5 m wide");
    if (c.height < 2.4) throw Bad(where + ".height", "a corridor is at least 2.4 m high");
    c.roof = optionalBool(v, "roof", where, true);
    // Index 0 is left and 1 is right. They are checked apart, since gaps facing each other across
    // the corridor are no overlap.
    std::vector<Gap> sides[2];
    std::vector<std::string> places[2];
    eachOf(v, "gaps", where, [&](Value g, const std::string& place) {
        if (!g.isArray() || g.size() < 1 || !g.at(0).isString() ||
            (g.at(0).string() != "left" && g.at(0).string() != "right"))
            throw Bad(place, "expected [\"left\" or \"right\", along, width]");
        const bool right = g.at(0).string() == "right";
        sides[right].push_back(gap(g, place, 1, 0.0, kDoorHeight));
        places[right].push_back(place);
    });
    for (int s = 0; s < 2; ++s) {
        checkGaps(sides[s], length, c.height, places[s]);
        // The flag is true for the right side. Each side's gaps go in sorted, and addLevelShapes
        // keeps that order when it splits them again.
        for (const Gap& g : sides[s]) c.gaps.emplace_back(s == 1, g);
    }
    return c;
}

// Reads walkways and ramps alike, since both become a Deck. A walkway has one height and may have
// rails; a ramp has a height at each end and takes no "rails" key.
Deck deck(Value v, const std::string& where, const Bounds& bounds, bool ramp) {
    if (ramp)
        checkKeys(v, where, {"from", "to", "width", "y"});
    else
        checkKeys(v, where, {"from", "to", "width", "y", "rails"});
    Deck d;
    point(v, "from", where, d.x0, d.z0);
    point(v, "to", where, d.x1, d.z1);
    bounds.contains(d.x0, d.z0, where + ".from");
    bounds.contains(d.x1, d.z1, where + ".to");
    const double length = segmentLength(d.x0, d.z0, d.x1, d.z1);
    // Keeps frameOf from dividing by zero, as for walls.
    if (length < 0.5) throw Bad(where, "needs a length");
    d.width = optionalPositive(v, "width", where, d.width);
    if (d.width < 1.0) throw Bad(where + ".width", "at least 1 m wide, to be walked");
    Value y = v.find("y");
    if (!y.valid()) throw Bad(where, "no \"y\"");
    if (ramp) {
        const std::vector<double> ys = numbers(y, where + ".y", 2);
        d.y0 = ys[0];
        d.y1 = ys[1];
        // The absolute rise makes a ramp that descends from its start obey the same limit. A rise
        // of 3 over a length of 5 is about 31 degrees.
        if (std::atan2(std::fabs(d.y1 - d.y0), length) * kRadToDeg > kMaxRampDegrees)
            throw Bad(where, "the ramp is steeper than " +
                                 std::to_string(static_cast<int>(kMaxRampDegrees)) + " degrees");
    } else {
        // Equal end heights make deckBox produce a level slab, and let the rails stand on y0 along
        // the whole length.
        d.y0 = d.y1 = number(y, where + ".y");
        // 0 is allowed and means no rails.
        d.rails = optionalNumber(v, "rails", where, 1.0);
        if (d.rails < 0.0) throw Bad(where + ".rails", "expected a rail height of 0 or more");
    }
    return d;
}

Water water(Value v, const std::string& where, const Bounds& bounds) {
    checkKeys(v, where, {"at", "size", "depth", "y"});
    Water w;
    point(v, "at", where, w.x, w.z);
    Value size = v.find("size");
    if (!size.valid()) throw Bad(where, "no \"size\"");
    const std::vector<double> s = numbers(size, where + ".size", 2);
    if (s[0] <= 0.0 || s[1] <= 0.0) throw Bad(where + ".size", "expected sizes above 0");
    w.width = s[0];
    w.depth = s[1];
    bounds.containsBox(w.x, w.z, w.width, w.depth, where);
    // The "depth" key is how deep the water is, while w.depth above is the pool's extent along z,
    // from "size".
    w.waterDepth = optionalPositive(v, "depth", where, w.waterDepth);
    // The bottom of the volume, not its surface: the water stands from y up to y plus its depth.
    w.y = optionalNumber(v, "y", where, 0.0);
    return w;
}

Prop prop(Value v, const std::string& where, const Bounds& bounds) {
    checkKeys(v, where, {"at", "size", "tag", "y", "yaw", "name"});
    Prop p;
    point(v, "at", where, p.x, p.z);
    Value size = v.find("size");
    if (!size.valid()) throw Bad(where, "no \"size\"");
    // Width, height, depth: the height stands in the middle, unlike the two-number sizes of
    // buildings and water.
    const std::vector<double> s = numbers(size, where + ".size", 3);
    if (s[0] <= 0.0 || s[1] <= 0.0 || s[2] <= 0.0)
        throw Bad(where + ".size", "expected sizes above 0");
    p.width = s[0];
    p.height = s[1];
    p.depth = s[2];
    // Only the centre is tested, as a yaw may turn the prop's corners anywhere around it.
    bounds.contains(p.x, p.z, where);
    p.y = optionalNumber(v, "y", where, 0.0);
    p.yaw = optionalNumber(v, "yaw", where, 0.0);
    if (Value tag = v.find("tag"); tag.valid()) {
        p.tag = tag.isString() ? tag.string() : std::string();
        // The third-person camera looks through these two; any other tag would be a typo.
        if (p.tag != "Usable" && p.tag != "NoHitMark")
            throw Bad(where + ".tag", "expected \"Usable\" or \"NoHitMark\"");
    }
    if (Value name = v.find("name"); name.valid()) {
        if (!name.isString() || name.str().empty()) throw Bad(where + ".name", "expected a name");
        // The name is more than a label: addLevelShapes picks the model by it.
        p.name = name.string();
    }
    return p;
}

// ---- expanding

struct Frame {
    double x, z;    // start point
    double ux, uz;  // unit direction along the segment
    double yaw;     // degrees, about y; the box's local z runs along the segment
};

// Direction and yaw of a segment. atan2 takes x first because yaw 0 looks along +z: a segment
// towards +z gives 0 and one towards +x gives 90. The ends must not coincide.
Frame frameOf(double x0, double z0, double x1, double z1) {
    const double length = segmentLength(x0, z0, x1, z1);
    const double ux = (x1 - x0) / length, uz = (z1 - z0) / length;
    return {x0, z0, ux, uz, std::atan2(ux, uz) * kRadToDeg};
}

// The look of a box: a unit model of assets/models scaled to the collider, as the arena's own
// walls and floors are drawn.
Json look(const std::string& model, double sx, double sy, double sz, double uvScale,
          const std::string& color = "") {
    Json o = Json::object();
    o.set("name", "Mesh");
    // The scale repeats the collider's size because the object that holds this child is itself
    // unscaled.
    o.set("scale", vec({sx, sy, sz}));
    Json f = Json::object();
    f.set("mesh", "models/" + model + ".glb");
    // Colour and uvScale are written only when given; an empty string or 0 leaves the field out.
    if (!color.empty()) f.set("color", color);
    if (uvScale > 0.0) f.set("uvScale", uvScale);
    Json c = Json::object();
    c.set("type", "MeshRenderer");
    c.set("fields", std::move(f));
    o.set("components", Json::Array{std::move(c)});
    return o;
}

// Builds a solid box with its collider and its look. x, y, z is the centre, so callers that think
// in floor heights add half the height first. Angles are in degrees.
Json box(const std::string& name, int layer, double x, double y, double z, double sx, double sy,
         double sz, double pitch = 0.0, double yaw = 0.0, const std::string& model = "wall") {
    Json o = Json::object();
    o.set("name", name);
    o.set("layer", layer);
    o.set("position", vec({x, y, z}));
    if (pitch != 0.0 || yaw != 0.0) o.set("rotation", vec({pitch, yaw, 0}));
    Json f = Json::object();
    f.set("size", vec({sx, sy, sz}));
    Json c = Json::object();
    c.set("type", "BoxCollider");
    c.set("fields", std::move(f));
    o.set("components", Json::Array{std::move(c)});
    // The look is a child, so it moves and turns with the collider. Crates pass 0 and so get no
    // uvScale field.
    o.set("children", Json::Array{look(model, sx, sy, sz, model == "crate" ? 0.0 : 0.5)});
    return o;
}

// A straight wall from its frame's start, `length` long, standing on y, cut by sorted gaps: full
// pieces between the gaps, a sill under and a lintel over each.
void addWall(Json::Array& out, const std::string& name, const Frame& f, double length, double y,
             double height, double thickness, const std::vector<Gap>& gaps) {
    // Counts only the boxes really made, so skipped pieces leave no holes in the numbering.
    int piece = 1;
    auto segment = [&](double a0, double a1, double bottom, double top) {
        // Drops empty pieces, which are normal: a door has no sill, a gap may start at the wall's
        // very end, and one as high as the wall has no lintel.
        if (a1 - a0 < 1e-6 || top - bottom < 1e-6) return;
        const double mid = (a0 + a1) / 2;
        // The box's local z runs along the wall, so the thickness is its x size and the piece's
        // length its z size.
        out.push_back(box(name + " " + std::to_string(piece++), kDefaultLayer, f.x + f.ux * mid,
                          y + (bottom + top) / 2, f.z + f.uz * mid, thickness, top - bottom,
                          a1 - a0, 0.0, f.yaw));
    };
    double from = 0.0;
    // A wall 10 long and 3 high with a gap at 4, 1 wide, sill 0 and top 2.2 becomes three boxes: 0
    // to 4 at full height, a lintel over 4 to 5 from 2.2 to 3, and 5 to 10 at full height.
    for (const Gap& g : gaps) {
        segment(from, g.along, 0.0, height);
        segment(g.along, g.along + g.width, 0.0, g.sill);
        segment(g.along, g.along + g.width, g.top, height);
        from = g.along + g.width;
    }
    segment(from, length, 0.0, height);
}

// Needs x0 <= x1 and z0 <= z1; addSlab would drop a reversed area as empty.
struct Rect {
    double x0, z0, x1, z1;
};

// A slab whose top lies at y over `area`, minus the holes (which lie inside it and apart from
// each other): cut into strips along x between the holes' x edges.
void addSlab(Json::Array& out, const std::string& name, Rect area, double y,
             const std::vector<Rect>& holes) {
    // An area of x 0 to 10, z 0 to 8 with a hole of x 7 to 9, z 2 to 6 gives strips 0 to 7, 7 to 9
    // and 9 to 10. The middle one splits into z 0 to 2 and 6 to 8, so the slab is four boxes.
    std::vector<double> xs{area.x0, area.x1};
    for (const Rect& h : holes) {
        xs.push_back(h.x0);
        xs.push_back(h.x1);
    }
    std::sort(xs.begin(), xs.end());
    int piece = 1;
    auto emit = [&](double x0, double x1, double z0, double z1) {
        if (x1 - x0 < 1e-6 || z1 - z0 < 1e-6) return;
        out.push_back(box(name + " " + std::to_string(piece++), kDefaultLayer, (x0 + x1) / 2,
                          y - kSlabThickness / 2, (z0 + z1) / 2, x1 - x0, kSlabThickness, z1 - z0));
    };
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        const double x0 = xs[i], x1 = xs[i + 1];
        // Holes that share an x edge, or touch the area's edge, put the same number in the list
        // twice; the strip between is empty.
        if (x1 - x0 < 1e-6) continue;
        std::vector<Rect> cuts;  // holes spanning this strip, by z
        // The strips are cut at the holes' own edges, so a hole covers a strip wholly or not at
        // all.
        for (const Rect& h : holes)
            if (h.x0 <= x0 + 1e-9 && h.x1 >= x1 - 1e-9) cuts.push_back(h);
        std::sort(cuts.begin(), cuts.end(),
                  [](const Rect& a, const Rect& b) { return a.z0 < b.z0; });
        // Walks north through the strip, filling up to each hole and going on behind it. This is
        // why the cuts are sorted by z.
        double z = area.z0;
        for (const Rect& h : cuts) {
            emit(x0, x1, z, h.z0);
            z = h.z1;
        }
        emit(x0, x1, z, area.z1);
    }
}

// A deck from (x0, y0, z0) to (x1, y1, z1): its top surface runs between the two points.
Json deckBox(const std::string& name, const Deck& d, double thickness) {
    const Frame f = frameOf(d.x0, d.z0, d.x1, d.z1);
    const double run = segmentLength(d.x0, d.z0, d.x1, d.z1);
    const double rise = d.y1 - d.y0;
    const double slope = std::atan2(rise, run);
    // The box's up after the pitch that lifts its far end, in world axes.
    const double upY = std::cos(slope), upAlong = -std::sin(slope);
    // The centre lies half a thickness below the surface, measured square to the slope and not
    // straight down. At 30 degrees and 0.3 thick that is 0.13 down and 0.075 forward along the
    // run, which keeps the top face on both end points.
    const double cx = (d.x0 + d.x1) / 2 - f.ux * upAlong * thickness / 2;
    const double cz = (d.z0 + d.z1) / 2 - f.uz * upAlong * thickness / 2;
    const double cy = (d.y0 + d.y1) / 2 - upY * thickness / 2;
    // The box is as long as the slope itself: a run of 4 and a rise of 3 need 5. The pitch is
    // negated because a negative pitch lifts the far end.
    return box(name, kDefaultLayer, cx, cy, cz, d.width, thickness, std::hypot(run, rise),
               -slope * kRadToDeg, f.yaw, "floor");
}

// Makes outer walls for the floors, then flights, then slabs and roof. The flights come before the
// slabs because they record the openings the slabs must leave.
void addBuilding(Json::Array& out, const Building& b, const std::string& name) {
    const double t = kBuildingWallThickness;
    const double hw = b.width / 2, hd = b.depth / 2;
    const double top = b.floors * b.storey;
    for (int floor = 0; floor < b.floors; ++floor) {
        const double y = floor * b.storey;
        const std::string level = name + " F" + std::to_string(floor);
        std::vector<Gap> gaps[4];
        for (const SideGap& g : b.gaps)
            if (g.floor == floor) gaps[static_cast<int>(g.side)].push_back(g.gap);
        // North and south walls run the full width from the west end; east and west walls fit
        // between them, so their gaps shift by one wall thickness.
        auto shifted = [&](std::vector<Gap> list) {
            // Works on a copy. With walls 0.2 thick, a door 2 m from the building's south corner
            // lies 1.8 m along the shortened wall.
            for (Gap& g : list) g.along -= t;
            return list;
        };
        const double wy = y;
        // The frame is start point, direction and yaw: heading east, so yaw 90. The centre line is
        // set in by half a thickness so that the outer face lies on the footprint's edge.
        addWall(out, level + " North", {b.x - hw, b.z + hd - t / 2, 1, 0, 90}, b.width, wy,
                b.storey, t, gaps[static_cast<int>(Side::North)]);
        addWall(out, level + " South", {b.x - hw, b.z - hd + t / 2, 1, 0, 90}, b.width, wy,
                b.storey, t, gaps[static_cast<int>(Side::South)]);
        // Heads north with yaw 0 and leaves out a thickness at both ends, where the north and
        // south walls already fill the corners.
        addWall(out, level + " East", {b.x + hw - t / 2, b.z - hd + t, 0, 1, 0}, b.depth - 2 * t,
                wy, b.storey, t, shifted(gaps[static_cast<int>(Side::East)]));
        addWall(out, level + " West", {b.x - hw + t / 2, b.z - hd + t, 0, 1, 0}, b.depth - 2 * t,
                wy, b.storey, t, shifted(gaps[static_cast<int>(Side::West)]));
    }

    // Flights: flight k climbs from level k to k + 1 in lane k % 2 beside the stairs wall, going
    // north on even levels and south on odd ones, so each arrives beside the next one's foot.
    const Rect inner{b.x - hw + t, b.z - hd + t, b.x + hw - t, b.z + hd - t};
    const double dir = b.stairs == Side::East ? -1.0 : 1.0;  // from the wall inwards
    const double wallX = b.stairs == Side::East ? inner.x1 : inner.x0;
    // Must match the step count that building() used to check the depth.
    const int steps = static_cast<int>(std::ceil(b.storey / kStepRise - 1e-9));
    const double run = b.ramps ? (inner.z1 - inner.z0) - 2 * kLanding : steps * kStepTread;
    const double zs = inner.z0 + kLanding;
    // Returns the lane's x range in ascending order whichever wall it starts from, as Rect needs.
    // With the east wall at x 5 and lanes 1.2 wide, lane 0 is 3.8 to 5 and lane 1 is 2.6 to 3.8.
    auto lane = [&](int k) {
        const double a = wallX + dir * (k % 2) * kStairWidth;
        const double c = a + dir * kStairWidth;
        return std::pair{std::min(a, c), std::max(a, c)};
    };
    // Openings by level. Entry 0 stays empty, since the ground level gets no slab, and the last
    // entry belongs to the roof.
    std::vector<std::vector<Rect>> holes(static_cast<std::size_t>(b.floors + 1));
    for (int k = 0; k < b.flights(); ++k) {
        const auto [lx0, lx1] = lane(k);
        const bool north = k % 2 == 0;
        const double base = k * b.storey;
        // The opening is as long and wide as the whole flight, so that there is headroom all the
        // way up and not just at the top step.
        holes[static_cast<std::size_t>(k + 1)].push_back({lx0, zs, lx1, zs + run});
        const std::string flight = name + " Flight " + std::to_string(k + 1);
        if (b.ramps) {
            // Filled by position, so it depends on the order of Deck's fields. Odd flights swap
            // the two z values and thereby climb south.
            Deck d{(lx0 + lx1) / 2, north ? zs : zs + run,
                   (lx0 + lx1) / 2, north ? zs + run : zs,
                   kStairWidth,     base,
                   base + b.storey, 0.0};
            out.push_back(deckBox(flight, d, kRampThickness));
            continue;
        }
        // Solid steps, each from the floor up to its tread.
        const double rise = b.storey / steps;
        for (int s = 1; s <= steps; ++s) {
            // A southward flight counts its steps from the north end. The height of step s is s
            // times the rise, so the last one ends level with the floor above.
            const double z0 = north ? zs + (s - 1) * kStepTread : zs + run - s * kStepTread;
            out.push_back(box(flight + " Step " + std::to_string(s), kDefaultLayer, (lx0 + lx1) / 2,
                              base + s * rise / 2, z0 + kStepTread / 2, lx1 - lx0, s * rise,
                              kStepTread));
        }
    }
    // These slabs lie between the outer walls, not under them, with their tops at the level's
    // height where the flights arrive.
    for (int floor = 1; floor < b.floors; ++floor)
        addSlab(out, name + " Floor " + std::to_string(floor), inner, floor * b.storey,
                holes[static_cast<std::size_t>(floor)]);
    if (b.roof) {
        // Over the whole footprint, its top flush with the walls' (where the last flight ends).
        addSlab(out, name + " Roof", {b.x - hw, b.z - hd, b.x + hw, b.z + hd}, top,
                b.roofAccess ? holes[static_cast<std::size_t>(b.floors)] : std::vector<Rect>{});
        // The parapet stands on the roof slab's edge and is made only when the roof can be
        // reached.
        if (b.roofAccess) {
            const double y = top;
            addWall(out, name + " Parapet North", {b.x - hw, b.z + hd - t / 2, 1, 0, 90}, b.width,
                    y, kParapetHeight, t, {});
            addWall(out, name + " Parapet South", {b.x - hw, b.z - hd + t / 2, 1, 0, 90}, b.width,
                    y, kParapetHeight, t, {});
            addWall(out, name + " Parapet East", {b.x + hw - t / 2, b.z - hd + t, 0, 1, 0},
                    b.depth - 2 * t, y, kParapetHeight, t, {});
            addWall(out, name + " Parapet West", {b.x - hw + t / 2, b.z - hd + t, 0, 1, 0},
                    b.depth - 2 * t, y, kParapetHeight, t, {});
        }
    }
}

}  // namespace

// Must list the same keys that readLevelShapes looks up. A new kind of shape needs an entry here,
// a reader there and an expansion in addLevelShapes. The list is built on the first call and the
// reference stays valid afterwards.
const std::vector<const char*>& levelShapeKeys() {
    static const std::vector<const char*> keys{"buildings", "walls", "corridors", "walkways",
                                               "ramps",     "water", "props"};
    return keys;
}

LevelShapes readLevelShapes(Value mission, const std::string& where, double halfWidth,
                            double halfDepth) {
    // Takes half sizes, not the width and depth that the description gives. The kinds are read in
    // the fixed order below, so of several mistakes the one reported is the first in this order,
    // which may not be the first in the text.
    const Bounds bounds(halfWidth, halfDepth);
    LevelShapes s;
    eachOf(mission, "buildings", where, [&](Value v, const std::string& place) {
        s.buildings.push_back(building(v, place, bounds));
    });
    eachOf(mission, "walls", where,
           [&](Value v, const std::string& place) { s.walls.push_back(wall(v, place, bounds)); });
    eachOf(mission, "corridors", where, [&](Value v, const std::string& place) {
        s.corridors.push_back(corridor(v, place, bounds));
    });
    eachOf(mission, "walkways", where, [&](Value v, const std::string& place) {
        s.walkways.push_back(deck(v, place, bounds, false));
    });
    eachOf(mission, "ramps", where, [&](Value v, const std::string& place) {
        s.ramps.push_back(deck(v, place, bounds, true));
    });
    eachOf(mission, "water", where,
           [&](Value v, const std::string& place) { s.water.push_back(water(v, place, bounds)); });
    eachOf(mission, "props", where,
           [&](Value v, const std::string& place) { s.props.push_back(prop(v, place, bounds)); });
    return s;
}

// Appends to parts and leaves what is already there. Numbering starts again at 1 for each numbered
// kind, following the order in the description.
void addLevelShapes(const LevelShapes& shapes, Json::Array& parts) {
    int n = 1;
    for (const Building& b : shapes.buildings)
        addBuilding(parts, b, "Building " + std::to_string(n++));

    n = 1;
    for (const Wall& w : shapes.walls) {
        const Frame f = frameOf(w.x0, w.z0, w.x1, w.z1);
        addWall(parts, "Wall " + std::to_string(n++), f, segmentLength(w.x0, w.z0, w.x1, w.z1), w.y,
                w.height, w.thickness, w.gaps);
    }

    n = 1;
    for (const Corridor& c : shapes.corridors) {
        const std::string name = "Corridor " + std::to_string(n++);
        const Frame f = frameOf(c.x0, c.z0, c.x1, c.z1);
        const double length = segmentLength(c.x0, c.z0, c.x1, c.z1);
        constexpr double kThickness = 0.3;
        // Walls outside the clear width; "right" is on the right-hand side walking from `from`.
        const double off = (c.width + kThickness) / 2;
        for (int s = 0; s < 2; ++s) {
            const double sign = s == 1 ? 1.0 : -1.0;
            std::vector<Gap> gaps;
            for (const auto& [right, g] : c.gaps)
                if (right == (s == 1)) gaps.push_back(g);
            // (uz, -ux) points to the right of the direction: heading +z, right is +x. The yaw
            // stays the same for both walls, so gaps on either side are measured from the
            // corridor's start.
            const Frame side{f.x + f.uz * off * sign, f.z - f.ux * off * sign, f.ux, f.uz, f.yaw};
            addWall(parts, name + (s == 1 ? " Right" : " Left"), side, length, 0.0, c.height,
                    kThickness, gaps);
        }
        if (c.roof) {
            // Wide enough to lie on both walls. deckBox takes the height of the top surface, so
            // one slab thickness is added to bring the underside to the walls' top.
            Deck roof{c.x0,
                      c.z0,
                      c.x1,
                      c.z1,
                      c.width + 2 * kThickness,
                      c.height + kSlabThickness,
                      c.height + kSlabThickness,
                      0.0};
            parts.push_back(deckBox(name + " Roof", roof, kSlabThickness));
        }
    }

    n = 1;
    for (const Deck& d : shapes.walkways) {
        const std::string name = "Walkway " + std::to_string(n++);
        parts.push_back(deckBox(name, d, kSlabThickness));
        if (d.rails <= 0.0) continue;
        const Frame f = frameOf(d.x0, d.z0, d.x1, d.z1);
        const double length = segmentLength(d.x0, d.z0, d.x1, d.z1);
        constexpr double kRail = 0.1;
        for (int s = 0; s < 2; ++s) {
            // Rails stand on the deck, not beside it as a corridor's walls do. On a deck 2 wide
            // the offset is 0.95, so the rail's outer face is flush with the edge.
            const double off = (d.width - kRail) / 2 * (s == 1 ? 1.0 : -1.0);
            const Frame side{f.x + f.uz * off, f.z - f.ux * off, f.ux, f.uz, f.yaw};
            addWall(parts, name + (s == 1 ? " Rail Right" : " Rail Left"), side, length, d.y0,
                    d.rails, kRail, {});
        }
    }

    n = 1;
    for (const Deck& d : shapes.ramps)
        parts.push_back(deckBox("Ramp " + std::to_string(n++), d, kRampThickness));

    n = 1;
    for (const Water& w : shapes.water) {
        Json o = Json::object();
        o.set("name", "Water " + std::to_string(n++));
        o.set("layer", kWaterLayer);
        // w.y is the bottom of the water, while the box is placed by its centre.
        o.set("position", vec({w.x, w.y + w.waterDepth / 2, w.z}));
        Json f = Json::object();
        // A trigger does not block, so bodies can enter the volume. The WaterZone component sits
        // on the same object as this collider.
        f.set("isTrigger", true);
        f.set("size", vec({w.width, w.waterDepth, w.depth}));
        Json collider = Json::object();
        collider.set("type", "BoxCollider");
        collider.set("fields", std::move(f));
        Json zone = Json::object();
        zone.set("type", "WaterZone");
        o.set("components", Json::Array{std::move(collider), std::move(zone)});
        o.set("children",
              Json::Array{look("floor", w.width, w.waterDepth, w.depth, 0.25, "#3C6E8CB3")});
        parts.push_back(std::move(o));
    }

    for (const Prop& p : shapes.props) {
        // Lifted by half its height to stand on p.y: a crate 1 high on a floor at 3 has its centre
        // at 3.5. "Barrel" anywhere in the name, with that capital, selects the barrel model;
        // other names give a crate.
        Json o =
            box(p.name, kObstacleLayer, p.x, p.y + p.height / 2, p.z, p.width, p.height, p.depth,
                0.0, p.yaw, p.name.find("Barrel") != std::string::npos ? "barrel" : "crate");
        // An untagged prop gets no "tag" key at all, not an empty one.
        if (!p.tag.empty()) o.set("tag", p.tag);
        parts.push_back(std::move(o));
    }
}

}  // namespace scene_builder
