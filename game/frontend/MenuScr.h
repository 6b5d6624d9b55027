#pragma once
// The campaign menu's controller, on an object of the "Menu" scene.
//
// Start-up writes the first-run defaults once per install, shows the coin balance, refreshes
// the store's lock marks and runs the unlocking pass. The rest are button operations: the
// campaign flow (main menu -> episode selection -> an episode's mission panel -> loading its
// gameplay scene), the weapon store, the talents, the daily reward, settings and exit panels,
// the links and quitting. Everything it keeps between scenes is in the settings store.
//
// Unlocking only ever unlocks: a mission button or episode button supplied locked opens when
// the stored progress says so, and nothing here locks one again.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}  // namespace engine

namespace game {

class MenuScr : public engine::Behaviour {
public:
    static constexpr int kGunCount = 12;           // the store's guns, index 0 owned from the start
    static constexpr int kShownTips = 4;           // only the first four tips are ever drawn
    static constexpr int kTalentPrice = 1000;      // a purchase needs more than this
    static constexpr int kTalentSteps = 6;         // the talent cycle wraps after step 5
    static constexpr int kEpisodeUnlockCount = 5;  // missions of an episode that open the next
    // Missions the completion circle counts per episode.
    static constexpr int kCircleMissions[4] = {15, 15, 15, 10};
    static const char* const kTalentTexts[kTalentSteps];

    // ---- scene settings, in declared order
    engine::Ref<engine::GameObject> MenuPanel;
    engine::Ref<engine::GameObject> EpisodeSelectionPanel;
    engine::Ref<engine::GameObject> ShopPanel;
    engine::Ref<engine::GameObject> TalentPanel;
    engine::Ref<engine::GameObject> DailyRewardPanel;
    engine::Ref<engine::GameObject> SettingsPanel;
    engine::Ref<engine::GameObject> LoadingPanel;
    engine::Ref<engine::GameObject> LoadingImage;   // carries an Image: the loading bar
    engine::Ref<engine::GameObject> LoadingAdICon;  // shown when the device is offline
    engine::Ref<engine::GameObject> ExitPanel;
    engine::Ref<engine::Text> LoadingTipsText;
    std::vector<std::string> LoadingTips;
    std::vector<engine::Ref<engine::GameObject>> LevelSelectionPanels;  // by episode button number
    engine::Ref<engine::GameObject> ClickSound;  // template: a copy plays itself
    std::vector<engine::Ref<engine::Text>> ScoreTexts;

    // the weapon store
    engine::Ref<engine::GameObject> GunObject;  // root of the 3D preview
    std::vector<engine::Ref<engine::GameObject>> Guns;
    std::vector<engine::Ref<engine::GameObject>> GunLockImages;
    std::vector<engine::Ref<engine::GameObject>> EquippedImages;
    std::vector<int> GunPricesForCoins;
    std::vector<std::string> GunType;
    std::vector<std::string> GunName;
    engine::Ref<engine::Text> GunNameText;
    engine::Ref<engine::Text> WeaponTypeText;
    engine::Ref<engine::Text> GunPriceTextForCoins;
    engine::Ref<engine::GameObject> AssaultTypeImage;
    engine::Ref<engine::GameObject> SniperTypeImage;
    engine::Ref<engine::GameObject> PistolTypeImage;
    engine::Ref<engine::GameObject> MiniGunTypeImage;
    engine::Ref<engine::GameObject> DamageImage;  // the four stat bars carry Images
    engine::Ref<engine::GameObject> FireRateImage;
    engine::Ref<engine::GameObject> ClipSizeImage;
    engine::Ref<engine::GameObject> ReloadTimeImage;
    std::vector<float> DamageValues;
    std::vector<float> FireRateValues;
    std::vector<float> ClipSizeValues;
    std::vector<float> ReloadTimeValues;
    engine::Ref<engine::GameObject> ButtonOfCoinBuy;
    engine::Ref<engine::GameObject> ButtonEquip;

