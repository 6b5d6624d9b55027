// The described-scene cache: an unchanged scene is parsed once, any edit to it or to a prefab it
// uses is seen at the next load, and broken files are never kept.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "DataTestTypes.h"
#include "engine/data/SceneCache.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/SceneManager.h"

namespace datatest {
namespace {

namespace fs = std::filesystem;

// Lid is reached in two ways, as a child inside Crate and as the template that Spawner's field
// refers to, so one edit to its file must show up in both places. The labels end in "-aa" so that
// a test can swap in another of the same length.
constexpr const char* kLevel = R"({"scene": "Level", "objects": [
  {"name": "Boss", "components": [{"type": "Target", "fields": {"label": "boss-aa"}}]},
  {"prefab": "prefabs/Crate.prefab.json", "position": [1, 0, 0]},
  {"name": "Spawn", "components": [
    {"type": "Spawner", "fields": {"prefab": {"prefab": "prefabs/Lid.prefab.json"}}}]}
]})";
constexpr const char* kCrate = R"({"prefab": {"name": "Crate",
  "components": [{"type": "Target", "fields": {"label": "crate-aa"}}],
  "children": [{"prefab": "prefabs/Lid.prefab.json"}]}})";
constexpr const char* kLid = R"({"prefab": {"name": "Lid",
  "components": [{"type": "Target", "fields": {"label": "lid-aa"}}]}})";

