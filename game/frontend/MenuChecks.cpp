/*
 * Two checks walk the components of a scene description and append what they find to the caller's
 * problem list, leaving the scene itself unchanged. Each first looks up its menu type in the
 * registry and does nothing when that type is not registered. The rest is matching: array lengths
 * against the counts the menu shows, ownership keys against list positions, and the arguments of
 * event bindings against episode scenes. The build list lying next to the scene file decides
 * whether an episode's scene counts as present.
 */
#include "game/frontend/MenuChecks.h"

#include <filesystem>
#include <set>
#include <string>

#include "engine/data/BuildList.h"
#include "game/frontend/MenuManager.h"
#include "game/frontend/MenuScr.h"

namespace game {

using namespace engine;

namespace {

// Appends one problem. A negative object index stands for no object and leaves the path empty; the
// strings are taken by value so that they can be moved into the record.
void add(AssetProblems& problems, const SceneDescription& d, ProblemSeverity severity, int object,
         std::string component, std::string field, std::string message) {
    AssetProblem p;
    p.severity = severity;
    p.file = d.file;
    p.objectPath = object >= 0 ? d.pathOf(object) : std::string{};
    p.component = std::move(component);
    p.field = std::move(field);
    p.message = std::move(message);
    problems.push_back(std::move(p));
}

// A field the component does not have counts as zero elements, so an absent array is reported just
// like one that is too short.
std::size_t elementCount(const ComponentDesc& c, std::string_view field) {
    const FieldValue* v = c.find(field);
    return v ? v->elements.size() : 0;
}

// The build list beside the scene file (assets/scenes/build.json), or none.
BuildList buildListBeside(const SceneDescription& d) {
    AssetProblems ignored;  // the validator reports the build list's own problems
    const std::filesystem::path file = std::filesystem::path(d.file).parent_path() / "build.json";
    // The error_code overload keeps a failed file lookup from throwing; the failure then reads as
    // "no file" and gives the default build list.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return {};
    return BuildList::loadFile(file, ignored);
}

}  // namespace

// Works in two passes: the first finds the menu and measures its arrays, the second follows the
// event bindings of all components, since mission buttons are separate components from the menu.
void checkMenuScene(const SceneDescription& d, AssetProblems& problems) {
    const TypeInfo* menuType = TypeRegistry::instance().find("MenuScr");
    if (!menuType) return;
    bool hasMenu = false;
    for (int o = 0; o < static_cast<int>(d.objects.size()); ++o) {
        for (const ComponentDesc& c : d.objects[static_cast<std::size_t>(o)].components) {
            // Components without a resolved type are skipped. isA also accepts types derived from
            // MenuScr.
            if (!c.type || !c.type->isA(*menuType)) continue;
            hasMenu = true;
            if (elementCount(c, "LoadingTips") < static_cast<std::size_t>(MenuScr::kShownTips))
                add(problems, d, ProblemSeverity::Warning, o, "MenuScr", "LoadingTips",
                    "fewer than " + std::to_string(MenuScr::kShownTips) +
                        " loading tips: a player sees the same few every load");
            // Each short array gets its own warning, so one menu can raise up to eight here.
            for (const char* field :
                 {"Guns", "GunPricesForCoins", "GunType", "GunName", "DamageValues",
                  "FireRateValues", "ClipSizeValues", "ReloadTimeValues"})
                if (elementCount(c, field) < static_cast<std::size_t>(MenuScr::kGunCount))
                    add(problems, d, ProblemSeverity::Warning, o, "MenuScr", field,
                        "fewer than " + std::to_string(MenuScr::kGunCount) +
                            " entries: the store shows twelve guns");
        }
    }
    // The second pass looks at components of every type, so this return is what limits it to
    // scenes that hold a menu.
    if (!hasMenu) return;

    // Every episode that a mission button starts needs its gameplay scene.
    const BuildList list = buildListBeside(d);
    // Limits the warning to one for each missing scene: if six buttons start Episode3 and its
    // scene is absent, only the first is reported. Bad episode names bypass the set, so each such
    // binding gets its own error.
    std::set<std::string> reported;
    for (int o = 0; o < static_cast<int>(d.objects.size()); ++o) {
        for (const ComponentDesc& c : d.objects[static_cast<std::size_t>(o)].components) {
            if (!c.type) continue;
            for (const FieldValue& v : c.fields) {
                if (c.fieldInfo(v).kind != FieldKind::Event) continue;
                for (const ElementValue& e : v.elements) {
                    // get_if gives null when the element holds something other than bindings, and
                    // that element is skipped.
                    const auto* bindings = std::get_if<std::vector<BindingDesc>>(&e);
                    if (!bindings) continue;
                    for (const BindingDesc& b : *bindings) {
                        if (b.operation != "SelectEpisodeName") continue;
                        // An argument that is not a string is carried on as an empty name instead
                        // of being skipped.
                        const auto* name = std::get_if<std::string>(&b.argument);
                        const std::string episode = name ? *name : std::string{};
                        const std::string scene = MenuScr::gameplaySceneOf(episode);
                        if (scene.empty()) {
                            add(problems, d, ProblemSeverity::Error, o, c.type->name,
                                c.fieldInfo(v).name,
                                "SelectEpisodeName passes '" + episode +
                                    "', which is no episode (Episode1 to Episode4)");
                        } else if (list.indexOf(scene) < 0 && reported.insert(scene).second) {
                            add(problems, d, ProblemSeverity::Warning, o, c.type->name,
                                c.fieldInfo(v).name,
                                "missing scene '" + scene + "': " + episode +
                                    "'s missions cannot be played until it is in the build list");
                        }
                    }
                }
            }
        }
    }
}

}  // namespace game

