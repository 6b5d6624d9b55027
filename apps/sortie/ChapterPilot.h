#pragma once
// The autopilot's hands in the chapter menu ("ChapterMenu"), as a player goes through it: on each
// visit it says the level rank, buys the strongest gun (damage x accuracy bars) it can afford when
// that beats the equipped one and equips it, then goes play -> campaign -> the furthest chapter
// this build can play -> the highlighted mission (or the play button once the chapter is done).
// It presses only the buttons a player sees, one at a player's pace.

#include <string>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}
namespace game {
class MenuManager;
}

namespace sortie {

class Game;

class ChapterPilot {
public:
    static constexpr int kPressFrames = 12;  // frames between two presses (0.2 s at 60 Hz)

    explicit ChapterPilot(Game& game);

    // Looks at the chapter menu (when it is up) and presses what comes next; call before
    // Game::frame().
    void update();
    std::vector<std::string> takeLines();
    // The menu offered nothing to play.
    bool stuck() const { return phase_ == Phase::Stuck; }

private:
    enum class Phase { Rank, Store, Play, Loading, Stuck };

    void store(game::MenuManager& menu);
    void play(game::MenuManager& menu);
    bool press(engine::GameObject* button);
    void next(Phase phase);

    Game& game_;
    std::vector<std::string> lines_;
    engine::Ref<game::MenuManager> menu_;
    Phase phase_ = Phase::Rank;
    int step_ = 0;
    int wait_ = 0;
    int chapter_ = 0;
};

}  // namespace sortie
