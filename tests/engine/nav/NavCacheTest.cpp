// The navigation-mesh cache: hits skip the build, damaged files are rebuilt.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/nav/NavMeshCache.h"
#include "tests/engine/nav/NavTestLevels.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Gives each test its own cache directory and collects the warnings logged while it runs, so tests
// can check both what was cached and what was reported.
class NavCacheTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(testing::TempDir()) /
               ("navcache_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left. The directory is deliberately not created
        // here: a test below checks that failed builds do not create it.
        fs::remove_all(dir_);
        // The callback holds this, so TearDown must remove the sink before the fixture is
        // destroyed.
        sink_ = Log::addSink([this](LogLevel level, std::string_view line) {
            if (level >= LogLevel::Warning) warnings_.emplace_back(line);
        });
    }
    void TearDown() override {
        Log::removeSink(sink_);
        fs::remove_all(dir_);
    }

    static std::vector<std::uint8_t> readFile(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void writeFile(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the next load.
        std::ofstream(p, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    fs::path dir_;
    Log::SinkId sink_ = 0;
    std::vector<std::string> warnings_;
    NavGeometry geometry_ = navtest::floorWithBox();
    NavBuildSettings settings_;
};

TEST_F(NavCacheTest, SecondLoadComesFromTheCache) {
    NavMeshCache cache(dir_);
    const NavBuildResult first = buildOrLoad(geometry_, settings_, &cache);
    ASSERT_TRUE(first.ok()) << first.message;
    EXPECT_FALSE(first.fromCache);
    EXPECT_TRUE(fs::exists(cache.pathFor(navCacheKey(geometry_, settings_))));

    const NavBuildResult second = buildOrLoad(geometry_, settings_, &cache);
    ASSERT_TRUE(second.ok());
    EXPECT_TRUE(second.fromCache);
    EXPECT_EQ(second.data, first.data);
    const NavMeshCache::Stats s = cache.stats();
    // The first call misses, builds and stores; the second hits. One of each shows that the hit
    // did not store the mesh again.
    EXPECT_EQ(s.misses, 1);
    EXPECT_EQ(s.hits, 1);
    EXPECT_EQ(s.stores, 1);
    EXPECT_EQ(s.rejected, 0);
    EXPECT_TRUE(warnings_.empty());

    // Equal bytes do not show that the data is usable, so the cached copy is also loaded and asked
    // for a path.
    std::optional<NavMesh> mesh = NavMesh::load(second.data);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->findPath({-6, 0, 0}, {6, 0, 0}).status, NavPathStatus::Complete);

    // Only the final file is left behind: temporaries are renamed into place.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        ++files;
        EXPECT_EQ(entry.path().extension(), ".navmesh") << entry.path();
    }
    EXPECT_EQ(files, 1);
}

TEST_F(NavCacheTest, KeyFollowsEveryInput) {
    const NavCacheKey base = navCacheKey(geometry_, settings_);
    // Geometry and settings created separately but with equal content give the same key, so the
    // key does not depend on object identity.
    EXPECT_EQ(navCacheKey(navtest::floorWithBox(), NavBuildSettings{}), base);

    NavBuildSettings wider = settings_;
    wider.agentRadius = 0.6f;
    NavGeometry moved;
    navtest::addFloor(moved, -10, -10, 10, 10);
    moved.addBox({Vec3(0.5f, 1, 0), Vec3(1, 1, 1)});
    NavGeometry seeded = navtest::floorWithBox();
    seeded.addSeed({-5, 0, -5});
    EXPECT_NE(navCacheKey(geometry_, wider), base);
    EXPECT_NE(navCacheKey(moved, settings_), base);
    EXPECT_NE(navCacheKey(seeded, settings_), base);

    NavMeshCache cache(dir_);
    buildOrLoad(geometry_, settings_, &cache);
    // The same geometry with another agent radius must not be served the mesh stored just before.
    EXPECT_FALSE(buildOrLoad(geometry_, wider, &cache).fromCache);
    EXPECT_EQ(cache.stats().misses, 2);
}

