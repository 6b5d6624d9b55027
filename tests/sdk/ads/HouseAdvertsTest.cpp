/*
 * Checks the house advert inventory, first as parsed JSON and then as the source the ad device
 * serves from. The parsing tests cover the shipped file, the exact wording of each error and the
 * rule that a failed parse leaves the inventory untouched. The device test loads adverts one after
 * another and compares their ids to check the rotation, then tries a file that can't be read.
 */
#include <gtest/gtest.h>

#include <set>

#include "AdTestSupport.h"
#include "engine/platform/Platform.h"
#include "sdk/ads/HouseAdverts.h"

namespace adstest {
namespace {

TEST(HouseAdverts, TheShippedInventoryServesEveryFormat) {
    HouseInventory inv;
    std::string error;
    ASSERT_TRUE(HouseInventory::loadFile(
        std::string(SORTIE_SOURCE_DIR) + "/assets/ads/inventory.json", inv, error))
        << error;
    for (AdFormat f : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Video}) {
        auto list = inv.forFormat(f);
        // At least two per format, so that consecutive loads of one format can serve different
        // adverts.
        EXPECT_GE(list.size(), 2u) << adFormatName(f);
        for (const HouseAdvert* a : list) {
            EXPECT_FALSE(a->title.empty()) << a->id;
            EXPECT_TRUE(a->url.empty() || engine::Platform::isOpenableUrl(a->url)) << a->id;
        }
    }
}

TEST(HouseAdverts, ProblemsNameThePlaceAndWhatWasExpected) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Each text breaks one rule, and the message must match to the letter. The first text is 13
    // characters long, so its end is reported at column 14; in the accent case the 2 lies outside
    // 0..1.
    const Case cases[] = {
        {"{\"adverts\": [",
         "ads.json: line 1, column 14: syntax error while parsing value - unexpected end of input; "
         "expected '[', '{', or a literal"},
        {"[]", "ads.json: top level: expected an object"},
        {"{\"adverts\": {}}", "ads.json: top level: expected \"adverts\": an array of adverts"},
        {"{\"adverts\": [{\"title\": \"T\", \"formats\": [\"banner\"]}]}",
         "ads.json: adverts[0]: missing \"id\" (a string)"},
        {"{\"adverts\": [{\"id\": \"a\", \"title\": 3, \"formats\": [\"banner\"]}]}",
         "ads.json: adverts[0].title: expected a string, got a number"},
        {"{\"adverts\": [{\"id\": \"a\", \"title\": \"T\", \"formats\": [\"popup\"]}]}",
         "ads.json: adverts[0].formats: expected only \"banner\", \"interstitial\" or \"video\""},
        {"{\"adverts\": [{\"id\": \"a\", \"title\": \"T\", \"formats\": [\"banner\"], \"accent\": "
         "[1, 2, 0]}]}",
         "ads.json: adverts[0].accent: expected [r, g, b] or [r, g, b, a] with numbers in 0..1"},
        {"{\"adverts\": [{\"id\": \"a\", \"title\": \"T\", \"formats\": [\"banner\"]},"
         " {\"id\": \"a\", \"title\": \"U\", \"formats\": [\"video\"]}]}",
         "ads.json: adverts[1].id: duplicate id \"a\""},
    };
    for (const Case& c : cases) {
        // Starts from the built-in inventory, which holds one advert, so a parse that cleared or
        // partly filled it before failing would change the count.
        HouseInventory inv = HouseInventory::builtIn();
        std::string error;
        EXPECT_FALSE(HouseInventory::parse(c.text, "ads.json", inv, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(inv.adverts().size(), 1u) << "left as it was";
    }
}

TEST(HouseAdverts, JsonEscapesAndDeepNestingAreHandled) {
    HouseInventory inv;
    std::string error;
    ASSERT_TRUE(HouseInventory::parse(
        R"({"adverts": [{"id": "a", "title": "Caf\u00e9 \"Q\"\n", "formats": ["banner"]}]})", "x",
        inv, error))
        << error;
    EXPECT_EQ(inv.adverts()[0].title, "Caf\xc3\xa9 \"Q\"\n");
    // 200 unclosed brackets must be refused for their depth, not reported as an unexpected end of
    // input.
    std::string deep(200, '[');
    EXPECT_FALSE(HouseInventory::parse(deep, "x", inv, error));
    EXPECT_NE(error.find("less deeply nested"), std::string::npos) << error;
}

class HouseAdvertsOnDevice : public AdDeviceTest {};

TEST_F(HouseAdvertsOnDevice, LoadsTakeTheFormatsAdvertsInTurnAndABadFileKeepsTheOldOnes) {
    ASSERT_TRUE(
        device().loadInventory(std::string(SORTIE_SOURCE_DIR) + "/assets/ads/inventory.json"));
    AdNetwork::initialize("app");
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        // Lives for one round only, so its view is gone before the next banner loads and at(0) is
        // the current one.
        BannerView b("unit", AdSize::banner(), AdPosition::Top);
        b.loadAd(AdRequest{});
        seconds(1.0f);
        seen.push_back(device().views().at(0).advert.id);
    }
    auto banners = device().inventory().forFormat(AdFormat::Banner);
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], banners[i % banners.size()]->id);

    // Whatever the format, the player never sees the same advert twice in a row.
    device().settings().interstitialAutoCloseSeconds = 0.0f;
    // Starts empty, so the first comparison only requires that the advert has an id.
    std::string last;
    for (int i = 0; i < 12; ++i) {
        std::string id;
        // Rounds 0, 3, 6 and 9 show a banner and the others an interstitial, which covers changes
        // of format as well as two interstitials in a row.
        if (i % 3 == 0) {
            BannerView b("unit", AdSize::banner(), AdPosition::Top);
            b.loadAd(AdRequest{});
            seconds(1.0f);
            id = device().views().at(0).advert.id;
        } else {
            InterstitialAd ad("unit");
            ad.loadAd(AdRequest{});
            seconds(1.0f);
            ad.show();
            id = device().views().back().advert.id;
            // A shown interstitial stays up after its object is destroyed, so it has to be closed
            // here or it would still be on screen in the next round.
            device().closeFullScreen();
            seconds(0.1f);
        }
        EXPECT_NE(id, last) << "advert " << i;
        last = id;
    }

    std::size_t before = device().inventory().adverts().size();
    EXPECT_FALSE(device().loadInventory("/nonexistent/inventory.json"));
    EXPECT_EQ(device().inventory().adverts().size(), before);
}

}  // namespace
}  // namespace adstest
