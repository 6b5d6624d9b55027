#pragma once
// The death handler on each enemy. DieFunction is called once per death (by the enemy's health
// component, or a death event bound to it): it leaves the remains where the enemy fell, releases
// the next wave, counts the kill on the enemy counter, switches the enemy's sound on and shows
// the finishing effect. It does not remove the enemy. It is the kit's DeathHandler, which the
// enemy's health calls by type.

#include "engine/core/ActorRegistry.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "kit/GameLinks.h"

namespace game {

class EnemyCounter;

class Die : public engine::Behaviour, public kit::DeathHandler {
public:
    // ---- in declared order
    engine::Ref<engine::GameObject> ObjectToOnAfterDeath;  // shown and detached at death
    bool WaveFlag = false;
    engine::Ref<engine::GameObject> WaveOfEnemy;     // may be empty
    engine::Ref<engine::GameObject> AnimatorObject;  // its AudioSource is switched on
    engine::Ref<EnemyCounter> CounterScr;            // found at start on "Scripts"
    engine::Ref<engine::GameObject> Fatality;        // may be empty

    void Start() override;
    void DieFunction() override;

private:
    engine::ActorLink scripts_{"Scripts"};
};

}  // namespace game
