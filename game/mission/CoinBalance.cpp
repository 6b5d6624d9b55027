/*
 * Polls the stored coin balance each frame and rewrites the text when the number differs from the
 * one last shown.
 */
#include "game/mission/CoinBalance.h"

#include "engine/core/TypeRegistry.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Text.h"
#include "game/mission/SaveKeys.h"

namespace game {

using namespace engine;

// Clearing valid_ forces one write on every enable, even when the balance still equals shown_.
void CoinBalance::OnEnable() {
    valid_ = false;
    show();
}

void CoinBalance::LateUpdate() {
    show();
}

void CoinBalance::show() {
    const int coins = Prefs::GetInt(keys::kCoins);
    if (valid_ && coins == shown_) return;
    shown_ = coins;
    valid_ = true;
    if (text) text->setText(prefix + std::to_string(coins));
}

void registerCoinBalance() {
    TypeRegistry::instance().add<CoinBalance>("CoinBalance", [](TypeBuilder<CoinBalance>& b) {
        b.field("text", &CoinBalance::text).field("prefix", &CoinBalance::prefix);
    });
}

}  // namespace game