TEST_F(NavCacheTest, DamagedFilesAreIgnoredAndRebuilt) {
    struct Case {
        const char* name;
        void (*damage)(std::vector<std::uint8_t>&);
    };
    // The single flipped bit leaves the size unchanged, so a length check alone would not notice
    // it. The other cases cover missing, cut and unrelated content.
    const Case cases[] = {
        {"empty", [](std::vector<std::uint8_t>& b) { b.clear(); }},
        {"truncated", [](std::vector<std::uint8_t>& b) { b.resize(b.size() / 3); }},
        {"one flipped byte", [](std::vector<std::uint8_t>& b) { b[b.size() / 2] ^= 0x01; }},
        {"another key's file", [](std::vector<std::uint8_t>& b) { b[8] ^= 0xff; }},
        {"not a cache file", [](std::vector<std::uint8_t>& b) { b.assign(200, 'x'); }},
    };
    // Made without the second argument, this cache keeps no meshes in memory. Otherwise the loads
    // below could be answered from memory and never see the damaged file.
    NavMeshCache cache(dir_);
    const NavBuildResult built = buildOrLoad(geometry_, settings_, &cache);
    ASSERT_TRUE(built.ok());
    const fs::path file = cache.pathFor(navCacheKey(geometry_, settings_));
    const std::vector<std::uint8_t> good = readFile(file);

    // The same cache serves every case, so its rejected count keeps growing and is compared with a
    // running total.
    int rejected = 0;
    for (const Case& c : cases) {
        // Starts from the intact bytes, so damage does not add up between cases.
        std::vector<std::uint8_t> bytes = good;
        c.damage(bytes);
        writeFile(file, bytes);
        warnings_.clear();

        const NavBuildResult r = buildOrLoad(geometry_, settings_, &cache);
        ASSERT_TRUE(r.ok()) << c.name;
        EXPECT_FALSE(r.fromCache) << c.name;
        EXPECT_EQ(r.data, built.data) << c.name;
        EXPECT_EQ(cache.stats().rejected, ++rejected) << c.name;
        ASSERT_EQ(warnings_.size(), 1u) << c.name;
        EXPECT_NE(warnings_[0].find("navigation cache: ignoring damaged file"), std::string::npos)
            << warnings_[0];
        EXPECT_NE(warnings_[0].find(file.filename().string()), std::string::npos) << warnings_[0];

        // The rebuild replaced the file: the next load hits.
        EXPECT_TRUE(buildOrLoad(geometry_, settings_, &cache).fromCache) << c.name;
    }
}

