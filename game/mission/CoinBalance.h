#pragma once
// The coin balance as the settings store holds it, on a text: the results panel shows the new
// balance once the mission's reward is paid. It writes the text only when the balance changes.
//
// Fields, in registry order: text, prefix (written before the number, e.g. "Coins now: ").

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}

namespace game {

class CoinBalance final : public engine::Behaviour {
public:
    engine::Ref<engine::Text> text;
    std::string prefix;

    void OnEnable() override;
    void LateUpdate() override;

private:
    void show();
    int shown_ = -1;
    bool valid_ = false;
};

void registerCoinBalance();

}  // namespace game
