#include "apps/sortie/PlayFlow.h"

#include <array>
#include <string_view>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiSystem.h"
#include "game/mission/GameStat.h"
#include "kit/player/PlayerBody.h"

namespace sortie {

using namespace engine;

namespace {

// The button a panel's Enter presses: the way forward when the panel has one, else its first.
int defaultButton(const std::vector<Ref<GameObject>>& buttons) {
    static constexpr std::array<std::string_view, 8> kForward = {
        "Next", "Resume", "Continue", "Claim", "Play", "Close", "Retry", "Ok"};
    for (std::string_view word : kForward)
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i] && buttons[i]->name().find(word) != std::string::npos)
                return static_cast<int>(i);
    return buttons.empty() ? -1 : 0;
}

bool sameButtons(const std::vector<Ref<GameObject>>& a, const std::vector<GameObject*>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].get() != b[i]) return false;
    return true;
}

}  // namespace

void PlayFlow::refresh(World& world, Vec2 screen, bool advertUp) {
    UiSystem& ui = UiSystem::of(world);
    ui.layout(screen);
    // The topmost panel: the last large image drawn (elements are in drawing order). Its buttons
    // are the usable ones drawn on top of it: its own, or a menu's over its backdrop. A menu
    // without any backdrop offers every button on the screen.
    const float screenArea = screen.x * screen.y;
    const std::vector<UiElement>& elements = ui.elements();
    GameObject* panel = nullptr;
    std::size_t panelAt = 0;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const UiElement& e = elements[i];
        if (!e.object->activeInHierarchy() || e.depth == 0) continue;
        const Image* image = e.object->getComponent<Image>();
        // Invisible catch-alls (the touch look area) are no panel.
        if (!image || !image->enabled() || image->color().w < 0.5f) continue;
        if (e.rect.size.x * e.rect.size.y >= kPanelScreenShare * screenArea) {
            panel = e.object;
            panelAt = i;
        }
    }
    // A scene without a player to steer (menus, a 3D preview included) always frees the cursor.
    const bool menu = player_.get(world) == nullptr;
    std::vector<GameObject*> buttons;
    if (panel || menu)
        for (std::size_t i = panelAt; i < elements.size(); ++i)
            if (const Button* b = elements[i].object->getComponent<Button>(); b && b->usable())
                buttons.push_back(elements[i].object);
    if (panel != panel_.get() || !sameButtons(buttons_, buttons)) {
        // A new panel (or new buttons on it) starts from its default button.
        panel_ = panel;
        buttons_.assign(buttons.begin(), buttons.end());
        focus_ = defaultButton(buttons_);
    }

    const bool frozen = world.time().timeScale <= 0.0f;
    blocked_ = advertUp || panel != nullptr || frozen || menu;
    inPlay_ = controller_.get(world) != nullptr && !blocked_;
}

GameObject* PlayFlow::focusedButton() const {
    if (focus_ < 0 || focus_ >= static_cast<int>(buttons_.size())) return nullptr;
    return buttons_[static_cast<std::size_t>(focus_)].get();
}

GameObject* PlayFlow::hiddenCrosshair() const {
    game::GameStat* stat = controller_.last();
    return blocked_ && stat ? stat->Crosshair.get() : nullptr;
}

void PlayFlow::moveFocus(int by) {
    const int n = static_cast<int>(buttons_.size());
    if (n == 0) return;
    focus_ = focus_ < 0 ? 0 : ((focus_ + by) % n + n) % n;
}

void PlayFlow::pause(World& world) {
    if (game::GameStat* stat = controller_.get(world)) stat->Pause();
}

bool PlayFlow::onKey(World& world, Key key, bool down) {
    if (key == Key::LeftShift || key == Key::RightShift) shiftHeld_ = down;
    if (!down) return false;  // releases always reach the game's input
    if (key == Key::Escape) {
        game::GameStat* stat = controller_.get(world);
        if (!stat) return false;
        const bool pausePanelUp = stat->PausePanel && stat->PausePanel->activeInHierarchy();
        if (pausePanelUp)
            stat->Resume();
        else if (inPlay_)
            stat->Pause();
        else
            return false;
        return true;
    }
    if (!blocked_ || buttons_.empty()) return false;
    switch (key) {
        case Key::Tab:
            moveFocus(shiftHeld_ ? -1 : 1);
            return true;
        case Key::Down:
        case Key::Right:
            moveFocus(1);
            return true;
        case Key::Up:
        case Key::Left:
            moveFocus(-1);
            return true;
        case Key::Enter:
        case Key::Space:
            if (GameObject* b = focusedButton()) UiSystem::click(*b);
            return true;
        default:
            return false;
    }
}

void PlayFlow::onFocusLost(World& world) {
    if (inPlay_) pause(world);
}

}  // namespace sortie
