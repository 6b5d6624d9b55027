#pragma once
// The mission controller on the gameplay scene's "Scripts" object, beside its EnemyCounter.
//
// Creation shows the chosen mission's objects and puts the player at its spawn point; start-up
// sends the start event. Each frame shows health and grenades. Completion (from the enemy
// counter) records progress, shows the banner after 1.5 s and the results after 5 s and pays the
// reward; failure (from the player body) shows the failure panel and freezes the game. Pause,
// the in-mission settings and the ways out (next, retry, home) are button operations.
//
// A completed run's reward is paid exactly once: with the results, or when the run is left
// before they show (a way out pressed, or the scene replaced).
//
// The kit's player body, grenade weapon and mouse look are reached by type on the objects that
// PlayerScr, GrenadeWeapon and MouseScr name, looked up once and kept (looked up again only when
// a field names another object; an object without the component is logged once). The controller
// is the kit's MissionController (the player body's failure report) and enrolls "Scripts" with
// the actor registry when it is created.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "kit/GameLinks.h"

namespace engine {
class Text;
class Slider;
}  // namespace engine

namespace kit {
class PlayerBody;
class WeaponBehavior;
class MouseLook;
}  // namespace kit

namespace game {

class EnemyCounter;

class GameStat : public engine::Behaviour, public kit::MissionController {
public:
    static constexpr const char* kBannerPlacement = "TopCenter";
    static constexpr float kMissionAccomplishedDelay = 1.5f;
    static constexpr float kCompletePanelDelay = 5.0f;
    static constexpr float kLeaveDelay = 2.5f;
    static constexpr int kKillReward = 1000;
    static constexpr int kHeadshotReward = 200;
    static constexpr int kCoinPickupReward = 100;
    static constexpr int kCompletionBonus = 1000;
    static constexpr const char* kMenuScene = "Menu";
    static constexpr const char* kSniperGameUrl =
        "https://play.google.com/store/apps/details?id=com.sortiegames.sniper";
    static constexpr const char* kMoreGamesUrl =
        "https://play.google.com/store/apps/developer?id=Sortie+Games";

    // ---- scene settings, in declared order
    std::vector<engine::Ref<engine::GameObject>> Levels;  // mission objects, supplied hidden
    std::vector<engine::Ref<engine::Transform>> PlayerPositionOfLevels;  // spawn points
    engine::Ref<engine::Transform> PlayerObejct;  // the player's root (a scene root)
    int SelectedLevel = 0;                        // this run's mission index, set at creation
    engine::Ref<engine::GameObject> Crosshair;
    engine::Ref<engine::GameObject> HealthBar;  // carries an Image
    engine::Ref<engine::GameObject> MissionAccomplishedPanel;
    engine::Ref<engine::GameObject> CompletePanel;
    engine::Ref<engine::GameObject> PausePanel;
    engine::Ref<engine::GameObject> FailPanel;
    engine::Ref<engine::GameObject> CompleteSound;  // template: a copy plays itself
    engine::Ref<engine::GameObject> LoadingPanel;
    engine::Ref<engine::GameObject> LoadingImage;  // carries an Image: the loading bar
    engine::Ref<engine::GameObject> FailSound;     // template: a copy plays on failure
    engine::Ref<engine::GameObject> ClickSound;    // template
    engine::Ref<engine::GameObject> RewardPanel;   // with the results of odd mission indexes
    engine::Ref<engine::GameObject> PlayerScr;     // carries the kit's player body
    engine::Ref<engine::Text> HealthText;
    engine::Ref<engine::Text> MusicText;
    engine::Ref<engine::Text> SoundText;
    engine::Ref<engine::Text> TargetAssistText;
    engine::Ref<engine::GameObject> MouseScr;  // carries the kit's mouse look
    engine::Ref<engine::Slider> SensitivitySlider;
    bool MusicFlag = true;
    bool SoundFlag = true;
    bool TargetAssistFlag = true;
    int HeadshotCount = 0;
    int CoinsPickUpCount = 0;
    engine::Ref<engine::Text> GrenadeCountText;
    engine::Ref<engine::GameObject> GrenadeWeapon;  // carries the grenade's weapon behaviour
    engine::Ref<engine::Text> TotalKillsText;
    engine::Ref<engine::Text> TotalKillsRewardText;
    engine::Ref<engine::Text> TotalHeadshotText;
    engine::Ref<engine::Text> TotalHeadshotRewardText;
    engine::Ref<engine::Text> TotalCoinsPickText;
    engine::Ref<engine::Text> TotalCoinsPickTextReward;
    engine::Ref<engine::Text> TotalRewardText;
    engine::Ref<engine::GameObject> FireButton;
    engine::Ref<engine::GameObject> Tick;
    engine::Ref<engine::GameObject> NextButton;  // hidden on the results of the last mission

    void Awake() override;  // creation
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // ---- completion and failure
    void CompleteFunction();
    void FailFunction() override;
    void OnMissionAccomplishedPanel();
    void OnCompletePanel();
    void SetCompleteReward();
    void CloseRewardPanel();

    // ---- mission events and store links
    void StartEvents();
    void CompleteEvents();
    void FailEvents();
    void OpenSniperGameLink();
    void OpenMoreGames();

    // ---- pause, settings and the ways out
    void Pause();
    void Resume();
    void SetSensitivity();
    void SetMusic();
    void SetSound();
    void SetTargetAssist();
    void AutoFireWork();
    void Next();
    void Retry();
    void Home();
    void ThisSceneOn();
    void MenuSceneOn();

    // headshots × 200 + kills × 1000 + pickups × 100 + 1000, kills being the mission's total.
    int rewardTotal() const;
    // True from completion until the reward has been added to Coins.
    bool rewardOwed() const { return rewardOwed_; }
    int missionCount() const { return static_cast<int>(Levels.size()); }
    EnemyCounter* enemyCounter() const;

    // The kit components that the fields name, or null.
    kit::PlayerBody* playerBody();
    kit::WeaponBehavior* grenadeWeapon();
    kit::MouseLook* mouseLook();

private:
    // A component of the kit found on the object a field names, kept until the field changes.
    template <class T>
    struct KitLink {
        engine::Ref<engine::GameObject> on;
        engine::Ref<T> component;
        bool reported = false;
    };
    template <class T>
    T* resolve(const engine::Ref<engine::GameObject>& field, KitLink<T>& link, const char* what);

    void playClick();
    void payOwedReward();
    void leaveMission();
    bool rewardOwed_ = false;
    bool rewardSettled_ = false;  // owed once per run at most
    KitLink<kit::PlayerBody> playerBody_;
    KitLink<kit::WeaponBehavior> grenadeWeapon_;
    KitLink<kit::MouseLook> mouseLook_;
};

}  // namespace game
