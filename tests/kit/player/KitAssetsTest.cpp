// The shipped prefabs and the sandbox scene: they load cleanly, the rig follows the store's gun
// order, and a short fight plays out on the navigation mesh.

#include "engine/data/SceneLoader.h"
#include "engine/data/SceneManager.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavigationSystem.h"
#include "tests/kit/KitTestWorld.h"

namespace kittest {
namespace {

// Checks the asset files in the source tree at three depths: parsing each one alone, loading the
// sandbox and inspecting its guns, and letting its soldiers fight. loadSandbox fills the fixture's
// rig from objects found in the loaded scene, where other tests build one by hand. Saved settings
// must be written before that call, because the guns read them as the scene starts up.
const std::filesystem::path kAssets = std::filesystem::path(SORTIE_SOURCE_DIR) / "assets";

class KitAssetsTest : public KitTest {
protected:
    void loadSandbox() {
        SceneManager& scenes = SceneManager::install(*world, kAssets);
        // The navigation system is installed before the load, so it is already there when the
        // scene's agents start.
        NavigationSystem::install(*world);
        auto op = scenes.loadSceneFileAsync(kAssets / "scenes/KitSandbox.scene.json");
        // Loading runs alongside the frames, so the world is stepped until the load is done. Five
        // frames are the limit, which keeps a stuck load from hanging the test.
        for (int i = 0; i < 5 && !op->isDone(); ++i) frame();
        ASSERT_TRUE(op->isDone());
        ASSERT_FALSE(op->failed());
        // One more frame lets the new objects start. The player body detaches from the rig root in
        // that step.
        frame();
        GameObject* p = world->find("FPS Player");
        ASSERT_NE(p, nullptr);
        // Only the player, body, walker and weapons are filled in here. Tests that load the
        // sandbox can't count on the rig's other members, such as guns or camera.
        rig.player = p;
        rig.body = p->getComponent<PlayerBody>();
        rig.walker = p->getComponent<PlayerWalker>();
        rig.weapons = world->find("FPS Weapons")->getComponent<PlayerWeapons>();
    }
};

TEST_F(KitAssetsTest, PrefabsParseWithoutProblems) {
    for (const char* path : {"prefabs/kit/PlayerRig.prefab.json", "prefabs/kit/Soldier.prefab.json",
                             "prefabs/kit/effects/MuzzleFlash.prefab.json",
                             "prefabs/kit/effects/Impact.prefab.json",
                             "prefabs/kit/effects/Explosion.prefab.json",
                             "prefabs/kit/effects/Grenade.prefab.json"}) {
        SCOPED_TRACE(path);
        AssetProblems problems;
        ParseOptions options;
        // The prefab paths in the list are relative, so the parser needs the root to find them.
        // The scene below is given by its full path instead.
        options.assetsRoot = kAssets;
        parsePrefabFile(path, problems, options);
        EXPECT_TRUE(problems.empty()) << summarizeProblems(problems);
    }
    AssetProblems problems;
    parseSceneFile(kAssets / "scenes/KitSandbox.scene.json", problems);
    EXPECT_TRUE(problems.empty()) << summarizeProblems(problems);
}

TEST_F(KitAssetsTest, TheRigHasTheStoresTwelveGunsThenTheGrenade) {
    Prefs::SetInt("Grenades", 10);
    // This makes slot 2 owned, and selecting slot 1 on the next line makes that one owned too.
    // That is why the loop below expects exactly slots 1 and 2.
    Prefs::SetInt("GunBought2", 1);
    Prefs::SetInt("Selected_Gun", 1);
    loadSandbox();
    const auto& order = rig.weapons->weaponOrder;
    ASSERT_EQ(order.size(), 12u);
    const char* categories[] = {"Assault", "Sniper", "Pistol", "MiniGun"};
    for (std::size_t i = 0; i < order.size(); ++i) {
        ASSERT_TRUE(order[i]) << i;
        EXPECT_NE(std::find(std::begin(categories), std::end(categories), order[i]->category),
                  std::end(categories))
            << order[i]->category;
        EXPECT_EQ(order[i]->haveWeapon, i == 1 || i == 2) << i;
    }
    EXPECT_EQ(order[3]->gameObject().name(), "ScarL");  // the slot-3 pickup's gun
    EXPECT_EQ(rig.weapons->currentWeapon, 1);
    ASSERT_TRUE(rig.weapons->grenadeWeapon);
    EXPECT_EQ(rig.weapons->grenadeWeapon->gameObject().name(), "Frag Grenade");
    EXPECT_EQ(rig.weapons->grenadeWeapon->ammo, 10);
    // Compares addresses: the body must point at the very weapons object in the scene, not at
    // another one with the same name.
    EXPECT_EQ(rig.body->weaponObj.get(), &rig.weapons->gameObject());
    EXPECT_EQ(world->findWithTag("MainCamera")->name(), "Main Camera");
    EXPECT_EQ(rig.player->transform().parent(), nullptr);  // detached from the rig root
}

TEST_F(KitAssetsTest, SoldiersStandOnTheMeshAndFightThePlayer) {
    loadSandbox();
    ASSERT_TRUE(NavigationSystem::current()->hasMesh());
    auto soldiers = world->findObjectsOfType<Soldier>();
    ASSERT_EQ(soldiers.size(), 5u);
    std::vector<Vec3> start;
    for (Soldier* s : soldiers) {
        EXPECT_TRUE(s->getComponent<NavMeshAgent>()->isOnNavMesh()) << s->gameObject().name();
        // Start positions are kept in the same order as the soldiers, so the loop below can pair
        // them by index.
        start.push_back(s->transform().position());
    }
    // The player stands still under fire for eight seconds and must not go down before the counts
    // are taken.
    rig.body->invulnerable = true;
    // The player fires once: everyone in earshot comes looking.
    input->scripted().tap("Fire");
    seconds(8.0f);
    int alerted = 0, fired = 0, moved = 0;
    for (std::size_t i = 0; i < soldiers.size(); ++i) {
        // Each comparison adds 0 or 1. Alert is the state at the end of the fight, while
        // shotsFired also counts a soldier that fired earlier and then stopped.
        alerted += soldiers[i]->state == Soldier::State::Alert;
        fired += soldiers[i]->shotsFired > 0;
        moved += math::distance(start[i], soldiers[i]->transform().position()) > 2.0f;
    }
    // The limits stay below five because a soldier out of earshot may never join in.
    EXPECT_GE(alerted, 3);
    EXPECT_GE(fired, 1);
    EXPECT_GE(moved, 2);
}

}  // namespace
}  // namespace kittest
