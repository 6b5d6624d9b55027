#pragma once
// The autopilot's hands in the campaign menu: it goes through the "Menu" scene as a player does,
// one press at a player's pace, reading only what the screen shows (the coin balance, the lock
// marks, the store's stat bars and prices, which reward button is lit, which mission glows).
//
// On each visit: claims the daily reward when one is ready; in the store, buys the gun with the
// strongest bars (damage x fire rate) that it can afford, when that beats the equipped one, and
// equips it; then opens the campaign, picks the furthest open episode that the build can play
// and presses its highlighted mission (or, with the episode finished, its last one).

#include <string>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}  // namespace engine

namespace game {
class MenuScr;
}  // namespace game

namespace sortie {

class Game;

class MenuPilot {
public:
    static constexpr int kPressFrames = 12;  // frames between two presses (0.2 s at 60 Hz)

    explicit MenuPilot(Game& game);

    // Looks at the menu (when it is up) and presses what comes next; call before Game::frame().
    void update();

    // One line per thing worth seeing (claims, purchases, the mission chosen), in order.
    std::vector<std::string> takeLines();

    // A mission was pressed on this menu visit.
    bool missionChosen() const { return phase_ == Phase::Loading; }
    // The menu offered nothing to play.
    bool stuck() const { return phase_ == Phase::Stuck; }

private:
    enum class Phase { DailyReward, Store, Campaign, Loading, Stuck };

    void dailyReward(game::MenuScr& menu);
    void store(game::MenuScr& menu);
    void campaign(game::MenuScr& menu);
    bool press(engine::GameObject* button);
    void next(Phase phase);
    int coinsShown(const game::MenuScr& menu) const;

    Game& game_;
    std::vector<std::string> lines_;
    engine::Ref<game::MenuScr> menu_;  // the visit's menu; a new one starts a new visit
    Phase phase_ = Phase::DailyReward;
    int step_ = 0;     // within the phase
    int wait_ = 0;     // frames until the next press
    int target_ = -1;  // the gun (store) or episode (campaign) being gone for
};

}  // namespace sortie
