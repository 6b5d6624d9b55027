#pragma once
// The chapter menu: the campaign's second front end. From the main menu the player goes through
// a mode panel and a chapter panel to one of four chapters' missions ("Episode1" to "Episode4"),
// sees the coin balance and a level rank (the missions completed across all chapters), and
// loads the chapter's scene. It has a store of its own over the guns' `GunSpecs` records, a
// settings panel with a sound switch, a quit confirmation and link buttons, and asks the advert
// manager for adverts at fixed points.
//
// Mended here, against the menu as first written down:
//   - The store opens on one gun throughout: the gun it shows (Selected_Gun) is also the one its
//     price, lock, buttons and GunClickedNum describe, so Buy and Equip act on what is shown.
//   - A gun record whose GunBoughtStr is not its own gun index is reported by `sortie validate`
//     (a purchase would charge without unlocking); the shipped records carry their own index.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

class GunSpecs;

class MenuManager : public engine::Behaviour {
public:
    static constexpr int kChapters = 4;
    static constexpr float kRankBarMissions = 40.0f;  // the rank bar is full at 40 missions

    // ---- scene settings, in declared order
    engine::Ref<engine::GameObject> MenuPanel;
    engine::Ref<engine::GameObject> ModePanel;
    engine::Ref<engine::GameObject> ChapterPanel;
    engine::Ref<engine::GameObject> LevelPanel;
    engine::Ref<engine::GameObject> WeaponPanel;
    engine::Ref<engine::GameObject> SettingsPanel;
    engine::Ref<engine::GameObject> QuitPanel;
    engine::Ref<engine::GameObject> LoadingPanel;
    engine::Ref<engine::GameObject> LoadingImage;  // carries the loading bar's image
    engine::Ref<engine::GameObject> ClickSound;    // template: a copy plays itself
    engine::Ref<engine::GameObject> Episode1_Level_Panel;
    engine::Ref<engine::GameObject> Parent_of_Button_1;
    std::vector<engine::Ref<engine::GameObject>> Episode_1_Buttons;
    std::vector<engine::Ref<engine::GameObject>> Episode_1_Locks;
    std::vector<engine::Ref<engine::GameObject>> Episode_1_Selected_Glows;
    engine::Ref<engine::GameObject> Episode2_Level_Panel;
    engine::Ref<engine::GameObject> Parent_of_Button_2;
    std::vector<engine::Ref<engine::GameObject>> Episode_2_Buttons;
    std::vector<engine::Ref<engine::GameObject>> Episode_2_Locks;
    std::vector<engine::Ref<engine::GameObject>> Episode_2_Selected_Glows;
    engine::Ref<engine::GameObject> Episode3_Level_Panel;
    engine::Ref<engine::GameObject> Parent_of_Button_3;
    std::vector<engine::Ref<engine::GameObject>> Episode_3_Buttons;
    std::vector<engine::Ref<engine::GameObject>> Episode_3_Locks;
    std::vector<engine::Ref<engine::GameObject>> Episode_3_Selected_Glows;
    engine::Ref<engine::GameObject> Episode4_Level_Panel;
    engine::Ref<engine::GameObject> Parent_of_Button_4;
    std::vector<engine::Ref<engine::GameObject>> Episode_4_Buttons;
    std::vector<engine::Ref<engine::GameObject>> Episode_4_Locks;
    std::vector<engine::Ref<engine::GameObject>> Episode_4_Selected_Glows;
    std::vector<engine::Ref<engine::Text>> Score_Texts;
    std::vector<engine::Ref<engine::Text>> Level_Rank_Texts;
    std::vector<engine::Ref<engine::Image>> Level_Rank_Images;
    engine::Ref<engine::GameObject> NoInternetScreen;  // template
    engine::Ref<engine::GameObject> NoCashScreen;      // template
    engine::Ref<engine::GameObject> GunsModelObject;
    std::vector<engine::Ref<engine::GameObject>> Guns;
    std::vector<engine::Ref<engine::GameObject>> GunsBtns;  // each carries a GunSpecs record
    engine::Ref<engine::Image> DamageImg;
    engine::Ref<engine::Image> RangeImg;
    engine::Ref<engine::Image> MobilityImg;
    engine::Ref<engine::Image> AccuracyImg;
    engine::Ref<engine::Text> PriceText;
    engine::Ref<engine::GameObject> BuyButton;
    engine::Ref<engine::GameObject> EquipButton;
    engine::Ref<engine::GameObject> LockImage;

    // ---- state
    int GunClickedNum = 0;  // the gun index the store shows

    void Start() override;
    void Update() override;

    // ---- operations bound to the menu's widgets
    void Menu_Mission();
    void Back_from_Mode_Selection();
    void Campaign_Click();
    void Back_from_Chapter_Selection();
    void Select_Chapter(int ChapNum);
    void Back_from_Level_Selection();
    void Start_Level();
    void Select_Level(int Num);
    void OpenHyperLinks(const std::string& Link);
    void OpenWeaponStore();
    void GunClicked(int num);
    void BuyThisGun();
    void EquipThisGun();
    void BackFromStore();
    void OpenSettings();
    void BackFromSettings();
    void SoundOff();
    void SoundOn();
    void OpenQuitPanel();
    void CloseQuitPanel();
    void YesQuit();

    // ---- internal steps
    void FillUp_Array();
    void UnlockLevels();
    void statistics();
    // The rank: missions completed across the four chapters.
    static int levelRank();

private:
    struct Chapter {
        engine::Ref<engine::GameObject>* panel;
        engine::Ref<engine::GameObject>* parent;
        std::vector<engine::Ref<engine::GameObject>>* buttons;
        std::vector<engine::Ref<engine::GameObject>>* locks;
        std::vector<engine::Ref<engine::GameObject>>* glows;
    };
    Chapter chapter(int n);  // n 1..4
    void clickSound();
    void showGun(int num);  // GunClicked without its click sound
    GunSpecs* gunRecord(int num) const;
    void writeScore(int coins);
    void loadChapterOf(const char* step);
};

void registerChapterMenuTypes();

}  // namespace game