    // the episodes: mission buttons, their locks and highlights, the episode button and lock
    // (episodes 2 to 4), the completion circle (carries an Image) and percentage
    std::vector<engine::Ref<engine::GameObject>> LevelButtonsOfEpisode1;
    std::vector<engine::Ref<engine::GameObject>> LocksOfEpisode1;
    std::vector<engine::Ref<engine::GameObject>> GlowsOfEpisode1;
    engine::Ref<engine::GameObject> CompletedCircleOfEpisode1;
    engine::Ref<engine::Text> CompletedPercentageTextOfEpisode1;
    std::vector<engine::Ref<engine::GameObject>> LevelButtonsOfEpisode2;
    std::vector<engine::Ref<engine::GameObject>> LocksOfEpisode2;
    std::vector<engine::Ref<engine::GameObject>> GlowsOfEpisode2;
    engine::Ref<engine::GameObject> Episode2Button;
    engine::Ref<engine::GameObject> Episode2Lock;
    engine::Ref<engine::GameObject> CompletedCircleOfEpisode2;
    engine::Ref<engine::Text> CompletedPercentageTextOfEpisode2;
    std::vector<engine::Ref<engine::GameObject>> LevelButtonsOfEpisode3;
    std::vector<engine::Ref<engine::GameObject>> LocksOfEpisode3;
    std::vector<engine::Ref<engine::GameObject>> GlowsOfEpisode3;
    engine::Ref<engine::GameObject> Episode3Button;
    engine::Ref<engine::GameObject> Episode3Lock;
    engine::Ref<engine::GameObject> CompletedCircleOfEpisode3;
    engine::Ref<engine::Text> CompletedPercentageTextOfEpisode3;
    std::vector<engine::Ref<engine::GameObject>> LevelButtonsOfEpisode4;
    std::vector<engine::Ref<engine::GameObject>> LocksOfEpisode4;
    std::vector<engine::Ref<engine::GameObject>> GlowsOfEpisode4;
    engine::Ref<engine::GameObject> Episode4Button;
    engine::Ref<engine::GameObject> Episode4Lock;
    engine::Ref<engine::GameObject> CompletedCircleOfEpisode4;
    engine::Ref<engine::Text> CompletedPercentageTextOfEpisode4;

    std::string PrivacyPolicyLink;
    std::string RateUsLink;
    std::string MoreGamesLink;

private:
    int EpisodeNum = 0;  // the mission panel last opened
    int GunNum = 0;      // the gun shown in the store

public:
    engine::Ref<engine::GameObject> TalentRewardPanel;
    engine::Ref<engine::Text> TalentRewardText;

    void Start() override;

    // ---- shared
    void SetScore();
    void ButtonClickSound();
    void CheckUnlockLevels();

    // ---- campaign
    void CampaignButton();
    void BackFromEpisodeSelection();
    void SelectEpisode(int Num);
    void BackFromLevelSelectionOfEpisode();
    void SelectLevel(int Num);
    void SelectEpisodeName(const std::string& Name);
    // The main menu's quick way back in: the next mission of the furthest open episode that has
    // one left and whose gameplay scene the build has (else the last mission of the furthest
    // finished one), started as its mission button would.
    void ContinueCampaign();

    // ---- weapon store
    void OpenShop();
    void OpenGun(int Num);
    void BuyGunForCoins();
    void EquipGun();
    void BackFromShop();
    void CheckGunLockImages();
    void CheckIfGunIsUnlocked(int Num);
    void CheckWhichGunIsEquipped();

    // ---- talents
    void OpenTalents();
    void CloseTalents();
    void TalentWork();

    // ---- panels, links and exit
    void OpenDailyReward();
    void CloseDailyReward();
    void OpenSettings();
    void CloseSettings();
    void OpenExitPanel();
    void CloseExitPanel();
    void QuitGame();
    void OpenHyperLink(const std::string& LinkName);
    void OpenSniperGameLink();

    // ---- for callers that read the menu (the autopilot, tests)
    int episodeNum() const { return EpisodeNum; }
    int gunNum() const { return GunNum; }
    // Gun index 0 always; index 1..11 when "GunBought" + (index + 1) reads 1.
    static bool isGunOwned(int index);
    // The gameplay scene of an episode name, or empty for any other name.
    static std::string gameplaySceneOf(const std::string& episodeName);

    // "#,#": digits grouped in threes with commas; 0 gives an empty text.
    static std::string groupedPrice(int price);
    // The percentage text of `done` missions out of `missions` (read back through a held fill).
    static int completionPercent(int done, int missions);
    // The mission buttons and marks of episode 1..4, as one view.
    struct EpisodeWidgets {
        std::vector<engine::Ref<engine::GameObject>>* buttons;
        std::vector<engine::Ref<engine::GameObject>>* locks;
        std::vector<engine::Ref<engine::GameObject>>* glows;
        engine::Ref<engine::GameObject>* episodeButton;  // null for episode 1
        engine::Ref<engine::GameObject>* episodeLock;    // null for episode 1
        engine::Ref<engine::GameObject>* circle;
        engine::Ref<engine::Text>* percentText;
    };
    EpisodeWidgets episode(int number);
    // The episode ContinueCampaign plays (1..4), or 0 when none can be played.
    static int continueEpisode();

private:
    void chooseTip();
};

}  // namespace game
