/*
 * Turns nearby sounds into short text lines by watching counters instead of the audio itself. Each
 * LateUpdate compares the shot and voice counts of soldiers and agents with those remembered,
 * looks for landed grenades, and queues a caption for what is new. Captions then expire from the
 * front of the queue, and the text is rewritten only if something changed. Switching the setting
 * clears all this memory, so counting begins afresh.
 */
#include "game/settings/CaptionsHud.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Text.h"
#include "game/mission/CombatFeedback.h"
#include "game/npc/AI.h"
#include "game/settings/PlayerSettings.h"
#include "kit/enemy/Soldier.h"
#include "kit/npc/NPCAttack.h"
#include "kit/player/Effects.h"
#include "kit/player/PlayerBody.h"

namespace game {

using namespace engine;

// A side outside 0 to 3 is worded as "close", so the caption still reads well without a direction.
std::string CaptionsHud::sideWords(const Vec3& at, const Vec3& forward, const Vec3& from) {
    switch (CombatFeedback::damageSide(at, forward, from)) {
        case 0:
            return "left";
        case 1:
            return "right";
        case 2:
            return "ahead";
        case 3:
            return "behind";
        default:
            return "close";
    }
}

// A repeated caption moves to the end with a fresh expiry instead of showing twice. With seconds
// at 3, the same words at 10 and 11 give one line that lasts until 14. Appending also keeps the
// earliest expiry in front, which LateUpdate relies on.
void CaptionsHud::say(const std::string& words) {
    const float until = Time::time() + seconds;
    const auto same =
        std::find_if(lines_.begin(), lines_.end(), [&](const Line& l) { return l.words == words; });
    if (same != lines_.end()) lines_.erase(same);
    lines_.push_back({words, until});
    while (lines_.size() > kMaxLines) lines_.pop_front();
    dirty_ = true;
}

void CaptionsHud::listen(float now) {
    if (!player) return;
    const Vec3 at = player->transform().position();
    const Camera* eye = Camera::main();
    // Sides follow the view where there is a main camera, and the player's body otherwise.
    const Vec3 forward = eye ? eye->transform().forward() : player->transform().forward();

    // Soldiers and agents: each new shot or voice is heard; newcomers join at their counts, so
    // what they did before is not.
    if (now >= nextScan_) {
        // Someone who appears between scans is heard only from the next scan on.
        nextScan_ = now + kRescanSeconds;
        for (kit::Soldier* s : world().findObjectsOfType<kit::Soldier>()) {
            const bool known = std::any_of(soldiers_.begin(), soldiers_.end(),
                                           [s](const Heard& h) { return h.soldier.get() == s; });
            if (!known) soldiers_.push_back({s, s->shotsFired});
        }
        for (AI* ai : world().findObjectsOfType<AI>()) {
            const bool known = std::any_of(agents_.begin(), agents_.end(),
                                           [ai](const Agent& a) { return a.ai.get() == ai; });
            if (known) continue;
            kit::NPCAttack* gun = ai->NPCAttackComponent.get();
            engine::AudioSource* voice = ai->vocalFx.get();
            // Gun and voice may each be missing. Their references are taken once, here, so one
            // given to the agent later is not picked up while the agent stays known.
            agents_.push_back(
                {ai, gun, voice, gun ? gun->shotsFired : 0, voice ? voice->startCount() : 0});
        }
    }
    listenToAgents(at, forward);
    // Soldiers that are gone must leave before the loop, which follows each reference unchecked.
    std::erase_if(soldiers_, [](const Heard& h) { return !h.soldier; });
    for (Heard& h : soldiers_) {
        // Any difference counts as one event, so a burst between two calls gives one caption.
        if (h.soldier->shotsFired == h.shots) continue;
        h.shots = h.soldier->shotsFired;
        say("[Enemy fire, " + sideWords(at, forward, h.soldier->transform().position()) + "]");
    }

    // Grenades: once each, when one comes down within range.
    std::erase_if(grenadesSaid_, [](const Ref<kit::ThrownGrenade>& g) { return !g; });
    for (kit::ThrownGrenade* g : world().findObjectsOfType<kit::ThrownGrenade>()) {
        if (g->exploded) continue;
        const Vec3 p = g->transform().position();
        // Faster than 2 means still in flight. Such a grenade is not marked as said, so it is
        // tested again on the next call.
        if (glm::length(p - at) > grenadeRange || glm::length(g->velocity) > 2.0f) continue;
        const bool said =
            std::any_of(grenadesSaid_.begin(), grenadesSaid_.end(),
                        [g](const Ref<kit::ThrownGrenade>& r) { return r.get() == g; });
        if (said) continue;
        grenadesSaid_.emplace_back(g);
        say("[Grenade landed, " + sideWords(at, forward, p) + "]");
    }
}

void CaptionsHud::listenToAgents(const Vec3& at, const Vec3& forward) {
    std::erase_if(agents_, [](const Agent& a) { return !a.ai; });
    for (Agent& a : agents_) {
        AI& ai = *a.ai;
        // Faction 1 is the player's side: its shots are no enemy fire.
        if (a.gun && a.gun->shotsFired != a.shots) {
            // Remembered for friendly agents too. If one changed sides later, its old shots would
            // not be captioned as enemy fire.
            a.shots = a.gun->shotsFired;
            if (ai.factionNum != 1)
                say("[Enemy fire, " + sideWords(at, forward, ai.transform().position()) + "]");
        }
        if (!a.voice || a.voice->startCount() == a.voiceStarts) continue;
        // Noted before the filters below, so a clip that earns no caption is not looked at again.
        a.voiceStarts = a.voice->startCount();
        const std::string& clip = a.voice->clip;
        // An empty clip would otherwise equal an order sound that is not set.
        if (clip.empty() || ai.factionNum != 1) continue;
        // The first match wins: a clip used for both staying and following is captioned as
        // staying.
        if (clip == ai.stayFx1 || clip == ai.stayFx2)
            say("[Order acknowledged: holding here]");
        else if (clip == ai.followFx1 || clip == ai.followFx2)
            say("[Order acknowledged: following you]");
        else if (clip == ai.moveToFx1 || clip == ai.moveToFx2)
            say("[Order acknowledged: moving there]");
    }
}

// Without a text object dirty_ stays set, so the lines are written once there is one.
void CaptionsHud::show() {
    if (!text) return;
    std::string all;
    for (const Line& l : lines_) {
        if (!all.empty()) all += '\n';
        all += l.words;
    }
    text->setText(all);
    dirty_ = false;
}

void CaptionsHud::LateUpdate() {
    const bool on = PlayerSettings::of(world()).isOn(Setting::Captions);
    if (on != on_) {
        // Switched either way: start from silence, so nothing heard before is captioned late.
        on_ = on;
        lines_.clear();
        soldiers_.clear();
        agents_.clear();
        grenadesSaid_.clear();
        // Lies before any game time, so the next listen scans at once and takes everyone in at
        // their current counts.
        nextScan_ = -1.0f;
        show();
    }
    if (!on) return;
    const float now = Time::time();
    listen(now);
    // Looking only at the front is enough because the queue is in order of expiry. A line whose
    // time equals now is already dropped.
    while (!lines_.empty() && lines_.front().until <= now) {
        lines_.pop_front();
        dirty_ = true;
    }
    if (dirty_) show();
}

void registerCaptionsHud() {
    TypeRegistry::instance().add<CaptionsHud>("CaptionsHud", [](TypeBuilder<CaptionsHud>& b) {
        b.field("player", &CaptionsHud::player)
            .field("text", &CaptionsHud::text)
            .field("seconds", &CaptionsHud::seconds)
            .field("grenadeRange", &CaptionsHud::grenadeRange);
    });
}

}  // namespace game