namespace game {

// The chapter menu: every gun record's ownership key is its own gun index (else a purchase would
// charge without unlocking), and every chapter button opens a chapter whose scene is in the
// build.
void checkChapterMenuScene(const SceneDescription& d, AssetProblems& problems) {
    // The type only has to be registered: the chapter button part below runs even for a scene that
    // has no MenuManager component.
    const TypeInfo* managerType = TypeRegistry::instance().find("MenuManager");
    if (!managerType) return;
    const BuildList list = buildListBeside(d);
    for (int o = 0; o < static_cast<int>(d.objects.size()); ++o) {
        for (const ComponentDesc& c : d.objects[static_cast<std::size_t>(o)].components) {
            if (c.type && c.type->isA(*managerType)) {
                // The loop condition tests guns as well, so a manager without this field simply
                // has no entries to check.
                const FieldValue* guns = c.find("GunsBtns");
                for (std::size_t i = 0; guns && i < guns->elements.size(); ++i) {
                    const auto* link = std::get_if<ObjectLink>(&guns->elements[i]);
                    // An empty entry is passed over but still uses up its index, so the guns after
                    // it keep their own numbers.
                    if (!link || link->isNull()) continue;
                    const ObjectDesc& button = d.objects[static_cast<std::size_t>(link->object)];
                    const ComponentDesc* record = button.findComponent("GunSpecs");
                    const FieldValue* key = record ? record->find("GunBoughtStr") : nullptr;
                    // Stays null when the record, the field, its first element or a string value
                    // is missing; all of these end in the same error below.
                    const auto* text = key && !key->elements.empty()
                                           ? std::get_if<std::string>(&key->elements[0])
                                           : nullptr;
                    // The comparison is on text because GunSpecs appends the text to its key as it
                    // stands: entry 3 needs exactly "3", and "03" would name a different key. The
                    // error is placed on the button, not on the manager.
                    if (!record || !text || *text != std::to_string(i))
                        add(problems, d, ProblemSeverity::Error, link->object, "GunSpecs",
                            "GunBoughtStr",
                            "gun " + std::to_string(i) +
                                " of MenuManager.GunsBtns must have GunBoughtStr \"" +
                                std::to_string(i) +
                                "\", or buying it charges without unlocking it");
                }
            }
            // A chapter button whose chapter has no scene in this build.
            if (!c.type) continue;
            for (const FieldValue& v : c.fields) {
                if (c.fieldInfo(v).kind != FieldKind::Event) continue;
                for (const ElementValue& e : v.elements) {
                    const auto* bindings = std::get_if<std::vector<BindingDesc>>(&e);
                    if (!bindings) continue;
                    for (const BindingDesc& b : *bindings) {
                        if (b.operation != "Select_Chapter") continue;
                        const int* n = std::get_if<int>(&b.argument);
                        // Arguments that are not integers or lie outside 1 to kChapters are left
                        // unreported.
                        if (!n || *n < 1 || *n > MenuManager::kChapters) continue;
                        // Chapter 3 gives "Episode3". This must agree with kChapterScenes in
                        // MenuManager.cpp, which holds the names that are really loaded.
                        const std::string scene = "Episode" + std::to_string(*n);
                        // Nothing is remembered between buttons, so two buttons for the same
                        // missing chapter give two warnings.
                        if (list.indexOf(scene) < 0)
                            add(problems, d, ProblemSeverity::Warning, o, c.type->name,
                                c.fieldInfo(v).name,
                                "this chapter button opens chapter " + std::to_string(*n) +
                                    ", whose scene '" + scene +
                                    "' is not in the build list: its missions cannot be played "
                                    "yet");
                    }
                }
            }
        }
    }
}

}  // namespace game
