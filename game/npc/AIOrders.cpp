// The player's orders: follow or stay on use, the joke after many quick presses, and move orders.
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "game/npc/AI.h"
#include "kit/npc/NpcVoice.h"

namespace game {

using namespace engine;

namespace {
constexpr float kOrderGap = 0.5f;  // seconds between accepted follow/stay orders, and quick presses
}

bool AI::jokeGateOpen() const {
    return jokeFx.empty() || Time::time() > jokePlaying + kit::clipLength(jokeFx);
}

void AI::CommandNPC() {
    if (factionNum != 1 || !followOnUse) return;
    const float now = Time::time();
    if (now > commandedTime + kOrderGap) {
        cancelRotate = false;
        orderedMove = false;
        commandedTime = now;
        if (attackFinished && !turning && playerTransform)
            start(RotateTowards(playerTransform->position(), 10.0f, 2.0f, false), "RotateTowards");
        if (followPlayer) {
            if ((!stayFx1.empty() || !stayFx2.empty()) && jokeGateOpen())
                kit::voicePlay(vocalFx.get(), stayFx1, stayFx2);
            startPosition = transform().position();
            followPlayer = false;
            enterMode(NpcMode::StandingWatch, "ordered to stay");
        } else {
            if ((!followFx1.empty() || !followFx2.empty()) && jokeGateOpen())
                kit::voicePlay(vocalFx.get(), followFx1, followFx2);
            followPlayer = true;
            enterMode(NpcMode::Following, "ordered to follow");
        }
    }
    if (jokeFx.empty()) return;
    if (jokeCount == 0) talkedTime = now;
    if (now < talkedTime + kOrderGap) {
        talkedTime = now;
        ++jokeCount;
        if (jokeCount > jokeActivate) {
            kit::voicePlay(vocalFx.get(), jokeFx, jokeFx2);
            jokePlaying = now;
            jokeCount = 0;
        }
    } else {
        jokeCount = 0;
    }
}

void AI::GoToPosition(const Vec3& position, bool runToPos) {
    // Stops a running turn at its next frame. Raised with no turn running, the flag would
    // swallow the next turn (a move trigger's turn to the player on arrival).
    if (turning) cancelRotate = true;
    orderedMove = runToPos;
    startPosition = position;
}

}  // namespace game
