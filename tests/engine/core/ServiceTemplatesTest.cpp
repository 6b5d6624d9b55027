// The two templates behind every service-backed component: the slot list a system keeps of its
// components, and the "find the service, say once that it is missing" lookup.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/ServiceLink.h"
#include "engine/core/SlotList.h"
#include "engine/core/World.h"

namespace enginetest {
namespace {

using namespace engine;

struct Item {
    int id = 0;
    int slot() const { return slot_; }

private:
    template <class, SlotOrder>
    friend class engine::SlotList;
    int slot_ = -1;
};

// Every listed item knows where it is, and nothing unlisted thinks it is listed.
template <class List>
void expectConsistent(const List& list, const std::vector<Item>& items) {
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i]->slot(), static_cast<int>(i));
    for (const Item& item : items) EXPECT_EQ(list.contains(item), item.slot() >= 0) << item.id;
}

template <class List>
std::vector<int> ids(const List& list) {
    std::vector<int> out;
    for (const Item* item : list) out.push_back(item->id);
    return out;
}

TEST(SlotListTest, RemovalEitherFillsTheHoleFromTheEndOrKeepsTheOrder) {
    std::vector<Item> items(5);
    for (int i = 0; i < 5; ++i) items[static_cast<std::size_t>(i)].id = i;

    SlotList<Item> any;
    SlotList<Item, SlotOrder::Kept> kept;
    for (Item& item : items) EXPECT_TRUE(any.add(item));
    // An item sits in one list at a time: its slot belongs to that list.
    std::vector<Item> others(5);
    for (int i = 0; i < 5; ++i) others[static_cast<std::size_t>(i)].id = 10 + i;
    for (Item& item : others) EXPECT_TRUE(kept.add(item));

    EXPECT_FALSE(any.add(items[1]));  // already listed
    EXPECT_TRUE(any.remove(items[1]));
    EXPECT_FALSE(any.remove(items[1]));  // no longer listed
    EXPECT_EQ(ids(any), (std::vector<int>{0, 4, 2, 3}));
    EXPECT_TRUE(kept.remove(others[1]));
    EXPECT_EQ(ids(kept), (std::vector<int>{10, 12, 13, 14}));
    expectConsistent(any, items);
    expectConsistent(kept, others);

    // The last item, then the first: the edges of both forms.
    EXPECT_TRUE(any.remove(items[3]));
    EXPECT_TRUE(any.remove(items[0]));
    EXPECT_EQ(ids(any), (std::vector<int>{2, 4}));
    EXPECT_TRUE(kept.remove(others[4]));
    EXPECT_TRUE(kept.remove(others[0]));
    EXPECT_EQ(ids(kept), (std::vector<int>{12, 13}));
    expectConsistent(any, items);
    expectConsistent(kept, others);

    // An item of another list with the same slot number is not this list's.
    EXPECT_FALSE(any.remove(others[2]));
    EXPECT_TRUE(any.add(items[1]));
    EXPECT_EQ(ids(any), (std::vector<int>{2, 4, 1}));

    any.detachAll();
    EXPECT_TRUE(any.empty());
    for (const Item& item : items) EXPECT_EQ(item.slot(), -1);
    EXPECT_TRUE(any.add(items[4]));  // and may be listed again
}

class Service : public std::enable_shared_from_this<Service> {};

class User : public Behaviour {
public:
    ServiceLink<Service> link;
    void Awake() override {
        link.connect(*this, "test: a user woke without the service", "test: not installed");
    }
};
class OtherUser : public Behaviour {
public:
    void Awake() override {
        (void)findService<Service>(*this, "test: another user woke without it", "");
    }
};

class ServiceLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        sink = Log::addSink([this](LogLevel level, std::string_view line) {
            lines.push_back(std::string(logLevelName(level)) + ": " + std::string(line));
        });
    }
    void TearDown() override { Log::removeSink(sink); }
    Log::SinkId sink = 0;
    std::vector<std::string> lines;
};

TEST_F(ServiceLinkTest, AMissingServiceIsToldOncePerComponentTypeAndALinkLetsGoWithIt) {
    {
        World bare;
        for (int i = 0; i < 3; ++i) bare.createObject("u").addComponent<User>();
        bare.createObject("o").addComponent<OtherUser>();
        bare.createObject("o").addComponent<OtherUser>();
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"warning: test: a user woke without the service",
                                               "warning: test: another user woke without it"}));
    lines.clear();

    World world;
    world.setService(std::make_shared<Service>());
    User& user = world.createObject("u").addComponent<User>();
    EXPECT_TRUE(user.link.linked());
    EXPECT_TRUE(lines.empty());
    world.setService(std::make_shared<Service>());  // replaced: the old one goes before its users
    EXPECT_FALSE(user.link.linked());
    EXPECT_EQ(user.link.lock(), nullptr);
}

TEST_F(ServiceLinkTest, AServiceNotOwnedBySharedPointerIsAnErrorEveryTime) {
    World world;
    Service unowned;
    // The world holds it without owning it, as a service put there without its install would be.
    world.setService(std::shared_ptr<Service>(std::shared_ptr<Service>{}, &unowned));
    User& a = world.createObject("a").addComponent<User>();
    world.createObject("b").addComponent<User>();
    EXPECT_FALSE(a.link.linked());
    EXPECT_EQ(lines, (std::vector<std::string>{"error: test: not installed",
                                               "error: test: not installed"}));
}

}  // namespace
}  // namespace enginetest
