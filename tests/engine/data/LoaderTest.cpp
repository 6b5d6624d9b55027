/*
 * Checks that scene and prefab files become the right objects, and that bad ones are refused with
 * a usable message. Loading has two stages: parsing turns text into a SceneDescription and
 * collects problems, then instantiateScene builds objects in the world if the description is good.
 * The first tests load fixture files and inspect values, references, overrides, templates and the
 * order of waking. The later ones feed a table of faulty texts through an in-memory reader, or
 * place awkward files on disk, and compare the file, object path, component, field and message of
 * the problem reported.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <deque>
#include <fstream>

#include <glm/gtc/epsilon.hpp>
#include <map>

#include "DataTestTypes.h"
#include "engine/core/AssetPath.h"
#include "engine/data/SceneLoader.h"
#include "engine/math/Math.h"
#include "tests/support/TestSupport.h"

namespace datatest {
namespace {

// Compares number by number, so each of the three may differ by less than 0.0001; angles go
// through a quaternion and come back slightly changed.
bool near(const Vec3& a, const Vec3& b) {
    return glm::all(glm::epsilonEqual(a, b, 1e-4f));
}

class Loader : public ::testing::Test {
protected:
    void SetUp() override {
        registerDataTestTypes();
        journal().clear();
    }

    // Problems are added to the fixture's list, which lasts for the whole test, so a test with
    // several loads sees them together.
    SceneDescription parseFixture(const std::string& scene) {
        return parseSceneFile(fixturesRoot() + "/scenes/" + scene + ".scene.json", problems);
    }

    std::vector<GameObject*> load(const std::string& scene) {
        const SceneDescription d = parseFixture(scene);
        // Has to be EXPECT: the ASSERT macros return without a value, which a function returning a
        // vector cannot do. The roots are handed back either way, so callers check their number
        // before indexing.
        EXPECT_TRUE(d.ok) << summarizeProblems(problems);
        std::vector<GameObject*> roots;
        EXPECT_TRUE(instantiateScene(world, d, problems, &roots));
        return roots;
    }

    World world;
    AssetProblems problems;
};

TEST_F(Loader, EveryFieldKindArrivesFromTheFile) {
    const auto roots = load("Everything");
    ASSERT_EQ(roots.size(), 4u);
    GameObject& scripts = *roots[0];
    EXPECT_EQ(scripts.name(), "Scripts");
    EXPECT_EQ(scripts.tag(), "GameController");
    EXPECT_EQ(scripts.layer(), 5);
    EXPECT_TRUE(near(scripts.transform().localPosition(), {1, 2, 3}));
    EXPECT_TRUE(near(scripts.transform().localEulerAngles(), {0, 90, 0}));
    EXPECT_TRUE(near(scripts.transform().localScale(), {2, 2, 2}));

    // The Hud is switched off in the file, so it is looked up by path, which also reaches inactive
    // objects.
    GameObject* hud = world.findPath("Hud");
    ASSERT_NE(hud, nullptr);
    EXPECT_FALSE(hud->activeSelf());
    auto* e = scripts.getComponent<Everything>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->count, 42);
    EXPECT_FLOAT_EQ(e->speed, 2.5f);
    EXPECT_TRUE(e->on);
    EXPECT_EQ(e->text, "hello");
    EXPECT_EQ(e->uv, Vec2(0.25f, 0.75f));
    EXPECT_EQ(e->offset, Vec3(1, -2, 3));
    EXPECT_EQ(e->plane, Vec4(0, 1, 0, 4));
    // A colour channel arrives as its byte divided by 255: 128 becomes about 0.502, for alpha just
    // as for green.
    EXPECT_TRUE(
        glm::all(glm::epsilonEqual(e->tint, Vec4(1.0f, 128 / 255.0f, 0.0f, 128 / 255.0f), 1e-6f)));
    // Compared as angles, because a quaternion and its negative stand for the same rotation and a
    // direct comparison could fail for no reason.
    EXPECT_TRUE(near(math::toEuler(e->turn), {0, 90, 0}));
    EXPECT_EQ(e->mood, Mood::Panic);

    EXPECT_EQ(e->other.get(), hud);
    EXPECT_EQ(e->anchor.get(), &world.findPath("Hud/Bar")->transform());
    EXPECT_EQ(e->target.get(), hud->getComponent<LoudTarget>());  // named component, a derived type
    EXPECT_EQ(e->numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(e->words, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(e->others.size(), 3u);
    EXPECT_EQ(e->others[0].get(), &scripts);
    // An empty reference keeps its place in the list, so the entries after it do not move up.
    EXPECT_FALSE(e->others[1]);
    EXPECT_EQ(e->others[2].get(),
              world.findPath("Panel/OkButton/Label"));  // a child inside an instance
    ASSERT_EQ(e->targets.size(), 2u);
    EXPECT_EQ(e->targets[0].get(),
              hud->getComponents<Target>()[0]);  // first Target (or derived) on it
    EXPECT_EQ(e->targets[1].get(), world.findPath("Second")->getComponent<Target>());
    EXPECT_EQ(e->points, (std::vector<Vec3>{{0, 0, 0}, {1, 1, 1}}));

    // Bound operations carry their arguments; the one without takes the event's value.
    ASSERT_EQ(e->onUse.bindings.size(), 5u);
    // The value passed here is true, and it must reach just the binding without an argument, which
    // sets flag. The others show their own values: level 3, volume 0.5 and the text "hi".
    e->onUse.invoke(Value{true});
    auto* hudTarget = hud->getComponents<Target>()[0];
    EXPECT_EQ(hudTarget->level, 3);
    EXPECT_FLOAT_EQ(hudTarget->volume, 0.5f);
    EXPECT_EQ(hudTarget->said, "hi");
    EXPECT_TRUE(hudTarget->flag);
    // Ping takes no argument; it must be called once even though the event carries a value.
    EXPECT_EQ(hudTarget->pings, 1);

    auto* loud = hud->getComponent<LoudTarget>();
    EXPECT_EQ(loud->label, "loud");
    EXPECT_EQ(loud->loudness, 12);
    EXPECT_EQ(world.findPath("Hud/Bar")->getComponent<Marker>()->value, 9);
}

TEST_F(Loader, SceneSettingsAreKeptForOtherSystems) {
    const SceneDescription d = parseFixture("Everything");
    ASSERT_TRUE(d.ok) << summarizeProblems(problems);
    EXPECT_EQ(d.sceneName, "Everything");
    // A dot in the key steps into a nested object of the settings.
    EXPECT_DOUBLE_EQ(d.settings.number("navigation.agentRadius"), 0.4);
    EXPECT_TRUE(d.settings.boolean("navigation.bake"));
    EXPECT_EQ(d.settings.string("music"), "calm");
    EXPECT_FALSE(d.settings.has("navigation.cellSize"));
    // The second argument comes back unchanged when the key is missing, so an exact comparison is
    // right here.
    EXPECT_EQ(d.settings.number("navigation.cellSize", 0.3), 0.3);
}

TEST_F(Loader, PrefabInstancesTakeOverridesAndKeepTheirReferencesInside) {
    load("Everything");
    GameObject* panel = world.findPath("Panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(near(panel->transform().localPosition(), {0, 1, 0}));
    EXPECT_EQ(panel->getComponent<Everything>()->text,
              "panel");  // scene override over the prefab's value

    GameObject* ok = world.findPath("Panel/OkButton");
    GameObject* okLabel = world.findPath("Panel/OkButton/Label");
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(okLabel, nullptr);
    EXPECT_EQ(ok->getComponent<Everything>()->count, 2);   // nested override, in Panel
    // The override is written in the scene but aims at a prefab nested inside Panel, so it has to
    // pass through two levels.
    EXPECT_EQ(ok->getComponent<Target>()->label, "okay");  // scene override into the nested prefab
    EXPECT_EQ(okLabel->getComponent<Marker>()->value, 7);
    EXPECT_FALSE(okLabel->activeSelf());
    // The panel's references to its own button name this instance's objects.
    const auto& others = panel->getComponent<Everything>()->others;
    ASSERT_EQ(others.size(), 2u);
    EXPECT_EQ(others[0].get(), ok);
    EXPECT_EQ(others[1].get(), okLabel);
    // Extra children of an instance come after the prefab's own.
    ASSERT_EQ(panel->transform().childCount(), 2);
    // The prefab's own child has index 0, so the one added by the scene is at 1.
    EXPECT_EQ(panel->transform().child(1)->gameObject().name(), "Extra");

    // Each instance of Button points at its own label and its own Target.
    GameObject* second = world.findPath("Second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->tag(), "Player");
    auto* se = second->getComponent<Everything>();
    // Second and OkButton come from the same prefab. The count of 1 here against 2 there, and the
    // label "button" against "okay", show that overrides change one instance and never the prefab
    // that the next one is made from.
    EXPECT_EQ(se->count, 1);
    EXPECT_EQ(se->other.get(), world.findPath("Second/Label"));
    EXPECT_EQ(se->target.get(), second->getComponent<Target>());
    EXPECT_EQ(ok->getComponent<Everything>()->other.get(), okLabel);
    EXPECT_EQ(second->getComponent<Target>()->label, "button");
}

TEST_F(Loader, PrefabTemplatesAreUnbornAndInstantiateCopiesThem) {
    load("Everything");
    auto* spawner = world.findPath("Scripts")->getComponent<Spawner>();
    ASSERT_NE(spawner, nullptr);
    EXPECT_FALSE(spawner->enabled());
    GameObject* tmpl = spawner->prefab.get();
    ASSERT_NE(tmpl, nullptr);
    EXPECT_FALSE(tmpl->isLive());
    EXPECT_EQ(tmpl->name(), "ClickSound");
    EXPECT_EQ(world.find("ClickSound"), nullptr);
    // Passing true widens the search to inactive objects, so a template missing from the result is
    // left out for being unborn and not for being inactive.
    EXPECT_EQ(world.findObjectsOfType<Target>(true).size(), 4u);  // templates are not found either
    EXPECT_EQ(spawner->prefabTarget.get(), tmpl->getComponent<Target>());  // the same one template
    // Equality with end() means that the entry was not found: loading a template must not wake it.
    EXPECT_EQ(journal().end(), std::find(journal().begin(), journal().end(), "click.Awake"));

    GameObject& copy = world.instantiate(*tmpl, Vec3(5, 0, 0), kQuatIdentity);
    EXPECT_TRUE(copy.isLive());
    auto* ce = copy.getComponent<Everything>();
    EXPECT_EQ(ce->target.get(),
              copy.getComponent<Target>());  // references inside the template remapped
    EXPECT_EQ(ce->other.get(), &copy.transform().child(0)->gameObject());
    // Exactly one entry: the copy has woken, and making it did not wake the template along with
    // it.
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "click.Awake"), 1);

    // Tools and code get the very same template.
    EXPECT_EQ(prefabTemplate(world, fixturesRoot(), "prefabs/ClickSound.prefab.json", problems),
              tmpl);
}

TEST_F(Loader, TemplatesOutliveTheSceneForKeptObjects) {
    load("Everything");
    GameObject* scripts = world.findPath("Scripts");
    // Keeps Scripts through unloadScene, and with it a Spawner that still refers to the template.
    world.dontDestroyOnLoad(*scripts);
    // The address is remembered so that the checks after the second load can tell the same
    // template from an equal one made anew.
    GameObject* tmpl = scripts->getComponent<Spawner>()->prefab.get();
    world.unloadScene();
    // Beta names the same prefab. Were templates thrown away with their scene, the kept Spawner's
    // reference would be empty; were they built again per load, the two spawners would hold
    // different ones.
    load("Beta");
    // A second load reuses the template, and the kept object's reference stays good.
    EXPECT_EQ(world.findPath("B2")->getComponent<Spawner>()->prefab.get(), tmpl);
    EXPECT_EQ(scripts->getComponent<Spawner>()->prefab.get(), tmpl);
    EXPECT_FALSE(tmpl->isLive());
}

TEST_F(Loader, ObjectsWakeInFileOrderAndStartBeforeTheFirstUpdate) {
    load("Alpha");
    // a2off is a disabled behaviour: it wakes with its object but is never enabled or started.
    const std::vector<std::string> awake = {"keeper.Awake", "keeper.OnEnable", "a1.Awake",
                                            "a1.OnEnable",  "a1child.Awake",   "a1child.OnEnable",
                                            "a2off.Awake",  "a2.Awake",        "a2.OnEnable"};
    // Awake and OnEnable of one behaviour come together, before the next behaviour wakes, and a
    // parent comes before its child.
    EXPECT_EQ(journal(), awake);
    journal().clear();
    world.stepFixed(kStep);
    // Start behaves differently from Awake: the whole scene starts before the first Update runs,
    // so an Update can rely on what any Start has set up. a2off appears in neither part.
    const std::vector<std::string> frame = {"keeper.Start",   "a1.Start",      "a1child.Start",
                                            "a2.Start",       "keeper.Update", "a1.Update",
                                            "a1child.Update", "a2.Update"};
    EXPECT_EQ(journal(), frame);
}

TEST_F(Loader, APrefabFileCanBePlacedStraightIntoTheWorld) {
    GameObject* parent = &world.createObject("Parent");
    // The parent is handed over at creation, so the new object can be found under Parent at once.
    GameObject* button = instantiatePrefabFile(
        world, fixturesRoot(), "prefabs/ui/Button.prefab.json", problems, &parent->transform());
    ASSERT_NE(button, nullptr) << summarizeProblems(problems);
    EXPECT_TRUE(button->isLive());
    EXPECT_EQ(world.findPath("Parent/Button/Label"), &button->transform().child(0)->gameObject());
    EXPECT_EQ(button->getComponent<Everything>()->other.get(),
              world.findPath("Parent/Button/Label"));
    // No step has run, so the behaviour is awake and enabled but has not started.
    EXPECT_EQ(journal(), (std::vector<std::string>{"button.Awake", "button.OnEnable"}));

    EXPECT_EQ(instantiatePrefabFile(world, fixturesRoot(), "prefabs/Bad.prefab.json", problems),
              nullptr);
    // Both calls report into the same list, so a size of 1 also proves that the good prefab added
    // nothing.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].field, "valu");
}

// ---------------------------------------------------------------- bad input

struct BadCase {
    // Also becomes part of the test's name, so no two cases may have the same one.
    const char* name;
    const char* scene;                           // text of scenes/Test.scene.json
    std::map<std::string, std::string> prefabs;  // more files, by asset path
    const char* file;                            // expected problem: file name ends with
    // Names from the root down, joined by slashes; empty when the problem belongs to the file as a
    // whole.
    const char* objectPath;
    const char* component;
    const char* field;
    const char* message;  // contained in the message
    // Zero means that the position is not checked; just the case of malformed JSON gives one.
    int line = 0;
    int column = 0;
};

const char* const kTestFile = "scenes/Test.scene.json";

// Takes the objects as text with commas between them, without the surrounding brackets.
std::string objectsScene(const std::string& objects) {
    return "{\"scene\": \"Test\", \"objects\": [" + objects + "]}";
}

// A hostile file: a chain of objects far deeper than any scene needs.
std::string deeplyNested(int depth) {
    // Opens as many objects as depth says, puts an empty one in the middle and closes them in
    // reverse, so the text is valid JSON and just its depth is at fault.
    std::string s;
    for (int i = 0; i < depth; ++i) s += R"({"name": "N", "children": [)";
    s += "{}";
    for (int i = 0; i < depth; ++i) s += "]}";
    return objectsScene(s);
}

// Gives the names of that many nested objects: nestedPath(3) is "N/N/N".
std::string nestedPath(int levels) {
    std::string path = "N";
    for (int i = 1; i < levels; ++i) path += "/N";
    return path;
}

// Each entry pairs a faulty text with the problem it must cause. The table is built anew by every
// call, and its strings are plain pointers, so texts put together here have to be stored somewhere
// that outlives the call.
std::vector<BadCase> badCases() {
    // Ends inside an open components list. inSlider puts the component text there and closes
    // everything, so a fault in it is expected at "Canvas/Panel/Slider".
    const std::string canvas =
        R"({"name": "Canvas", "children": [{"name": "Panel", "children": [{"name": "Slider", "id": "slider", "components": [)";
    // Adds two more roots for references to aim at: "plain" has no components, which makes a
    // component reference to it fail, and "hud" has a Target.
    auto inSlider = [&](const std::string& components) {
        return objectsScene(
            canvas + components +
            R"(]}]}]}, {"name": "Plain", "id": "plain"}, {"name": "Hud", "id": "hud", "components": [{"type": "Target"}]})");
    };
    // A deque does not move its elements when it grows at the end, so the pointers from c_str stay
    // good. In a vector, short strings would move with their buffer and leave the pointers
    // dangling.
    static std::deque<std::string> texts;  // never cleared: the table may be built more than once
    auto keep = [&](std::string s) { return texts.emplace_back(std::move(s)).c_str(); };
    // Shared by the override cases: the root has a Target, while the child Label has no component
    // at all, so "Label:Target.label" must fail on the child.
    const std::string button =
        R"({"prefab": {"name": "Button", "id": "b", "components": [{"type": "Target"}], "children": [{"name": "Label"}]}})";

    // In the first text the second comma after "A" is the 29th character of the third line,
    // counting from 1. The limits are tried just outside: mood 3 with indices 0 to 2, layer 40
    // with 0 to 31. 1e308 fits a double but not a float, whose largest value is about 3.4e38. The
    // deep text has 5000 levels, and the problem is expected at the 201st, the first beyond 200.
    // The prefab cycle is expected in B, where the reference leads back to A.
    return {
        {"malformed JSON",
         "{\n  \"scene\": \"Test\",\n  \"objects\": [ {\"name\": \"A\",, } ]\n}",
         {},
         kTestFile,
         "",
         "",
         "",
         "malformed JSON",
         3,
         29},
        {"unknown component type",
         keep(inSlider(R"({"type": "Slidr"})")),
         {},
         kTestFile,
         "Canvas/Panel/Slider",
         "Slidr",
         "",
         "unknown component type"},
        {"unknown field",
         keep(inSlider(R"({"type": "Everything", "fields": {"speeed": 1}})")),
         {},
         kTestFile,
         "Canvas/Panel/Slider",
         "Everything",
         "speeed",
         "unknown field (Everything has: count, speed"},
        {"integer expected",
         keep(inSlider(R"({"type": "Everything", "fields": {"count": "many"}})")),
         {},
         kTestFile,
         "Canvas/Panel/Slider",
         "Everything",
         "count",
         "expected an integer, got the string \"many\""},
        {"integer with a fraction",
         keep(inSlider(R"({"type": "Everything", "fields": {"count": 1.5}})")),
         {},
         kTestFile,
         "Canvas/Panel/Slider",
         "Everything",
         "count",
         "expected an integer"},
        {"vector of the wrong length",
         keep(inSlider(R"({"type": "Everything", "fields": {"offset": [1, 2]}})")),
         {},
         kTestFile,
         "Canvas/Panel/Slider",
         "Everything",
         "offset",
         "expected [x, y, z], got an array of 2"},
        {"bad colour",
         keep(inSlider(R"({"type": "Everything", "fields": {"tint": "#GG0000"}})")),
         {},
         kTestFile,
         "Canvas/Panel/Slider",
         "Everything",
         "tint",
         "expected a colour"},
        {"unknown enum name",
         keep(inSlider(R"({"type": "Everything", "fields": {"mood": "Sleepy"}})")),
         {},
         kTestFile,
         "Canvas/Panel/Slider",
         "Everything",
         "mood",
         "one of: Calm, Alert, Panic"},
        {"enum index out of range",
         keep(inSlider(R"({"type": "Everything", "fields": {"mood": 3}})")),
         {},
         kTestFile,
         "Canvas/Panel/Slider",
         "Everything",
         "mood",
         "one of: Calm, Alert, Panic"},
        {"dangling reference",
         keep(inSlider(R"({"type": "Everything", "fields": {"other": {"ref": "nobody"}}})")),
         {},
         kTestFile,
         "Canvas/Panel/Slider",
         "Everything",
         "other",
         "no object with id 'nobody'"},
        {"dangling child path",
         keep(inSlider(R"({"type": "Everything", "fields": {"other": {"ref": "hud/Nope"}}})")),
         {},
         kTestFile,
         "Canvas/Panel/Slider",
         "Everything",
         "other",
         "object 'hud' has no child 'Nope'"},
        {"reference not an object",
         keep(inSlider(R"({"type": "Everything", "fields": {"other": "hud"}})")),
         {},
         kTestFile,
         "Canvas/Panel/Slider",
         "Everything",
         "other",
         "expected a reference"},
        {"component reference to an object without one",
         keep(inSlider(R"({"type": "Everything", "fields": {"target": {"ref": "plain"}}})")),
         {},
         kTestFile,
         "Canvas/Panel/Slider",
         "Everything",
         "target",
         "object 'Plain' has no Target component"},
        {"named component of the wrong type",
         keep(inSlider(
             R"({"type": "Everything", "fields": {"target": {"ref": "hud", "component": "Marker"}}})")),
         {},
         kTestFile,
         "Canvas/Panel/Slider",
         "Everything",
         "target",
         "Marker is not a Target"},
        {"component key on an object reference",
         keep(inSlider(
             R"({"type": "Everything", "fields": {"other": {"ref": "hud", "component": "Target"}}})")),
         {},
         kTestFile,
         "Canvas/Panel/Slider",
         "Everything",
         "other",
         "only for component references"},
        {"array given a single value",
         keep(inSlider(R"({"type": "Everything", "fields": {"numbers": 5}})")),
         {},
         kTestFile,
         "Canvas/Panel/Slider",
         "Everything",
         "numbers",
         "expected an array of int values"},
        {"bad array element",
         keep(inSlider(R"({"type": "Everything", "fields": {"numbers": [1, "x"]}})")),
         {},
         kTestFile,
         "Canvas/Panel/Slider",
         "Everything",
         "numbers[1]",
         "expected an integer"},
        {"unknown operation",
         keep(inSlider(
             R"({"type": "Everything", "fields": {"onUse": [{"target": {"ref": "hud"}, "component": "Target", "operation": "Explode"}]}})")),
         {},
         kTestFile,
         "Canvas/Panel/Slider",
         "Everything",
         "onUse[0]",
         "Target has no operation 'Explode' (it has: Ping, SetLevel, SetVolume, SetFlag, Say)"},
        {"argument of the wrong kind",
         keep(inSlider(
             R"({"type": "Everything", "fields": {"onUse": [{"target": {"ref": "hud"}, "component": "Target", "operation": "SetLevel", "arg": "three"}]}})")),
         {},
         kTestFile,
         "Canvas/Panel/Slider",
         "Everything",
         "onUse[0]",
         "Target.SetLevel takes an integer"},
        {"argument to an operation that takes none",
         keep(inSlider(
             R"({"type": "Everything", "fields": {"onUse": [{"target": {"ref": "hud"}, "component": "Target", "operation": "Ping", "arg": 1}]}})")),
         {},
         kTestFile,
         "Canvas/Panel/Slider",
         "Everything",
         "onUse[0]",
         "Target.Ping takes no argument"},
        {"binding target without the component",
         keep(inSlider(
             R"({"type": "Everything", "fields": {"onUse": [{"target": {"ref": "plain"}, "component": "Target", "operation": "Ping"}]}})")),
         {},
         kTestFile,
         "Canvas/Panel/Slider",
         "Everything",
         "onUse[0]",
         "object 'Plain' has no Target component"},
        {"duplicate id",
         keep(objectsScene(R"({"name": "A", "id": "x"}, {"name": "B", "id": "x"})")),
         {},
         kTestFile,
         "B",
         "",
         "id",
         "duplicate id 'x'"},
        {"unknown object key",
         keep(objectsScene(R"({"name": "A", "positon": [1, 2, 3]})")),
         {},
         kTestFile,
         "A",
         "",
         "",
         "unknown key 'positon'"},
        {"layer out of range",
         keep(objectsScene(R"({"name": "A", "layer": 40})")),
         {},
         kTestFile,
         "A",
         "",
         "layer",
         "expected a layer number 0..31"},
        {"missing objects",
         "{\"scene\": \"Test\"}",
         {},
         kTestFile,
         "",
         "",
         "",
         "missing \"objects\""},
        {"missing prefab file",
         keep(objectsScene(R"({"prefab": "prefabs/Nope.prefab.json", "name": "N"})")),
         {},
         kTestFile,
         "N",
         "",
         "prefab",
         "prefab file 'prefabs/Nope.prefab.json' not found"},
        {"missing template file",
         keep(inSlider(
             R"({"type": "Spawner", "fields": {"prefab": {"prefab": "prefabs/Nope.prefab.json"}}})")),
         {},
         kTestFile,
         "Canvas/Panel/Slider",
         "Spawner",
         "prefab",
         "prefab file 'prefabs/Nope.prefab.json' not found"},
        {"prefab cycle",
         keep(objectsScene(R"({"prefab": "prefabs/A.prefab.json"})")),
         {{"prefabs/A.prefab.json",
           R"({"prefab": {"name": "A", "children": [{"prefab": "prefabs/B.prefab.json"}]}})"},
          {"prefabs/B.prefab.json",
           R"({"prefab": {"name": "B", "children": [{"prefab": "prefabs/A.prefab.json"}]}})"}},
         "prefabs/B.prefab.json",
         "B/A",
         "",
         "prefab",
         "prefab cycle: prefabs/A.prefab.json -> prefabs/B.prefab.json -> prefabs/A.prefab.json"},
        {"error inside a prefab names the prefab",
         keep(objectsScene(R"({"prefab": "prefabs/Button.prefab.json"})")),
         {{"prefabs/Button.prefab.json",
           R"({"prefab": {"name": "Button", "children": [{"name": "Label", "components": [{"type": "Marker", "fields": {"value": true}}]}]}})"}},
         "prefabs/Button.prefab.json",
         "Button/Label",
         "Marker",
         "value",
         "expected an integer, got true"},
        {"override of a child that is not there",
         keep(objectsScene(
             R"({"prefab": "prefabs/Button.prefab.json", "overrides": {"Lable:Marker.value": 1}})")),
         {{"prefabs/Button.prefab.json", button}},
         kTestFile,
         "Button",
         "",
         "overrides",
         "has no object 'Lable'"},
        {"override of an unknown field",
         keep(objectsScene(
             R"({"prefab": "prefabs/Button.prefab.json", "overrides": {"Target.lable": "x"}})")),
         {{"prefabs/Button.prefab.json", button}},
         kTestFile,
         "Button",
         "Target",
         "lable",
         "unknown field"},
        {"override of a component the object lacks",
         keep(objectsScene(
             R"({"prefab": "prefabs/Button.prefab.json", "overrides": {"Label:Target.label": "x"}})")),
         {{"prefabs/Button.prefab.json", button}},
         kTestFile,
         "Button/Label",
         "Target",
         "label",
         "the object has no Target"},
        {"override value of the wrong type",
         keep(objectsScene(
             R"({"prefab": "prefabs/Button.prefab.json", "overrides": {"Target.label": 3}})")),
         {{"prefabs/Button.prefab.json", button}},
         kTestFile,
         "Button",
         "Target",
         "label",
         "expected a string"},
        {"objects nested too deeply",
         keep(deeplyNested(5000)),
         {},
         kTestFile,
         keep(nestedPath(201)),
         "",
         "children",
         "objects nested more than 200 levels deep"},
        {"absolute prefab path",
         keep(objectsScene(R"({"prefab": "/etc/passwd", "name": "N"})")),
         {},
         kTestFile,
         "N",
         "",
         "prefab",
         "prefab path '/etc/passwd': an absolute path"},
        {"prefab path leaving the assets folder",
         keep(objectsScene(R"({"prefab": "prefabs/../../outside.prefab.json", "name": "N"})")),
         {{"outside.prefab.json", R"({"prefab": {"name": "Outside"}})"}},
         kTestFile,
         "N",
         "",
         "prefab",
         "a path that leaves the assets folder"},
        {"template path leaving the assets folder",
         keep(inSlider(
             R"({"type": "Spawner", "fields": {"prefab": {"prefab": "../x.prefab.json"}}})")),
         {},
         kTestFile,
         "Canvas/Panel/Slider",
         "Spawner",
         "prefab",
         "prefab path '../x.prefab.json': a path that leaves the assets folder"},
        {"asset field with an absolute path",
         keep(inSlider(R"({"type": "Bounded", "fields": {"clip": "/dev/zero"}})")),
         {},
         kTestFile,
         "Canvas/Panel/Slider",
         "Bounded",
         "clip",
         "asset path '/dev/zero': an absolute path"},
        {"negative size",
         keep(inSlider(R"({"type": "Bounded", "fields": {"size": [1, -2, 1]}})")),
         {},
         kTestFile,
         "Canvas/Panel/Slider",
         "Bounded",
         "size",
         "expected every number to be at least 0, got an array of 3 with a smaller one"},
        {"negative radius",
         keep(inSlider(R"({"type": "Bounded", "fields": {"radius": -0.5}})")),
         {},
         kTestFile,
         "Canvas/Panel/Slider",
         "Bounded",
         "radius",
         "expected a number to be at least 0, got the number -0.5"},
        {"size beyond a float",
         keep(inSlider(R"({"type": "Bounded", "fields": {"size": [1e308, 1, 1]}})")),
         {},
         kTestFile,
         "Canvas/Panel/Slider",
         "Bounded",
         "size",
         "expected [x, y, z], got an array of 3 (a number beyond a float's range)"},
        {"position beyond a float",
         keep(objectsScene(R"({"name": "A", "position": [0, 1e308, 0]})")),
         {},
         kTestFile,
         "A",
         "",
         "position",
         "a number beyond a float's range"},
        {"duplicate key",
         keep(objectsScene(
             R"({"name": "A", "components": [{"type": "Marker", "fields": {"value": 1, "value": 2}}]})")),
         {},
         kTestFile,
         "",
         "",
         "",
         "duplicate key \"value\" in an object at objects[0].components[0].fields"},
        {"prefab ids are local to the prefab",
         keep(objectsScene(
             R"({"id": "outer", "name": "Outer"}, {"prefab": "prefabs/P.prefab.json"})")),
         {{"prefabs/P.prefab.json",
           R"({"prefab": {"name": "P", "components": [{"type": "Everything", "fields": {"other": {"ref": "outer"}}}]}})"}},
         "prefabs/P.prefab.json",
         "P",
         "Everything",
         "other",
         "no object with id 'outer'"},
    };
}

// Takes the world and the problem list from Loader. The parameter is an index into the table and
// not a case itself, so a case is looked up again inside the test.
class BadInput : public Loader, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(BadInput, IsReportedWithWhereAndWhatAndCreatesNothing) {
    const std::vector<BadCase> cases = badCases();
    // Refers into the local table, which therefore has to be kept in a variable for the whole
    // test.
    const BadCase& c = cases[GetParam()];
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> files;
    // Keys are full paths below the assets root, in the form in which the reader is asked for
    // them.
    for (const auto& [path, text] : c.prefabs) files["/virtual/" + path] = text;
    ParseOptions options;
    options.assetsRoot = "/virtual";
    // Stands in for the disk. Returning false means that there is no such file, which is what the
    // cases about missing prefabs rely on. generic_string gives forward slashes on any platform,
    // matching the keys.
    options.reader = [&](const std::filesystem::path& p, std::string& out) {
        auto it = files.find(p.generic_string());
        if (it == files.end()) return false;
        out = it->second;
        return true;
    };
    // Made before the load, so the checks at the end can show that a failed load leaves earlier
    // objects in place.
    GameObject& existing = world.createObject("Existing");
    const SceneDescription d = parseSceneText(c.scene, kTestFile, problems, options);
    EXPECT_FALSE(d.ok);
    ASSERT_FALSE(problems.empty());
    const AssetProblem* match = nullptr;
    // One mistake may lead to several problems, so the one with the expected text is picked out;
    // if several fit, the last is taken. The pointer leads into the list and is not used after the
    // next call that may add to it.
    for (const AssetProblem& p : problems)
        if (p.message.find(c.message) != std::string::npos) match = &p;
    ASSERT_NE(match, nullptr) << "got: " << summarizeProblems(problems, 10);
    // Only the end is compared, because a prefab's problem may carry the assets root in front, as
    // in "/virtual/prefabs/B.prefab.json".
    EXPECT_TRUE(match->file.ends_with(c.file)) << match->file;
    EXPECT_EQ(match->objectPath, c.objectPath);
    EXPECT_EQ(match->component, c.component);
    EXPECT_EQ(match->field, c.field);
    if (c.line) {
        EXPECT_EQ(match->line, c.line);
        EXPECT_EQ(match->column, c.column);
    }
    // The whole load fails: nothing is made, the objects already there stay.
    const std::size_t before = world.objectCount();
    // The failed description is passed on deliberately: the second stage must refuse it by itself
    // and not rely on the caller having looked at ok.
    EXPECT_FALSE(instantiateScene(world, d, problems));
    EXPECT_EQ(world.objectCount(), before);
    EXPECT_EQ(world.findPath("Existing"), &existing);
}

// The size is taken from the table, so a new case becomes a test without any change here.
INSTANTIATE_TEST_SUITE_P(Table, BadInput, ::testing::Range<std::size_t>(0, badCases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             std::string name = badCases()[info.param].name;
                             // Test names may hold just letters, digits and underscores, so
                             // "malformed JSON" becomes "malformed_JSON". Two names that differ in
                             // punctuation alone would collide. The cast keeps isalnum from
                             // receiving a negative value.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// Files on disk that a prefab path may name but the loader must not read: each is refused with
// the scene, the object and the path, without blocking or reading without end.
TEST_F(Loader, PrefabPathsOnDiskMustBeRegularFilesInsideTheAssetsFolder) {
    namespace fs = std::filesystem;
    const testsupport::TempDir temp("sortie-loader-disk");
    const fs::path base = temp.path();
    const fs::path assets = base / "assets";
    // Creates the assets folder and, inside it, a directory that is named like a prefab file.
    fs::create_directories(assets / "prefabs" / "Folder.prefab.json");
    // Lies beside the assets folder, not in it. The temporary stream is closed at the end of the
    // statement, so the content is on disk before anything is loaded.
    std::ofstream(base / "Outside.prefab.json") << R"({"prefab": {"name": "Outside"}})";
    std::ofstream(assets / "prefabs" / "Fine.prefab.json") << R"({"prefab": {"name": "Fine"}})";
    // The link itself is inside the assets folder and its path looks harmless; just following it
    // shows that the file is outside.
    fs::create_symlink(base / "Outside.prefab.json", assets / "prefabs" / "Link.prefab.json");
    // Opening a pipe for reading normally blocks until someone writes to it, so a loader that
    // opened it without checking its kind would hang the test here.
    ASSERT_EQ(::mkfifo((assets / "prefabs" / "Pipe.prefab.json").c_str(), 0600), 0);
    // Sparse: the size is what matters, not the bytes.
    std::ofstream(assets / "prefabs" / "Huge.prefab.json").close();
    // One byte above the limit, the smallest size that must be refused.
    fs::resize_file(assets / "prefabs" / "Huge.prefab.json", kMaxAssetBytes + 1);

    struct Case {
        const char* prefab;
        const char* message;  // contained in the problem's message; null: loads
    };
    const Case cases[] = {
        {"prefabs/Fine.prefab.json", nullptr},
        {"prefabs/Folder.prefab.json", "a directory, not a file"},
        {"prefabs/Pipe.prefab.json", "not a regular file"},
        {"prefabs/Huge.prefab.json", "larger than the 64 MB an asset may have"},
        {"prefabs/Link.prefab.json", "leaves the assets folder (through a link)"},
        {"prefabs/Missing.prefab.json", "not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefab);
        // A list for each case, so that the count below covers this prefab alone.
        AssetProblems found;
        ParseOptions options;
        // No reader is set, so the files come from the real disk, which is the point of this test.
        options.assetsRoot = assets;
        const SceneDescription d = parseSceneText(
            objectsScene(std::string(R"({"name": "Holder", "children": [{"prefab": ")") + c.prefab +
                         R"(", "name": "Inst"}]})"),
            kTestFile, found, options);
        if (!c.message) {
            EXPECT_TRUE(d.ok) << summarizeProblems(found);
            continue;
        }
        EXPECT_FALSE(d.ok);
        // Exactly one problem: a prefab that cannot be read must not cause further complaints
        // about what it should have held.
        ASSERT_EQ(found.size(), 1u) << summarizeProblems(found, 5);
        // The problem is placed in the scene that names the prefab, not in the prefab, because
        // nothing in that file was read. The object path ends in "Inst", the name given by the
        // scene.
        EXPECT_EQ(found[0].file, kTestFile);
        EXPECT_EQ(found[0].objectPath, "Holder/Inst");
        EXPECT_EQ(found[0].field, "prefab");
        EXPECT_NE(found[0].message.find(c.prefab), std::string::npos) << found[0].message;
        EXPECT_NE(found[0].message.find(c.message), std::string::npos) << found[0].message;
    }
}

TEST_F(Loader, EveryProblemOfAFileIsCollectedOnce) {
    // Three mistakes, one in a prefab used twice: three problems, not four.
    std::map<std::string, std::string> files = {
        {"/v/prefabs/P.prefab.json",
         R"({"prefab": {"components": [{"type": "Marker", "fields": {"vaule": 1}}]}})"}};
    ParseOptions options;
    options.assetsRoot = "/v";
    // Answers from the map above, so the prefab exists for this test without a file on disk.
    options.reader = [&](const std::filesystem::path& p, std::string& out) {
        auto it = files.find(p.generic_string());
        if (it == files.end()) return false;
        out = it->second;
        return true;
    };
    // The faults sit in A (an unregistered type), in B (a tag that is a number) and in the prefab,
    // which is placed twice but must be reported once.
    const std::string text =
        objectsScene(R"({"name": "A", "components": [{"type": "Nope"}]}, {"name": "B", "tag": 3},)"
                     R"({"prefab": "prefabs/P.prefab.json"}, {"prefab": "prefabs/P.prefab.json"})");
    const SceneDescription d = parseSceneText(text, kTestFile, problems, options);
    EXPECT_FALSE(d.ok);
    ASSERT_EQ(problems.size(), 3u) << summarizeProblems(problems, 10);
    // Problems are expected in the order of the objects in the scene. describe joins file, object,
    // component or field, and message.
    EXPECT_EQ(problems[0].describe(),
              "scenes/Test.scene.json: A: Nope: unknown component type (not registered)");
    EXPECT_EQ(problems[1].describe(),
              "scenes/Test.scene.json: B: tag: expected a tag name (a string), got the number 3");
    // The prefab's root has no name of its own, so the object is called P after its file, and the
    // problem names the prefab's file instead of the scene's.
    EXPECT_EQ(problems[2].describe(),
              "/v/prefabs/P.prefab.json: P: Marker.vaule: unknown field (Marker has: value)");
}

}  // namespace
}  // namespace datatest