// Gives a test its own directory of real scene and prefab files, since the cache is judged by what
// it notices on disk. The tests edit those files through write() and replace(), then load again
// and compare the returned pointers and the counters in stats().
class SceneCacheTest : public ::testing::Test {
protected:
    // Also called directly by the table-driven tests to put the files back between cases, so it
    // must work when run repeatedly within one test.
    void SetUp() override {
        registerDataTestTypes();
        // The process id and the test name keep test processes that run at the same time out of
        // each other's files.
        root_ = fs::path(::testing::TempDir()) /
                ("scenecache_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier case or an aborted run left behind, including files that the
        // writes below would not overwrite.
        fs::remove_all(root_);
        write("scenes/Level.scene.json", kLevel);
        write("prefabs/Crate.prefab.json", kCrate);
        write("prefabs/Lid.prefab.json", kLid);
        write("scenes/build.json", R"({"scenes": ["Level", "Other"]})");
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path path(const std::string& rel) const { return root_ / rel; }
    fs::path level() const { return path("scenes/Level.scene.json"); }

    void write(const std::string& rel, const std::string& text) const {
        fs::create_directories(path(rel).parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // a parse that follows sees the whole text. An existing file is truncated and rewritten in
        // place, so it stays the same file, unlike the rename in the file times test.
        std::ofstream(path(rel), std::ios::binary | std::ios::trunc) << text;
    }
    std::string read(const std::string& rel) const {
        std::string text;
        readFileFromDisk(path(rel), text);
        return text;
    }
    // Changes the first occurrence of `from` and rewrites the whole file. A pattern must therefore
    // first match at the intended place: "\"Target\"" occurs once in the level, for example.
    void replace(const std::string& rel, const std::string& from, const std::string& to) const {
        std::string text = read(rel);
        const std::size_t at = text.find(from);
        // ASSERT_NE needs a function returning void, and on failure it leaves this helper, not the
        // test that called it.
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        write(rel, text);
    }

    // Problems are gathered in a fresh local list, so `out` is overwritten with those of this call
    // and nothing piles up over repeated loads. The threaded test calls this from several threads
    // at once, which works on this side because the list is local and root_ is only read.
    std::shared_ptr<const SceneDescription> parse(SceneCache& cache, const fs::path& file,
                                                  AssetProblems* out = nullptr) const {
        AssetProblems problems;
        auto d = cache.parse(file, problems, root_);
        if (out) *out = problems;
        return d;
    }

    fs::path root_;
};

// The Target label the description gives the object at `objectPath`, or "?".
std::string label(const SceneDescription& d, std::string_view objectPath) {
    // A negative index means there is no such object. This and the other failed lookups end in
    // "?", so a wrong description fails the caller's comparison with a readable value instead of
    // crashing the test.
    const int i = d.findPath(objectPath);
    if (i < 0) return "?";
    const ComponentDesc* c = d.objects[static_cast<std::size_t>(i)].findComponent("Target");
    const FieldValue* v = c ? c->find("label") : nullptr;
    if (!v || v->elements.empty()) return "?";
    // get_if gives null when the element holds something other than a string.
    const auto* s = std::get_if<std::string>(&v->elements[0]);
    return s ? *s : "?";
}

// A template's objects sit in the same `objects` array as the scene's own, and `root` is an index
// into it. Looking at the first template is enough here, because the level has a single prefab
// reference in a field.
std::string templateLabel(const SceneDescription& d) {
    if (d.templates.empty()) return "?";
    const ComponentDesc* c =
        d.objects[static_cast<std::size_t>(d.templates[0].root)].findComponent("Target");
    const FieldValue* v = c ? c->find("label") : nullptr;
    const auto* s = v && !v->elements.empty() ? std::get_if<std::string>(&v->elements[0]) : nullptr;
    return s ? *s : "?";
}

TEST_F(SceneCacheTest, AnUnchangedSceneIsParsedOnceAndLoadsTheSameObjectsAgain) {
    LogCapture log;
    World world;
    SceneManager& manager = SceneManager::install(world, root_);
    auto cache = std::make_shared<SceneCache>();
    manager.setSceneCache(cache);

    // Flattens the loaded world into strings so that two loads can be compared in one go. "-"
    // marks an object without a Target, as Spawn is, and "missing" marks an object that was not
    // found.
    auto snapshot = [&] {
        std::vector<std::string> out;
        for (const char* p : {"Boss", "Crate", "Crate/Lid", "Spawn"}) {
            GameObject* go = world.findPath(p);
            Target* t = go ? go->getComponent<Target>() : nullptr;
            out.push_back(std::string(p) + "=" + (t ? t->label : go ? "-" : "missing"));
        }
        const Spawner* s = world.findPath("Spawn")->getComponent<Spawner>();
        const GameObject* lid = s->prefab.get();
        out.push_back("template=" + (lid ? lid->getComponent<Target>()->label : "null"));
        out.push_back("objects=" + std::to_string(world.objectCount()));
        return out;
    };
    // The load is expected to be complete after a single fixed step, so the world can be inspected
    // as soon as this returns.
    auto load = [&] {
        auto op = manager.loadSceneAsync("Level");
        world.stepFixed(kStep);
        EXPECT_TRUE(op->isDone() && !op->failed());
    };

    load();
    const std::vector<std::string> first = snapshot();
    const std::vector<std::string> expected = {"Boss=boss-aa", "Crate=crate-aa", "Crate/Lid=lid-aa",
                                               "Spawn=-", "template=lid-aa"};
    // The last entry, the object count, is left out because the expected list does not fix it. It
    // still counts in the comparison after the second load, where objects left over from the first
    // would raise it.
    ASSERT_EQ(std::vector<std::string>(first.begin(), first.end() - 1), expected);
    // With the journal emptied, a "boss-aa.Awake" found later must come from the second load. That
    // shows the objects were created anew from the cached description.
    journal().clear();
    load();
    EXPECT_EQ(snapshot(), first);
    EXPECT_NE(std::find(journal().begin(), journal().end(), "boss-aa.Awake"), journal().end());
    // Taken before the direct parse calls below, so the numbers cover the two manager loads alone:
    // the first missed and the second hit.
    SceneCache::Stats s = cache->stats();
    EXPECT_EQ(s.misses, 1);
    EXPECT_EQ(s.hits, 1);

    // The same description object, not a copy or a new parse.
    AssetProblems problems;
    EXPECT_EQ(cache->parse(level(), problems, root_), cache->parse(level(), problems, root_));
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(log.count("error"), 0);
}

TEST_F(SceneCacheTest, AnEditToTheSceneOrAnyPrefabItUsesIsSeenAtTheNextLoad) {
    struct Case {
        const char* name;
        const char* file;
        const char* from;
        const char* to;  // same length: only the content shows the change
        std::function<std::string(const SceneDescription&)> seen;
    };
    // The last two cases make the same edit to the Lid file but look at different results: the
    // instance inside Crate, and the template used by Spawner.
    const Case cases[] = {
        {"scene", "scenes/Level.scene.json", "boss-aa", "boss-bb",
         [](const SceneDescription& d) { return label(d, "Boss"); }},
        {"prefab", "prefabs/Crate.prefab.json", "crate-aa", "crate-bb",
         [](const SceneDescription& d) { return label(d, "Crate"); }},
        {"nested prefab", "prefabs/Lid.prefab.json", "lid-aa", "lid-bb",
         [](const SceneDescription& d) { return label(d, "Crate/Lid"); }},
        {"template", "prefabs/Lid.prefab.json", "lid-aa", "lid-bb",
         [](const SceneDescription& d) { return templateLabel(d); }},
    };
    for (const Case& c : cases) {
        // Undoes the previous case's edit. The cache is also new in each round, so its counters
        // start from zero.
        SetUp();
        SceneCache cache;
        const auto before = parse(cache, level());
        ASSERT_TRUE(before->ok) << c.name;
        EXPECT_EQ(c.seen(*before), std::string(c.from)) << c.name;

        // The rewrite can follow the first write so closely that both carry the same file time,
        // and the size does not change either.
        replace(c.file, c.from, c.to);
        const auto after = parse(cache, level());
        ASSERT_TRUE(after->ok) << c.name;
        // `before` still holds the old description, so its address cannot be reused and different
        // pointers do mean a new parse.
        EXPECT_NE(after, before) << c.name;
        EXPECT_EQ(c.seen(*after), std::string(c.to)) << c.name;
        EXPECT_EQ(cache.stats().stale, 1) << c.name;
        // The fresh parse is kept in its place.
        EXPECT_EQ(parse(cache, level()), after) << c.name;
        // The new description took the place of the outdated one; a second entry for the same
        // scene would make this 2.
        EXPECT_EQ(cache.size(), 1u) << c.name;
    }
}

TEST_F(SceneCacheTest, FileTimesAloneCatchEditsOnceTheFilesAreOld) {
    // No recent window: stat alone decides, as for asset files written long before the game ran.
    SceneCache cache(SceneCache::kDefaultCapacity, std::chrono::nanoseconds(0));
    const auto first = parse(cache, level());
    ASSERT_TRUE(first->ok);
    EXPECT_EQ(parse(cache, level()), first);

    // The new label is longer, 11 characters against 6, so the file size changes even if the file
    // time does not.
    replace("prefabs/Lid.prefab.json", "lid-aa", "lid-changed");
    const auto edited = parse(cache, level());
    EXPECT_EQ(label(*edited, "Crate/Lid"), "lid-changed");

    // A file replaced by another one (a rename over it) is another file.
    write("prefabs/Lid.new", read("prefabs/Lid.prefab.json"));
    // "lid-renamed" is as long as "lid-changed", so after the rename the size gives no hint that
    // the file is another one.
    replace("prefabs/Lid.new", "lid-changed", "lid-renamed");
    fs::rename(path("prefabs/Lid.new"), path("prefabs/Lid.prefab.json"));
    EXPECT_EQ(label(*parse(cache, level()), "Crate/Lid"), "lid-renamed");
    // One for the edit in place and one for the rename; the repeated parse of the unchanged files
    // adds none.
    EXPECT_EQ(cache.stats().stale, 2);
}

TEST_F(SceneCacheTest, ABrokenFileIsReadAndReportedOnEveryLoad) {
    struct Case {
        const char* name;
        const char* file;
        const char* from;
        const char* to;
        const char* problem;
    };
    // The faults cover both the scene file itself and what it depends on. In the last two cases
    // the scene is still well-formed JSON, and the fault lies in a prefab that is absent or cannot
    // be parsed.
    const Case cases[] = {
        {"malformed scene", "scenes/Level.scene.json", "\"objects\": [", "\"objects\": [,",
         "malformed JSON"},
        {"unknown type", "scenes/Level.scene.json", "\"Target\"", "\"Targte\"",
         "unknown component type"},
        {"missing prefab", "scenes/Level.scene.json", "Crate.prefab", "Crake.prefab", "not found"},
        {"malformed prefab", "prefabs/Lid.prefab.json", "{\"name\"", "{name", "malformed JSON"},
    };
    for (const Case& c : cases) {
        SetUp();
        SceneCache cache;
        ASSERT_TRUE(parse(cache, level())->ok) << c.name;  // kept while it was good
        replace(c.file, c.from, c.to);
        // Several loads in a row show that a failure is not remembered: the problems must be
        // reported in full each time, not just on the first load after the edit.
        for (int load = 0; load < 3; ++load) {
            AssetProblems problems;
            EXPECT_FALSE(parse(cache, level(), &problems)->ok) << c.name;
            ASSERT_TRUE(hasErrors(problems)) << c.name;
            EXPECT_NE(summarizeProblems(problems).find(c.problem), std::string::npos)
                << c.name << ": " << summarizeProblems(problems);
        }
        // The good description from before the edit must be gone too, or a later load could be
        // served a scene that no longer matches its files. The single store counted below is that
        // first good parse.
        EXPECT_EQ(cache.size(), 0u) << c.name;
        EXPECT_EQ(cache.stats().stores, 1) << c.name;
        EXPECT_EQ(cache.stats().hits, 0) << c.name;

        // Of the two parses that follow, the first has to read the files and store the result, and
        // the second is the one hit.
        replace(c.file, c.to, c.from);  // mended: kept again
        EXPECT_TRUE(parse(cache, level())->ok) << c.name;
        EXPECT_TRUE(parse(cache, level())->ok) << c.name;
        EXPECT_EQ(cache.stats().hits, 1) << c.name;
    }

    // Through the scene manager: one error line per load, every time.
    LogCapture log;
    World world;
    SceneManager& manager = SceneManager::install(world, root_);
    manager.setSceneCache(std::make_shared<SceneCache>());
    // The loop mended its last case, so the files are good up to this point and the malformed
    // scene is the only fault the manager meets.
    replace("scenes/Level.scene.json", "\"objects\": [", "\"objects\": [,");
    for (int load = 0; load < 2; ++load) {
        auto op = manager.loadSceneAsync("Level");
        world.stepFixed(kStep);
        EXPECT_TRUE(op->failed());
    }
    EXPECT_EQ(log.count("error: scene load: cannot load scene 'Level'"), 2);
    EXPECT_EQ(log.count("malformed JSON"), 2);
}

// Re-registered with another field list: the cached field indices would be wrong.
class CacheProbe : public Component {
public:
    int a = 0;
    int b = 0;
};

TEST_F(SceneCacheTest, ATypeRegisteredAgainWithOtherFieldsParsesTheSceneAgain) {
    TypeRegistry& r = TypeRegistry::instance();
    // A field's index follows the order of the field() calls, so "a" gets index 0 here.
    r.add<CacheProbe>("CacheProbe",
                      [](TypeBuilder<CacheProbe>& b) { b.field("a", &CacheProbe::a); });
    write("scenes/Probe.scene.json",
          R"({"scene": "Probe", "objects": [{"name": "P", "components": [
               {"type": "CacheProbe", "fields": {"a": 7}}]}]})");
    SceneCache cache;
    const fs::path file = path("scenes/Probe.scene.json");
    const auto first = parse(cache, file);
    ASSERT_TRUE(first->ok);
    EXPECT_EQ(first->objects[0].components[0].fields[0].fieldIndex, 0);
    EXPECT_EQ(parse(cache, file), first);

    // Now "b" takes index 0 and "a" moves to 1. The scene file is untouched, so the registration
    // is all that can make the entry stale. Served again, the old description would pair the value
    // 7 with index 0, which is now "b".
    r.add<CacheProbe>("CacheProbe", [](TypeBuilder<CacheProbe>& b) {
        b.field("b", &CacheProbe::b).field("a", &CacheProbe::a);
    });
    const auto second = parse(cache, file);
    ASSERT_TRUE(second->ok);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->objects[0].components[0].fields[0].fieldIndex, 1);
    EXPECT_EQ(cache.stats().stale, 1);
}

