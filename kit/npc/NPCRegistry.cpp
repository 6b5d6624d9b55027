/*
 * Keeps the list of NPCs, chooses targets for them and passes on the player's move orders. Awake
 * enrols the object in the ActorRegistry, where npcRegistry() looks for it. Entries are weeded out
 * whenever the list is changed or read through npcs(), so npcCount is brought up to date at the
 * same moments. The player and its walker are cached together and looked up again once the player
 * is missing or inactive.
 */
#include "kit/npc/NPCRegistry.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/ActorRegistry.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/physics/CharacterController.h"
#include "kit/npc/NpcAgent.h"
#include "kit/npc/NpcVoice.h"
#include "kit/player/KitLinks.h"
#include "kit/player/PlayerWalker.h"

namespace kit {

using namespace engine;

namespace {
constexpr float kProneSneakFactor = 0.75f;  // prone hides better than crouched
}  // namespace

NPCRegistry* npcRegistry() {
    World* w = World::current();
    return w ? ActorRegistry::of(*w).find<NPCRegistry>(kNpcManagerObject) : nullptr;
}

void NPCRegistry::Awake() {
    ActorRegistry::of(world()).enroll(gameObject());
}

// Not symmetric: faction 3 is hostile to every number but its own, so it attacks a faction 4,
// while 4 falls to the default and is hostile to nobody.
bool NPCRegistry::hostile(int faction, int otherFaction) {
    switch (faction) {
        case 1:
            return otherFaction == 2 || otherFaction == 3;
        case 2:
            return otherFaction == 1 || otherFaction == 3;
        case 3:
            return otherFaction != 3;
        default:
            return false;
    }
}

void NPCRegistry::prune() {
    std::erase_if(npcs_,
                  [](const Ref<NpcAgent>& r) { return !r || r->gameObject().isDestroyPending(); });
    npcCount = static_cast<int>(npcs_.size());
}

void NPCRegistry::addNpc(NpcAgent& npc) {
    if (!contains(npc)) npcs_.emplace_back(&npc);
    prune();
}

void NPCRegistry::removeNpc(const NpcAgent& npc) {
    std::erase_if(npcs_, [&](const Ref<NpcAgent>& r) { return r.get() == &npc; });
    prune();
}

bool NPCRegistry::contains(const NpcAgent& npc) const {
    return std::any_of(npcs_.begin(), npcs_.end(),
                       [&](const Ref<NpcAgent>& r) { return r.get() == &npc; });
}

// Each call may erase entries, so calling this, addNpc or removeNpc while looping over the
// returned list can invalidate the loop.
const std::vector<Ref<NpcAgent>>& NPCRegistry::npcs() {
    prune();
    return npcs_;
}

GameObject* NPCRegistry::player() {
    if (!player_ || !player_->activeInHierarchy()) {
        player_ = ActorRegistry::of(world()).find(kPlayerObject);
        walker_ = player_ ? player_->getComponent<PlayerWalker>() : nullptr;
    }
    return player_.get();
}

PlayerWalker* NPCRegistry::playerWalker() {
    // Called for its side effect: it refreshes walker_ along with the player.
    player();
    return walker_.get();
}

// When nobody qualifies, the NPC's current target is left as it was.
void NPCRegistry::findClosestTarget(GameObject& npcObject, NpcAgent& npc, const Vec3& position,
                                    float attackRangeAmt, int factionNum) {
    NpcAgentFields f = npc.npcFields();
    GameObject* p = player();
    PlayerWalker* walker = walker_.get();

    // 1. The player's detection range, shorter for a crouched or prone player not yet heard.
    float playerRange = attackRangeAmt;
    // With a range of 40 and a sneakRangeMod of 0.5, a crouched player is noticed within 20 and a
    // prone one within 15. Once heard, the player gets the full range again.
    if (!f.heardPlayer && walker) {
        if (walker->crouched)
            playerRange *= f.sneakRangeMod;
        else if (walker->prone)
            playerRange *= f.sneakRangeMod * kProneSneakFactor;
    }

    // 2. The nearest hostile NPC within range.
    NpcAgent* candidate = nullptr;
    float candidateDist = attackRangeAmt;
    for (const Ref<NpcAgent>& r : npcs()) {
        NpcAgent* other = r.get();
        if (!other || other == &npc || &other->gameObject() == &npcObject) continue;
        if (!other->isActiveAndEnabled()) continue;
        if (!hostile(factionNum, other->npcFields().factionNum)) continue;
        const float d = math::distance(position, other->transform().position());
        // Strictly closer, so of two NPCs at equal distance the earlier in the list wins, and one
        // exactly at the range limit is not taken.
        if (d < candidateDist) {
            candidate = other;
            candidateDist = d;
        }
    }

    // 3. The player, when closer than the candidate (or hunted).
    if (p && p->activeInHierarchy()) {
        const float playerDist = math::distance(position, p->transform().position());
        const float limit = candidate ? candidateDist : attackRangeAmt;
        // Faction 1 does not pick the player by distance. For others the player must be inside the
        // sneaking range and nearer than the candidate: with an NPC at 10, a player at 12 is
        // passed over. huntPlayer overrides faction and distance alike.
        if ((factionNum != 1 && playerDist < playerRange && playerDist < limit) || f.huntPlayer) {
            f.target = &p->transform();
            npc.setTargetAgent(nullptr);
            f.targetEyeHeight = 0.25f * (walker ? walker->capsuleHeight() : 1.8f);
            return;
        }
    }
    // 4. Otherwise the candidate.
    if (candidate) {
        NpcAgentFields c = candidate->npcFields();
        npc.setTargetAgent(candidate);
        f.targetEyeHeight = c.eyeHeight;
        f.target = &candidate->transform();
        // NPCAttack aims at this position, so it is set to the new target's eye at once.
        f.lastVisibleTargetPosition = candidate->eyePoint();
    }
}

int NPCRegistry::moveOrder(const Vec3& point) {
    int taken = 0;
    bool spoken = false;
    // The order changes fields only; copy the list so nothing it calls can reshape it under us.
    const std::vector<Ref<NpcAgent>> list = npcs();
    for (const Ref<NpcAgent>& r : list) {
        NpcAgent* npc = r.get();
        if (!npc) continue;
        NpcAgentFields f = npc->npcFields();
        // Only faction 1 NPCs that are following, or already under a move order, obey; one leading
        // the player is left alone.
        if (f.leadPlayer || f.factionNum != 1 || !(f.followPlayer || f.orderedMove)) continue;
        npc->GoToPosition(point, true);
        f.followPlayer = false;
        ++taken;
        if (!spoken && (!f.moveToFx1.empty() || !f.moveToFx2.empty())) {
            // Set by the first NPC that has a line to say, so a whole group answers with one
            // voice.
            spoken = true;
            voicePlay(f.vocalFx.get(), f.moveToFx1, f.moveToFx2);
        }
    }
    return taken;
}

}  // namespace kit
