#pragma once
// The built places of a mission: buildings with floors and stairs, rooms, corridors, walls with
// gaps, walkways and ramps, water and tagged props. All positions are arena-local metres; x runs
// east, z north, y up from the arena floor. A mission's description may hold, beside its cover:
//
//   "buildings": [{
//       "at": [x, z], "size": [w, d],     footprint, outer wall faces
//       "floors": 2, "storey": 3,         floors (1 = a room) and the height of each
//       "doors": [["south", along, width], ...]          ground-floor gaps, 2.2 m high
//       "windows": [["north", floor, along, width], ...] gaps from 1 m to 2 m above a floor
//       "stairs": "east",                 the inside wall the flights run along (east or west)
//       "ramps": false,                   ramps instead of steps (they need a deep building)
//       "roof": true,                     a slab over the top floor
//       "roofAccess": false               a last flight onto the roof, with a parapet
//   }]
//   A gap's `along` runs from the west end of a north or south wall and from the south end of
//   an east or west wall, measured on the outside face.
//   "walls": [{"from": [x, z], "to": [x, z], "height": 3, "thickness": 0.3, "y": 0,
//              "gaps": [[along, width], [along, width, sill, top], ...]}]
//   "corridors": [{"from": [x, z], "to": [x, z], "width": 3, "height": 3, "roof": true,
//                  "gaps": [["left" | "right", along, width], ...]}]   open at both ends
//   "walkways": [{"from": [x, z], "to": [x, z], "width": 2, "y": 3, "rails": 1}]
//                                     a deck between two points at one height (a bridge)
//   "ramps": [{"from": [x, z], "to": [x, z], "width": 2, "y": [y0, y1]}]
//                                     an inclined deck rising from y0 at `from` to y1 at `to`
//   "water": [{"at": [x, z], "size": [w, d], "depth": 1.2, "y": 0}]
//                                     a water zone standing on the floor at y
//   "props": [{"at": [x, z], "size": [w, h, d], "tag": "Usable", "y": 0, "name": "Crate"}]
//                                     a solid box with a tag ("Usable", "NoHitMark", or none)

#include <string>
#include <vector>

#include "engine/data/JsonTree.h"
#include "tools/scene-builder/Json.h"

namespace scene_builder {

// Rise and tread of a step. The player's capsule steps 0.35 m and the navigation mesh climbs 0.4,
// but Recast drops a cell whose neighbours differ by more than that climb: a cell sees the step
// below and the step above, so two rises must stay within 0.4.
inline constexpr double kStepRise = 0.2;
inline constexpr double kStepTread = 0.28;
inline constexpr double kStairWidth = 1.8;
inline constexpr double kSlabThickness = 0.2;
inline constexpr double kBuildingWallThickness = 0.3;
inline constexpr double kDoorHeight = 2.2;
inline constexpr double kWindowSill = 1.0;
inline constexpr double kWindowTop = 2.0;
inline constexpr double kLanding = 1.4;
// The steepest ramp a building or a description may ask for (the walker and the mesh take 45).
inline constexpr double kMaxRampDegrees = 32.0;

struct Gap {
    double along = 0.0, width = 1.0, sill = 0.0, top = kDoorHeight;
};

struct Wall {
    double x0 = 0.0, z0 = 0.0, x1 = 0.0, z1 = 0.0;
    double height = 3.0, thickness = 0.3, y = 0.0;
    std::vector<Gap> gaps;
};

enum class Side { North, South, East, West };

struct SideGap {
    Side side = Side::South;
    int floor = 0;
    Gap gap;
};

struct Building {
    double x = 0.0, z = 0.0, width = 10.0, depth = 10.0;
    int floors = 1;
    double storey = 3.0;
    std::vector<SideGap> gaps;  // doors and windows
    Side stairs = Side::East;
    bool ramps = false;
    bool roof = true;
    bool roofAccess = false;

    // Levels the flights climb to: floors - 1, plus the roof when it is reachable.
    int flights() const { return floors - 1 + (roofAccess ? 1 : 0); }
};

struct Corridor {
    double x0 = 0.0, z0 = 0.0, x1 = 0.0, z1 = 0.0;
    double width = 3.0, height = 3.0;
    bool roof = true;
    std::vector<std::pair<bool, Gap>> gaps;  // (on the right-hand wall, gap)
};

struct Deck {
    double x0 = 0.0, z0 = 0.0, x1 = 0.0, z1 = 0.0;
    double width = 2.0, y0 = 0.0, y1 = 0.0;
    double rails = 0.0;  // rail height, 0: none
};

struct Water {
    double x = 0.0, z = 0.0, width = 4.0, depth = 4.0, waterDepth = 1.2, y = 0.0;
};

struct Prop {
    double x = 0.0, z = 0.0, width = 1.0, height = 1.0, depth = 1.0, y = 0.0, yaw = 0.0;
    std::string tag;
    std::string name = "Prop";
};

struct LevelShapes {
    std::vector<Building> buildings;
    std::vector<Wall> walls;
    std::vector<Corridor> corridors;
    std::vector<Deck> walkways;
    std::vector<Deck> ramps;
    std::vector<Water> water;
    std::vector<Prop> props;
};

// The mission keys this file reads, for the mission's unknown-key check.
const std::vector<const char*>& levelShapeKeys();

// Reads the shape keys of a mission object. `where` names the mission ("episode1.json:
// missions[3]"); the arena's half sizes bound every shape. Throws std::runtime_error with one
// message naming the place.
LevelShapes readLevelShapes(engine::json::Value mission, const std::string& where, double halfWidth,
                            double halfDepth);

// The colliders of the shapes, appended as children of the arena object: static boxes on the
// default layer (the navigation mesh is built on them), props on the obstacle layer, water zones
// as triggers on the water layer.
void addLevelShapes(const LevelShapes& shapes, Json::Array& parts);

}  // namespace scene_builder