TEST_F(SceneCacheTest, HoldsAFewScenesAndDropsTheLeastRecentlyUsed) {
    for (const char* name : {"A", "B", "C"})
        write(std::string("scenes/") + name + ".scene.json",
              std::string(R"({"scene": ")") + name + R"(", "objects": [{"name": "X"}]})");
    auto file = [&](const char* name) {
        return path(std::string("scenes/") + name + ".scene.json");
    };
    // Room for two. After A, B and A again, B is the one used longest ago, so storing C pushes it
    // out and leaves A and C.
    SceneCache cache(2);
    const auto a = parse(cache, file("A"));
    parse(cache, file("B"));
    EXPECT_EQ(parse(cache, file("A")), a);  // A is now the most recent
    parse(cache, file("C"));                // B goes
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.stats().evictions, 1);
    EXPECT_EQ(parse(cache, file("A")), a);
    // B must be parsed anew, so the count goes from 3, for the first parses of A, B and C, to 4.
    const int misses = cache.stats().misses;
    parse(cache, file("B"));
    EXPECT_EQ(cache.stats().misses, misses + 1);

    // Capacity 0 keeps nothing.
    SceneCache none(0);
    // Both results live until the comparison is done, so equal addresses could only mean a shared
    // description.
    EXPECT_NE(parse(none, file("A")), parse(none, file("A")));
    EXPECT_EQ(none.size(), 0u);
}

