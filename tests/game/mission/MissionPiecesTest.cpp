// The small behaviours of a mission: the timer, timed destruction, the death handler, pickups and
// reward grants, and the content checks of `sortie validate`.
#include "MissionTestSupport.h"

#include <fstream>
#include <sstream>

#include "engine/audio/AudioService.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/data/SceneLoader.h"
#include "engine/physics/Collider.h"
#include "game/mission/AddReward.h"
#include "game/mission/DestroyAfterSomeTime.h"
#include "game/mission/Die.h"
#include "game/mission/MissionChecks.h"
#include "game/mission/PickupReward.h"
#include "game/mission/TimerScr.h"

namespace missiontest {
namespace {

// Tests a mission's small behaviours one by one, then the scene validator. The behaviour tests
// either load the mission fixture or build objects by hand, then step frames, since start-up work,
// removal and the HUD texts take effect there. The validator tests run no mission: they edit the
// fixture's JSON as text, parse it and search the reported errors for the expected sentence.
TEST(TimerFormat, MinutesAndSecondsWithTwoDigitsAndSignsBelowZero) {
    struct Case {
        float seconds;
        const char* text;
    } cases[] = {{90, "01:30"}, {89, "01:29"}, {0, "00:00"},     {125, "02:05"},
                 {3600, "60:00"}, {-1, "-01:-01"}, {-61, "-02:-01"}, {59.5f, "00:59"}};
    // Below zero the minutes round down and the seconds are the signed remainder: -61 gives -2
    // minutes and -61 + 60 = -1, hence "-02:-01". Fractions are dropped, so 59.5 shows 59.
    for (const Case& c : cases) EXPECT_EQ(game::TimerScr::format(c.seconds), c.text) << c.seconds;
}

TEST_F(MissionTest, TheTimerCountsDownOncePerSecondAndStopsWhilePaused) {
    play("Episode1", 0);
    frame();
    EXPECT_EQ(text("Canvas/TimeText"), "--:--");  // the scene's text until the first second
    // The first tick shows the full 90 and each later one a second less, so after n seconds the
    // text stands for 91 - n: 89 after two, 0 after 91, -1 after 92.
    seconds(1.0f);
    EXPECT_EQ(text("Canvas/TimeText"), "01:30");
    seconds(1.0f);
    EXPECT_EQ(text("Canvas/TimeText"), "01:29");
    Time::setTimeScale(0.0f);
    frames(300);
    EXPECT_EQ(text("Canvas/TimeText"), "01:29");
    Time::setTimeScale(1.0f);
    seconds(89.0f);  // 91 s of game time
    EXPECT_EQ(text("Canvas/TimeText"), "00:00");
    seconds(1.0f);
    EXPECT_EQ(text("Canvas/TimeText"), "-01:-01");
    EXPECT_FALSE(active("Canvas/FailPanel"));  // running out changes nothing
}

TEST_F(MissionTest, TimedDestructionRemovesItsObjectAfterItsDelayStretchedByAPause) {
    GameObject& effect = world->createObject("Effect");
    world->createObject("Child", &effect.transform());
    effect.addComponent<game::DestroyAfterSomeTime>().Time = 2.0f;
    // The reference turns false once the object is destroyed, so it can be asked safely after the
    // removal.
    Ref<GameObject> ref(effect);
    frame();
    seconds(1.0f);
    Time::setTimeScale(0.0f);
    // These frames add no game time: 1.0 + 0.9 = 1.9 s is still short of the 2 s delay, and 0.2 s
    // more passes it.
    frames(120);
    Time::setTimeScale(1.0f);
    seconds(0.9f);
    EXPECT_TRUE(ref);
    seconds(0.2f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(world->find("Child"), nullptr);
}

TEST_F(MissionTest, ADeathRevealsTheRemainsAndTheWaveAndCountsOneKill) {
    play("Episode1", 1);
    frame();
    GameObject& enemy = object("Levels/Mission1/Enemy");
    // Taken before the kill, because the death detaches the body and it can no longer be reached
    // through the enemy.
    GameObject& remains = enemy.transform().child(0)->gameObject();  // "Body"
    const Vec3 where = remains.transform().position();
    EXPECT_FALSE(active("Levels/Mission1/Wave"));
    kill("Levels/Mission1/Enemy");
    EXPECT_TRUE(remains.activeInHierarchy());
    EXPECT_EQ(remains.transform().parent(), nullptr);
    EXPECT_EQ(remains.transform().position(), where);
    EXPECT_TRUE(active("Levels/Mission1/Wave"));
    // Despite its name this counts kills upwards; the text shows it over the mission's total from
    // the next frame on.
    EXPECT_EQ(counter().RemainingEnemies, 1);
    frame();
    EXPECT_EQ(text("Canvas/EnemyCountText"), "1/2");
}

TEST_F(MissionTest, ADeathSwitchesOnTheModelsSoundAndShowsTheFinishingEffectAndAMissingWaveIsSkipped) {
    game::registerMissionTypes();
    AudioService::install(*world);
    registerAudioTypes();
    // The death handler is never given its counter here; it finds this one by itself during the
    // first frame, and the validator test below shows that the object's name matters.
    GameObject& scripts = world->createObject("Scripts");
    game::EnemyCounter& c = scripts.addComponent<game::EnemyCounter>();
    // Five is more than the two deaths counted below, so the total is not reached.
    c.LevelEnemies = {5};
    GameObject& enemy = world->createObject("Enemy");
    GameObject& model = world->createObject("Model", &enemy.transform());
    AudioSource& source = model.addComponent<AudioSource>();
    source.setEnabled(false);
    GameObject& fatality = world->createObject("Fatality", &enemy.transform());
    fatality.setActive(false);
    game::Die& die = enemy.addComponent<game::Die>();
    die.WaveFlag = true;  // but no wave
    die.AnimatorObject = &model;
    die.Fatality = &fatality;
    frame();
    ASSERT_EQ(die.CounterScr.get(), &c);
    die.DieFunction();
    EXPECT_TRUE(source.enabled());
    EXPECT_TRUE(fatality.activeInHierarchy());
    EXPECT_EQ(c.RemainingEnemies, 1);
    die.DieFunction();  // each call has its full effect
    EXPECT_EQ(c.RemainingEnemies, 2);
}

TEST_F(MissionTest, PickupsGiveTheirRewardOnlyToThePlayerAndGoAway) {
    play("Episode1", 0);
    frame();
    GameObject& coin = object("Levels/Mission0/CoinPickup");
    Ref<GameObject> coinRef(coin);
    GameObject& enemy = world->createObject("Intruder");
    BoxCollider& enemyCollider = enemy.addComponent<BoxCollider>();
    // The contact is delivered by hand, without a physics step. This object has no "Player" tag,
    // so the coin must stay.
    coin.getComponent<game::PickupReward>()->OnTriggerEnter(enemyCollider);
    frame();
    EXPECT_TRUE(coinRef);
    EXPECT_EQ(stat().CoinsPickUpCount, 0);

    GameObject& playerCollider = world->createObject("PlayerCapsule");
    playerCollider.setTag("Player");
    BoxCollider& pc = playerCollider.addComponent<BoxCollider>();
    coin.getComponent<game::PickupReward>()->OnTriggerEnter(pc);
    // The coin still exists until the frame ends, so it has to ignore this second contact itself;
    // the count of 1 proves it does.
    coin.getComponent<game::PickupReward>()->OnTriggerEnter(pc);  // a second contact in the step
    frame();
    EXPECT_FALSE(coinRef);
    EXPECT_EQ(stat().CoinsPickUpCount, 1);

    // ScarL: slot 3 from the weapons controller, and its template's ammunition for the first
    // active weapon in scene order.
    object("Levels/Mission0/ScarL").getComponent<game::PickupReward>()->take();
    frame();
    EXPECT_EQ(object("FPS Weapons").getComponent<StandInWeapons>()->givenSlot, 3);
    EXPECT_EQ(object("FPS Weapons/Rifle").getComponent<StandInWeapon>()->ammo, 40);
    EXPECT_EQ(object("FPS Weapons/Frag Grenade").getComponent<StandInWeapon>()->ammo, 10);
}

TEST_F(MissionTest, RewardGrantsApplyTheirKindOnceWhenTheyStart) {
    play("Episode1", 0);
    frame();
    body().hitPoints = 950.0f;
    // The expected values are running totals, so the order of the rows matters. A med kit adds 100
    // health, 950 to 1050 and later to 1150, with no stop at 1000. "coin" in lower case and an
    // empty name change nothing.
    struct Case {
        const char* kind;
        int coins, heads;
        float hp;
    } cases[] = {{"MedKit", 0, 0, 1050}, {"Coin", 1, 0, 1050}, {"Headshot", 1, 1, 1050},
                 {"coin", 1, 1, 1050},   {"", 1, 1, 1050},     {"MedKit", 1, 1, 1150}};
    for (const Case& c : cases) {
        GameObject& g = world->createObject("Grant");
        g.addComponent<game::AddReward>().RewardName = c.kind;
        // The grant applies as it starts; the second frame would reveal one that applied again.
        frames(2);
        EXPECT_EQ(stat().CoinsPickUpCount, c.coins) << c.kind;
        EXPECT_EQ(stat().HeadshotCount, c.heads) << c.kind;
        EXPECT_EQ(body().hitPoints, c.hp) << c.kind;
        EXPECT_NE(world->find("Grant"), nullptr);  // a grant does not remove its object
        // Without this the search for "Grant" in the next round could find the old object.
        world->destroy(g);
        frame();
    }
}

// ---- content checks

const char* const kLevelEnemies = "\"LevelEnemies\": [\n       3,\n       2,\n       0,\n       1\n      ]";

// An unreadable file gives an empty string, which then shows up as a parse failure in check().
std::string fixtureText() {
    std::ifstream in(fixtureRoot() + "/scenes/MissionPlay.scene.json");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Parse problems fail the test here and are kept out of the result, so callers see only what the
// mission check found. The expectation does not stop the run, so the check still goes ahead on a
// description that did not parse.
AssetProblems check(const std::string& text) {
    AssetProblems parse;
    SceneDescription d = parseSceneText(text, "MissionPlay.scene.json", parse);
    EXPECT_TRUE(d.ok) << summarizeProblems(parse);
    AssetProblems found;
    game::checkMissionScene(d, found);
    return found;
}

// Changes the first occurrence only. A missing pattern fails the test and returns the text as it
// was, so an edit that no longer fits the fixture cannot pass unnoticed.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// One line for each error; lesser problems are left out, so an empty string means no errors.
std::string errors(const AssetProblems& problems) {
    std::string out;
    for (const AssetProblem& p : problems)
        if (p.isError()) out += p.describe() + "\n";
    return out;
}

TEST_F(MissionTest, TheValidatorPassesTheFixtureAndReportsContentFaults) {
    const std::string scene = fixtureText();
    // The unedited fixture must be free of errors, or the faults found below could not be put down
    // to the edits.
    EXPECT_EQ(errors(check(scene)), "");

    // Mission indexes count from zero: the fourth total becomes 2 while mission 3 holds a single
    // death handler.
    const std::string wrongTotal = errors(check(replaced(scene, kLevelEnemies,
                                                         "\"LevelEnemies\": [3, 2, 0, 2]")));
    EXPECT_NE(wrongTotal.find("mission 3 totals 2 enemies but its objects hold 1 death handlers"), std::string::npos)
        << wrongTotal;

    const std::string shortList = errors(check(replaced(scene, kLevelEnemies,
                                                        "\"LevelEnemies\": [3, 2, 0]")));
    EXPECT_NE(shortList.find("3 enemy totals for 4 missions"), std::string::npos) << shortList;

    // A death event bound to DieFunction on an enemy whose health component already calls it.
    const std::string twice = errors(check(replaced(
        scene, "\"type\": \"EnemyHealth\",",
        "\"type\": \"Button\", \"fields\": {\"onClick\": [{\"target\": {\"ref\": \"e00\"}, \"component\": \"Die\", "
        "\"operation\": \"DieFunction\"}]}}, {\"type\": \"EnemyHealth\",")));
    EXPECT_NE(twice.find("Levels/Mission0/Enemy: Die: one death would be counted 2 times"), std::string::npos) << twice;

    // The analytics handler after the controller is fine: it is created before anything starts.
    std::string late = scene;
    const std::string handler =
        "  {\n   \"id\": \"firebase\",\n   \"name\": \"Firebase\",\n   \"components\": [\n    {\n     \"type\": "
        "\"FirebaseHandler\"\n    }\n   ]\n  },\n";
    late = replaced(late, handler, "");
    // Puts a plain object first, so the list does not open with the controller's own.
    late = replaced(late, "\"objects\": [", "\"objects\": [{\"name\": \"Early\"},");
    late = replaced(late, "\n ]\n}", ",{\"name\": \"Firebase\", \"components\": [{\"type\": \"FirebaseHandler\"}]}\n ]\n}");
    const std::string lateErrors = errors(check(late));
    EXPECT_EQ(lateErrors.find("FirebaseHandler"), std::string::npos) << lateErrors;
    // Starts from the moved handler, because the compact spelling searched for is the one appended
    // above.
    const std::string inactive =
        errors(check(replaced(late, "{\"name\": \"Firebase\", \"components\"",
                              "{\"name\": \"Firebase\", \"active\": false, \"components\"")));
    EXPECT_NE(
        inactive.find("Scripts: GameStat: the scene's FirebaseHandler is on an inactive object"),
        std::string::npos)
        << inactive;

    const std::string renamed = errors(check(replaced(scene, "\"name\": \"Scripts\"", "\"name\": \"Script\"")));
    EXPECT_NE(renamed.find("must be on the object named \"Scripts\""), std::string::npos) << renamed;
}

}  // namespace
}  // namespace missiontest
