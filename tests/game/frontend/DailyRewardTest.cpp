// The daily reward on the real "Menu" scene, against a frozen clock: seven claims across days,
// the countdown, and the finished sequence.
#include "MenuTestSupport.h"

#include "game/mission/SaveKeys.h"

namespace menutest {
namespace {

using game::DailyRewardSystem;

TEST(DailyRewardCountdown, HoursMinutesAndSecondsTruncated) {
    const std::pair<float, const char*> cases[] = {
        {3725.9f, "1h:02m:05s"},   {59.5f, "0h:00m:59s"},     {0.0f, "0h:00m:00s"},
        {86399.0f, "23h:59m:59s"}, {90061.0f, "25h:01m:01s"}, {600.0f, "0h:10m:00s"}};
    for (const auto& [remaining, shown] : cases)
        EXPECT_EQ(DailyRewardSystem::countdownText(remaining), shown);
}

TEST(DailyRewardTicks, ParsesDigitsAndCountsDamagedTextFromTheStart) {
    EXPECT_EQ(DailyRewardSystem::parseTicks("5000"), 5000);
    EXPECT_EQ(DailyRewardSystem::parseTicks("639159120000000000"), 639159120000000000);
    EXPECT_EQ(DailyRewardSystem::parseTicks("-20"), -20);
    for (const char* bad : {"", "12a", "abc", " 5", "99999999999999999999999"})
        EXPECT_EQ(DailyRewardSystem::parseTicks(bad), 0) << bad;
}

class DailyRewardTest : public MenuTest {
protected:
    DailyRewardSystem& d() { return daily(); }
    bool lit(int i) { return d().RewardButton[i]->interactable(); }
    std::string timer() { return d().RewardTimer->text(); }
    // Moves the clock to `ms` milliseconds after the last claim and runs a frame.
    void at(std::int64_t ms) {
        Clock::setTicks(d().LastRewardOpen + ms * 10'000);
        frame();
    }
};

TEST_F(DailyRewardTest, TheFirstRewardIsReadyOnTheFirstRun) {
    openMenu();
    EXPECT_EQ(d().RewardNum, 0);
    EXPECT_TRUE(lit(0));
    EXPECT_EQ(timer(), "READY");
    EXPECT_TRUE(on(d().GetButtons[0]));
    for (int i = 1; i < 7; ++i) EXPECT_FALSE(lit(i)) << i;
}

TEST_F(DailyRewardTest, ReadyOnlyOnceTheWaitHasPassedNotAtItsEdge) {
    openMenu();
    const auto wait = static_cast<std::int64_t>(d().WaitForSeconds);
    d().RewardClick();
    frame();
    EXPECT_FALSE(lit(1));
    at(wait - 1000 * 3725 - 900);  // 1 h 2 min 5.9 s to go
    EXPECT_EQ(timer(), "1h:02m:05s");
    at(wait);  // exactly 0 remaining: not yet
    EXPECT_FALSE(lit(1));
    EXPECT_EQ(timer(), "0h:00m:00s");
    EXPECT_FALSE(on(d().GetButtons[1]));
    // Elapsed time is a float: past a day it moves in steps of 8 ms, so look a second later.
    at(wait + 1000);
    EXPECT_TRUE(lit(1));
    EXPECT_EQ(timer(), "READY");
    EXPECT_TRUE(on(d().GetButtons[1]));

    // A clock set back before the claim makes the countdown longer than the wait.
    d().RewardClick();
    Clock::setTicks(d().LastRewardOpen - 3600LL * 10'000'000);
    frame();
    EXPECT_EQ(timer(),
              DailyRewardSystem::countdownText(static_cast<float>(wait) / 1000.0f + 3600.0f));
}

TEST_F(DailyRewardTest, SevenClaimsAcrossDaysPayTheTableAndThenTheSequenceIsFinished) {
    openMenu();
    const auto wait = static_cast<std::int64_t>(d().WaitForSeconds);
    ASSERT_TRUE(click("Canvas/MenuPanel/DailyRewardButton"));
    newClickSounds();
    for (int day = 0; day < 7; ++day) {
        SCOPED_TRACE("day " + std::to_string(day));
        ASSERT_TRUE(lit(day));
        const int coins = Prefs::GetInt("Coins");
        newClickSounds();
        ASSERT_TRUE(click(&d().RewardButton[day]->gameObject()));
        EXPECT_EQ(newClickSounds(), 1);
        EXPECT_EQ(Prefs::GetInt("RewardNumber"), day + 1);
        EXPECT_EQ(Prefs::GetString("LastRewardOpen"), std::to_string(Clock::nowTicks()));
        EXPECT_FALSE(lit(day));
        EXPECT_TRUE(on(d().ReceivedImages[day]));
        EXPECT_FALSE(on(d().GetButtons[day]));
        const int paid[] = {5000, 0, 15000, 0, 20000, 0, 0};
        EXPECT_EQ(Prefs::GetInt("Coins"), coins + paid[day]);
        for (const Ref<Text>& t : menu().ScoreTexts)
            EXPECT_EQ(text(t), std::to_string(Prefs::GetInt("Coins")));

        // Nothing is offered while the clock stands still.
        frames(3);
        if (day < 6) {
            EXPECT_FALSE(lit(day + 1));
            at(wait + 1000);  // the next day
        }
    }
    EXPECT_EQ(Prefs::GetInt("Coins"), 40000);
    EXPECT_EQ(Prefs::GetInt("Rifle2Bought"), 1);
    EXPECT_EQ(Prefs::GetInt("Pistol1Bought"), 1);
    EXPECT_EQ(Prefs::GetInt("MiniGun2Bought"), 1);

    // Finished: every reward received, nothing lit, and so it stays, days later and after a
    // restart.
    auto expectFinished = [&] {
        EXPECT_EQ(d().RewardNum, 7);
        EXPECT_TRUE(d().finished());
        for (int i = 0; i < 7; ++i) {
            EXPECT_FALSE(lit(i)) << i;
            EXPECT_TRUE(on(d().ReceivedImages[i])) << i;
            EXPECT_FALSE(on(d().GetButtons[i])) << i;
        }
        EXPECT_EQ(timer(), DailyRewardSystem::kFinishedText);
    };
    expectFinished();
    at(10 * wait);
    expectFinished();
    d().RewardClick();  // a stray call pays nothing
    EXPECT_EQ(Prefs::GetInt("RewardNumber"), 7);
    EXPECT_EQ(Prefs::GetInt("Coins"), 40000);
    startGame();
    openMenu();
    frames(2);
    expectFinished();
}

TEST_F(DailyRewardTest, TheSequenceCarriesOnAcrossLaunchesFromTheStoredClaim) {
    openMenu();
    d().RewardClick();
    const std::int64_t claimed = d().LastRewardOpen;
    startGame();
    Clock::setTicks(claimed + 10'000);  // a second later
    openMenu();
    EXPECT_EQ(d().RewardNum, 1);
    EXPECT_EQ(d().LastRewardOpen, claimed);
    EXPECT_FALSE(lit(1));
    EXPECT_TRUE(on(d().ReceivedImages[0]));
    EXPECT_FALSE(lit(0));
}

TEST_F(DailyRewardTest, ARewardIndexOutsideTheTablePaysNothing) {
    openMenu();
    for (int index : {-1, 7, 100}) d().AddReward(index);
    EXPECT_EQ(Prefs::GetInt("Coins"), 0);
    d().AddReward(1);
    d().AddReward(3);
    EXPECT_EQ(Prefs::GetInt("Rifle2Bought"), 1);
    EXPECT_EQ(Prefs::GetInt("Coins"), 0);
    Prefs::SetInt("Coins", 2147480000);
    d().AddReward(4);  // held at the largest balance, not wrapped
    EXPECT_EQ(Prefs::GetInt("Coins"), 2147483647);
}

}  // namespace
}  // namespace menutest
