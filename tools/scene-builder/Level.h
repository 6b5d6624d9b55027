#pragma once
// An episode's level description (assets/levels/*.json), as the scene builder reads it.
//
//   {
//     "scene": "GamePlayEpisode1",
//     "spacing": 150, "columns": 5,          arena i sits at ((i % columns), (i / columns)) * spacing
//     "soldier": {"shotDamage": 20},        Soldier fields set on every enemy (optional)
//     "missions": [
//       {
//         "floor": [40, 40],                 arena width (x) and depth (z); walls all round
//         "wallHeight": 4,                   (optional, 4)
//         "spawn": [0, -15],                 the player's spawn, arena-local x, z; faces +z
//         "cover": [[x, z, w, h, d], ...],   boxes standing on the floor
//         "enemies": [[x, z, yaw], ...],     the first group, active when the mission shows
//         "waves": [{"by": 1, "enemies": [[x, z, yaw], ...]}, ...],
//                                            wave k is released by the death of enemy `by` of
//                                            the group before it (default: its last enemy)
//         "pickups": [["Coin", x, z], ...],  Ammo, Coin, MedKit or ScarL
//         "timer": 120,                      seconds on the mission clock (optional)
//         "soldier": {"shotDamage": 24}      Soldier fields for this mission (optional)
//       }, ...
//     ]
//   }

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace scene_builder {

struct Placement {
    double x = 0.0;
    double z = 0.0;
    double yaw = 0.0;
};

struct Cover {
    double x = 0.0, z = 0.0, width = 1.0, height = 1.0, depth = 1.0;
};

struct Pickup {
    std::string kind;  // Ammo, Coin, MedKit, ScarL
    double x = 0.0;
    double z = 0.0;
};

struct Wave {
    int releasedBy = -1;  // index in the group before; -1: its last enemy
    std::vector<Placement> enemies;
};

// Soldier field overrides, in file order: name and number.
using SoldierTuning = std::vector<std::pair<std::string, double>>;

struct Mission {
    double width = 40.0;
    double depth = 40.0;
    double wallHeight = 4.0;
    double spawnX = 0.0;
    double spawnZ = 0.0;
    std::vector<Cover> cover;
    std::vector<Placement> enemies;
    std::vector<Wave> waves;
    std::vector<Pickup> pickups;
    std::optional<double> timer;
    SoldierTuning soldier;

    int enemyTotal() const {
        int n = static_cast<int>(enemies.size());
        for (const Wave& w : waves) n += static_cast<int>(w.enemies.size());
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
};

// Reads and checks a description. On a problem returns false with one message naming the file
// and the place in it ("episode1.json: missions[3].waves[0].by: ...").
bool readLevel(const std::string& text, const std::string& fileName, Level& out, std::string& error);

}  // namespace scene_builder
