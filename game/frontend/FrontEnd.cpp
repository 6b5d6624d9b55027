/*
 * Chooses between the two menus and passes the choice on to the start-up scene and the settings
 * panels. The choice comes from a value held in memory for this run, or from the stored setting
 * when there is none.
 */
#include "game/frontend/FrontEnd.h"

#include <string>

#include "engine/core/TypeRegistry.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Text.h"
#include "game/monetisation/AdsManager.h"

namespace game {

using namespace engine;

namespace {
// Empty means the run made no choice of its own; it lasts only as long as the process.
std::optional<FrontEnd> gRunChoice;
}  // namespace

// Matches exactly, so "Campaign" gives nullopt and the caller picks the fallback.
std::optional<FrontEnd> parseFrontEnd(std::string_view name) {
    if (name == "campaign") return FrontEnd::Campaign;
    if (name == "chapter") return FrontEnd::Chapter;
    return std::nullopt;
}

std::string_view frontEndName(FrontEnd f) {
    return f == FrontEnd::Chapter ? "chapter" : "campaign";
}

std::string_view frontEndScene(FrontEnd f) {
    return f == FrontEnd::Chapter ? "ChapterMenu" : "Menu";
}

FrontEnd currentFrontEnd() {
    if (gRunChoice) return *gRunChoice;
    return parseFrontEnd(Prefs::GetString(kFrontEndKey)).value_or(FrontEnd::Campaign);
}

void setStoredFrontEnd(FrontEnd f) {
    Prefs::SetString(kFrontEndKey, frontEndName(f));
}

void setRunFrontEnd(std::optional<FrontEnd> f) {
    gRunChoice = f;
}

void FrontEndSetting::Start() {
    showState();
}

void FrontEndSetting::showState() {
    if (StateText)
        StateText->setText(currentFrontEnd() == FrontEnd::Chapter ? "CHAPTERS" : "CAMPAIGN");
}

// The text is refreshed last, after the run's choice is cleared, so that it shows the value just
// stored.
void FrontEndSetting::Toggle() {
    const FrontEnd stored =
        parseFrontEnd(Prefs::GetString(kFrontEndKey)).value_or(FrontEnd::Campaign);
    setStoredFrontEnd(stored == FrontEnd::Chapter ? FrontEnd::Campaign : FrontEnd::Chapter);
    setRunFrontEnd(std::nullopt);  // the player's choice now outranks the command line's
    showState();
}

void FrontEndChooser::Awake() {
    // Must happen before the advert manager reads its next scene name.
    if (Ads) Ads->NextSceneName = std::string(frontEndScene(currentFrontEnd()));
}

void registerFrontEndTypes() {
    TypeRegistry& r = TypeRegistry::instance();
    r.add<FrontEndSetting>("FrontEndSetting", [](TypeBuilder<FrontEndSetting>& b) {
        b.field("StateText", &FrontEndSetting::StateText).op("Toggle", &FrontEndSetting::Toggle);
    });
    r.add<FrontEndChooser>("FrontEndChooser", [](TypeBuilder<FrontEndChooser>& b) {
        b.field("Ads", &FrontEndChooser::Ads);
    });
}

}  // namespace game
