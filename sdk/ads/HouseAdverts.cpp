/*
 * Reads the house adverts from JSON into a HouseInventory and picks out those that fit a format.
 * loadFile() reads the file and hands its text to parse(), which walks the "adverts" array and
 * lets a Reader check and copy the fields of each entry. The first problem writes one line to the
 * caller's error text and ends the parse. The result replaces the caller's inventory only when the
 * whole text was accepted, so a failed load leaves the earlier adverts in place.
 */
#include "sdk/ads/HouseAdverts.h"

#include <fstream>
#include <sstream>

#include "sdk/ads/JsonReader.h"

namespace sdk::ads {

bool HouseAdvert::servesFormat(AdFormat format) const {
    switch (format) {
        case AdFormat::Banner:
            return banner;
        case AdFormat::Interstitial:
            return interstitial;
        case AdFormat::Video:
            return video;
    }
    return false;
}

HouseInventory HouseInventory::builtIn() {
    HouseInventory inv;
    HouseAdvert a;
    a.id = "builtin";
    a.title = "Sortie";
    a.body = "Thanks for playing!";
    a.action = "OK";
    // One advert with all three flags set is enough for forFormat() to find something for each
    // format. Its url stays empty and its colours keep their defaults.
    a.banner = a.interstitial = a.video = true;
    inv.adverts_.push_back(a);
    return inv;
}

namespace {

// Holds references only, so the display name and the error text must outlive it; parse() keeps it
// as a local for that reason.
struct Reader {
    const std::string& where;  // the file
    std::string& error;

    // The result is false in all cases, so a check can report and fail in one return statement.
    bool problem(const std::string& place, const std::string& what) {
        error = where + ": " + place + ": " + what;
        return false;
    }

    // An absent optional field leaves `out` at its default, but a present one must be a string
    // even when optional: "url": null in the first advert gives "adverts[0].url: expected a
    // string, got null". Empty text is refused for required fields only.
    bool text(const json::Value& advert, const std::string& place, const char* key,
              std::string& out, bool required) {
        const json::Value* v = json::find(advert, key);
        if (!v)
            return required ? problem(place, std::string("missing \"") + key + "\" (a string)")
                            : true;
        if (!v->is_string())
            return problem(place + "." + key,
                           std::string("expected a string, got ") + json::typeName(*v));
        const std::string& s = v->get_ref<const std::string&>();
        if (required && s.empty()) return problem(place + "." + key, "expected a non-empty string");
        out = s;
        return true;
    }

    bool colour(const json::Value& advert, const std::string& place, const char* key,
                engine::Color& out) {
        const json::Value* v = json::find(advert, key);
        if (!v) return true;
        std::string at = place + "." + key;
        if (!v->is_array() || v->size() < 3 || v->size() > 4)
            return problem(at, "expected [r, g, b] or [r, g, b, a] with numbers in 0..1");
        // A three-number colour writes indices 0 to 2 and leaves alpha as this initialiser set it,
        // not as the advert's default colour had it.
        engine::Color c{1.0f};
        for (std::size_t i = 0; i < v->size(); ++i) {
            const json::Value& n = (*v)[i];
            // An entry that is not a number becomes -1, so the range test below refuses it along
            // with numbers outside 0..1.
            const double d = n.is_number() ? n.get<double>() : -1.0;
            if (d < 0.0 || d > 1.0)
                return problem(at, "expected [r, g, b] or [r, g, b, a] with numbers in 0..1");
            c[static_cast<int>(i)] = static_cast<float>(d);
        }
        out = c;
        return true;
    }

    // Sets one flag per listed format; a repeated name just sets its flag again. An entry that is
    // not a string equals none of the three names and ends in the error branch.
    bool formats(const json::Value& advert, const std::string& place, HouseAdvert& out) {
        const json::Value* v = json::find(advert, "formats");
        std::string at = place + ".formats";
        if (!v)
            return problem(
                place, "missing \"formats\" (an array of \"banner\", \"interstitial\", \"video\")");
        if (!v->is_array() || v->empty())
            return problem(at,
                           "expected a non-empty array of \"banner\", \"interstitial\", \"video\"");
        for (const json::Value& f : *v) {
            if (f == "banner")
                out.banner = true;
            else if (f == "interstitial")
                out.interstitial = true;
            else if (f == "video")
                out.video = true;
            else
                return problem(at, "expected only \"banner\", \"interstitial\" or \"video\"");
        }
        return true;
    }
};

}  // namespace

bool HouseInventory::parse(const std::string& text, const std::string& displayName,
                           HouseInventory& out, std::string& error) {
    json::Value root;
    std::string jsonError;
    if (!json::parse(text, root, jsonError)) {
        error = displayName + ": " + jsonError;
        return false;
    }
    Reader r{displayName, error};
    if (!root.is_object()) return r.problem("top level", "expected an object");
    const json::Value* list = json::find(root, "adverts");
    if (!list || !list->is_array())
        return r.problem("top level", "expected \"adverts\": an array of adverts");

    // Filled apart from `out`, so the early returns below leave the caller's inventory untouched.
    HouseInventory inv;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const json::Value& a = (*list)[i];
        std::string place = "adverts[" + std::to_string(i) + "]";
        if (!a.is_object()) return r.problem(place, "expected an object");
        HouseAdvert advert;
        // The chain stops at the first field that fails, so `error` describes that one problem and
        // is not overwritten by later fields.
        if (!r.text(a, place, "id", advert.id, true) ||
            !r.text(a, place, "title", advert.title, true) ||
            !r.text(a, place, "body", advert.body, false) ||
            !r.text(a, place, "action", advert.action, false) ||
            !r.text(a, place, "url", advert.url, false) ||
            !r.colour(a, place, "background", advert.background) ||
            !r.colour(a, place, "foreground", advert.foreground) ||
            !r.colour(a, place, "accent", advert.accent) || !r.formats(a, place, advert))
            return false;
        // Compares with the adverts accepted so far, so the later of two equal ids is the one
        // reported: if entries 0 and 2 share an id, the place is "adverts[2].id".
        for (const HouseAdvert& earlier : inv.adverts_)
            if (earlier.id == advert.id)
                return r.problem(place + ".id", "duplicate id \"" + advert.id + "\"");
        inv.adverts_.push_back(std::move(advert));
    }
    out = std::move(inv);
    return true;
}

bool HouseInventory::loadFile(const std::filesystem::path& file, HouseInventory& out,
                              std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    // An empty file yields empty text, which is not valid JSON, so parse() refuses it with a
    // message.
    text << in.rdbuf();
    return parse(text.str(), file.string(), out, error);
}

// The pointers lead into adverts_, so they are good only while this inventory lives and is not
// assigned to. Do not call this on a temporary such as the result of builtIn().
std::vector<const HouseAdvert*> HouseInventory::forFormat(AdFormat format) const {
    std::vector<const HouseAdvert*> out;
    for (const HouseAdvert& a : adverts_)
        if (a.servesFormat(format)) out.push_back(&a);
    return out;
}

}  // namespace sdk::ads
