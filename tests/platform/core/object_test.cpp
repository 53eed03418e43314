// Objects: lookups by tag and name, weak references, transforms.
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "probe.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace ht {
namespace {

using test::CoreTest;
using test::Probe;

constexpr float kDt = Engine::kFixedDeltaTime;

// ---------------------------------------------------------------- lookups

struct LookupCase {
    // Serves both as the failure message and, with other characters replaced, as the generated
    // test name, so it has to stay unique among the cases.
    const char* what;
    // Changes the object "target" (tag "t", child of "parent"); returns whether it should be found.
    std::function<bool(Engine&, GameObject& target, GameObject& parent)> change;
};

class Lookups : public ::testing::TestWithParam<LookupCase> {};

// Each case starts from the same two-object scene, applies one change and runs a frame. The three
// lookups must then agree with the answer the change returned.
TEST_P(Lookups, SeeActiveObjectsOnly) {
    Engine e;
    GameObject* target = nullptr;
    GameObject* parent = nullptr;
    // The builder runs inside loadSceneNow, so both pointers are null until that call has
    // returned.
    e.registerScene("s", [&](Engine& en) {
        parent = &en.create("parent");
        target = &en.create("target", parent);
        target->setTag("t");
    });
    e.loadSceneNow("s");
    // Asking before the change means that any remembered answer has to be brought up to date by
    // it, rather than being built fresh afterwards.
    ASSERT_EQ(e.findWithTag("t"), target);
    ASSERT_EQ(e.find("target"), target);

    const bool found = GetParam().change(e, *target, *parent);
    e.frame(kDt); // destruction takes effect at the end of the frame
    // When nothing should be found the target may already be destroyed, so its name and tag are
    // read only in the found case. The conditional yields a temporary string, which the const
    // reference keeps alive to the end of the test.
    const std::string& name = found ? target->name() : std::string("target");
    const std::string& tag = found ? target->tag() : std::string("t");
    EXPECT_EQ(e.findWithTag(tag), found ? target : nullptr) << GetParam().what;
    EXPECT_EQ(e.find(name), found ? target : nullptr) << GetParam().what;
    EXPECT_EQ(e.findAllWithTag(tag).size(), found ? 1u : 0u) << GetParam().what;
}

// Lookups are kept by where the looked-up text lives: one buffer rewritten between lookups
// must still find each tag's own object, and a tag looked up before anything carried it is
// found once something does.
TEST(Lookups, ByTheTextNotByWhereItLives) {
    Engine e;
    GameObject *a = nullptr, *b = nullptr;
    e.registerScene("s", [&](Engine& en) {
        a = &en.create("a");
        a->setTag("tagA");
        b = &en.create("b");
        b->setTag("tagB");
    });
    e.loadSceneNow("s");
    std::string key = "tagA";
    ASSERT_EQ(e.findWithTag(key), a);
    // Changing one character in place keeps both the address and the length, so a lookup that
    // recognised its key by either would still answer with the first object.
    key[3] = 'B'; // the same buffer now reads "tagB"
    EXPECT_EQ(e.findWithTag(key), b);
    key = "a";
    EXPECT_EQ(e.find(key), a);
    key[0] = 'b';
    EXPECT_EQ(e.find(key), b);

    // The miss is asked for on purpose before the tag exists: a remembered "nothing" must not
    // outlive the setTag that follows.
    EXPECT_EQ(e.findWithTag("late"), nullptr);
    b->setTag("late");
    EXPECT_EQ(e.findWithTag("late"), b);
    // An object carries one tag at a time, so gaining "late" also has to remove it from the
    // answers for "tagB".
    EXPECT_EQ(e.findWithTag("tagB"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Core, Lookups,
                         ::testing::Values(LookupCase{"unchanged",
                                                      [](Engine&, GameObject&, GameObject&) { return true; }},
                                           LookupCase{"hidden",
                                                      [](Engine&, GameObject& t, GameObject&) {
                                                          t.setActive(false);
                                                          return false;
                                                      }},
                                           LookupCase{"hidden then shown",
                                                      [](Engine&, GameObject& t, GameObject&) {
                                                          t.setActive(false);
                                                          t.setActive(true);
                                                          return true;
                                                      }},
                                           LookupCase{"parent hidden",
                                                      [](Engine&, GameObject&, GameObject& p) {
                                                          p.setActive(false);
                                                          return false;
                                                      }},
                                           LookupCase{"moved under a hidden parent",
                                                      [](Engine& e, GameObject& t, GameObject&) {
                                                          // The new parent is hidden before the move. The
                                                          // target's own active flag stays on, so the lookup
                                                          // has to notice that its place in the hierarchy
                                                          // hides it.
                                                          GameObject& h = e.create("hidden");
                                                          h.setActive(false);
                                                          t.setParent(&h);
                                                          return false;
                                                      }},
                                           LookupCase{"moved out from under a hidden parent",
                                                      [](Engine&, GameObject& t, GameObject& p) {
                                                          // Hiding the parent leaves the target's own flag on.
                                                          // Once it is detached nothing above it is hidden, so
                                                          // it must be found again without a setActive call of
                                                          // its own.
                                                          p.setActive(false);
                                                          t.setParent(nullptr);
                                                          return true;
                                                      }},
                                           LookupCase{"renamed and retagged",
                                                      [](Engine& e, GameObject& t, GameObject&) {
                                                          t.setTag("u");
                                                          t.setName("renamed");
                                                          // The return value doubles as a check on the old
                                                          // texts. If either still found the object, this
                                                          // would be false, the test would then expect no
                                                          // match for "t" and "target", and that expectation
                                                          // would fail.
                                                          return e.findWithTag("t") == nullptr &&
                                                                 e.find("target") == nullptr;
                                                      }},
                                           LookupCase{"retagged while hidden, then shown",
                                                      [](Engine& e, GameObject& t, GameObject&) {
                                                          // The texts change while the object is out of the
                                                          // lookups. Showing it has to enter it under "u" and
                                                          // "renamed", not put it back under what it had when
                                                          // it was hidden.
                                                          t.setActive(false);
                                                          t.setTag("u");
                                                          t.setName("renamed");
                                                          t.setActive(true);
                                                          return e.findWithTag("t") == nullptr;
                                                      }},
                                           LookupCase{"destroyed",
                                                      [](Engine& e, GameObject& t, GameObject&) {
                                                          // destroy only asks for the destruction; the frame
                                                          // run by the test body after the change carries it
                                                          // out.
                                                          e.destroy(t);
                                                          return false;
                                                      }},
                                           LookupCase{"parent destroyed",
                                                      [](Engine& e, GameObject&, GameObject& p) {
                                                          // The target is never destroyed directly here, so
                                                          // this checks that destruction reaches down to
                                                          // children.
                                                          e.destroy(p);
                                                          return false;
                                                      }}),
                         [](const auto& info) {
                             std::string n = info.param.what;
                             // Test names may hold only letters, digits and underscores, so
                             // "parent hidden" becomes "parent_hidden". The cast is needed because
                             // isalnum is undefined for negative char values.
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST_F(CoreTest, FindAllWithTagSeesEachActiveObjectOnce) {
    loadNow("s", [](Engine& e) {
        for (int i = 0; i < 5; ++i)
            e.create("coin " + std::to_string(i)).setTag("coin");
        e.create("other").setTag("other");
    });
    EXPECT_EQ(engine.findAllWithTag("coin").size(), 5u);
    // Hiding every object found is a common script loop; it must not skip any.
    for (GameObject* o : engine.findAllWithTag("coin"))
        o->setActive(false);
    // A list that shrank while the loop walked it would have left some coins active. A count of
    // zero shows that all five were visited.
    EXPECT_EQ(engine.findAllWithTag("coin").size(), 0u);
    EXPECT_EQ(engine.findWithTag("coin"), nullptr);
    EXPECT_TRUE(engine.findAllWithTag("nothing").empty());
}

// The panel's script is told of being shown during setActive(true). The child's visibility must be
// settled before that call, or a script looking up its own buttons would find nothing.
TEST_F(CoreTest, ScriptShownWithItsParentAlreadySeesTheShownChildren) {
    GameObject* panel = nullptr;
    // Starts false so that the test also fails if the callback never runs.
    bool childVisible = false;
    loadNow("s", [&](Engine& e) {
        panel = &e.create("panel");
        Probe& p = probe(*panel, "panel");
        p.recordFrames = false;
        e.create("button", panel).setTag("button");
        // Hidden once the button is in place, so that the later setActive(true) brings both back
        // in one step.
        panel->setActive(false);
        p.then["shown"] = [&](Probe&) { childVisible = e.findWithTag("button") != nullptr; };
    });
    panel->setActive(true);
    EXPECT_TRUE(childVisible);
}

// ---------------------------------------------------------------- weak references

TEST_F(CoreTest, WeakReferencesReadEmptyOnceTheirTargetIsDestroyed) {
    Weak<GameObject> obj, keptObj;
    Weak<Probe> script;
    Weak<Component> asBase;
    // Registered up front because the second half of the test leaves for this empty scene to see
    // what survives the load.
    engine.registerScene("next", [](Engine&) {});
    loadNow("s", [&](Engine& e) {
        GameObject& o = e.create("a");
        // The weak references are filled in three ways: from a pointer, from another weak
        // reference to a derived type, and below from a plain reference.
        obj = &o;
        script = &probe(o, "a");
        asBase = script;
        GameObject& k = e.create("kept");
        // Without this the object would go with its scene when "next" is loaded, and keptObj would
        // read empty at the end.
        k.markPersistent();
        keptObj = k;
    });
    EXPECT_EQ(asBase.get(), script.get());
    // Between this call and the end of the next frame the object is still whole, so scripts
    // holding a reference can go on using it for the rest of the frame.
    engine.destroy(*obj);
    EXPECT_TRUE(obj) << "destruction waits for the end of the frame";
    EXPECT_TRUE(script);
    engine.frame(kDt);
    EXPECT_FALSE(obj);
    EXPECT_FALSE(script);
    EXPECT_FALSE(asBase);
    // An emptied reference yields null through the arrow operator too, not the old address, so a
    // null test is enough to guard its use.
    EXPECT_EQ(script.operator->(), nullptr);

    // The load is requested here and takes place within the following frame.
    engine.loadScene("next");
    engine.frame(kDt);
    ASSERT_TRUE(keptObj);
    EXPECT_EQ(keptObj->name(), "kept");
    Weak<GameObject> none;
    EXPECT_FALSE(none);
}

TEST_F(CoreTest, WeakReferenceEmptiesWhenASceneLoadDestroysItsObject) {
    // Being static, it outlives the engine of this test. What matters is that the scene load
    // empties it although no destroy call was made for its object.
    static Weak<Probe> instance; // as a script's static would hold it
    engine.registerScene("next", [](Engine&) {});
    loadNow("s", [&](Engine& e) { instance = &probe(e.create("a"), "a"); });
    EXPECT_TRUE(instance);
    engine.loadScene("next");
    engine.frame(kDt);
    EXPECT_FALSE(instance);
}

// ---------------------------------------------------------------- transforms

void expectNear(Vec3 a, Vec3 b, const char* what = "") {
    EXPECT_NEAR(a.x, b.x, 1e-4) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}

// Root sits at x = 10, turned 90 degrees and scaled by 2; mid and leaf hang below it. Each world
// position is the local one scaled, turned and then shifted by the parent's pose, and this repeats
// up the chain.
TEST_F(CoreTest, ChildWorldPoseComposesTheParentChain) {
    GameObject& root = engine.create("root");
    root.setLocalPosition({10, 0, 0});
    root.setLocalRotation(Quat::euler(0, 90, 0));
    root.setLocalScale({2, 2, 2});
    GameObject& mid = engine.create("mid", &root);
    mid.setLocalPosition({0, 0, 1}); // 2 units along the root's forward (+X in the world)
    GameObject& leaf = engine.create("leaf", &mid);
    leaf.setLocalPosition({0, 1, 0});
    leaf.setLocalRotation(Quat::euler(0, 90, 0));

    // The local (0, 0, 1) doubles to (0, 0, 2), the yaw turns it to (2, 0, 0), and adding the
    // root's position gives 12.
    expectNear(mid.position(), {12, 0, 0}, "mid");
    expectNear(mid.forward(), {1, 0, 0}, "mid forward");
    // The root's scale reaches the grandchild too.
    expectNear(leaf.position(), {12, 2, 0}, "leaf");
    // The root's and the leaf's yaw add up to 180 degrees: forward goes from +Z to +X and on to
    // -Z.
    expectNear(leaf.forward(), {0, 0, -1}, "leaf forward: two quarter turns");
    expectNear(root.transformPoint({0, 0, 1}), {12, 0, 0}, "transformPoint");

    // Setting a world pose under a rotated, scaled chain lands exactly there.
    leaf.setPosition({3, 4, 5});
    // To land here the setter has to undo the parent chain: (3, 4, 5) less mid's (12, 0, 0) is
    // (-9, 4, 5), turning back gives (-5, 4, -9), and halving gives a local position of (-2.5, 2,
    // -4.5).
    expectNear(leaf.position(), {3, 4, 5}, "set world position");
    leaf.setRotation(Quat::euler(10, 20, 30));
    // Compared by angle, since the same rotation can come back with all four quaternion components
    // negated.
    EXPECT_LT(angleBetween(leaf.rotation(), Quat::euler(10, 20, 30)), 1e-2f);
}

// The local position is what survives a change of parent, so the world position jumps: from 1 to 5
// + 1 = 6 under the new parent, and back to 1 once detached. Code that wants an object to stay put
// has to set its world position again after the move.
TEST_F(CoreTest, ReparentingKeepsTheLocalPose) {
    GameObject& a = engine.create("a");
    a.setLocalPosition({5, 0, 0});
    GameObject& child = engine.create("child");
    child.setLocalPosition({1, 0, 0});
    child.setParent(&a);
    expectNear(child.localPosition(), {1, 0, 0});
    expectNear(child.position(), {6, 0, 0});
    EXPECT_EQ(a.findChild("child"), &child);
    child.setParent(nullptr);
    EXPECT_TRUE(a.children().empty());
    expectNear(child.position(), {1, 0, 0});
}

TEST_F(CoreTest, ComponentLookupOnObjectsAndChildren) {
    GameObject& a = engine.create("a");
    GameObject& b = engine.create("b", &a);
    b.setActive(false);
    Probe& p = probe(b, "p");
    // get looks at the object itself, so a probe on the child does not count.
    EXPECT_EQ(a.get<Probe>(), nullptr);
    EXPECT_EQ(a.getInChildren<Probe>(), &p); // hidden children count
    // A lookup by base type finds the derived component, at the same address.
    EXPECT_EQ(b.get<Component>(), &p);
    // Without an argument, findComponents leaves out components on hidden objects; passing false
    // brings them in. This differs from getInChildren above, which finds the hidden one either
    // way.
    EXPECT_EQ(engine.findComponents<Probe>().size(), 0u);
    EXPECT_EQ(engine.findComponents<Probe>(false).size(), 1u);
}

// ---------------------------------------------------------------- components by type

class Marker : public Script {};

// What the engine answered before it kept an index: a walk over every live object.
template <class T> std::vector<T*> walkFor(const Engine& e, bool activeOnly) {
    // This is the reference for order as well as content: objects in the order of allObjects, and
    // within one object its components in the order of getAll. The vectors are compared element by
    // element, so a right set in another order fails.
    std::vector<T*> out;
    for (GameObject* o : e.allObjects())
        if (!activeOnly || o->activeInHierarchy())
            for (T* c : o->getAll<T>())
                out.push_back(c);
    return out;
}

// Asks for an exact type, for the base type that both kinds of component share, and for a type few
// objects carry, so an index kept per type is checked at each of these levels.
void expectSameAsAWalk(const Engine& e, const std::string& when) {
    for (bool activeOnly : {true, false}) {
        const std::string what = when + (activeOnly ? ", active only" : ", hidden too");
        EXPECT_EQ(e.findComponents<Probe>(activeOnly), walkFor<Probe>(e, activeOnly)) << what;
        EXPECT_EQ(e.findComponents<Script>(activeOnly), walkFor<Script>(e, activeOnly)) << what;
        EXPECT_EQ(e.findComponents<Marker>(activeOnly), walkFor<Marker>(e, activeOnly)) << what;
    }
}

// Joins the ids with single spaces in the order found, so one string compares both content and
// order. An empty result gives "".
std::string ids(const std::vector<Probe*>& found) {
    std::string out;
    for (const Probe* p : found)
        out += (out.empty() ? "" : " ") + p->id;
    return out;
}

// The scene: A (probes a1, a2 around a marker) with child B (b); C hidden (c); D (d, disabled).
struct Scene {
    Engine& e;
    // Set by the scene builder, so they are null until the scene has been loaded. A case that
    // destroys one of these objects must not use its pointer after the frame ends.
    GameObject *a, *b, *c, *d;
    Probe *a1, *pd;
    // Lets the case that adds a probe from inside an update do so once, however many frames run.
    bool made = false;
    Probe& probe(GameObject& o, std::string id) {
        auto& p = o.add<Probe>();
        p.id = std::move(id);
        p.recordFrames = false;
        return p;
    }
};

// One change to the scene and the two answers expected after it, written out by hand. They back up
// the comparison with the walk, which would not notice a mistake that both sides share.
struct IndexCase {
    const char* what;
    std::function<void(Scene&)> change;
    const char* active;    // ids of findComponents<Probe>() afterwards
    const char* hiddenToo; // and of findComponents<Probe>(false)
};

// GoogleTest finds this through the parameter's namespace and uses it to print a case; without it
// a failure would show the struct as raw bytes. It has to stay in the same namespace as IndexCase.
void PrintTo(const IndexCase& c, std::ostream* os) {
    *os << c.what;
}

class ComponentIndex : public ::testing::TestWithParam<IndexCase> {};

// Builds the scene, asks for the components once, applies the change and asks again. The second
// answers have to match both the written ids and a fresh walk.
TEST_P(ComponentIndex, AnswersAsAWalkOverEveryObjectWould) {
    Engine e;
    // The last field is not listed and so keeps its default of false.
    Scene s{e, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    e.registerScene("s", [&](Engine& en) {
        s.a = &en.create("A");
        s.a1 = &s.probe(*s.a, "a1");
        s.a->add<Marker>();
        s.probe(*s.a, "a2");
        s.b = &en.create("B", s.a);
        s.probe(*s.b, "b");
        s.c = &en.create("C");
        // Hidden before its probe is added, so that probe has to be filed as hidden from the
        // start.
        s.c->setActive(false);
        s.probe(*s.c, "c");
        s.d = &en.create("D");
        s.pd = &s.probe(*s.d, "d");
        // Disabling a script does not hide its object: "d" is still expected among the active
        // answers below.
        s.pd->setEnabled(false);
    });
    // Used by the case that changes scenes; the other cases never load it.
    e.registerScene("t", [&](Engine& en) { s.probe(en.create("F"), "f"); });
    e.loadSceneNow("s");
    e.frame(kDt);
    // Asked once before the change, so the change has to reach an index already made (the
    // marker's is first asked for afterwards).
    ASSERT_EQ(ids(e.findComponents<Probe>()), "a1 a2 b d");
    ASSERT_EQ(ids(e.findComponents<Probe>(false)), "a1 a2 b c d");
    // The five probes and the one marker, counted through their common base.
    ASSERT_EQ(e.findComponents<Script>(false).size(), 6u);

    GetParam().change(s);
    EXPECT_EQ(ids(e.findComponents<Probe>()), GetParam().active);
    EXPECT_EQ(ids(e.findComponents<Probe>(false)), GetParam().hiddenToo);
    expectSameAsAWalk(e, GetParam().what);
}

// Answers follow the order of the objects, not the order in which components were added. A probe
// given to A late on, "a3", belongs right after "a2" and before "b", so appending new entries to
// the end of a list is not enough.
INSTANTIATE_TEST_SUITE_P(
    Core, ComponentIndex,
    ::testing::Values(IndexCase{"unchanged", [](Scene&) {}, "a1 a2 b d", "a1 a2 b c d"},
                      IndexCase{"added to an older object", [](Scene& s) { s.probe(*s.a, "a3"); },
                                "a1 a2 a3 b d", "a1 a2 a3 b c d"},
                      IndexCase{"added to a new object", [](Scene& s) { s.probe(s.e.create("E"), "e"); },
                                "a1 a2 b d e", "a1 a2 b c d e"},
                      IndexCase{"added to a new hidden object",
                                [](Scene& s) {
                                    // H itself is active, but its parent C is hidden, so "h" may
                                    // appear only when hidden objects are asked for. The marker
                                    // gives the same test to a type not yet asked for on its own.
                                    GameObject& h = s.e.create("H", s.c);
                                    s.probe(h, "h");
                                    h.add<Marker>();
                                },
                                "a1 a2 b d", "a1 a2 b c d h"},
                      IndexCase{"parent hidden", [](Scene& s) { s.a->setActive(false); }, "d", "a1 a2 b c d"},
                      IndexCase{"shown", [](Scene& s) { s.c->setActive(true); }, "a1 a2 b c d",
                                "a1 a2 b c d"},
                      IndexCase{"hidden and shown again",
                                [](Scene& s) {
                                    // Asking between the steps forces an answer for each state, so
                                    // the hiding and the showing cannot cancel out unnoticed. Once
                                    // shown, "b" must return to its place between "a2" and "d",
                                    // not to the end.
                                    EXPECT_EQ(ids(s.e.findComponents<Probe>()), "a1 a2 b d");
                                    s.b->setActive(false);
                                    EXPECT_EQ(ids(s.e.findComponents<Probe>()), "a1 a2 d");
                                    s.b->setActive(true);
                                },
                                "a1 a2 b d", "a1 a2 b c d"},
                      IndexCase{"disabled and enabled: both still found",
                                [](Scene& s) {
                                    // The two probes swap states, and neither list changes: being
                                    // enabled plays no part in what is found.
                                    s.a1->setEnabled(false);
                                    s.pd->setEnabled(true);
                                },
                                "a1 a2 b d", "a1 a2 b c d"},
                      IndexCase{"destroy asked for, frame not over", [](Scene& s) { s.e.destroy(*s.a); },
                                "a1 a2 b d", "a1 a2 b c d"},
                      IndexCase{"destroyed at the end of the frame",
                                [](Scene& s) {
                                    // B goes with its parent, so three probes disappear from one
                                    // destroy call.
                                    s.e.destroy(*s.a);
                                    s.e.frame(kDt);
                                },
                                "d", "c d"},
                      IndexCase{"destroyed objects are gone for the scripts told of other destructions",
                                [](Scene& s) {
                                    // The callback runs while D is being destroyed, after A and
                                    // its child are gone. The lookup must no longer return A's
                                    // probes, since their pointers would dangle, while D's own
                                    // probe is still listed during its callback.
                                    s.pd->then["destroy"] = [&s](Probe&) {
                                        expectSameAsAWalk(s.e, "inside a later object's destruction");
                                        EXPECT_EQ(ids(s.e.findComponents<Probe>(false)), "c d");
                                    };
                                    // A has to be asked for first: the callback on D relies on A's
                                    // destruction having been carried out before its own.
                                    s.e.destroy(*s.a);
                                    s.e.destroy(*s.d);
                                    s.e.frame(kDt);
                                },
                                "", "c"},
                      IndexCase{"made and found during a frame",
                                [](Scene& s) {
                                    s.a1->then["update"] = [&s](Probe&) {
                                        // exchange returns the old flag and sets it in one step.
                                        // Without the guard, each further update would create
                                        // another G.
                                        if (!std::exchange(s.made, true)) s.probe(s.e.create("G"), "g");
                                    };
                                    s.a1->then["late"] = [&s](Probe&) {
                                        // Runs later in the same frame, so the new probe has to be
                                        // found at once and not from the next frame on.
                                        EXPECT_EQ(ids(s.e.findComponents<Probe>()), "a1 a2 b d g");
                                    };
                                    s.e.frame(kDt);
                                },
                                "a1 a2 b d g", "a1 a2 b c d g"},
                      IndexCase{"moved under a hidden parent", [](Scene& s) { s.b->setParent(s.c); },
                                "a1 a2 d", "a1 a2 b c d"},
                      IndexCase{"moved out from under a hidden parent",
                                [](Scene& s) {
                                    // B's own flag was never cleared, so detaching it makes "b"
                                    // active again while "a1" and "a2" stay hidden. Its place in
                                    // the order does not change with its parent.
                                    s.a->setActive(false);
                                    s.b->setParent(nullptr);
                                },
                                "b d", "a1 a2 b c d"},
                      IndexCase{"scene changed, one object kept",
                                [](Scene& s) {
                                    // D survives the load and keeps its place ahead of "f" from
                                    // the new scene. The probes of A, B and C have to vanish from
                                    // both lists, the hidden one included.
                                    s.d->markPersistent();
                                    s.e.loadScene("t");
                                    s.e.frame(kDt);
                                },
                                "d f", "d f"}),
    [](const auto& info) {
        // Commas, colons and spaces turn into underscores, so two descriptions that differ in
        // punctuation alone would collide as test names.
        std::string n = info.param.what;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

} // namespace
} // namespace ht
