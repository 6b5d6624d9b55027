#pragma once
// How the windowed game hands control between play and panels, as a desktop player expects:
// while a panel with buttons is up (results, reward, pause, failure, loading, menus) or an advert
// is showing, the cursor is free and the view holds still; Esc pauses and resumes a mission; a
// window that loses focus or is minimised pauses it; Enter and Space press the panel's default
// button; Tab and the arrow keys move between its buttons.
//
// It reads the world each displayed frame (refresh) and acts only through what a player could
// press: the mission controller's pause operations and the panels' buttons.

#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/input/Key.h"
#include "engine/math/Types.h"

namespace game {
class GameStat;
}
namespace kit {
class PlayerBody;
}

namespace sortie {

// A scene's one component of a type, looked up again only when the scene changes or the component
// is gone (a retry reloads the scene under its own name).
template <class T>
class SceneComponent {
public:
    T* get(engine::World& world) {
        if (!found_ || scene_ != world.sceneName()) {
            found_ = world.findObjectOfType<T>();
            scene_ = world.sceneName();
        }
        return found_.get();
    }
    T* last() const { return found_.get(); }

private:
    engine::Ref<T> found_;
    std::string scene_;
};

class PlayFlow {
public:
    // A panel counts when its image is mostly opaque and covers at least this share of the
    // screen: the HUD's bars and buttons do not, full panels and the loading screen do.
    static constexpr float kPanelScreenShare = 0.3f;

    // Reads which panel is up and whether play goes on. `advertUp`: a full-screen advert shows.
    void refresh(engine::World& world, engine::Vec2 screen, bool advertUp);

    // The view is held and the cursor free: no player in the scene (menus), the game paused or
    // frozen (time scale 0), a panel up, or an advert.
    bool viewBlocked() const { return blocked_; }
    // A mission is being played: its controller is there, nothing covers it, time runs.
    bool inPlay() const { return inPlay_; }

    // Keys the flow takes for itself (true); the rest go on to the game's input.
    bool onKey(engine::World& world, engine::Key key, bool down);
    // The window lost focus or was minimised: a mission in play pauses.
    void onFocusLost(engine::World& world);

    // The button that Enter and Space press; null when no panel with buttons is up.
    engine::GameObject* focusedButton() const;
    // The mission's crosshair while a panel covers the view (the view draws it hidden).
    engine::GameObject* hiddenCrosshair() const;

private:
    void moveFocus(int by);
    void pause(engine::World& world);

    bool blocked_ = false;
    bool inPlay_ = false;
    bool shiftHeld_ = false;
    engine::Ref<engine::GameObject> panel_;                 // the topmost panel up
    std::vector<engine::Ref<engine::GameObject>> buttons_;  // its usable buttons, in order
    int focus_ = -1;
    SceneComponent<game::GameStat> controller_;  // the mission controller, in gameplay scenes
    SceneComponent<kit::PlayerBody> player_;     // what makes a scene a play scene
};

}  // namespace sortie
