/*
 * Ties the mission components' C++ members to the string names by which the rest of the program
 * finds them. registerMissionTypes does it in one pass: GameStat through its own helper, the
 * smaller components inline, then FirebaseHandler and the scene check. Each add call passes a
 * builder to a lambda, where field ties a name to a data member and op ties a name to a method.
 * The strings are a contract with code and data that spell them out, so a member can be renamed in
 * C++ while its string has to stay.
 */
#include "game/mission/MissionTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/data/AssetValidator.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/mission/AddReward.h"
#include "game/mission/DestroyAfterSomeTime.h"
#include "game/mission/Die.h"
#include "game/mission/EnemyCounter.h"
#include "game/mission/GameStat.h"
#include "game/mission/MissionChecks.h"
#include "game/mission/PickupReward.h"
#include "game/mission/TimerScr.h"
#include "game/monetisation/FirebaseHandler.h"

namespace game {

using engine::TypeBuilder;

namespace {

// Kept apart from registerMissionTypes only by its length; it has to be called from there, inside
// the once-only block, and not on its own.
void registerGameStat(engine::TypeRegistry& r) {
    // The placement checks read "GameStat", "Levels" and "PlayerPositionOfLevels" as plain text. A
    // changed spelling here still compiles, but those lookups would then find nothing and the
    // checks would pass over the scene in silence. The odd spelling "PlayerObejct" is part of the
    // registered name as well.
    engine::TypeInfo& info = r.add<GameStat>("GameStat", [](TypeBuilder<GameStat>& b) {
        b.field("Levels", &GameStat::Levels)
            .field("PlayerPositionOfLevels", &GameStat::PlayerPositionOfLevels)
            .field("PlayerObejct", &GameStat::PlayerObejct)
            .field("SelectedLevel", &GameStat::SelectedLevel)
            .field("Crosshair", &GameStat::Crosshair)
            .field("HealthBar", &GameStat::HealthBar)
            .field("MissionAccomplishedPanel", &GameStat::MissionAccomplishedPanel)
            .field("CompletePanel", &GameStat::CompletePanel)
            .field("PausePanel", &GameStat::PausePanel)
            .field("FailPanel", &GameStat::FailPanel)
            .field("CompleteSound", &GameStat::CompleteSound)
            .field("LoadingPanel", &GameStat::LoadingPanel)
            .field("LoadingImage", &GameStat::LoadingImage)
            .field("FailSound", &GameStat::FailSound)
            .field("ClickSound", &GameStat::ClickSound)
            .field("RewardPanel", &GameStat::RewardPanel)
            .field("PlayerScr", &GameStat::PlayerScr)
            .field("HealthText", &GameStat::HealthText)
            .field("MusicText", &GameStat::MusicText)
            .field("SoundText", &GameStat::SoundText)
            .field("TargetAssistText", &GameStat::TargetAssistText)
            .field("MouseScr", &GameStat::MouseScr)
            .field("SensitivitySlider", &GameStat::SensitivitySlider)
            .field("MusicFlag", &GameStat::MusicFlag)
            .field("SoundFlag", &GameStat::SoundFlag)
            .field("TargetAssistFlag", &GameStat::TargetAssistFlag)
            .field("HeadshotCount", &GameStat::HeadshotCount)
            .field("CoinsPickUpCount", &GameStat::CoinsPickUpCount)
            .field("GrenadeCountText", &GameStat::GrenadeCountText)
            .field("GrenadeWeapon", &GameStat::GrenadeWeapon)
            .field("TotalKillsText", &GameStat::TotalKillsText)
            .field("TotalKillsRewardText", &GameStat::TotalKillsRewardText)
            .field("TotalHeadshotText", &GameStat::TotalHeadshotText)
            .field("TotalHeadshotRewardText", &GameStat::TotalHeadshotRewardText)
            .field("TotalCoinsPickText", &GameStat::TotalCoinsPickText)
            .field("TotalCoinsPickTextReward", &GameStat::TotalCoinsPickTextReward)
            .field("TotalRewardText", &GameStat::TotalRewardText)
            .field("FireButton", &GameStat::FireButton)
            .field("Tick", &GameStat::Tick)
            .field("NextButton", &GameStat::NextButton)
            .op("CompleteFunction", &GameStat::CompleteFunction)
            .op("FailFunction", &GameStat::FailFunction)
            .op("OnMissionAccomplishedPanel", &GameStat::OnMissionAccomplishedPanel)
            .op("OnCompletePanel", &GameStat::OnCompletePanel)
            .op("SetCompleteReward", &GameStat::SetCompleteReward)
            .op("CloseRewardPanel", &GameStat::CloseRewardPanel)
            .op("StartEvents", &GameStat::StartEvents)
            .op("CompleteEvents", &GameStat::CompleteEvents)
            .op("FailEvents", &GameStat::FailEvents)
            .op("OpenSniperGameLink", &GameStat::OpenSniperGameLink)
            .op("OpenMoreGames", &GameStat::OpenMoreGames)
            .op("Pause", &GameStat::Pause)
            .op("Resume", &GameStat::Resume)
            .op("SetSensitivity", &GameStat::SetSensitivity)
            .op("SetMusic", &GameStat::SetMusic)
            .op("SetSound", &GameStat::SetSound)
            .op("SetTargetAssist", &GameStat::SetTargetAssist)
            .op("AutoFireWork", &GameStat::AutoFireWork)
            .op("Next", &GameStat::Next)
            .op("Retry", &GameStat::Retry)
            .op("Home", &GameStat::Home)
            .op("ThisSceneOn", &GameStat::ThisSceneOn)
            .op("MenuSceneOn", &GameStat::MenuSceneOn);
    });
    (void)info;
}

}  // namespace

// May be called from several places, and from several threads, since the work hangs on a local
// static. It should run before anything looks these types up: missionEnemies, for one, returns an
// empty result while "Die" is not registered.
void registerMissionTypes() {
    // The language runs this initialiser once and makes concurrent callers wait for it. Nothing
    // inside may call registerMissionTypes again, because re-entering a static's own
    // initialisation is undefined. If it throws, the static stays unset and the next call starts
    // again from the top.
    static const bool registered = [] {
        engine::TypeRegistry& r = engine::TypeRegistry::instance();
        registerGameStat(r);
        r.add<EnemyCounter>("EnemyCounter", [](TypeBuilder<EnemyCounter>& b) {
            b.field("LevelEnemies", &EnemyCounter::LevelEnemies)
                .field("TotalEnemies", &EnemyCounter::TotalEnemies)
                .field("RemainingEnemies", &EnemyCounter::RemainingEnemies)
                .field("SelectedLevel", &EnemyCounter::SelectedLevel)
                .field("flag", &EnemyCounter::flag)
                .field("EnemyCountText", &EnemyCounter::EnemyCountText);
        });
        // missionEnemies depends on these names: it reads "WaveFlag" and "WaveOfEnemy" from the
        // description and matches bound calls by the pair "Die" and "DieFunction". Renaming one
        // without the other would lower the enemy totals without an error.
        r.add<Die>("Die", [](TypeBuilder<Die>& b) {
            b.field("ObjectToOnAfterDeath", &Die::ObjectToOnAfterDeath)
                .field("WaveFlag", &Die::WaveFlag)
                .field("WaveOfEnemy", &Die::WaveOfEnemy)
                .field("AnimatorObject", &Die::AnimatorObject)
                .field("CounterScr", &Die::CounterScr)
                .field("Fatality", &Die::Fatality)
                .op("DieFunction", &Die::DieFunction);
        });
        // DisplayTime is registered as an operation so that the repeating tick can reach it by
        // name.
        r.add<TimerScr>("TimerScr", [](TypeBuilder<TimerScr>& b) {
            b.field("TimeToDisplay", &TimerScr::TimeToDisplay)
                .field("TimeText", &TimerScr::TimeText)
                .op("DisplayTime", &TimerScr::DisplayTime);
        });
        r.add<DestroyAfterSomeTime>("DestroyAfterSomeTime", [](TypeBuilder<DestroyAfterSomeTime>& b) {
            b.field("Time", &DestroyAfterSomeTime::Time).op("DestroyFun", &DestroyAfterSomeTime::DestroyFun);
        });
        // Has no operations, as its effect starts from the trigger callback and not from a call by
        // name.
        r.add<PickupReward>("PickupReward", [](TypeBuilder<PickupReward>& b) {
            b.field("RewardPrefab", &PickupReward::RewardPrefab);
        });
        // RewardName is compared with exact, case-sensitive text in AddReward::Start: "Ammo",
        // "Coin", "MedKit" or "Headshot".
        r.add<AddReward>("AddReward", [](TypeBuilder<AddReward>& b) {
            b.field("RewardName", &AddReward::RewardName);
        });
        registerFirebaseHandler();
        // Sits inside the once-only block so that repeated calls do not add the check again.
        engine::addSceneCheck(checkMissionScene);
        return true;
    }();
    (void)registered;
}

}  // namespace game
