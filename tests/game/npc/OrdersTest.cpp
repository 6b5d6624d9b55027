// The player's orders: follow and stay on use, the joke after many quick presses, move orders.
#include "tests/game/npc/NpcTestWorld.h"

namespace npctest {
namespace {

class OrdersTest : public NpcTest {
protected:
    AI& friendly(Vec3 feet, const std::function<void(AI&)>& setup = {}) {
        return npc(feet, 180.0f, [&](AI& a) {
            a.factionNum = 1;
            a.followOnUse = true;
            if (setup) setup(a);
        });
    }
    // Voice clips the NPC's sources started so far, by clip name prefix.
    int voices(std::string_view clipPrefix) const { return soundsFrom("NPC(Clone)", clipPrefix); }
};

TEST_F(OrdersTest, UseTogglesFollowingWithAnAcknowledgementAtMostEveryHalfSecond) {
    placePlayer({0, 0, -10});
    AI& ai = friendly({0, 0, -5});
    seconds(1.5f);
    ai.CommandNPC();
    EXPECT_TRUE(ai.followPlayer);
    EXPECT_EQ(voices("voice_follow"), 1);
    EXPECT_EQ(ai.mode(), NpcMode::Following);
    seconds(0.3f);
    ai.CommandNPC();  // too soon: no toggle, but it counts towards the joke
    EXPECT_TRUE(ai.followPlayer);
    EXPECT_EQ(ai.jokeCount, 2);
    seconds(0.6f);
    ai.CommandNPC();
    EXPECT_FALSE(ai.followPlayer);
    EXPECT_EQ(voices("voice_stay"), 1);
    EXPECT_EQ(ai.jokeCount, 0);  // 0.6 s after the last counted press: the series starts over
    EXPECT_LT(math::distance(ai.startPosition, ai.transform().position()), 0.01f);
}

TEST_F(OrdersTest, FollowersCatchUpRunningAndStopClose) {
    placePlayer({0, 0, -20});
    AI& ai = friendly({0, 0, 5});
    seconds(1.0f);
    ai.CommandNPC();
    EXPECT_TRUE(until(
        [&] {
            return math::distance(ai.transform().position(), player->transform().position()) < 4.0f;
        },
        15.0f));
    seconds(1.0f);
    EXPECT_LE(math::distance(ai.transform().position(), player->transform().position()),
              ai.pickNextDestDist + 1.5f);
    EXPECT_EQ(ai.speedAmt, 0.0f);
}

TEST_F(OrdersTest, TheJokePlaysAtTheThirtyFourthQuickPressAndSilencesAcknowledgements) {
    placePlayer({0, 0, -10});
    AI& ai = friendly({0, 0, -5});
    seconds(1.5f);
    for (int press = 1; press <= 34; ++press) {
        ai.CommandNPC();
        EXPECT_EQ(voices("voice_joke"), press == 34 ? 1 : 0) << "press " << press;
        seconds(0.3f);
    }
    EXPECT_EQ(ai.jokeCount, 0);
    // While the joke plays, orders still toggle but speak no acknowledgement.
    const int spoken = voices("voice_follow") + voices("voice_stay");
    const bool following = ai.followPlayer;
    seconds(0.3f);
    ai.CommandNPC();
    EXPECT_NE(ai.followPlayer, following);
    EXPECT_EQ(voices("voice_follow") + voices("voice_stay"), spoken);
}

TEST_F(OrdersTest, OnlyFriendlyNpcsThatTakeOrdersListen) {
    struct Case {
        int faction;
        bool followOnUse;
    };
    for (const Case c : {Case{2, true}, Case{3, true}, Case{1, false}}) {
        SCOPED_TRACE(testing::Message()
                     << "faction " << c.faction << " followOnUse " << c.followOnUse);
        AI& ai = npc({0, 0, -5}, 180.0f, [&](AI& a) {
            a.factionNum = c.faction;
            a.followOnUse = c.followOnUse;
        });
        player->setActive(false);
        seconds(1.5f);
        for (int i = 0; i < 3; ++i) {
            ai.CommandNPC();
            seconds(0.3f);
        }
        EXPECT_FALSE(ai.followPlayer);
        EXPECT_EQ(ai.jokeCount, 0);
        player->setActive(true);
        world->destroy(ai.gameObject());
        frame();
    }
}

TEST_F(OrdersTest, AMoveOrderReachesOnlyFollowingOrHoldingFriendsAndOneOfThemAnswers) {
    placePlayer({0, 0, -20});
    AI& follower = friendly({-4, 0, -16});
    AI& holder = friendly({4, 0, -16});
    AI& free = friendly({0, 0, -12});
    AI& leader = friendly({8, 0, -16}, [](AI& a) { a.leadPlayer = true; });
    AI& hostile = npc({25, 0, 27}, 180.0f, [](AI& a) {  // far off and going nowhere
        a.factionNum = 2;
        a.attackRange = 2.0f;
    });
    seconds(1.5f);
    follower.CommandNPC();
    leader.CommandNPC();
    holder.orderedMove = true;
    hostile.followPlayer = true;
    const int before = voices("voice_move");
    EXPECT_EQ(registry->moveOrder({-10, 0, 0}), 2);
    EXPECT_EQ(voices("voice_move"), before + 1);
    for (AI* a : {&follower, &holder}) {
        EXPECT_TRUE(a->orderedMove);
        EXPECT_FALSE(a->followPlayer);
        EXPECT_LT(math::distance(a->startPosition, Vec3(-10, 0, 0)), 0.01f);
    }
    EXPECT_FALSE(free.orderedMove);
    EXPECT_TRUE(leader.followPlayer);
    EXPECT_FALSE(leader.orderedMove);
    EXPECT_FALSE(hostile.orderedMove);
    world->destroy(hostile.gameObject());  // nothing to fight on the way
    // The holders run there and hold it.
    EXPECT_TRUE(until(
        [&] { return math::distance(follower.transform().position(), Vec3(-10, 0, 0)) < 3.0f; },
        10.0f));
    EXPECT_EQ(follower.mode(), NpcMode::HoldingPosition);

    // A use order on a holder clears the hold and toggles following.
    seconds(0.6f);
    follower.CommandNPC();
    EXPECT_FALSE(follower.orderedMove);
    EXPECT_TRUE(follower.followPlayer);
}

TEST_F(OrdersTest, ThePlayersUseRayOrdersAnNpcOrSendsTheSquadToTheGround) {
    placePlayer({0, 0, -20});
    AI& ai = friendly({0, 0, -17.5f});
    seconds(1.5f);
    GameObject* cam = world->findWithTag("MainCamera");
    ASSERT_NE(cam, nullptr);
    body->useRange = 6.0f;
    // Looking at the NPC's chest.
    cam->transform().lookAt(ai.transform().position() + Vec3{0, 1.2f, 0});
    EXPECT_TRUE(body->use());
    EXPECT_TRUE(ai.followPlayer);
    // Looking at the floor a few metres away: the follower is sent there.
    seconds(0.6f);
    const Vec3 eye = cam->transform().position();
    cam->transform().lookAt(eye + Vec3{3, -1.5f, 2});
    EXPECT_TRUE(body->use());
    EXPECT_TRUE(ai.orderedMove);
    EXPECT_FALSE(ai.followPlayer);
    EXPECT_LT(std::fabs(ai.startPosition.y), 0.05f);
}

}  // namespace
}  // namespace npctest
