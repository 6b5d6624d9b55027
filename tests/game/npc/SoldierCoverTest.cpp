// Soldiers take cover from the level: hide behind it, peek out to fire, and move to another cover
// when the player gets round theirs or they are hit there.
#include "kit/enemy/CoverPoint.h"
#include "kit/enemy/EnemyHealth.h"
#include "kit/enemy/Soldier.h"
#include "tests/game/npc/NpcTestWorld.h"

namespace npctest {
namespace {

class SoldierCoverTest : public NpcTest {
protected:
    kit::Soldier& soldier(Vec3 feet, float yaw) {
        AssetProblems problems;
        GameObject* t =
            prefabTemplate(*world, assetsDir(), "prefabs/kit/Soldier.prefab.json", problems);
        EXPECT_TRUE(t && problems.empty());
        GameObject& s = world->instantiate(*t, feet, math::angleAxis(yaw, kVecUp));
        s.getComponent<kit::EnemyHealth>()->hitPoints = 1e6f;
        auto& brain = *s.getComponent<kit::Soldier>();
        brain.inaccuracy = 0.0f;
        return brain;
    }
    // Points in front of (z 8.8) and behind (z 11.2) the arena's cover wall (x -6..6, z 9.5..10.5).
    void coverPoints() {
        for (float z : {8.8f, 11.2f})
            for (float x : {-4.0f, 0.0f, 4.0f}) {
                GameObject& p = world->createObject("Cover Point");
                p.transform().setPosition({x, 0, z});
                points.push_back(&p.addComponent<kit::CoverPoint>());
            }
    }
    std::vector<kit::CoverPoint*> points;
};

TEST_F(SoldierCoverTest, AnAlertedSoldierHidesBehindCoverAndPeeksOutToFire) {
    coverPoints();
    placePlayer({15, 0, -8}, 0.0f);
    kit::Soldier& s = soldier({3, 0, 18}, 180.0f);
    EXPECT_TRUE(until([&] { return s.inCover; }, 8.0f));
    EXPECT_GT(s.transform().position().z, 10.5f);  // on the far side of the wall from the player
    bool hidden = false, peeked = false;
    int shotsHidden = 0;
    for (int i = 0; i < 60 * 8; ++i) {
        const int before = s.shotsFired;
        frame();
        if (s.inCover && !s.peeking) {
            hidden = true;
            shotsHidden += s.shotsFired - before;
        }
        peeked = peeked || (s.inCover && s.peeking);
    }
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(peeked);
    EXPECT_EQ(shotsHidden, 0);
    EXPECT_GT(s.shotsFired, 0);  // from its peeks
    int held = 0;
    for (kit::CoverPoint* p : points) held += p->occupant.get() == &s.gameObject();
    EXPECT_EQ(held, 1);
}

TEST_F(SoldierCoverTest, ItMovesToAnotherCoverWhenThePlayerGetsRoundIt) {
    coverPoints();
    placePlayer({15, 0, -8}, 0.0f);
    kit::Soldier& s = soldier({3, 0, 18}, 180.0f);
    ASSERT_TRUE(until([&] { return s.inCover; }, 8.0f));
    // The player walks round to the far side: the wall no longer hides the soldier.
    placePlayer({0, 0, 24}, 180.0f);
    EXPECT_TRUE(until([&] { return s.coverMoves > 0; }, 4.0f));
    EXPECT_TRUE(until([&] { return s.inCover; }, 8.0f));
    EXPECT_LT(s.transform().position().z, 9.5f);  // now on the other side
}

TEST_F(SoldierCoverTest, SoldiersNeverShareAPointAndHitsDriveThemOn) {
    coverPoints();
    placePlayer({15, 0, -8}, 0.0f);
    kit::Soldier& a = soldier({9, 0, 18}, 180.0f);
    kit::Soldier& b = soldier({3, 0, 18}, 180.0f);
    ASSERT_TRUE(until([&] { return a.inCover && b.inCover; }, 10.0f));
    int holders = 0;
    for (kit::CoverPoint* p : points) holders += p->occupant ? 1 : 0;
    EXPECT_EQ(holders, 2);
    // Hit twice in its cover, a soldier leaves it for another.
    auto* health = a.getComponent<kit::EnemyHealth>();
    health->applyDamage(1.0f, player->transform().position());
    health->applyDamage(1.0f, player->transform().position());
    EXPECT_TRUE(until([&] { return a.coverMoves > 0; }, 3.0f));
}

}  // namespace
}  // namespace npctest
