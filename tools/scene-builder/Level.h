#pragma once
// An episode's level description (assets/levels/*.json), as the scene builder reads it.
//
//   {
//     "scene": "GamePlayEpisode1",
//     "spacing": 150, "columns": 5,          arena i sits at ((i % columns), (i / columns)) *
//     spacing "soldier": {"shotDamage": 20},        Soldier fields set on every enemy (optional)
//     "missions": [
//       {
//         "floor": [40, 40],                 arena width (x) and depth (z); walls all round
//         "wallHeight": 4,                   (optional, 4)
//         "spawn": [0, -15],                 the player's spawn, arena-local x, z; faces +z
//                                            ([x, z, yaw] or [x, z, yaw, y] to turn or lift it)
//         "cover": [[x, z, w, h, d], ...],   boxes standing on the floor ([..., y] on a higher
//                                            floor: a roof, a building's upper floor)
//         "enemies": [[x, z, yaw], ...],     the first group, active when the mission shows
//                                            ([x, z, yaw, y] on a higher floor)
//         "waves": [{"by": 1, "enemies": [[x, z, yaw], ...]}, ...],
//                                            wave k is released by the death of enemy `by` of
//                                            the group before it (default: its last enemy)
//         "pickups": [["Coin", x, z], ...],  Ammo, Coin, MedKit or ScarL ([kind, x, z, y])
//         "timer": 120,                      seconds on the mission clock (optional)
//         "soldier": {"shotDamage": 24},     Soldier fields for this mission (optional)
//         "agents": [{"at": [x, z, yaw], "faction": 2, "route": [[x, z], ...], "once": false,
//                     "hunt": false}, ...],  NPC agents with the first group; faction 2 or 3
//                                            count as enemies, a route makes them patrol
//         "squad": [[x, z, yaw], ...],       friendly NPCs (faction 1) that take the player's
//         orders "spawners": [{"at": [x, z], "count": 3, "interval": 4, "hunt": true, "faction":
//         2}]
//                                            NPC spawners active with the mission (also allowed
//                                            in a wave, released with it); each copy is an enemy
//         "buildings", "walls", ...          built places: see LevelShapes.h
//       }, ...
//     ]
//   }

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/scene-builder/LevelShapes.h"

namespace scene_builder {

struct Placement {
    double x = 0.0;
    double z = 0.0;
    double yaw = 0.0;
    double y = 0.0;  // height of the floor it stands on (an upper floor, a roof)
};

struct Cover {
    double x = 0.0, z = 0.0, width = 1.0, height = 1.0, depth = 1.0;
    double y = 0.0;  // the floor it stands on
};

struct Pickup {
    std::string kind;  // Ammo, Coin, MedKit, ScarL
    double x = 0.0;
    double z = 0.0;
    double y = 0.0;
};

struct Agent {
    Placement at;
    int faction = 2;
    std::vector<std::pair<double, double>> route;  // waypoints, arena-local x, z
    bool patrolOnce = false;
    bool hunt = false;
};

struct Spawner {
    double x = 0.0, z = 0.0;
    int count = 3;
    double interval = 4.0;
    bool hunt = true;
    int faction = 2;
};

struct Wave {
    int releasedBy = -1;  // index in the group before; -1: its last enemy
    std::vector<Placement> enemies;
    std::vector<Spawner> spawners;
};

// Soldier field overrides, in file order: name and number.
using SoldierTuning = std::vector<std::pair<std::string, double>>;

struct Mission {
    double width = 40.0;
    double depth = 40.0;
    double wallHeight = 4.0;
    double spawnX = 0.0;
    double spawnZ = 0.0;
    double spawnYaw = 0.0;
    double spawnY = 0.0;
    std::vector<Cover> cover;
    std::vector<Placement> enemies;
    std::vector<Wave> waves;
    std::vector<Pickup> pickups;
    std::optional<double> timer;
    SoldierTuning soldier;
    std::vector<Agent> agents;
    std::vector<Placement> squad;
    std::vector<Spawner> spawners;
    LevelShapes shapes;

    int enemyTotal() const {
        int n = static_cast<int>(enemies.size());
        for (const Wave& w : waves) {
            n += static_cast<int>(w.enemies.size());
            for (const Spawner& s : w.spawners) n += s.count;
        }
        for (const Agent& a : agents) n += a.faction != 1 ? 1 : 0;
        for (const Spawner& s : spawners) n += s.count;
        return n;
    }
};

struct Level {
    std::string scene;
    std::string chapterScene;  // the same missions under the chapter menu's name; may be empty
    double spacing = 150.0;
    int columns = 5;
    SoldierTuning soldier;
    std::vector<Mission> missions;
    // The loop that plays under every mission of the scene ("ambience"); empty: none.
    std::string ambience = "audio/ambient_loop.wav";
};

// Reads and checks a description. On a problem returns false with one message naming the file
// and the place in it ("episode1.json: missions[3].waves[0].by: ...").
bool readLevel(const std::string& text, const std::string& fileName, Level& out,
               std::string& error);

}  // namespace scene_builder
