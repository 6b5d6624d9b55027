#pragma once
// The daily reward panel of the menu scene, on the campaign menu's object: a fixed sequence of
// seven rewards, one claimable at a time once WaitForSeconds (milliseconds, despite its name)
// have passed since the last claim, with a countdown until then. Claims pay coins or set a
// weapon-unlock key; the claim time and the next reward live in the settings store, so the
// sequence carries on across runs.
//
// Once all seven are claimed the sequence is finished: every reward shows as received, nothing
// is offered, and no array is indexed past its end.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace game {

class DailyRewardSystem : public engine::Behaviour {
public:
    static constexpr int kRewardCount = 7;
    static constexpr const char* kReadyText = "READY";
    static constexpr const char* kFinishedText = "ALL CLAIMED";
    static constexpr const char* kFirstRunTicks = "5000";  // the very start of the calendar

    // ---- scene settings and state, in declared order
    engine::Ref<engine::Text> RewardTimer;
    std::vector<engine::Ref<engine::Button>> RewardButton;        // one claim button per reward
    std::vector<engine::Ref<engine::GameObject>> GetButtons;      // shown while claimable
    std::vector<engine::Ref<engine::GameObject>> ReceivedImages;  // shown once claimed
    std::int64_t LastRewardOpen = 0;                              // clock ticks of the last claim
    float WaitForSeconds = 86'400'000.0f;                         // milliseconds between two claims
    int RewardNum = 0;  // the next reward, from "RewardNumber"

    void Start() override;
    void Update() override;

    void RewardClick();
    void CheckButtons();
    void AddReward(int index);

    // All seven claimed.
    bool finished() const { return RewardNum >= kRewardCount; }
    // Seconds until the next reward ((WaitForSeconds - whole elapsed milliseconds) / 1000).
    float remainingSeconds() const;
    // "1h:02m:05s" for the remaining seconds.
    static std::string countdownText(float remainingSeconds);
    // A stored tick count, parsed; 0 (the very start of the calendar) for damaged text.
    static std::int64_t parseTicks(const std::string& text);

private:
    bool IsRewardReady();
    engine::Button* button(int index) const;
    void showAt(const std::vector<engine::Ref<engine::GameObject>>& list, int index, bool on);
    void showFinished();
};

}  // namespace game
