// `sortie validate` on menu scenes: the shipped menu passes with its missing episodes reported,
// and a menu with too few tips or a bad episode name is caught.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/data/AssetValidator.h"
#include "engine/runtime/WorldServices.h"
#include "engine/ui/UiTypes.h"
#include "game/GameTypes.h"

namespace {

using namespace engine;

// No Game is built here, so the types are registered by hand before the validator runs. Each
// problem becomes one line of text, which lets the tests match severity, place and message as
// substrings.
std::vector<std::string> problemsOf(const std::filesystem::path& assets) {
    registerUiTypes();
    registerWorldTypes();
    game::registerGameTypes();
    std::vector<std::string> out;
    for (const AssetProblem& p : validateAssets(assets)) out.push_back(p.describe());
    return out;
}

// Both fragments must occur in the same line, so two different problems cannot combine into a
// false match.
bool hasLine(const std::vector<std::string>& lines, const std::string& a, const std::string& b) {
    for (const std::string& l : lines)
        if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) return true;
    return false;
}

TEST(MenuChecks, TheShippedMenuReportsEpisodesWithoutAGameplaySceneAsMissing) {
    const auto problems = problemsOf(std::filesystem::path(SORTIE_SOURCE_DIR) / "assets");
    for (int n = 2; n <= 4; ++n)
        EXPECT_TRUE(hasLine(problems, "warning",
                            "missing scene 'GamePlayEpisode" + std::to_string(n) + "'"))
            << n;
    // The closing quote ends the scene name, so a longer name such as GamePlayEpisode10 would not
    // match.
    EXPECT_FALSE(hasLine(problems, "Menu.scene.json", "GamePlayEpisode1'"));
    EXPECT_FALSE(hasLine(problems, "Menu.scene.json", "LoadingTips"));
    // A line without the word "warning" fails here. An empty list would pass this loop, but the
    // three expected warnings above rule that out.
    for (const std::string& p : problems) EXPECT_NE(p.find("warning"), std::string::npos) << p;
}

TEST(MenuChecks, FewTipsAndAnEpisodeNameThatIsNoneAreReported) {
    const auto problems = problemsOf(std::filesystem::path(SORTIE_SOURCE_DIR) /
                                     "tests/game/frontend/fixtures/checks");
    EXPECT_TRUE(
        hasLine(problems, "warning: Menu: MenuScr.LoadingTips", "fewer than 4 loading tips"));
    // The fixture's name differs from the valid "Episode1" only in the case of its first letter.
    EXPECT_TRUE(hasLine(problems, "Canvas/Mission: Button.onClick",
                        "passes 'episode1', which is no episode"));
    EXPECT_TRUE(hasLine(problems, "MenuScr.Guns", "fewer than 12"));
}

}  // namespace
