#pragma once
// Captions for the sounds that tell a player something, while the Captions setting is on (it is
// off by default): enemy fire with the side it comes from (soldiers, and NPC agents that are not
// of the player's faction), a grenade landing near, and a friendly agent acknowledging an order
// (its stay, follow or move voice). Each line stays `seconds`; the newest is at the bottom, at
// most kMaxLines.
//
// It reads what the kit and the agents already keep (shot counts and positions, the thrown
// grenades, the voice source's plays and clip) and changes nothing there. With captions off it
// does no work beyond one comparison.
//
// Fields, in registry order: player (the player body), text (the caption lines), seconds,
// grenadeRange (metres: a grenade landing closer is captioned).

#include <deque>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Types.h"

namespace engine {
class Text;
}
namespace engine {
class AudioSource;
}
namespace kit {
class NPCAttack;
class PlayerBody;
class Soldier;
class ThrownGrenade;
}  // namespace kit

namespace game {

class AI;

class CaptionsHud final : public engine::Behaviour {
public:
    static constexpr std::size_t kMaxLines = 3;
    static constexpr float kRescanSeconds = 1.0f;  // soldiers that spawned since join this late

    // ---- fields
    engine::Ref<kit::PlayerBody> player;
    engine::Ref<engine::Text> text;
    float seconds = 3.0f;
    float grenadeRange = 10.0f;

    void LateUpdate() override;

    // "Enemy fire, left": the words for a sound heard from `from`.
    static std::string sideWords(const engine::Vec3& at, const engine::Vec3& forward,
                                 const engine::Vec3& from);
    // Adds a caption now (the same words again while shown only renew it).
    void say(const std::string& words);

private:
    struct Line {
        std::string words;
        float until;
    };
    struct Heard {
        engine::Ref<kit::Soldier> soldier;
        int shots;
    };
    struct Agent {
        engine::Ref<AI> ai;
        engine::Ref<kit::NPCAttack> gun;
        engine::Ref<engine::AudioSource> voice;
        int shots;
        int voiceStarts;
    };
    void listenToAgents(const engine::Vec3& at, const engine::Vec3& forward);
    void listen(float now);
    void show();

    std::deque<Line> lines_;
    std::vector<Heard> soldiers_;
    std::vector<Agent> agents_;
    std::vector<engine::Ref<kit::ThrownGrenade>> grenadesSaid_;
    float nextScan_ = -1.0f;
    bool dirty_ = false;
    bool on_ = false;
};

void registerCaptionsHud();

}  // namespace game
