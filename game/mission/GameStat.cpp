/*
 * Runs one mission from set-up to exit. Awake picks the mission from the stored level, places the
 * player and applies stored settings; Update refreshes health and grenades. Completion marks a
 * reward as owed and schedules the result panels, and payOwedReward settles it once, whether the
 * results, an exit button or the object's destruction comes first. Pause and failure stop the time
 * scale; Resume and the exits restore it, and the exits then load a scene after a short delay.
 */
#include "game/mission/GameStat.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/audio/AudioListener.h"
#include "engine/core/ActorRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/frontend/SceneLoad.h"
#include "game/mission/Coins.h"
#include "game/mission/EnemyCounter.h"
#include "game/mission/MissionEvents.h"
#include "game/mission/MissionIndex.h"
#include "game/mission/SaveKeys.h"
#include "game/monetisation/AdsManager.h"
#include "game/settings/PlayerSettings.h"
#include "kit/player/MouseLook.h"
#include "kit/player/PlayerBody.h"
#include "kit/player/WeaponBehavior.h"

namespace game {

using namespace engine;

namespace {

void show(const Ref<GameObject>& object, bool on) {
    if (object) object->setActive(on);
}

void setText(const Ref<Text>& text, const std::string& value) {
    if (text) text->setText(value);
}

// Returns null for an index outside the list as well as for an empty entry, so callers need just
// one test.
template <class T>
T* at(const std::vector<Ref<T>>& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)].get()
                                                               : nullptr;
}

// Truncated toward zero, as the health text wants; non-finite and huge values are held.
int truncated(float v) {
    // Converting a float that does not fit an int is undefined, so those cases are settled before
    // the cast. NaN fails both comparisons and becomes 0.
    if (!std::isfinite(v)) return v > 0 ? std::numeric_limits<int>::max() : (v < 0 ? std::numeric_limits<int>::min() : 0);
    // As a float this constant rounds up to 2147483648, the first value that does not fit, so >=
    // is the right test.
    if (v >= 2147483647.0f) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// May be null, so every caller tests it before use.
AdsManager* ads() { return AdsManager::Instance.get(); }

}  // namespace

EnemyCounter* GameStat::enemyCounter() const { return getComponent<EnemyCounter>(); }

// Caches the component found on the field's object, and looks again when the field points to
// another object or the component has gone. An object without the component is searched on each
// call, but the warning is logged once per link.
template <class T>
T* GameStat::resolve(const Ref<GameObject>& field, KitLink<T>& link, const char* what) {
    GameObject* object = field.get();
    if (link.on.get() != object || (object && !link.component)) {
        link.on = object;
        link.component = object ? object->getComponent<T>() : nullptr;
        if (object && !link.component && !link.reported) {
            link.reported = true;
            Log::warning(describeComponent(*this) + ": \"" + object->name() + "\" has no " + what);
        }
    }
    return link.component.get();
}

kit::PlayerBody* GameStat::playerBody() {
    return resolve(PlayerScr, playerBody_, "player body (PlayerScr)");
}

kit::WeaponBehavior* GameStat::grenadeWeapon() {
    return resolve(GrenadeWeapon, grenadeWeapon_, "weapon behaviour (GrenadeWeapon)");
}

kit::MouseLook* GameStat::mouseLook() {
    return resolve(MouseScr, mouseLook_, "mouse look (MouseScr)");
}

// ---- creation, start-up, frame

void GameStat::Awake() {
    ActorRegistry::of(world()).enroll(gameObject());
    // Pause and FailFunction set the scale to 0, and a new run must not begin frozen.
    Time::setTimeScale(1.0f);
    SelectedLevel = missionIndexFor(Prefs::GetInt(keys::kSelectedLevel), missionCount());

    if (GameObject* mission = at(Levels, SelectedLevel)) mission->setActive(true);
    if (Transform* spawn = at(PlayerPositionOfLevels, SelectedLevel)) {
        // Once detached, the spawn point's local position and angles are its world ones, which is
        // what the player is given below.
        spawn->setParent(nullptr, true);
        if (PlayerObejct) {
            PlayerObejct->setLocalPosition(spawn->localPosition());
            PlayerObejct->setLocalEulerAngles(spawn->localEulerAngles());
        }
    }
    HeadshotCount = 0;

    // The fire button and the auto-fire tick follow the stored setting from the first frame, so
    // a touch player is never left with neither.
    const bool autoFire = Prefs::GetInt(keys::kAutoFire) == 1;
    show(FireButton, !autoFire);
    show(Tick, autoFire);

    // The sensitivity the player chose in the menu or a mission before.
    if (const int tenths = Prefs::GetInt(keys::kSensitivity); tenths > 0) {
        // The store holds tenths: 35 becomes 3.5. Zero or less leaves the scene's own sensitivity
        // in place.
        if (kit::MouseLook* look = mouseLook())
            look->sensitivity = static_cast<float>(tenths) / 10.0f;
        // Set without notifying, so placing the handle does not count as a change made by the
        // player.
        if (SensitivitySlider)
            SensitivitySlider->setValueWithoutNotify(static_cast<float>(tenths) / 10.0f);
    }
}

