// Weapon slots from the saved settings, switching, the grenade's count, reload and hit-scan.

#include <map>
#include <set>

#include "engine/audio/AudioService.h"
#include "engine/audio/AudioSource.h"

#include "tests/kit/KitTestWorld.h"

namespace kittest {
namespace {

class WeaponsTest : public KitTest {
protected:
    std::set<int> owned() const {
        std::set<int> s;
        for (int i = 0; i < static_cast<int>(rig.guns.size()); ++i)
            if (rig.guns[static_cast<std::size_t>(i)]->haveWeapon) s.insert(i);
        return s;
    }
};

struct SlotCase {
    const char* what;
    std::vector<std::pair<std::string, int>> keys;
    std::set<int> owned;
    int selected;
};

TEST_F(WeaponsTest, StartUpOwnsSavedSlotsAndSelectsTheSavedGun) {
    const std::vector<SlotCase> cases = {
        {"fresh install", {}, {0}, 0},
        // The store's purchase of gun index 1 writes GunBought2; equipping it selects slot 1.
        {"store bought gun index 1, equipped", {{"GunBought2", 1}, {"Selected_Gun", 1}}, {1, 2}, 1},
        {"keys above 6 are not read", {{"GunBought8", 1}, {"GunBought7", 1}, {"Selected_Gun", 2}}, {2}, 2},
        {"all seven keys", {{"GunBought0", 1}, {"GunBought1", 1}, {"GunBought2", 1}, {"GunBought3", 1},
                            {"GunBought4", 1}, {"GunBought5", 1}, {"GunBought6", 1}, {"Selected_Gun", 4}},
         {0, 1, 2, 3, 4, 5, 6}, 4},
        {"a slot above 6 only as the selected gun", {{"Selected_Gun", 11}}, {11}, 11},
        {"a value other than 1 owns nothing", {{"GunBought3", 2}, {"Selected_Gun", 0}}, {0}, 0},
        {"a selected gun beyond the list falls back", {{"GunBought5", 1}, {"Selected_Gun", 40}}, {5}, 5},
    };
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        for (const auto& [key, value] : c.keys) Prefs::SetInt(key, value);
        floor();
        makeRig();
        frame();
        EXPECT_EQ(owned(), c.owned);
        EXPECT_EQ(rig.weapons->currentWeapon, c.selected);
        EXPECT_EQ(rig.weapons->firstWeapon, c.selected);
        EXPECT_EQ(rig.weapons->current(), rig.guns[static_cast<std::size_t>(c.selected)]);
        // Only the selected gun is out.
        for (std::size_t i = 0; i < rig.guns.size(); ++i)
            EXPECT_EQ(rig.guns[i]->gameObject().activeSelf(), static_cast<int>(i) == c.selected) << i;
    }
}

TEST_F(WeaponsTest, SlotThreeOperationOwnsAndSwitchesByName) {
    Prefs::SetInt("Selected_Gun", 0);
    floor();
    makeRig();
    frames(2);
    ASSERT_FALSE(rig.guns[3]->haveWeapon);
    // The "ScarL" pickup reaches the controller by name.
    ASSERT_TRUE(rig.weapons->callOperation("GiveSlot3"));
    EXPECT_TRUE(rig.guns[3]->haveWeapon);
    EXPECT_EQ(rig.weapons->currentWeapon, 3);
    EXPECT_FLOAT_EQ(rig.weapons->switchTime, Time::time());
    EXPECT_TRUE(rig.guns[3]->gameObject().activeSelf());
    EXPECT_FALSE(rig.guns[0]->gameObject().activeSelf());
    // Number keys pick owned weapons in list order: 1 → slot 0, 2 → slot 3.
    input->scripted().tap("Weapon1");
    frame();
    EXPECT_EQ(rig.weapons->currentWeapon, 0);
    frame();
    input->scripted().tap("Weapon2");
    frame();
    EXPECT_EQ(rig.weapons->currentWeapon, 3);
    input->scripted().tap("Weapon5");  // no fifth owned weapon
    frames(2);
    EXPECT_EQ(rig.weapons->currentWeapon, 3);
}

TEST_F(WeaponsTest, FragGrenadeCountComesFromGrenadesAndIsNeverWrittenBack) {
    Prefs::SetInt("Grenades", 10);
    floor();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        makeRig();
        frame();
        EXPECT_EQ(rig.grenade->ammo, 10);
        for (int i = 0; i < 3; ++i) {
            input->scripted().tap("Grenade");
            seconds(0.7f);
        }
        EXPECT_EQ(rig.grenade->ammo, 7);
        EXPECT_EQ(Prefs::GetInt("Grenades"), 10);
        // A weapon with any other name keeps its own count.
        EXPECT_EQ(rig.guns[0]->ammo, WeaponBehavior{}.ammo);
        // The next mission starts with the stored count again.
        world->destroyImmediate(*world->find("Player Rig"));
        if (GameObject* p = world->find("FPS Player")) world->destroyImmediate(*p);
        seconds(3.0f);  // the thrown grenades go off
    }
}

