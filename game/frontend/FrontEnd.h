#pragma once
// Which front end the game starts in: the campaign menu ("Menu", the default) or the chapter menu
// ("ChapterMenu"). Both play the same campaign on the same saved progress. The choice is a
// setting of our own ("FrontEnd": "campaign" or "chapter"), switched in either menu's settings
// panel; a run may choose for itself without storing it (`sortie play --front-end`).

#include <optional>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}

namespace game {

class AdsManager;

enum class FrontEnd { Campaign, Chapter };

inline constexpr std::string_view kFrontEndKey = "FrontEnd";

std::optional<FrontEnd> parseFrontEnd(std::string_view name);  // "campaign", "chapter"
std::string_view frontEndName(FrontEnd f);
std::string_view frontEndScene(FrontEnd f);  // "Menu", "ChapterMenu"

// The front end of this run: the run's own choice if it made one, else the stored setting, else
// the campaign menu. An unknown stored value counts as the campaign menu.
FrontEnd currentFrontEnd();
void setStoredFrontEnd(FrontEnd f);
// The run's own choice (the command line), never stored; nullopt clears it.
void setRunFrontEnd(std::optional<FrontEnd> f);

// The settings panels' switch: shows the stored front end and flips it.
class FrontEndSetting : public engine::Behaviour {
public:
    engine::Ref<engine::Text> StateText;  // "CAMPAIGN" or "CHAPTERS"

    void Start() override;
    void Toggle();

private:
    void showState();
};

// In the start-up scene, before the advert manager: points its next scene at the chosen menu.
class FrontEndChooser : public engine::Behaviour {
public:
    engine::Ref<AdsManager> Ads;

    void Awake() override;
};

void registerFrontEndTypes();

}  // namespace game
