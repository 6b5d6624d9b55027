/*
 * Registers the front end's components with the type registry, giving each its name, its fields
 * and the operations that can be reached by name. The menu's long table has a function of its own,
 * while the smaller types are described in place. One guarded entry point adds them all together
 * with the menu scene check, so it has to be called before anything looks these types up.
 * FrontEndSetting and FrontEndChooser are not among them: they have their own function,
 * registerFrontEndTypes, whose name differs from this one only in a capital letter.
 */
#include "game/frontend/FrontendTypes.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/AssetValidator.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/frontend/GunSpecs.h"
#include "game/frontend/MenuChecks.h"
#include "game/frontend/MenuScr.h"
#include "game/frontend/MenuSettings.h"
#include "game/frontend/MouseDragRotate.h"
#include "game/frontend/Splash.h"

namespace game {

namespace {

// A free function, so it can name only public members of MenuScr; a field made private would no
// longer compile here. Fields and operations are entered by hand, and a new member stays
// unregistered until it gets a line of its own.
void registerMenuScr(engine::TypeBuilder<MenuScr>& b) {
    using M = MenuScr;
    // The quoted name and the member pointer are separate: renaming a member in code leaves its
    // registered name unchanged, and a pointer to the wrong member of a fitting type still
    // compiles. The episode entries follow a pattern. Episodes 2 to 4 have seven each: level
    // buttons, locks, glows, the episode's button and lock, the completed circle and the
    // percentage text. Episode 1 has five, as it has no button or lock entry.
    b.field("MenuPanel", &M::MenuPanel)
        .field("EpisodeSelectionPanel", &M::EpisodeSelectionPanel)
        .field("ShopPanel", &M::ShopPanel)
        .field("TalentPanel", &M::TalentPanel)
        .field("DailyRewardPanel", &M::DailyRewardPanel)
        .field("SettingsPanel", &M::SettingsPanel)
        .field("LoadingPanel", &M::LoadingPanel)
        .field("LoadingImage", &M::LoadingImage)
        .field("LoadingAdICon", &M::LoadingAdICon)
        .field("ExitPanel", &M::ExitPanel)
        .field("LoadingTipsText", &M::LoadingTipsText)
        .field("LoadingTips", &M::LoadingTips)
        .field("LevelSelectionPanels", &M::LevelSelectionPanels)
        .field("ClickSound", &M::ClickSound)
        .field("ScoreTexts", &M::ScoreTexts)
        // the weapon store
        .field("GunObject", &M::GunObject)
        .field("Guns", &M::Guns)
        .field("GunLockImages", &M::GunLockImages)
        .field("EquippedImages", &M::EquippedImages)
        .field("GunPricesForCoins", &M::GunPricesForCoins)
        .field("GunType", &M::GunType)
        .field("GunName", &M::GunName)
        .field("GunNameText", &M::GunNameText)
        .field("WeaponTypeText", &M::WeaponTypeText)
        .field("GunPriceTextForCoins", &M::GunPriceTextForCoins)
        .field("AssaultTypeImage", &M::AssaultTypeImage)
        .field("SniperTypeImage", &M::SniperTypeImage)
        .field("PistolTypeImage", &M::PistolTypeImage)
        .field("MiniGunTypeImage", &M::MiniGunTypeImage)
        .field("DamageImage", &M::DamageImage)
        .field("FireRateImage", &M::FireRateImage)
        .field("ClipSizeImage", &M::ClipSizeImage)
        .field("ReloadTimeImage", &M::ReloadTimeImage)
        .field("DamageValues", &M::DamageValues)
        .field("FireRateValues", &M::FireRateValues)
        .field("ClipSizeValues", &M::ClipSizeValues)
        .field("ReloadTimeValues", &M::ReloadTimeValues)
        .field("ButtonOfCoinBuy", &M::ButtonOfCoinBuy)
        .field("ButtonEquip", &M::ButtonEquip)
        // the episodes
        .field("LevelButtonsOfEpisode1", &M::LevelButtonsOfEpisode1)
        .field("LocksOfEpisode1", &M::LocksOfEpisode1)
        .field("GlowsOfEpisode1", &M::GlowsOfEpisode1)
        .field("CompletedCircleOfEpisode1", &M::CompletedCircleOfEpisode1)
        .field("CompletedPercentageTextOfEpisode1", &M::CompletedPercentageTextOfEpisode1)
        .field("LevelButtonsOfEpisode2", &M::LevelButtonsOfEpisode2)
        .field("LocksOfEpisode2", &M::LocksOfEpisode2)
        .field("GlowsOfEpisode2", &M::GlowsOfEpisode2)
        .field("Episode2Button", &M::Episode2Button)
        .field("Episode2Lock", &M::Episode2Lock)
        .field("CompletedCircleOfEpisode2", &M::CompletedCircleOfEpisode2)
        .field("CompletedPercentageTextOfEpisode2", &M::CompletedPercentageTextOfEpisode2)
        .field("LevelButtonsOfEpisode3", &M::LevelButtonsOfEpisode3)
        .field("LocksOfEpisode3", &M::LocksOfEpisode3)
        .field("GlowsOfEpisode3", &M::GlowsOfEpisode3)
        .field("Episode3Button", &M::Episode3Button)
        .field("Episode3Lock", &M::Episode3Lock)
        .field("CompletedCircleOfEpisode3", &M::CompletedCircleOfEpisode3)
        .field("CompletedPercentageTextOfEpisode3", &M::CompletedPercentageTextOfEpisode3)
        .field("LevelButtonsOfEpisode4", &M::LevelButtonsOfEpisode4)
        .field("LocksOfEpisode4", &M::LocksOfEpisode4)
        .field("GlowsOfEpisode4", &M::GlowsOfEpisode4)
        .field("Episode4Button", &M::Episode4Button)
        .field("Episode4Lock", &M::Episode4Lock)
        .field("CompletedCircleOfEpisode4", &M::CompletedCircleOfEpisode4)
        .field("CompletedPercentageTextOfEpisode4", &M::CompletedPercentageTextOfEpisode4)
        .field("PrivacyPolicyLink", &M::PrivacyPolicyLink)
        .field("RateUsLink", &M::RateUsLink)
        .field("MoreGamesLink", &M::MoreGamesLink)
        .field("TalentRewardPanel", &M::TalentRewardPanel)
        .field("TalentRewardText", &M::TalentRewardText);
    // Operations go into the same builder as the fields above, so the split into two statements
    // changes nothing in the result. They are methods registered by name, and code that refers to
    // one by its text is not checked by the compiler: when renaming a method, keep the quoted name
    // or change its users too.
    b.op("SetScore", &M::SetScore)
        .op("ButtonClickSound", &M::ButtonClickSound)
        .op("CheckUnlockLevels", &M::CheckUnlockLevels)
        .op("CampaignButton", &M::CampaignButton)
        .op("BackFromEpisodeSelection", &M::BackFromEpisodeSelection)
        .op("SelectEpisode", &M::SelectEpisode)
        .op("BackFromLevelSelectionOfEpisode", &M::BackFromLevelSelectionOfEpisode)
        .op("SelectLevel", &M::SelectLevel)
        .op("SelectEpisodeName", &M::SelectEpisodeName)
        .op("ContinueCampaign", &M::ContinueCampaign)
        .op("OpenShop", &M::OpenShop)
        .op("OpenGun", &M::OpenGun)
        .op("BuyGunForCoins", &M::BuyGunForCoins)
        .op("EquipGun", &M::EquipGun)
        .op("BackFromShop", &M::BackFromShop)
        .op("CheckGunLockImages", &M::CheckGunLockImages)
        .op("CheckIfGunIsUnlocked", &M::CheckIfGunIsUnlocked)
        .op("CheckWhichGunIsEquipped", &M::CheckWhichGunIsEquipped)
        .op("OpenTalents", &M::OpenTalents)
        .op("CloseTalents", &M::CloseTalents)
        .op("TalentWork", &M::TalentWork)
        .op("OpenDailyReward", &M::OpenDailyReward)
        .op("CloseDailyReward", &M::CloseDailyReward)
        .op("OpenSettings", &M::OpenSettings)
        .op("CloseSettings", &M::CloseSettings)
        .op("OpenExitPanel", &M::OpenExitPanel)
        .op("CloseExitPanel", &M::CloseExitPanel)
        .op("QuitGame", &M::QuitGame)
        .op("OpenHyperLink", &M::OpenHyperLink)
        .op("OpenSniperGameLink", &M::OpenSniperGameLink);
}

}  // namespace

void registerFrontendTypes() {
    // The lambda runs on the first call only, and a call from another thread meanwhile waits for
    // it to finish. Later calls return without touching the registry.
    static const bool registered = [] {
        engine::TypeRegistry& r = engine::TypeRegistry::instance();
        r.add<Splash>("Splash", [](engine::TypeBuilder<Splash>& b) {
            b.field("NextSceneName", &Splash::NextSceneName);
        });
        // Passes the function itself, which has the same shape as the lambdas used for the other
        // types: it takes the type's builder and returns nothing.
        r.add<MenuScr>("MenuScr", registerMenuScr);
        // These fields belong to GunSpecs and are separate from the weapon store lists in MenuScr:
        // PriceForCoins here and GunPricesForCoins there are two values, so changing one does not
        // change the other.
        r.add<GunSpecs>("GunSpecs", [](engine::TypeBuilder<GunSpecs>& b) {
            b.field("Damage", &GunSpecs::Damage)
                .field("Range", &GunSpecs::Range)
                .field("Mobility", &GunSpecs::Mobility)
                .field("Accuracy", &GunSpecs::Accuracy)
                .field("isUnlocked", &GunSpecs::isUnlocked)
                .field("SelectedImage", &GunSpecs::SelectedImage)
                .field("PriceForCoins", &GunSpecs::PriceForCoins)
                .field("GunBoughtStr", &GunSpecs::GunBoughtStr);
        });
        r.add<MouseDragRotate>("MouseDragRotate", [](engine::TypeBuilder<MouseDragRotate>& b) {
            b.field("rotationSpeed", &MouseDragRotate::rotationSpeed);
        });
        // The fields and the operations share one chain, since both kinds of entry are made on the
        // same builder. The four operations are the methods that a control in the settings panel
        // can be tied to by name.
        r.add<MenuSettings>("MenuSettings", [](engine::TypeBuilder<MenuSettings>& b) {
            b.field("Music", &MenuSettings::Music)
                .field("MusicText", &MenuSettings::MusicText)
                .field("SoundText", &MenuSettings::SoundText)
                .field("AutoFireText", &MenuSettings::AutoFireText)
                .field("SensitivitySlider", &MenuSettings::SensitivitySlider)
                .op("SetMusic", &MenuSettings::SetMusic)
                .op("SetSound", &MenuSettings::SetSound)
                .op("AutoFireWork", &MenuSettings::AutoFireWork)
                .op("SetSensitivity", &MenuSettings::SetSensitivity);
        });
        // Only a panel and one operation, so a button can close a panel without a method in
        // MenuScr for it.
        r.add<PanelCloser>("PanelCloser", [](engine::TypeBuilder<PanelCloser>& b) {
            b.field("Panel", &PanelCloser::Panel).op("Close", &PanelCloser::Close);
        });
        // Kept inside the guarded lambda so that repeated calls do not add the check a second
        // time.
        engine::addSceneCheck(checkMenuScene);
        return true;
    }();
    (void)registered;
}

}  // namespace game