// An entry that cannot be read at all is a miss with a warning, never a failed build.
TEST_F(NavCacheTest, AnEntryThatCannotBeReadIsAMissAndTheMeshIsBuilt) {
    struct Case {
        const char* name;
        void (*plant)(const fs::path& entry);
    };
    const Case cases[] = {
        {"a directory", [](const fs::path& entry) { fs::create_directories(entry / "x"); }},
        {"a file without read permission",
         [](const fs::path& entry) {
             std::ofstream(entry) << "x";
             fs::permissions(entry, fs::perms::none);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        // The directory has to exist before planting, because opening a file for writing does not
        // create its parent.
        fs::create_directories(dir_);
        NavMeshCache cache(dir_, 0);
        const fs::path entry = cache.pathFor(navCacheKey(geometry_, settings_));
        c.plant(entry);
        // Lambdas without captures convert to plain function pointers, so comparing them
        // identifies the permission case. The check comes after planting, when the file's mode is
        // already set.
        if (c.plant == cases[1].plant && ::access(entry.c_str(), R_OK) == 0)
            continue;  // running as root: permissions do not stop a read
        warnings_.clear();
        const NavBuildResult r = buildOrLoad(geometry_, settings_, &cache);
        EXPECT_TRUE(r.ok()) << r.message;
        EXPECT_FALSE(r.fromCache);
        EXPECT_EQ(cache.stats().misses, 1);
        // The number of warnings is left open, since storing the rebuilt mesh over the planted
        // entry may fail and warn too. The read warning has to come first.
        ASSERT_FALSE(warnings_.empty());
        EXPECT_NE(warnings_[0].find("navigation cache: cannot read " + entry.string()),
                  std::string::npos)
            << warnings_[0];
        std::error_code ec;
        // Gives the owner access again before cleanup. The error_code form does not throw if the
        // entry is already gone.
        fs::permissions(entry, fs::perms::owner_all, ec);
    }
}

TEST_F(NavCacheTest, MeshesKeptInMemoryServeLoadsWithoutReadingTheirFiles) {
    // The second argument is how many meshes stay in memory.
    NavMeshCache cache(dir_, 2);
    const NavBuildResult built = buildOrLoad(geometry_, settings_, &cache);
    ASSERT_TRUE(built.ok());
    // With the file gone only memory can answer.
    fs::remove(cache.pathFor(navCacheKey(geometry_, settings_)));
    NavBuildResult again = buildOrLoad(geometry_, settings_, &cache);
    EXPECT_TRUE(again.fromCache);
    EXPECT_EQ(again.data, built.data);
    // A load served from memory counts both as a memory hit and as a hit.
    EXPECT_EQ(cache.stats().memoryHits, 1);
    EXPECT_EQ(cache.stats().hits, 1);
    EXPECT_EQ(cache.stats().misses, 1);  // the first load only

    // Two more meshes push the first one out of memory, least recently used first.
    NavBuildSettings wide = settings_, wider = settings_;
    wide.agentRadius = 0.6f;
    wider.agentRadius = 0.7f;
    // Memory holds two meshes, so after wide and wider the first one is gone. Removing the files
    // next leaves memory as the only source for wide.
    ASSERT_TRUE(buildOrLoad(geometry_, wide, &cache).ok());
    ASSERT_TRUE(buildOrLoad(geometry_, wider, &cache).ok());
    fs::remove_all(dir_);
    EXPECT_TRUE(buildOrLoad(geometry_, wide, &cache).fromCache);
    // This rebuild also writes the file again, which fresh and plain need for their loads below.
    EXPECT_FALSE(buildOrLoad(geometry_, settings_, &cache).fromCache);  // built again
    EXPECT_EQ(cache.stats().memoryHits, 2);

    // A mesh read from its file is kept too; a cache that keeps none always reads the file.
    NavMeshCache fresh(dir_, 1), plain(dir_);
    ASSERT_TRUE(fresh.load(navCacheKey(geometry_, settings_)));
    ASSERT_TRUE(plain.load(navCacheKey(geometry_, settings_)));
    fs::remove_all(dir_);
    // With the file removed again, fresh answers from the copy it kept, while plain has nothing
    // left to read.
    std::optional<NavMeshData> kept = fresh.load(navCacheKey(geometry_, settings_));
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, built.data);
    EXPECT_EQ(fresh.stats().memoryHits, 1);
    EXPECT_FALSE(plain.load(navCacheKey(geometry_, settings_)));
    EXPECT_TRUE(NavMesh::load(*kept));
}

TEST_F(NavCacheTest, FailuresAreNotCached) {
    NavMeshCache cache(dir_);
    NavGeometry nothing;
    // Each kind of failure keeps its own status on the way through buildOrLoad: no geometry gives
    // no walkable surface, and a negative cell size is refused as a setting.
    EXPECT_EQ(buildOrLoad(nothing, settings_, &cache).status, NavBuildStatus::NoWalkableSurface);
    NavBuildSettings bad;
    bad.cellSize = -1;
    EXPECT_EQ(buildOrLoad(geometry_, bad, &cache).status, NavBuildStatus::InvalidSettings);
    EXPECT_EQ(cache.stats().stores, 0);
    // The directory first appears with a store, so failed builds leave no trace on disk.
    EXPECT_FALSE(fs::exists(dir_));

    // Without a cache every call builds.
    EXPECT_FALSE(buildOrLoad(geometry_, settings_, nullptr).fromCache);
    EXPECT_FALSE(buildOrLoad(geometry_, settings_, nullptr).fromCache);
}

TEST_F(NavCacheTest, UnwritableDirectoryOnlyWarns) {
    fs::create_directories(dir_.parent_path());
    writeFile(dir_, {1, 2, 3});  // a file where the directory should be
    NavMeshCache cache(dir_);
    const NavBuildResult r = buildOrLoad(geometry_, settings_, &cache);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(cache.stats().storeFailures, 1);
    // Exactly one warning, from the store: looking up an entry that is not there is an ordinary
    // miss and logs nothing.
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("navigation cache: cannot store"), std::string::npos)
        << warnings_[0];
}

}  // namespace
}  // namespace engine