void GameStat::Start() {
    StartEvents();
    if (AdsManager* a = ads()) a->HideBannerAd();
}

void GameStat::Update() {
    // Without a body the health text and bar keep their last content.
    if (const kit::PlayerBody* body = playerBody()) {
        const float hp = body->hitPoints;
        // Health is shown in tenths and the bar is full at 1000 points: 755 points read as "75"
        // with a fill of 0.755.
        setText(HealthText, std::to_string(truncated(hp / 10.0f)));
        if (HealthBar)
            if (Image* bar = HealthBar->getComponent<Image>()) bar->setFillAmount(hp / 1000.0f);
    }
    if (const kit::WeaponBehavior* grenade = grenadeWeapon())
        setText(GrenadeCountText, std::to_string(grenade->ammo));
}

void GameStat::OnDestroy() {
    // The scene is being replaced (or the game is closing) before the results showed.
    payOwedReward();
}

// ---- completion and failure

void GameStat::CompleteFunction() {
    CompleteEvents();

    if (const std::optional<int> episode = keys::episodeNumber(Prefs::GetString(keys::kSelectedEpisode))) {
        const std::string_view key = keys::completedLevelKey(*episode);
        // Progress moves only when the mission just finished is the one the stored value points
        // at. With 3 stored, finishing mission 3 stores 4, while replaying mission 1 changes
        // nothing. A second call in the same run no longer matches either.
        if (SelectedLevel == Prefs::GetInt(key)) Prefs::SetInt(key, Prefs::GetInt(key) + 1);
    }

    show(Crosshair, false);
    if (CompleteSound) instantiate(*CompleteSound);
    // rewardSettled_ stays set after payment, so completing again cannot make a second reward
    // owed.
    if (!rewardSettled_) {
        rewardOwed_ = true;
        rewardSettled_ = true;
    }
    // The panels are called by name after a delay, so renaming either method means changing its
    // string here too. The player can leave in between, which is why the reward is marked as owed
    // first.
    invoke("OnCompletePanel", kCompletePanelDelay);
    invoke("OnMissionAccomplishedPanel", kMissionAccomplishedDelay);
}

void GameStat::OnMissionAccomplishedPanel() { show(MissionAccomplishedPanel, true); }

void GameStat::OnCompletePanel() {
    show(CompletePanel, true);
    // Nothing lies past an episode's last mission: its results lead Home only.
    if (SelectedLevel >= missionCount() - 1) show(NextButton, false);
    if (AdsManager* a = ads()) a->ShowBanner(kBannerPlacement);
    // Missions with an odd index show the reward panel: 1, 3 and 5 do, 0, 2 and 4 do not.
    if (SelectedLevel % 2 != 0) show(RewardPanel, true);
    SetCompleteReward();
}

// Kills are taken as the mission's enemy total, not the running count; the two are equal when the
// counter reports completion. Each product is clamped before the sum, and the sum is clamped
// again.
int GameStat::rewardTotal() const {
    const EnemyCounter* counter = enemyCounter();
    const int kills = counter ? counter->TotalEnemies : 0;
    return coins::total(
        {coins::times(HeadshotCount, kHeadshotReward), coins::times(kills, kKillReward),
         coins::times(CoinsPickUpCount, kCoinPickupReward), kCompletionBonus},
        "the mission's reward");
}

// Fills in the results and then pays. Both use rewardTotal() on the same counts within one call,
// so the amount shown is the amount added.
void GameStat::SetCompleteReward() {
    const EnemyCounter* counter = enemyCounter();
    const int kills = counter ? counter->TotalEnemies : 0;
    setText(TotalKillsText, std::to_string(kills));
    setText(TotalHeadshotText, std::to_string(HeadshotCount));
    setText(TotalCoinsPickText, std::to_string(CoinsPickUpCount));
    setText(TotalKillsRewardText, std::to_string(coins::times(kills, kKillReward)));
    setText(TotalHeadshotRewardText, std::to_string(coins::times(HeadshotCount, kHeadshotReward)));
    setText(TotalCoinsPickTextReward,
            std::to_string(coins::times(CoinsPickUpCount, kCoinPickupReward)));
    setText(TotalRewardText, std::to_string(rewardTotal()));
    payOwedReward();
}

void GameStat::payOwedReward() {
    if (!rewardOwed_) return;
    // Cleared before paying, so the later callers, among them OnDestroy, find nothing owed.
    rewardOwed_ = false;
    coins::add(rewardTotal());
}

