// The enemy counter, the death handler, the mission timer and the timed destruction.
#include <cmath>
#include <cstdio>

#include "engine/audio/AudioSource.h"
#include "engine/core/ActorRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Text.h"
#include "game/mission/DestroyAfterSomeTime.h"
#include "game/mission/Die.h"
#include "game/mission/EnemyCounter.h"
#include "game/mission/GameStat.h"
#include "game/mission/MissionIndex.h"
#include "game/mission/SaveKeys.h"
#include "game/mission/TimerScr.h"

namespace game {

using namespace engine;

// ---- enemy counter

void EnemyCounter::Awake() {
    ActorRegistry::of(world()).enroll(gameObject());
}

void EnemyCounter::Start() {
    // The saved choice is resolved against the length of LevelEnemies. The next line uses the
    // result as an index without a check, so it must lie inside any list that isn't empty.
    SelectedLevel = missionIndexFor(Prefs::GetInt(keys::kSelectedLevel), static_cast<int>(LevelEnemies.size()));
    TotalEnemies = LevelEnemies.empty() ? 0 : LevelEnemies[static_cast<std::size_t>(SelectedLevel)];
    RemainingEnemies = 0;
    flag = true;
}

void EnemyCounter::Update() {
    // RemainingEnemies counts kills upward from 0 as Die::DieFunction adds to it, so with a total
    // of 5 the fifth death completes the mission. The test is for equality, once a frame, and flag
    // lets it pass a single time per Start.
    if (flag && TotalEnemies == RemainingEnemies) {
        if (GameStat* controller = getComponent<GameStat>()) controller->CompleteFunction();
        flag = false;
    }
    if (EnemyCountText) EnemyCountText->setText(std::to_string(RemainingEnemies) + "/" + std::to_string(TotalEnemies));
}

// ---- death handler

void Die::Start() {
    CounterScr = scripts_.component<EnemyCounter>(*this, "an enemy counter");
}

void Die::DieFunction() {
    if (ObjectToOnAfterDeath) {
        ObjectToOnAfterDeath->setActive(true);
        ObjectToOnAfterDeath->transform().setParent(nullptr, true);
    }
    if (WaveFlag && WaveOfEnemy) WaveOfEnemy->setActive(true);
    // Each call adds one kill, so one death must lead to exactly one call; checkDeaths in
    // MissionChecks.cpp checks the scene data for that.
    if (CounterScr) CounterScr->RemainingEnemies += 1;
    if (AnimatorObject)
        if (AudioSource* source = AnimatorObject->getComponent<AudioSource>()) source->setEnabled(true);
    if (Fatality) Fatality->setActive(true);
}

// ---- mission timer

std::string TimerScr::format(float seconds) {
    // 125 seconds gives floor(2.08) = 2 minutes and a remainder of 5 seconds, shown as 02:05.
    const int minutes = static_cast<int>(std::floor(seconds / 60.0f));
    const int secs = static_cast<int>(std::floor(std::fmod(seconds, 60.0f)));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%02d:%s%02d", minutes < 0 ? "-" : "", std::abs(minutes), secs < 0 ? "-" : "",
                  std::abs(secs));
    return buf;
}

void TimerScr::Start() { invoke("DisplayTime", 1.0f); }

void TimerScr::DisplayTime() {
    // The value is shown before it is lowered, so the first tick, one second after Start, shows
    // the full starting time.
    if (TimeText) TimeText->setText(format(TimeToDisplay));
    TimeToDisplay -= 1.0f;
    invoke("DisplayTime", 1.0f);
}

// ---- timed destruction

void DestroyAfterSomeTime::Start() { invoke("DestroyFun", Time); }

void DestroyAfterSomeTime::DestroyFun() { destroy(gameObject()); }

}  // namespace game