TEST_F(WeaponsTest, GrenadesRunOutAndThrowsWaitForTheOffhandAnimation) {
    Prefs::SetInt("Grenades", 2);
    floor();
    makeRig();
    frame();
    input->scripted().tap("Grenade");
    frames(2);
    EXPECT_TRUE(rig.weapons->offhandThrowActive);
    input->scripted().tap("Grenade");  // still throwing: ignored
    frames(2);
    EXPECT_EQ(rig.grenade->ammo, 1);
    seconds(0.7f);
    EXPECT_FALSE(rig.weapons->offhandThrowActive);
    for (int i = 0; i < 3; ++i) {
        input->scripted().tap("Grenade");
        seconds(0.7f);
    }
    EXPECT_EQ(rig.grenade->ammo, 0);
}

TEST_F(WeaponsTest, HeldFireKeepsEachGunsOwnRateAtAnyFrameStep) {
    floor();
    makeRig();
    frame();
    WeaponBehavior& gun = *rig.guns[0];
    struct Case {
        float rate;
        float step;
    };
    // Rates that all rounded to six frames at 60 Hz, and one faster than a frame.
    for (const Case c : {Case{0.085f, kStep}, Case{0.09f, kStep}, Case{0.1f, kStep},
                         Case{0.085f, 1.0f / 30.0f}, Case{0.01f, kStep}}) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << " step " << c.step);
        gun.bulletsPerClip = gun.bulletsLeft = 10000;
        gun.fireRate = c.rate;
        gun.lastFireTime = -10.0f;
        const int before = gun.shotsFired;
        const int steps = static_cast<int>(3.0f / c.step + 0.5f);
        input->scripted().hold("Fire", steps);
        for (int i = 0; i < steps; ++i) world->stepFixed(c.step);
        // The first shot at once, then one every `rate` while the 3 s last.
        EXPECT_NEAR(gun.shotsFired - before, 1 + static_cast<int>((3.0f - c.step) / c.rate), 1);
        frames(30);
    }
}

TEST_F(WeaponsTest, ClipEmptiesReloadsFromReserveAndRespectsFireRate) {
    floor();
    makeRig();
    frame();
    WeaponBehavior& gun = *rig.guns[0];
    gun.bulletsPerClip = gun.bulletsLeft = 5;
    gun.ammo = 7;
    gun.fireRate = 0.1f;
    gun.reloadTime = 1.0f;
    // Held fire on an automatic gun: one shot per 0.1 s, so 5 shots in 0.45 s.
    input->scripted().hold("Fire", 27);
    seconds(0.45f);
    EXPECT_EQ(gun.shotsFired, 5);
    EXPECT_EQ(gun.bulletsLeft, 0);
    EXPECT_TRUE(gun.reloading);  // an empty clip reloads by itself
    seconds(1.1f);
    EXPECT_FALSE(gun.reloading);
    EXPECT_EQ(gun.bulletsLeft, 5);
    EXPECT_EQ(gun.ammo, 2);
    // A reload with a short reserve takes what there is.
    gun.bulletsLeft = 1;
    input->scripted().tap("Reload");
    seconds(1.1f);
    EXPECT_EQ(gun.bulletsLeft, 3);
    EXPECT_EQ(gun.ammo, 0);
    input->scripted().tap("Reload");  // nothing left: no reload
    frames(2);
    EXPECT_FALSE(gun.reloading);
}

TEST_F(WeaponsTest, ShotsReloadsAndEmptyTriggersSoundThroughTheRigsSource) {
    AudioSystemConfig config;
    config.backend = AudioBackend::Recording;
    config.recordPlays = true;
    AudioService& audio = AudioService::install(*world, config, std::filesystem::path(SORTIE_SOURCE_DIR) / "assets");
    floor();
    makeRig();
    rig.weapons->gameObject().addComponent<AudioSource>();
    frame();
    WeaponBehavior& gun = *rig.guns[0];
    gun.fireSound = "audio/rifle_shot.wav";
    gun.reloadSound = "audio/reload.wav";
    gun.emptySound = "audio/empty_click.wav";
    gun.bulletsPerClip = gun.bulletsLeft = 2;
    gun.ammo = 0;
    gun.fireRate = 0.1f;
    input->scripted().hold("Fire", 30);
    seconds(0.5f);
    std::map<std::string, int> plays;
    for (const PlayRecord& p : audio.system().plays()) ++plays[p.clip];
    EXPECT_EQ(plays["rifle_shot"], 2);
    EXPECT_EQ(plays["reload"], 0);  // nothing in reserve: no reload to hear
    EXPECT_GT(plays["empty_click"], 0);
}

TEST_F(WeaponsTest, SwitchingCancelsReloadAndTheNewGunWaitsItsReadyTime) {
    Prefs::SetInt("GunBought1", 1);
    floor();
    makeRig();
    frame();
    rig.guns[1]->readyTime = 0.5f;
    rig.guns[0]->bulletsLeft = 0;
    rig.guns[0]->Reload();
    ASSERT_TRUE(rig.guns[0]->reloading);
    ASSERT_TRUE(rig.weapons->selectWeapon(1));
    EXPECT_FALSE(rig.guns[0]->reloading);
    EXPECT_FALSE(rig.guns[1]->fire());  // not ready yet
    seconds(0.55f);
    EXPECT_TRUE(rig.guns[1]->fire());
    EXPECT_FALSE(rig.weapons->selectWeapon(5));  // not owned
}

}  // namespace
}  // namespace kittest