void GameStat::FailFunction() {
    show(FailPanel, true);
    if (FailSound) instantiate(*FailSound);
    FailEvents();
    // Game time stays stopped until one of the exits sets the scale back to 1.
    Time::setTimeScale(0.0f);
    if (AdsManager* a = ads()) {
        a->ShowAdmobFirst();
        a->ShowBanner(kBannerPlacement);
    }
}

void GameStat::CloseRewardPanel() { show(RewardPanel, false); }

// ---- mission events and links

void GameStat::StartEvents() { sendMissionEvent(MissionMoment::Start, SelectedLevel); }
void GameStat::CompleteEvents() { sendMissionEvent(MissionMoment::Completed, SelectedLevel); }
void GameStat::FailEvents() { sendMissionEvent(MissionMoment::Failed, SelectedLevel); }
void GameStat::OpenSniperGameLink() { Platform::openUrl(kSniperGameUrl); }
void GameStat::OpenMoreGames() { Platform::openUrl(kMoreGamesUrl); }

// ---- pause and settings

void GameStat::playClick() {
    if (ClickSound) instantiate(*ClickSound);
}

// Resume undoes each lasting step taken here: the panel, the time scale and the banner.
void GameStat::Pause() {
    show(PausePanel, true);
    playClick();
    Time::setTimeScale(0.0f);
    if (AdsManager* a = ads()) {
        a->ShowAdmobFirst();
        a->ShowBanner(kBannerPlacement);
    }
}

void GameStat::Resume() {
    show(PausePanel, false);
    playClick();
    Time::setTimeScale(1.0f);
    if (AdsManager* a = ads()) a->HideBannerAd();
}

void GameStat::SetSensitivity() {
    if (!SensitivitySlider) return;
    // Applied to the running mission at once; the stored copy below is what a later Awake reads.
    if (kit::MouseLook* look = mouseLook()) look->sensitivity = SensitivitySlider->value();
    // Kept for the next mission, as the settings screen keeps it.
    PlayerSettings::of(world()).set(Setting::LookSensitivity, SensitivitySlider->value());
}

void GameStat::SetMusic() {
    playClick();
    setText(MusicText, MusicFlag ? "ON" : "OFF");
    MusicFlag = !MusicFlag;
}

void GameStat::SetSound() {
    playClick();
    setText(SoundText, SoundFlag ? "ON" : "OFF");
    AudioListener::setVolume(SoundFlag ? 0.0f : 1.0f);
    SoundFlag = !SoundFlag;
}

void GameStat::SetTargetAssist() {
    playClick();
    setText(TargetAssistText, TargetAssistFlag ? "ON" : "OFF");
    TargetAssistFlag = !TargetAssistFlag;
}

void GameStat::AutoFireWork() {
    // Any value other than 0 counts as on here, and what is written back is 0 or 1.
    const bool wasOn = Prefs::GetInt(keys::kAutoFire) != 0;
    Prefs::SetInt(keys::kAutoFire, wasOn ? 0 : 1);
    // wasOn is the state before the press, so the fire button returns when auto fire has just been
    // switched off. The button and the tick are never both shown by this call.
    show(FireButton, wasOn);
    show(Tick, !wasOn);
}

// ---- the ways out

void GameStat::leaveMission() {
    // Leaving between completion and the results still pays the completed run.
    payOwedReward();
    // Shown before the advertisement and kept up through the delay that the callers add before the
    // scene load.
    show(LoadingPanel, true);
    if (AdsManager* a = ads()) {
        a->ShowAdmobFirst();
        a->HideBannerAd();
    }
}

void GameStat::Next() {
    playClick();
    // Must be stored before the scene reloads, because Awake chooses the mission from this key.
    Prefs::SetInt(keys::kSelectedLevel, SelectedLevel + 1);
    leaveMission();
    // Leaving from the pause or failure panel starts with a scale of 0, so normal time is restored
    // before the delayed load.
    Time::setTimeScale(1.0f);
    invoke("ThisSceneOn", kLeaveDelay);
}

// Leaves the stored level untouched, so the reloaded scene reads the same value and opens the same
// mission.
void GameStat::Retry() {
    playClick();
    leaveMission();
    Time::setTimeScale(1.0f);
    invoke("ThisSceneOn", kLeaveDelay);
}

void GameStat::Home() {
    playClick();
    leaveMission();
    Prefs::SetInt(keys::kSelectedLevel, SelectedLevel + 1);
    Time::setTimeScale(1.0f);
    invoke("MenuSceneOn", kLeaveDelay);
}

// Serves both Next and Retry: the same scene is loaded again by its own build index, and the
// stored level alone decides which mission it becomes.
void GameStat::ThisSceneOn() {
    StartSceneLoad(*this, SceneTarget::index(world().sceneBuildIndex()), LoadingImage);
}

void GameStat::MenuSceneOn() { StartSceneLoad(*this, SceneTarget::named(kMenuScene), LoadingImage); }

}  // namespace game
