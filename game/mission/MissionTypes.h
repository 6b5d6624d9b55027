#pragma once
// Registers the mission components with the type registry, fields in declared order and the
// operations that buttons, delayed calls and the kit call by name; also FirebaseHandler and the
// mission checks of `sortie validate`. Idempotent.
//
// GameStat: Levels, PlayerPositionOfLevels, PlayerObejct, SelectedLevel, Crosshair, HealthBar,
//   MissionAccomplishedPanel, CompletePanel, PausePanel, FailPanel, CompleteSound, LoadingPanel,
//   LoadingImage, FailSound, ClickSound, RewardPanel, PlayerScr, HealthText, MusicText, SoundText,
//   TargetAssistText, MouseScr, SensitivitySlider, MusicFlag, SoundFlag, TargetAssistFlag,
//   HeadshotCount, CoinsPickUpCount, GrenadeCountText, GrenadeWeapon, TotalKillsText,
//   TotalKillsRewardText, TotalHeadshotText, TotalHeadshotRewardText, TotalCoinsPickText,
//   TotalCoinsPickTextReward, TotalRewardText, FireButton, Tick.
//   Operations: CompleteFunction, FailFunction, OnMissionAccomplishedPanel, OnCompletePanel,
//   SetCompleteReward, CloseRewardPanel, StartEvents, CompleteEvents, FailEvents,
//   OpenSniperGameLink, OpenMoreGames, Pause, Resume, SetSensitivity,
//   SetMusic, SetSound, SetTargetAssist, AutoFireWork, Next, Retry, Home, ThisSceneOn, MenuSceneOn.
// EnemyCounter: LevelEnemies, TotalEnemies, RemainingEnemies, SelectedLevel, flag, EnemyCountText.
// Die: ObjectToOnAfterDeath, WaveFlag, WaveOfEnemy, AnimatorObject, CounterScr, Fatality;
//   DieFunction.
// TimerScr: TimeToDisplay, TimeText; DisplayTime.
// DestroyAfterSomeTime: Time; DestroyFun.
// PickupReward: RewardPrefab. AddReward: RewardName.
// FirebaseHandler: isFirebaseEnabled.

namespace game {

void registerMissionTypes();

}  // namespace game
