// The chapter menu's start-up arrays: filled from the mission buttons' parent whatever the
// supplied lengths, with each button's highlight (child 0) and lock (child 2).
#include <gtest/gtest.h>

#include "apps/sortie/Game.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Button.h"
#include "game/frontend/MenuManager.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace engine;

class ChapterArrays : public ::testing::Test {
protected:
    ChapterArrays() : game_(options(data_)) {}
    static sortie::GameOptions options(const testsupport::TempDir& data) {
        sortie::GameOptions o;
        o.logToStderr = false;
        o.dataDir = data.path();
        return o;
    }

    // A parent with `count` mission buttons, each with a highlight, a label and a lock.
    GameObject& parentWith(int count) {
        World& w = game_.world();
        GameObject& parent = w.createObject("Buttons");
        for (int i = 0; i < count; ++i) {
            GameObject& b = w.createObject("Level" + std::to_string(i + 1));
            b.addComponent<Button>();
            b.transform().setParent(&parent.transform(), false);
            for (const char* part : {"Glow", "Number", "Lock"})
                w.createObject(part).transform().setParent(&b.transform(), false);
        }
        return parent;
    }

    testsupport::TempDir data_;
    sortie::Game game_;
};

TEST_F(ChapterArrays, FillFromTheParentsChildrenForTheSuppliedLengths) {
    Prefs::SetInt("Completed_Level_Of_Episode1", 1);
    GameObject& shortParent = parentWith(4);  // chapter 1: two of its four buttons are listed
    GameObject& longParent = parentWith(2);   // chapter 2: five listed, two exist
    game::MenuManager m;
    m.Parent_of_Button_1 = &shortParent;
    m.Episode_1_Buttons.resize(2);
    m.Episode_1_Locks.resize(2);
    m.Episode_1_Selected_Glows.resize(2);
    m.Parent_of_Button_2 = &longParent;
    m.Episode_2_Buttons.resize(5);
    m.Episode_2_Locks.resize(5);
    m.Episode_2_Selected_Glows.resize(5);

    m.FillUp_Array();
    m.UnlockLevels();

    const Transform& first = shortParent.transform();
    EXPECT_EQ(m.Episode_1_Buttons[1].get(), &first.child(1)->gameObject());
    EXPECT_EQ(m.Episode_1_Selected_Glows[1]->name(), "Glow");
    EXPECT_EQ(m.Episode_1_Locks[1]->name(), "Lock");
    EXPECT_TRUE(m.Episode_1_Selected_Glows[1]->activeSelf()) << "the next mission glows";
    EXPECT_FALSE(m.Episode_1_Selected_Glows[0]->activeSelf());
    EXPECT_TRUE(m.Episode_1_Buttons[1]->getComponent<Button>()->interactable());
    // Beyond the list: the third button is neither filled in nor touched.
    EXPECT_TRUE(first.child(2)->gameObject().getComponent<Button>()->interactable());

    ASSERT_EQ(m.Episode_2_Buttons.size(), 5u);
    EXPECT_TRUE(m.Episode_2_Buttons[1]);
    for (std::size_t i = 2; i < 5; ++i) {
        EXPECT_FALSE(m.Episode_2_Buttons[i]) << i;
        EXPECT_FALSE(m.Episode_2_Locks[i]) << i;
    }
    EXPECT_FALSE(m.Episode_2_Buttons[1]->getComponent<Button>()->interactable());
    EXPECT_TRUE(m.Episode_2_Locks[1]->activeSelf());
    EXPECT_EQ(game::MenuManager::levelRank(), 1);
}

}  // namespace
