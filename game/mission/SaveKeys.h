#pragma once
// The settings store's schema: every key the game reads or writes, in one place. Components use
// these names and never spell a key themselves. A key never written reads as 0 or "".
//
//   key                              type    written by                    read by
//   Selected_Episode                 string  menus, on picking a mission   GameStat (progress,
//   events) Selected_Level                   int     menus; GameStat Next/Home     GameStat,
//   EnemyCounter Completed_Level_Of_Episode1..4   int     GameStat on completion        menus
//   (unlocking) Coins                            int     GameStat, daily reward, store menus, store
//   GunBought0, GunBought1, ...      int 1   stores                        stores, weapons
//   controller Selected_Gun                     int     menus                         menus,
//   weapons controller GunEquipped                      int     campaign menu campaign menu store
//   AutoFire                         int 0/1 menus; GameStat toggle        GameStat, player body
//   Grenades                         int     campaign menu (first run)     grenade weapon
//   Talent                           int     talents                       talents
//   FirstTimeInstall, FirstInstall   int 0/1 campaign menu, daily reward   the same
//   LastRewardOpen                   string  daily reward (tick count)     daily reward
//   RewardNumber                     int     daily reward                  daily reward
//   Rifle2Bought, Pistol1Bought,     int 1   daily reward                  nothing
//   MiniGun2Bought
//   Game Type                        int     nothing (always 0)            player body
//   Sensitivity                      int     PlayerSettings (the menu's    GameStat, PlayerSettings
//                                            and pause panel's sliders,    (tenths)
//                                            the settings screen)

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace game::keys {

inline constexpr std::string_view kSelectedEpisode = "Selected_Episode";
inline constexpr std::string_view kSelectedLevel = "Selected_Level";
inline constexpr std::string_view kCoins = "Coins";
inline constexpr std::string_view kSelectedGun = "Selected_Gun";
inline constexpr std::string_view kGunEquipped = "GunEquipped";
inline constexpr std::string_view kAutoFire = "AutoFire";
inline constexpr std::string_view kGrenades = "Grenades";
inline constexpr std::string_view kTalent = "Talent";
inline constexpr std::string_view kFirstTimeInstall = "FirstTimeInstall";
inline constexpr std::string_view kFirstInstall = "FirstInstall";
inline constexpr std::string_view kLastRewardOpen = "LastRewardOpen";
inline constexpr std::string_view kRewardNumber = "RewardNumber";
inline constexpr std::string_view kRifle2Bought = "Rifle2Bought";
inline constexpr std::string_view kPistol1Bought = "Pistol1Bought";
inline constexpr std::string_view kMiniGun2Bought = "MiniGun2Bought";
inline constexpr std::string_view kGameType = "Game Type";
// The mouse look's sensitivity in tenths, as the menu's and the mission's sliders last set it;
// never written (0): the kit's own.
inline constexpr std::string_view kSensitivity = "Sensitivity";

// The four episodes, in the order every reader compares them.
inline constexpr int kEpisodeCount = 4;
inline constexpr std::array<std::string_view, kEpisodeCount> kEpisodeNames = {
    "Episode1", "Episode2", "Episode3", "Episode4"};
inline constexpr std::array<std::string_view, kEpisodeCount> kCompletedLevelKeys = {
    "Completed_Level_Of_Episode1", "Completed_Level_Of_Episode2", "Completed_Level_Of_Episode3",
    "Completed_Level_Of_Episode4"};

// 1..4 for an exact episode name; nothing for any other text, the empty string included.
inline std::optional<int> episodeNumber(std::string_view episodeName) {
    for (int i = 0; i < kEpisodeCount; ++i)
        if (kEpisodeNames[static_cast<std::size_t>(i)] == episodeName) return i + 1;
    return std::nullopt;
}

// "Completed_Level_Of_Episode" + n for n in 1..4.
inline std::string_view completedLevelKey(int episode) {
    return kCompletedLevelKeys[static_cast<std::size_t>(episode - 1)];
}

// "GunBought" + n, n as plain decimal (no sign, no leading zeros).
inline std::string gunBoughtKey(unsigned n) { return "GunBought" + std::to_string(n); }

}  // namespace game::keys