TEST_F(SceneCacheTest, LoadsFromSeveralThreadsShareOneDescription) {
    SceneCache cache;
    constexpr int kThreads = 4, kLoads = 20;
    // Sized before the threads start, with one list per thread. A thread appends to its own list
    // alone, so the test needs no lock around them.
    std::vector<std::vector<std::shared_ptr<const SceneDescription>>> seen(kThreads);
    {
        // A jthread joins in its destructor, so the end of this block waits for all the loads and
        // the lists can be read afterwards. The lambda copies `t` because the loop goes on
        // changing it.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < kLoads; ++i) seen[t].push_back(parse(cache, level()));
            });
    }
    // Raw pointers are enough to tell descriptions apart, because `seen` keeps them all alive and
    // no address can be used twice.
    std::set<const SceneDescription*> distinct;
    for (const auto& list : seen)
        for (const auto& d : list) {
            EXPECT_TRUE(d->ok);
            EXPECT_EQ(label(*d, "Crate/Lid"), "lid-aa");
            distinct.insert(d.get());
        }
    const SceneCache::Stats s = cache.stats();
    // 4 threads with 20 loads each make 80, and each load counts as either a hit or a miss.
    EXPECT_EQ(s.hits + s.misses, kThreads * kLoads);
    // A thread can miss on its first load at most, since a description has been kept by the time
    // that load returns.
    EXPECT_LE(s.misses, kThreads);  // only loads that started before the first was kept
    // A miss yields a description of its own, while a hit hands out one that a miss made, so the
    // two numbers must agree even when several threads parsed at once.
    EXPECT_EQ(static_cast<int>(distinct.size()), s.misses);
    // Whichever racing load was kept last, the cache now serves that one, and only that one.
    const std::shared_ptr<const SceneDescription> kept = parse(cache, level());
    EXPECT_EQ(distinct.count(kept.get()), 1u);
    EXPECT_EQ(parse(cache, level()), kept);
}

}  // namespace
}  // namespace datatest
