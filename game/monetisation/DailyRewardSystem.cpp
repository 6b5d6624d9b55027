/*
 * Turns the time since the last claim into either a claimable reward or a countdown, one step of
 * the sequence at a time. Start restores the claim time and reward index from the settings store
 * and marks the earlier rewards as received. Update then polls the clock until the wait is over
 * and opens the current button. RewardClick pays, saves and advances, which begins the next wait.
 * The button's interactable state carries the phase between them: while it is set, Update does
 * nothing.
 */
#include "game/monetisation/DailyRewardSystem.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Clock.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/frontend/MenuScr.h"
#include "game/mission/Coins.h"
#include "game/mission/SaveKeys.h"

namespace game {

using namespace engine;

namespace {

// Float to int truncating toward zero, held to the int range.
int truncated(float v) {
    // The cast is undefined outside the int range, so both ends are cut off first. 2147483647.0f
    // rounds to 2147483648, hence the >= below; the next smaller float, 2147483520, still fits.
    if (!(v > -2147483648.0f)) return std::numeric_limits<int>::min();  // NaN too
    if (v >= 2147483647.0f) return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

}  // namespace

Button* DailyRewardSystem::button(int index) const {
    return index >= 0 && index < static_cast<int>(RewardButton.size())
               ? RewardButton[static_cast<std::size_t>(index)].get()
               : nullptr;
}

void DailyRewardSystem::showAt(const std::vector<Ref<GameObject>>& list, int index, bool on) {
    if (index < 0 || index >= static_cast<int>(list.size())) return;
    if (GameObject* o = list[static_cast<std::size_t>(index)].get()) o->setActive(on);
}

// The whole text must be a number: empty text or "123x" gives 0 with a warning, which reads as a
// claim long ago instead of locking the sequence.
std::int64_t DailyRewardSystem::parseTicks(const std::string& text) {
    std::int64_t ticks = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ticks);
    if (ec != std::errc{} || end != text.data() + text.size()) {
        Log::warning("daily reward: LastRewardOpen '" + text +
                     "' is not a tick count; counting from the start of the calendar");
        return 0;
    }
    return ticks;
}

float DailyRewardSystem::remainingSeconds() const {
    // Whole milliseconds since the last claim; a clock set back makes them negative. The
    // difference saturates, so a damaged stored value cannot overflow it.
    std::int64_t ticks = 0;
    // The subtraction can only overflow downwards when the stored time is positive and upwards
    // when it is negative, so its sign picks the limit.
    if (__builtin_sub_overflow(Clock::nowTicks(), LastRewardOpen, &ticks))
        ticks = LastRewardOpen > 0 ? std::numeric_limits<std::int64_t>::min()
                                   : std::numeric_limits<std::int64_t>::max();
    // A tick is 100 ns, so 10,000 make a millisecond. One hour after a claim, with the default
    // wait, the result is (86,400,000 - 3,600,000) / 1000 = 82,800 seconds.
    const float elapsed = static_cast<float>(ticks / 10'000);
    return (WaitForSeconds - elapsed) / 1000.0f;
}

std::string DailyRewardSystem::countdownText(float remaining) {
    // 7384.6 seconds gives 2 hours, a rest of 184, then 3 minutes and 4 seconds: "2h:03m:04s".
    const int hours = truncated(remaining) / 3600;
    const int rest = truncated(remaining - static_cast<float>(hours) * 3600.0f);
    const int minutes = rest / 60;
    const int seconds = rest - 60 * minutes;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%dh:%02dm:%02ds", hours, minutes, seconds);
    return buffer;
}

bool DailyRewardSystem::IsRewardReady() {
    // Strictly below zero: at exactly zero the wait is still running.
    if (remainingSeconds() < 0.0f) {
        if (RewardTimer) RewardTimer->setText(kReadyText);
        return true;
    }
    return false;
}

void DailyRewardSystem::Start() {
    RewardNum = Prefs::GetInt(keys::kRewardNumber);
    if (Prefs::GetInt(keys::kFirstInstall) == 0) {
        Prefs::Batch firstRun;  // the marker never without the first claim time
        // A claim time this old makes the first reward ready at once under the default wait.
        Prefs::SetString(keys::kLastRewardOpen, kFirstRunTicks);
        Prefs::SetInt(keys::kFirstInstall, 1);
    }
    LastRewardOpen = parseTicks(Prefs::GetString(keys::kLastRewardOpen));
    if (finished()) {
        showFinished();
        return;
    }
    // Disabling the button is what lets Update get past its early return and show the countdown.
    if (!IsRewardReady())
        if (Button* b = button(RewardNum)) b->setInteractable(false);
    CheckButtons();
}

void DailyRewardSystem::showFinished() {
    CheckButtons();
    // Also hides the entries past RewardNum, which CheckButtons does not reach.
    for (std::size_t i = 0; i < GetButtons.size(); ++i)
        showAt(GetButtons, static_cast<int>(i), false);
    if (RewardTimer) RewardTimer->setText(kFinishedText);
}

// With RewardNum 3, rewards 0 to 2 are marked as received and the current one is left untouched.
void DailyRewardSystem::CheckButtons() {
    for (int i = 0; i < RewardNum; ++i) {
        showAt(GetButtons, i, false);
        showAt(ReceivedImages, i, true);
        if (Button* b = button(i)) b->setInteractable(false);
        // Past every array: nothing further to mark.
        if (i >= static_cast<int>(GetButtons.size()) &&
            i >= static_cast<int>(ReceivedImages.size()) &&
            i >= static_cast<int>(RewardButton.size()))
            break;
    }
}

void DailyRewardSystem::Update() {
    if (finished()) return;
    if (Button* b = button(RewardNum); b && b->interactable()) return;  // waiting to be claimed
    if (IsRewardReady()) {
        if (Button* b = button(RewardNum)) b->setInteractable(true);
        if (RewardTimer) RewardTimer->setText(kReadyText);
        showAt(GetButtons, RewardNum, true);
        return;
    }
    if (RewardTimer) RewardTimer->setText(countdownText(remainingSeconds()));
}

// The button's state is the gate for the wait, so the elapsed time is not tested here. RewardNum
// must keep the old index until the button, the images and AddReward have used it.
void DailyRewardSystem::RewardClick() {
    if (finished()) return;  // nothing left to claim
    {
        // The claim's time, its reward and the next day are saved together: a game killed
        // mid-claim neither pays twice nor loses the reward.
        Prefs::Batch claim;
        LastRewardOpen = Clock::nowTicks();
        Prefs::SetString(keys::kLastRewardOpen, std::to_string(Clock::nowTicks()));
        if (Button* b = button(RewardNum)) b->setInteractable(false);
        showAt(ReceivedImages, RewardNum, true);
        showAt(GetButtons, RewardNum, false);
        AddReward(RewardNum);
        // Widened to 64 bits so that adding one to a stored INT_MAX cannot overflow before held()
        // sees it.
        Prefs::SetInt(keys::kRewardNumber,
                      coins::held(std::int64_t{Prefs::GetInt(keys::kRewardNumber)} + 1));
        RewardNum = Prefs::GetInt(keys::kRewardNumber);
    }
    if (finished()) showFinished();
    if (MenuScr* menu = getComponent<MenuScr>()) menu->ButtonClickSound();
}

// Pays only: recording the claim and moving on are RewardClick's part, so a direct call leaves the
// sequence where it was.
void DailyRewardSystem::AddReward(int index) {
    auto payCoins = [this](int amount) {
        coins::add(amount);
        if (MenuScr* menu = getComponent<MenuScr>()) menu->SetScore();
    };
    switch (index) {
        case 0:
            payCoins(5000);
            break;
        case 1:
            Prefs::SetInt(keys::kRifle2Bought, 1);
            break;
        case 2:
            payCoins(15000);
            break;
        case 3:
            Prefs::SetInt(keys::kRifle2Bought, 1);
            break;
        case 4:
            payCoins(20000);
            break;
        case 5:
            Prefs::SetInt(keys::kPistol1Bought, 1);
            break;
        case 6:
            Prefs::SetInt(keys::kMiniGun2Bought, 1);
            break;
        default:
            break;  // pays nothing
    }
}

}  // namespace game
