/*
 * Builds small worlds and checks the rules of the object model: component lookups by type, object
 * lookups by name, path and tag, weak references, copies of object trees, transforms, operations
 * called by name, and the random source. Apart from the random test, the cases share a fixture
 * that registers the recording behaviours and empties their journal, then act on a fresh World.
 * Where lifecycle matters, the journal is compared as a whole, so the order of its entries counts
 * as well as their presence.
 */
#include <gtest/gtest.h>

#include <utility>

#include "TestBehaviours.h"
#include "engine/core/Random.h"
#include "engine/math/Math.h"

namespace enginetest {
namespace {

class ObjectModel : public ::testing::Test {
protected:
    void SetUp() override {
        // The journal is a static that outlives a test, so entries left by an earlier one must go.
        // Registration also runs again for each test, so it has to bear being repeated within one
        // process.
        registerTestTypes();
        journal().clear();
    }
    World world;
};

// Twenty-odd distinct component types, more than a lookup's table of seen types holds, so
// slots are shared and overwritten while the answers must stay those of dynamic_cast.
template <int N>
struct Numbered : Behaviour {};
struct Second : Numbered<0> {};  // a type below a looked-up one
struct Mixin {
    virtual ~Mixin() = default;
    int tag = 7;
};
// The Mixin part lies at another address than the Component part, so a lookup that remembered just
// "yes, it is one" and reused the pointer unshifted would return a wrong address.
struct WithMixin : Behaviour, Mixin {};  // a second base moves `this`

// The comma fold runs left to right, so the components are added in the order of the numbers,
// Numbered<0> first.
template <int... N>
void addNumbered(GameObject& go, std::integer_sequence<int, N...>) {
    (go.addComponent<Numbered<N>>(), ...);
}

TEST_F(ObjectModel, ComponentLookupsAnswerAsDynamicCastForEveryType) {
    GameObject& go = world.createObject("Many");
    addNumbered(go, std::make_integer_sequence<int, 24>{});
    Second& second = go.addComponent<Second>();
    WithMixin& mixed = go.addComponent<WithMixin>();
    // The first round meets types not seen before; the later rounds repeat the same questions, so
    // answers that were remembered, or pushed out by another type, are checked too. Failed casts
    // count as much as successful ones: both sides must then be null.
    for (int round = 0; round < 3; ++round) {
        for (const auto& c : go.components()) {
            Component* p = c.get();
            EXPECT_EQ(componentCast<Behaviour>(p), dynamic_cast<Behaviour*>(p));
            EXPECT_EQ(componentCast<Numbered<0>>(p), dynamic_cast<Numbered<0>*>(p));
            EXPECT_EQ(componentCast<Numbered<23>>(p), dynamic_cast<Numbered<23>*>(p));
            EXPECT_EQ(componentCast<WithMixin>(p), dynamic_cast<WithMixin*>(p));
            EXPECT_EQ(componentCast<Mixin>(p), dynamic_cast<Mixin*>(p));
            EXPECT_EQ(componentCast<Transform>(p), dynamic_cast<Transform*>(p));
        }
    }
    EXPECT_EQ(go.getComponents<Numbered<0>>().size(), 2u);  // itself and Second
    // Results come in the order of adding. Second was added after the 24 numbered ones, so it
    // follows Numbered<0> itself.
    EXPECT_EQ(go.getComponents<Numbered<0>>()[1], &second);
    EXPECT_EQ(go.getComponent<Mixin>(), static_cast<Mixin*>(&mixed));
    EXPECT_EQ(go.getComponent<Mixin>()->tag, 7);
    EXPECT_EQ(componentCast<Behaviour>(nullptr), nullptr);
}

TEST_F(ObjectModel, LookupsSeeOnlyActiveObjectsByExactName) {
    GameObject& a = world.createObject("Scripts");
    // The trailing space makes this a near miss: a lookup that trimmed names or compared prefixes
    // could return the wrong object.
    GameObject& b = world.createObject("Scripts ");
    GameObject& hidden = world.createObject("Hidden");
    hidden.setActive(false);
    // The child is active itself, but its parent is not, and that alone hides it from find and
    // from the tag search below.
    GameObject& child = world.createObject("Child", &hidden.transform());
    child.setTag("HitBox");
    b.setTag("HitBox");
    EXPECT_EQ(world.find("Scripts"), &a);
    EXPECT_EQ(world.find("scripts"), nullptr);
    EXPECT_EQ(world.find("Hidden"), nullptr);
    EXPECT_EQ(world.find("Child"), nullptr);
    EXPECT_EQ(world.findAllWithTag("HitBox"), std::vector<GameObject*>{&b});
    // A path reaches inactive objects, unlike find by name.
    EXPECT_EQ(world.findPath("Hidden/Child"), &child);
    child.addComponent<Recorder>();
    EXPECT_EQ(hidden.getComponentInChildren<Recorder>(), nullptr);
    EXPECT_NE(hidden.getComponentInChildren<Recorder>(true), nullptr);
    // The search upwards begins at the object itself, so the child's own Transform wins over its
    // parent's.
    EXPECT_EQ(child.getComponentInParent<Transform>(), &child.transform());
    EXPECT_EQ(world.findObjectOfType<Recorder>(), nullptr);
    EXPECT_NE(world.findObjectOfType<Recorder>(true), nullptr);
    EXPECT_NE(child.getComponentByTypeName("Recorder"), nullptr);
}

TEST_F(ObjectModel, WeakReferencesTestFalseOnceTheTargetIsDestroyed) {
    GameObject& go = world.createObject("A");
    Ref<GameObject> ref(&go);
    Ref<Transform> tref(&go.transform());
    Ref<GameObject> copy = ref;
    world.destroy(go);
    // The references are checked after a whole step following destroy; nothing is asserted about
    // the time in between.
    world.stepFixed(kStep);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(copy);
    EXPECT_FALSE(tref);
    EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(ObjectModel, InstantiateCopiesTheTreeAndRemapsReferencesInsideIt) {
    GameObject& outside = world.createObject("Outside");
    GameObject& root = world.createUnborn("Template");
    GameObject& part = world.createUnborn("Part", &root.transform());
    part.transform().setLocalPosition({1, 2, 3});
    auto& rec = part.addComponent<Recorder>();
    rec.label = "part";
    auto& link = root.addComponent<Linker>();
    link.target = &part;
    link.targetTransform = &part.transform();
    link.recorder = &rec;
    // One entry inside the tree and one outside: the first must be redirected to the copy, the
    // second left alone.
    link.list = {&part, &outside};
    // Differs from the default of 1.5, so a field that was not copied would show.
    link.speed = 7.0f;

    GameObject& copy = world.instantiate(root, Vec3{10, 0, 0}, kQuatIdentity);
    EXPECT_EQ(copy.name(), "Template(Clone)");
    auto* l = copy.getComponent<Linker>();
    ASSERT_NE(l, nullptr);
    // Taken from the copy's own hierarchy, so the checks below prove that the references lead to
    // the new part and not to the template's.
    GameObject* copiedPart = &copy.transform().child(0)->gameObject();
    EXPECT_EQ(l->target.get(), copiedPart);
    EXPECT_EQ(l->targetTransform.get(), &copiedPart->transform());
    EXPECT_EQ(l->recorder.get(), copiedPart->getComponent<Recorder>());
    EXPECT_EQ(l->list[0].get(), copiedPart);
    EXPECT_EQ(l->list[1].get(), &outside);  // outside the tree: kept
    EXPECT_EQ(l->speed, 7.0f);
    EXPECT_EQ(copiedPart->getComponent<Recorder>()->label, "part");
    // The root is placed at (10, 0, 0) without rotation and the part keeps its local (1, 2, 3),
    // which gives (11, 2, 3).
    EXPECT_NEAR(glm::distance(copiedPart->transform().position(), Vec3(11, 2, 3)), 0.0f, 1e-5f);
    // The copy is live and awake; the template is neither.
    EXPECT_EQ(journal(), (std::vector<std::string>{"part.Awake", "part.OnEnable"}));
    EXPECT_EQ(world.find("Template"), nullptr);
}

TEST_F(ObjectModel, InstantiateKeepsEachBehavioursEnabledFlag) {
    // From a template and from a live object alike: a behaviour disabled in the original is
    // disabled in the copy, woken but not enabled or started, until code enables it.
    GameObject& live = world.createObject("Live");
    auto& liveOff = live.addComponent<Recorder>();
    liveOff.label = "off";
    liveOff.setEnabled(false);
    live.addComponent<Recorder>().label = "on";
    GameObject& prefab = world.createUnborn("Prefab");
    auto& prefabOff = prefab.addComponent<Recorder>();
    prefabOff.label = "off";
    prefabOff.setEnabled(false);
    prefab.addComponent<Recorder>().label = "on";

    for (GameObject* original : {&live, &prefab}) {
        SCOPED_TRACE(original->name());
        // Setting up the live original may have written entries of its own; from here on the
        // journal holds just what instantiate causes.
        journal().clear();
        GameObject& copy = world.instantiate(*original);
        const std::vector<Recorder*> recs = copy.getComponents<Recorder>();
        ASSERT_EQ(recs.size(), 2u);
        EXPECT_FALSE(recs[0]->enabled());
        EXPECT_TRUE(recs[1]->enabled());
        EXPECT_EQ(journal(), (std::vector<std::string>{"off.Awake", "on.Awake", "on.OnEnable"}));
        world.stepFixed(kStep);
        // One step has passed: the enabled copy was updated once and the disabled one not at all.
        // After setEnabled(true) the next step brings the first one to 1.
        EXPECT_EQ(recs[0]->updates, 0);
        EXPECT_EQ(recs[1]->updates, 1);
        recs[0]->setEnabled(true);
        world.stepFixed(kStep);
        EXPECT_EQ(recs[0]->updates, 1);
    }
}

TEST_F(ObjectModel, TransformHierarchyKeepsWorldPoseOnDetach) {
    GameObject& parent = world.createObject("P");
    parent.transform().setPosition({5, 0, 0});
    parent.transform().setEulerAngles({0, 90, 0});
    parent.transform().setLocalScale({2, 2, 2});
    GameObject& child = world.createObject("C", &parent.transform());
    child.transform().setLocalPosition({0, 0, 1});
    // Yaw 90 turns +z to +x; scale 2 doubles the offset.
    EXPECT_NEAR(glm::distance(child.transform().position(), Vec3(7, 0, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(child.transform().forward(), Vec3(1, 0, 0)), 0.0f, 1e-5f);
    const Vec3 before = child.transform().position();
    // Detaching has to rewrite the local values: the local position (0, 0, 1) becomes (7, 0, 0),
    // because without a parent local and world are the same.
    child.transform().setParent(nullptr);
    EXPECT_NEAR(glm::distance(child.transform().position(), before), 0.0f, 1e-5f);
    EXPECT_NEAR(child.transform().eulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(world.rootsInOrder().size(), 2u);
    // Moving the former parent shows that the link is really gone and not just missing from the
    // list of roots.
    parent.transform().setPosition({0, 0, 0});
    EXPECT_NEAR(glm::distance(child.transform().position(), before), 0.0f, 1e-5f);
}

TEST_F(ObjectModel, BoundOperationsAndOperationsByNameReachTheBehaviour) {
    GameObject& go = world.createObject("Target");
    auto& r = go.addComponent<Recorder>();
    Event click;
    click.bindings.push_back({Ref<GameObject>(&go), "Recorder", "Ping", {}});
    // A binding to an operation that does not exist must neither stop the event nor count as a
    // call.
    click.bindings.push_back({Ref<GameObject>(&go), "Recorder", "Missing", {}});
    click.invoke();
    EXPECT_EQ(r.calls, 1);
    EXPECT_TRUE(r.callOperation("Ping"));
    EXPECT_FALSE(r.callOperation("Nope"));
    EXPECT_EQ(r.calls, 2);
}

TEST(RandomTest, RangesHoldTheirBoundsAndSeedsRepeat) {
    // The first value after seeding is kept and compared at the end with the first value after the
    // same seed is set again.
    Random::seed(7);
    const float first = Random::value();
    bool sawMin = false;
    for (int i = 0; i < 20000; ++i) {
        const int v = Random::range(0, 3);
        ASSERT_GE(v, 0);
        // The integer range leaves out its upper bound, so range(0, 3) gives 0, 1 or 2; the float
        // range may return its upper bound.
        ASSERT_LT(v, 3);
        const float f = Random::range(-2.0f, 2.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 2.0f);
        sawMin |= v == 0;
    }
    EXPECT_TRUE(sawMin);
    // An empty integer range returns its lower bound.
    EXPECT_EQ(Random::range(5, 5), 5);
    Random::seed(7);
    EXPECT_EQ(Random::value(), first);
}

}  // namespace
}  // namespace enginetest
