#pragma once
// The analytics events of a mission: start, completion and failure. The name alone carries the
// episode, the moment and the mission number (index + 1): "Start_Mode_1_Level_1",
// "Failed_Mode_3_Level_10". No parameters.

#include <optional>
#include <string>

namespace game {

enum class MissionMoment { Start, Completed, Failed };

// The prefix for an episode number 1..4.
std::string missionEventPrefix(MissionMoment moment, int episode);

// The event for the stored Selected_Episode (read afresh for each of the four comparisons) and
// a mission index; nothing when the episode names none of the four.
std::optional<std::string> missionEventName(MissionMoment moment, int missionIndex);

// Logs the event when all three hold, in this order: a live FirebaseHandler instance, the
// network reachable, and that instance's isFirebaseEnabled. Nothing is kept when it does not.
void sendMissionEvent(MissionMoment moment, int missionIndex);

}  // namespace game
