// The mission events: their names, the three conditions that gate them, and the analytics
// start-up that sets the last one.
#include "MissionTestSupport.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "game/mission/MissionEvents.h"

namespace missiontest {
namespace {

using sdk::analytics::AnalyticsDevice;
using sdk::analytics::DependencyStatus;

// Checks how an event's name is built and what must hold for it to reach the analytics SDK. The
// episode comes from the stored preference, the mission number from the index passed in. A send
// then needs a live FirebaseHandler, its enabled flag and a reachable network, each looked at in
// the moment of sending. The tests set these shared states, run frames so that start-up and
// mission progress happen, and read the result from AnalyticsDevice.
TEST(MissionEventNames, PrefixByMomentAndEpisodeThenTheMissionNumber) {
    EXPECT_EQ(game::missionEventPrefix(game::MissionMoment::Start, 1), "Start_Mode_1_Level_");
    EXPECT_EQ(game::missionEventPrefix(game::MissionMoment::Completed, 4), "Completed_Mode_4_Level_");
    EXPECT_EQ(game::missionEventPrefix(game::MissionMoment::Failed, 3), "Failed_Mode_3_Level_");
}

// The index is zero-based and the name counts from one, so index 9 gives Level_10. The stored
// episode must match exactly: "episode1" in lower case, an empty value and "Episode5" give no name
// at all.
TEST_F(MissionTest, EventNamesFollowTheStoredEpisodeAndNoneForAnyOtherName) {
    struct Case {
        const char* episode;
        game::MissionMoment moment;
        int index;
        const char* name;
    } cases[] = {{"Episode2", game::MissionMoment::Start, 0, "Start_Mode_2_Level_1"},
                 {"Episode3", game::MissionMoment::Failed, 9, "Failed_Mode_3_Level_10"},
                 {"Episode1", game::MissionMoment::Completed, 14, "Completed_Mode_1_Level_15"},
                 {"", game::MissionMoment::Start, 0, nullptr},
                 {"episode1", game::MissionMoment::Start, 0, nullptr},
                 {"Episode5", game::MissionMoment::Start, 0, nullptr}};
    for (const Case& c : cases) {
        Prefs::SetString("Selected_Episode", c.episode);
        const auto name = game::missionEventName(c.moment, c.index);
        if (c.name)
            EXPECT_EQ(name.value_or("none"), c.name);
        else
            EXPECT_FALSE(name) << c.episode;
    }
}

// The first three sends each fail on one condition, and the single zero count after them covers
// all three. The condition just tested is put right before the next one is broken, so no send is
// blocked by an earlier cause.
TEST_F(MissionTest, AnEventIsSentOnlyWithALiveEnabledHandlerAndTheNetworkUp) {
    Prefs::SetString("Selected_Episode", "Episode1");
    auto send = [] { game::sendMissionEvent(game::MissionMoment::Start, 0); };

    game::FirebaseHandler::instance = nullptr;
    send();  // no handler
    GameObject& go = world->createObject("Firebase");
    game::FirebaseHandler& handler = go.addComponent<game::FirebaseHandler>();
    EXPECT_EQ(game::FirebaseHandler::instance.get(), &handler);  // set at creation
    EXPECT_TRUE(handler.isFirebaseEnabled);                      // and so is the flag
    handler.isFirebaseEnabled = false;
    send();  // flag false
    handler.isFirebaseEnabled = true;
    // The handler gets its first frame while the network is still up, so at the next send only the
    // network is at fault.
    frame();
    Network::setReachable(false);
    send();  // no network now
    Network::setReachable(true);
    EXPECT_EQ(AnalyticsDevice::eventCount(), 0);
    send();
    EXPECT_EQ(AnalyticsDevice::eventCount("Start_Mode_1_Level_1"), 1);

    world->destroy(go);
    // The instance reference reads as empty once this frame has carried out the destruction.
    frame();
    EXPECT_FALSE(game::FirebaseHandler::instance);
    send();  // its scene is gone
    EXPECT_EQ(AnalyticsDevice::eventCount(), 1);
}

// The analytics handler raises its flag when it is created, so the controller's start-up finds
// it up whether the handler's object comes before or after "Scripts" in the scene.
TEST_F(MissionTest, TheStartEventIsSentWhereverTheHandlerSitsInTheScene) {
    std::ifstream in(fixtureRoot() + "/scenes/MissionPlay.scene.json");
    std::string scene((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Must equal the fixture's text character for character, indentation and trailing comma
    // included; the assertion below stops the test if it does not.
    const std::string handler =
        "  {\n   \"id\": \"firebase\",\n   \"name\": \"Firebase\",\n   \"components\": [\n    {\n  "
        "   "
        "\"type\": \"FirebaseHandler\"\n    }\n   ]\n  },\n";
    const std::size_t at = scene.find(handler);
    ASSERT_NE(at, std::string::npos);
    ASSERT_LT(at, scene.find("\"name\": \"Scripts\"")) << "the fixture has the handler first";
    scene.erase(at, handler.size());
    // The last array end followed by the root's closing brace is where the object list ends, so
    // the handler goes in as the last object, behind a leading comma.
    const std::size_t end = scene.rfind("\n ]\n}");
    ASSERT_NE(end, std::string::npos);
    scene.insert(end,
                 ",{\"name\": \"Firebase\", \"components\": [{\"type\": \"FirebaseHandler\"}]}");
    // The process id keeps test processes running at the same time from sharing one file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("sortie-late-handler-" + std::to_string(::getpid()) + ".scene.json");
    std::ofstream(file) << scene;

    Prefs::SetString("Selected_Episode", "Episode1");
    Prefs::SetInt("Selected_Level", 1);
    std::shared_ptr<AsyncOperation> op = scenes->loadSceneFileAsync(file);
    // At most ten frames, so a load that never finishes fails the assertion instead of hanging the
    // test.
    for (int i = 0; i < 10 && !op->isDone(); ++i) frame();
    // Removed before the assertion, which would leave the test early and the file behind.
    std::filesystem::remove(file);
    ASSERT_TRUE(op->isDone() && !op->failed());
    frame();
    EXPECT_EQ(eventNames(), std::vector<std::string>{"Start_Mode_1_Level_2"});
}

// The start event goes out in the first frame; the network drops before the frame that counts the
// third kill, and the completion event is not sent.
TEST_F(MissionTest, TheCompletionEventIsLostWhenTheNetworkIsDownAtThatMoment) {
    play("Episode1", 0);
    frame();
    Network::setReachable(false);
    for (int i = 0; i < 3; ++i) killEnemy("Levels/Mission0", i);
    frame();
    EXPECT_EQ(eventNames(), std::vector<std::string>{"Start_Mode_1_Level_1"});
    EXPECT_FALSE(active("Canvas/CompletePanel"));
    seconds(5.0f);
    EXPECT_TRUE(active("Canvas/CompletePanel"));  // the mission itself goes on
}

// The flag is settled at start-up and not looked at again when the network returns, so neither the
// completion nor the zero health afterwards sends anything.
TEST_F(MissionTest, WithNoNetworkAtStartTheHandlerNeverEnablesEvenWhenTheNetworkReturns) {
    Network::setReachable(false);
    play("Episode1", 0);
    frame();
    Network::setReachable(true);
    EXPECT_FALSE(game::FirebaseHandler::instance->isFirebaseEnabled);
    EXPECT_EQ(AnalyticsDevice::checksStarted(), 0);
    for (int i = 0; i < 3; ++i) killEnemy("Levels/Mission0", i);
    frame();
    body().hitPoints = 0;
    frame();
    EXPECT_EQ(AnalyticsDevice::eventCount(), 0);
}

TEST_F(MissionTest, TheHandlerEnablesAtOnceAndTheCheckOutcomeOnlyDecidesCollectionAndTheLogLine) {
    struct Case {
        DependencyStatus status;
        bool collection;
        const char* line;
    } cases[] = {{DependencyStatus::Available, true, nullptr},
                 {DependencyStatus::UnavailableMissing, false,
                  "Could not resolve all Firebase dependencies: UnavailableMissing"},
                 {DependencyStatus::UnavailableUpdating, false,
                  "Could not resolve all Firebase dependencies: UnavailableUpdating"}};
    for (const Case& c : cases) {
        // Clears the previous case's counts, so the exact numbers below belong to this case alone.
        AnalyticsDevice::reset();
        AnalyticsDevice::setCheckOutcome(c.status);
        // The log keeps growing over the cases; searching from this mark ignores the lines of
        // earlier ones.
        const std::size_t mark = log.mark();
        // Mission 2 has no enemies, so one frame yields both the start and the completion event.
        play("Episode1", 2);
        frame();
        EXPECT_TRUE(game::FirebaseHandler::instance->isFirebaseEnabled);
        EXPECT_EQ(AnalyticsDevice::checksStarted(), 1);
        // The dependency check finishes on its own time. The flag is tested before this wait
        // because it must not depend on the outcome; collection and the log line are tested after
        // it because they do.
        AnalyticsDevice::waitForIdle();
        EXPECT_EQ(AnalyticsDevice::continuationsRun(), 1);
        EXPECT_EQ(sdk::analytics::Analytics::analyticsCollectionEnabled(), c.collection);
        EXPECT_EQ(sdk::analytics::App::hasDefaultInstance(), c.collection);
        if (c.line)
            EXPECT_EQ(log.count(LogLevel::Error, c.line, mark), 1u);
        else
            EXPECT_FALSE(log.contains("Could not resolve", mark));
        // Events are passed to the SDK either way.
        EXPECT_EQ(eventNames(), (std::vector<std::string>{"Start_Mode_1_Level_3", "Completed_Mode_1_Level_3"}));
    }
}

}  // namespace
}  // namespace missiontest
