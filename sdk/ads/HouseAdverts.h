#pragma once
// Our own adverts, served by both ad platforms in place of a remote ad server: a few made-up
// promotions for our other games, read from assets/ads/inventory.json.
//
// File format:
//   {"adverts": [{"id": "...", "title": "...", "body": "...", "action": "...", "url": "...",
//                 "background": [r, g, b, a], "foreground": [r, g, b, a], "accent": [r, g, b, a],
//                 "formats": ["banner", "interstitial", "video"]}, ...]}
// "id", "title" and "formats" are required; colours are linear 0..1 (alpha may be left out);
// "url" is optional (an advert without one opens nothing when clicked).

#include <filesystem>
#include <string>
#include <vector>

#include "engine/math/Types.h"
#include "sdk/ads/AdTypes.h"

namespace sdk::ads {

struct HouseAdvert {
    std::string id;
    std::string title;
    std::string body;
    std::string action;  // the button text, e.g. "Play free"
    std::string url;     // opened when the player clicks the advert; may be empty
    engine::Color background{0.1f, 0.1f, 0.12f, 1.0f};
    engine::Color foreground{1.0f};
    engine::Color accent{1.0f, 0.75f, 0.1f, 1.0f};
    bool banner = false;  // formats it may be shown in
    bool interstitial = false;
    bool video = false;

    bool servesFormat(AdFormat format) const;
};

class HouseInventory {
public:
    // One advert of each format, for runs without the file.
    static HouseInventory builtIn();
    // Parses the text; on a problem returns false and sets `error` to one line naming the
    // place (`displayName`, the advert's position and the field) and what was expected.
    static bool parse(const std::string& text, const std::string& displayName, HouseInventory& out,
                      std::string& error);
    static bool loadFile(const std::filesystem::path& file, HouseInventory& out,
                         std::string& error);

    const std::vector<HouseAdvert>& adverts() const { return adverts_; }
    // The adverts that serve `format`, in file order (may be none).
    std::vector<const HouseAdvert*> forFormat(AdFormat format) const;

private:
    std::vector<HouseAdvert> adverts_;
};

}  // namespace sdk::ads
