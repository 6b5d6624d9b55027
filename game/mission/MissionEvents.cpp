/*
 * Builds a mission event's name from the moment, the saved episode and the mission number, and
 * logs it only when a name exists, the handler exists, the network is reachable and the handler's
 * flag is set; otherwise the event is dropped, not queued.
 */
#include "game/mission/MissionEvents.h"

#include "engine/platform/Network.h"
#include "engine/prefs/Prefs.h"
#include "game/mission/SaveKeys.h"
#include "game/monetisation/FirebaseHandler.h"
#include "sdk/analytics/Analytics.h"

namespace game {

std::string missionEventPrefix(MissionMoment moment, int episode) {
    const char* word = moment == MissionMoment::Start       ? "Start"
                       : moment == MissionMoment::Completed ? "Completed"
                                                            : "Failed";
    return std::string(word) + "_Mode_" + std::to_string(episode) + "_Level_";
}

std::optional<std::string> missionEventName(MissionMoment moment, int missionIndex) {
    // Episodes count from 1 but kEpisodeNames from 0. Starting mission index 4 in the first
    // episode gives Start_Mode_1_Level_5.
    for (int episode = 1; episode <= keys::kEpisodeCount; ++episode) {
        if (engine::Prefs::GetString(keys::kSelectedEpisode) ==
            keys::kEpisodeNames[static_cast<std::size_t>(episode - 1)])
            return missionEventPrefix(moment, episode) + std::to_string(missionIndex + 1);
    }
    return std::nullopt;
}

void sendMissionEvent(MissionMoment moment, int missionIndex) {
    const std::optional<std::string> name = missionEventName(moment, missionIndex);
    if (!name) return;
    // This test must stay ahead of the one that reads isFirebaseEnabled through the pointer.
    if (!FirebaseHandler::instance) return;
    if (!engine::Network::isReachable()) return;
    if (!FirebaseHandler::instance->isFirebaseEnabled) return;
    sdk::analytics::Analytics::logEvent(*name);
}

}  // namespace game
