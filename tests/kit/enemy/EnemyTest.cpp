// Enemy health, hit boxes, headshots and explosions.

#include "engine/platform/LogSinks.h"
#include "tests/kit/KitTestWorld.h"

namespace kittest {
namespace {

class EnemyTest : public KitTest {
protected:
    // A template whose copies count themselves when they start.
    GameObject& headshotTemplate() {
        // Created unborn, so the template itself does not start and the counter shows its copies
        // alone.
        GameObject& t = world->createUnborn("Headshot Reward");
        t.addComponent<StartCounter>();
        return t;
    }
    // Shoots the current gun once at `point` (fire rate permitting: waits a moment first).
    void shootAt(const Vec3& point) {
        // The magazine is refilled so that an empty one cannot refuse the shot. The aim is taken
        // again after the wait because its angles depend on where the camera stands by then. A
        // refused shot ends only this helper, not the calling test, as a fatal assertion returns
        // from the function it stands in.
        aimAt(point);
        seconds(0.3f);
        rig.weapons->current()->bulletsLeft = 30;
        aimAt(point);
        ASSERT_TRUE(rig.weapons->current()->fire());
        frame();
    }
    void SetUp() override {
        KitTest::SetUp();
        floor();
        box("Backstop", {0.0f, 2.0f, 30.0f}, {20.0f, 4.0f, 1.0f});
        makeRig();
        // Half a second lets the rig settle on the floor before the gun is made exact: 30 damage,
        // with no spread or recoil, so the tests can expect precise sums.
        frames(30);
        WeaponBehavior& gun = *rig.weapons->current();
        gun.spread = gun.aimSpread = 0.0f;
        gun.moveSpreadMultiplier = 1.0f;
        gun.damage = 30.0f;
        gun.recoilPitch = gun.recoilYaw = 0.0f;
    }
};

// 100 falls to 40 and then to -20, so the second hit kills. The hits after that must leave both
// the handler's count and deathCalls at one.
TEST_F(EnemyTest, DeathCallsTheDeathHandlerExactlyOnce) {
    SoldierParts s = makeSoldier({0.0f, 0.0f, 10.0f});
    frame();
    s.health->applyDamage(60.0f, {});
    EXPECT_EQ(dieCalls(s), 0);
    s.health->applyDamage(60.0f, {});  // 100 − 120: dead
    EXPECT_EQ(dieCalls(s), 1);
    EXPECT_TRUE(s.health->dead);
    for (int i = 0; i < 3; ++i) s.health->applyDamage(60.0f, {});
    frames(5);
    EXPECT_EQ(dieCalls(s), 1);
    EXPECT_EQ(s.health->deathCalls, 1);
    // Further shots pass through: every collider of the enemy is off.
    for (Collider* c : s.root->getComponentsInChildren<Collider>(true)) EXPECT_FALSE(c->enabled());
}

// 100 less 100 is exactly 0, which already counts as dead. The capture is set up before anyone
// dies, and since a has its handler, b alone accounts for the one line.
TEST_F(EnemyTest, ExactlyZeroKillsAndAnEnemyWithoutDeathHandlerStillDies) {
    LogCapture log;
    SoldierParts a = makeSoldier({2.0f, 0.0f, 10.0f});
    SoldierParts b = makeSoldier({-2.0f, 0.0f, 10.0f}, 180.0f, 100.0f, /*withDie=*/false);
    frame();
    a.health->applyDamage(100.0f, {});
    b.health->applyDamage(100.0f, {});
    EXPECT_EQ(dieCalls(a), 1);
    EXPECT_TRUE(b.health->dead);
    // The missing handler is said, once, with the enemy's name.
    EXPECT_EQ(log.count("died without a death handler"), 1u);
    EXPECT_EQ(log.count("EnemyHealth on \"Soldier\" died without"), 1u);
    // The body falls over.
    seconds(1.0f);
    EXPECT_GT(std::fabs(b.root->transform().eulerAngles().z - 180.0f), 60.0f);
}

// 1000 points keep him alive through both shots: 1000 - 30 = 970, then 970 - 30 × 0.6 = 952.
TEST_F(EnemyTest, HitBoxesScaleDamageByTheirMultiplier) {
    SoldierParts s = makeSoldier({0.0f, 0.0f, 10.0f}, 180.0f, 1000.0f);
    frame();
    const float eyeY = rig.camera->transform().position().y;
    shootAt({0.0f, 1.15f, 10.0f});  // chest ×1
    EXPECT_FLOAT_EQ(s.health->hitPoints, 970.0f);
    shootAt({0.0f, 0.4f, 10.0f});  // legs ×0.6
    EXPECT_FLOAT_EQ(s.health->hitPoints, 952.0f);
    (void)eyeY;
    EXPECT_EQ(rig.weapons->current()->hitsLanded, 2);
}

// Only the puff carries a StartCounter, so the count rises for a shot that hurts, while the impact
// is looked up by its clone's name.
TEST_F(EnemyTest, AShotThatHurtsLeavesAHitPuffAndOneThatMissesAnImpact) {
    const SoldierParts s = makeSoldier({0.0f, 0.0f, 10.0f}, 180.0f, 1000.0f);
    WeaponBehavior& gun = *rig.weapons->current();
    GameObject& puff = world->createUnborn("Hit Puff");
    puff.addComponent<StartCounter>();
    GameObject& impact = world->createUnborn("Impact");
    gun.hitEffect = &puff;
    gun.impactEffect = &impact;
    frame();
    const int before = StartCounter::started();
    shootAt({0.0f, 1.15f, 10.0f});
    frame();
    EXPECT_EQ(StartCounter::started(), before + 1);
    EXPECT_LT(s.health->hitPoints, 1000.0f);
    EXPECT_EQ(world->find("Impact(Clone)"), nullptr);
    GameObject* copy = world->find("Hit Puff(Clone)");
    ASSERT_TRUE(copy);
    // The chest box is 0.3 deep and centred at z = 10, so the face towards the gun is at 9.85.
    EXPECT_NEAR(copy->transform().position().z, 10.0f - 0.15f, 0.05f);  // on the chest's face
    shootAt({4.0f, 1.15f, 10.0f});  // past him, into the backstop
    frame();
    EXPECT_EQ(StartCounter::started(), before + 1);
    EXPECT_TRUE(world->find("Impact(Clone)"));
}

// 5000 points outlast the headshot's 30 × 10 = 300, so the head is switched off by the hit itself
// and not by his death.
TEST_F(EnemyTest, HeadshotSwitchesTheHeadOffAndCopiesTheTemplateOnce) {
    SoldierParts s = makeSoldier({0.0f, 0.0f, 10.0f}, 180.0f, 5000.0f);
    s.headBox->headshotTemplate = &headshotTemplate();
    frame();
    const Vec3 head{0.0f, 1.65f, 10.0f};
    shootAt(head);
    EXPECT_FLOAT_EQ(s.health->hitPoints, 5000.0f - 300.0f);  // ×10
    EXPECT_FALSE(s.head->enabled());
    frame();
    EXPECT_EQ(StartCounter::started(), 1);
    // The head can be hit only once: the next shot passes where the head was.
    shootAt(head);
    frames(2);
    EXPECT_EQ(StartCounter::started(), 1);
    EXPECT_FLOAT_EQ(s.health->hitPoints, 4700.0f);
    EXPECT_FALSE(s.health->dead);
    EXPECT_EQ(dieCalls(s), 0);
}

// The chest shot leaves 70 of 100 points and makes no copy; the head shot's 300 then kills.
TEST_F(EnemyTest, AKillingHeadshotCountsOnceAndOnlyHeadsMakeHeadshots) {
    SoldierParts s = makeSoldier({0.0f, 0.0f, 10.0f});
    GameObject& tpl = headshotTemplate();
    s.headBox->headshotTemplate = &tpl;
    // A body box with a template: not a head, so no copy.
    s.chest->getComponent<HitBox>()->headshotTemplate = &tpl;
    frame();
    shootAt({0.0f, 1.15f, 10.0f});
    frame();
    EXPECT_EQ(StartCounter::started(), 0);
    shootAt({0.0f, 1.65f, 10.0f});
    frames(2);
    EXPECT_TRUE(s.health->dead);
    EXPECT_EQ(dieCalls(s), 1);
    EXPECT_EQ(StartCounter::started(), 1);
}

// The loss falls evenly with distance: at 4 of 6 units it is 300 × (1 - 4/6) = 100. The covered
// soldier is just as far off on the other side, but the wall at x = -2 stands between. The
// returned count is of enemies, not boxes.
TEST_F(EnemyTest, ExplosionsHurtEachEnemyOnceWithFalloffAndNotThroughWalls) {
    SoldierParts nearEnemy = makeSoldier({0.0f, 0.0f, 10.0f}, 180.0f, 1000.0f);
    SoldierParts farEnemy = makeSoldier({4.0f, 0.0f, 10.0f}, 180.0f, 1000.0f);
    SoldierParts covered = makeSoldier({-4.0f, 0.0f, 10.0f}, 180.0f, 1000.0f);
    box("Cover", {-2.0f, 1.5f, 10.0f}, {0.3f, 3.0f, 3.0f});
    frame();
    const int hurt = applyExplosion({0.0f, 1.0f, 10.0f}, 6.0f, 300.0f);
    EXPECT_EQ(hurt, 2);
    const float nearLoss = 1000.0f - nearEnemy.health->hitPoints;
    const float farLoss = 1000.0f - farEnemy.health->hitPoints;
    EXPECT_NEAR(nearLoss, 300.0f, 1.0f);  // three hit boxes, one enemy: hurt once
    EXPECT_NEAR(farLoss, 300.0f * (1.0f - 4.0f / 6.0f), 1.0f);
    EXPECT_FLOAT_EQ(covered.health->hitPoints, 1000.0f);
    // The player, 10 m away, is out of range; close by, hurt too.
    EXPECT_FLOAT_EQ(rig.body->hitPoints, 1000.0f);
    // Two units away the loss is 300 × (1 - 2/6) = 200.
    applyExplosion(rig.player->transform().position() + Vec3{0.0f, 0.0f, 2.0f}, 6.0f, 300.0f);
    EXPECT_NEAR(rig.body->hitPoints, 1000.0f - 200.0f, 1.0f);
}

// The fixture has already built a rig, but the grenade count must be in Prefs before the rig is
// made. So everything is dropped and begun again from KitTest::SetUp, and the framework's own
// TearDown later clears this second world.
TEST_F(EnemyTest, AThrownGrenadeKillsAnEnemyWhereItLands) {
    TearDown();
    KitTest::SetUp();
    Prefs::SetInt("Grenades", 3);
    floor();
    makeRig();
    frames(30);
    SoldierParts s = makeSoldier({0.0f, 0.0f, 9.0f});
    frame();
    aimAt({0.0f, 1.6f, 6.0f});
    input->scripted().tap("Grenade");
    frame();
    EXPECT_EQ(rig.grenade->ammo, 2);
    seconds(3.0f);
    EXPECT_TRUE(s.health->dead);
    EXPECT_EQ(dieCalls(s), 1);
    // The throw took the ammo in hand from 3 to 2, yet the stored count stays as it was set.
    EXPECT_EQ(Prefs::GetInt("Grenades"), 3);
}

}  // namespace
}  // namespace kittest
