// The frame loop, object life cycle, delayed calls and scene loading, driven frame by frame.
#include "platform/core/engine.h"
#include "probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace ht {
namespace {

using test::CoreTest;
using test::Probe;
using test::SystemProbe;
using test::Trace;
using Events = std::vector<std::string>;

// At time scale 1, a frame of this length makes exactly one physics step, so tests can count
// frames and steps alike. Delays below convert at 60 frames to the second.
constexpr float kDt = Engine::kFixedDeltaTime;

// The id is taken by value because the coroutine outlives the call that made it; the trace is held
// by reference and must outlast the routine.
Routine traceRoutine(Trace& t, std::string id) {
    t.add(id + ":routine begin");
    co_await nextFrame();
    t.add(id + ":routine next");
}

// ---------------------------------------------------------------- frame order

TEST_F(CoreTest, FrameRunsEveryPhaseInOrderThenDestroysThenLoads) {
    // The system probe marks where the engine's own phases fall between the script callbacks of
    // the same frame.
    SystemProbe sys(trace);
    engine.addSystem(sys);
    engine.registerScene("next", [&](Engine& e) { probe(e.create("c"), "c").recordFrames = false; });
    // The builder only sets things up: the handlers stored here run later, when the engine reaches
    // the matching callback.
    loadNow("first", [&](Engine& e) {
        Probe& a = probe(e.create("a"), "a");
        a.then["start"] = [&](Probe& p) {
            p.invoke("call", 0.01f, [&] { trace.add("a:call"); }); // due in the second frame
            p.startRoutine(traceRoutine(trace, "a"));
        };
        Probe& b = probe(e.create("b"), "b");
        b.recordFrames = false;
        // Both requests are made in the middle of the late phase of frame 2. The line traced after
        // them proves that neither one cuts the handler short.
        a.then["late"] = [&](Probe& p) {
            if (e.frameCount() != 2) return;
            e.destroy(*e.find("b"));
            e.loadScene("next");
            p.trace->add("a:after requests");
        };
    });
    // Unloading is traced even for this first load. Each object is created and shown before the
    // next one is created, and the system hears of the loaded scene last.
    EXPECT_EQ(trace.take(),
              (Events{"sys:unloading", "a:create", "a:shown", "b:create", "b:shown", "sys:loaded first"}));

    // Start comes before the frame's first physics step, object by object: a's routine runs to its
    // first wait inside a's start, ahead of b's start.
    engine.frame(kDt);
    EXPECT_EQ(trace.take(), (Events{"a:start", "a:routine begin", "b:start", "a:physics", "sys:physics",
                                    "a:update", "sys:anim", "a:ik", "a:late", "sys:draw"}));

    // No start this time. The delayed call and then the resumed routine run between update and the
    // animation phase.
    engine.frame(kDt);
    EXPECT_EQ(trace.take(), (Events{"a:physics", "sys:physics", "a:update", "a:call", "a:routine next",
                                    "sys:anim", "a:ik", "a:late", "a:after requests", "sys:draw",
                                    // end of frame: deferred destruction first, then the requested load
                                    "b:hidden", "b:destroy", "sys:unloading", "a:hidden", "a:destroy",
                                    "c:create", "c:shown", "sys:loaded next"}));
    EXPECT_EQ(engine.sceneName(), "next");
}

// The two lists run in parallel: steps[i] is the count expected from frames[i], so they must have
// the same length.
struct StepCase {
    const char* what;
    float timeScale;
    std::vector<float> frames; // real frame lengths
    std::vector<int> steps;    // physics steps expected in each
};

class PhysicsSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(PhysicsSteps, FixedStepsFromTheAccumulator) {
    const StepCase& c = GetParam();
    // A fresh engine for each case, so no leftover time from another case sits in the accumulator.
    Engine e;
    e.setTimeScale(c.timeScale);
    std::vector<int> got;
    for (float dt : c.frames) {
        // The engine's counter is a running total; the difference across one frame gives that
        // frame's own steps.
        long long before = e.physicsStepCount();
        e.frame(dt);
        got.push_back(static_cast<int>(e.physicsStepCount() - before));
    }
    EXPECT_EQ(got, c.steps) << c.what;
}

// Half steps add up 0.5, 1.0, so 120 Hz gives 0, 1, 0, 1. The one-second stall is worth 60 steps
// but runs five, and the single step in the following frame shows that the other 55 were not
// carried over. Halving or doubling the step is exact in floating point, so the sums meet the
// threshold without rounding.
INSTANTIATE_TEST_SUITE_P(
    Core, PhysicsSteps,
    ::testing::Values(
        StepCase{"one step per 60 Hz frame", 1, {kDt, kDt, kDt}, {1, 1, 1}},
        StepCase{
            "120 Hz frames step every other frame", 1, {kDt / 2, kDt / 2, kDt / 2, kDt / 2}, {0, 1, 0, 1}},
        StepCase{"30 Hz frames step twice", 1, {2 * kDt, 2 * kDt}, {2, 2}},
        StepCase{"a stall catches up five steps and drops the rest", 1, {1.0f, kDt}, {5, 1}},
        StepCase{"time scale 0 freezes the simulation", 0, {kDt, kDt, kDt}, {0, 0, 0}},
        StepCase{"time scale 2 steps twice per frame", 2, {kDt, kDt}, {2, 2}},
        StepCase{"half speed steps every other frame", 0.5f, {kDt, kDt, kDt, kDt}, {0, 1, 0, 1}}));

TEST_F(CoreTest, DeltaTimeIsScaledInFramesAndFixedInPhysicsSteps) {
    std::vector<float> inUpdate, inPhysics;
    loadNow("s", [&](Engine& e) {
        Probe& p = probe(e.create("a"), "a");
        p.recordFrames = false;
        // The same call, deltaTime, is sampled in both phases because its answer depends on the
        // phase that asks.
        p.then["update"] = [&](Probe&) { inUpdate.push_back(e.deltaTime()); };
        p.then["physics"] = [&](Probe&) {
            EXPECT_TRUE(e.inPhysicsStep());
            inPhysics.push_back(e.deltaTime());
        };
    });
    // With scale 2, one real frame of kDt gives an update delta of 2 * kDt but two physics steps
    // of kDt each. Game time advances by the scaled amount.
    engine.setTimeScale(2);
    engine.frame(kDt);
    EXPECT_FLOAT_EQ(inUpdate.at(0), 2 * kDt);
    EXPECT_FLOAT_EQ(engine.unscaledDeltaTime(), kDt);
    ASSERT_EQ(inPhysics.size(), 2u);
    EXPECT_FLOAT_EQ(inPhysics[0], kDt);
    EXPECT_NEAR(engine.time(), 2 * kDt, 1e-6);
}

// ---------------------------------------------------------------- creation and activation

TEST_F(CoreTest, CreationWaitsForTheBuilderSoLaterFieldsAndObjectsAreSeen) {
    bool sawLaterObject = false;
    loadNow("s", [&](Engine& e) {
        Probe& a = probe(e.create("a"), "a");
        a.value = 7; // set after add<>()
        // The key holds the value too, so this handler runs only if create already sees the 7.
        // Finding an object made on a later builder line shows that create waits for the whole
        // builder.
        a.then["create 7"] = [&](Probe&) { sawLaterObject = e.find("made after a") != nullptr; };
        e.create("made after a");
    });
    EXPECT_EQ(trace.take(), (Events{"a:create 7", "a:shown"}));
    EXPECT_TRUE(sawLaterObject);
}

// The parameter picks one of three ways for an object to be hidden while its scene is built.
class HiddenAtCreation : public CoreTest, public ::testing::WithParamInterface<int> {};

TEST_P(HiddenAtCreation, CreatedOnlyWhenFirstShownThenStartsNextFrame) {
    // The object whose activation makes h visible: h itself in the first two ways, its parent in
    // the third, because h's own flag was never cleared there.
    GameObject* toShow = nullptr;
    const int way = GetParam();
    loadNow("s", [&](Engine& e) {
        GameObject& o = e.create("h");
        if (way == 0) { // hidden before the script is added
            o.setActive(false);
            probe(o, "h");
            toShow = &o;
        } else if (way == 1) { // hidden after the script is added
            probe(o, "h");
            o.setActive(false);
            toShow = &o;
        } else { // shown itself, under a hidden parent
            GameObject& parent = e.create("parent");
            parent.setActive(false);
            o.setParent(&parent);
            probe(o, "h");
            toShow = &parent;
        }
    });
    // Several frames pass with an empty trace: while hidden, the script does not even get its
    // create callback.
    engine.runFrames(3);
    EXPECT_TRUE(trace.events.empty()) << ::testing::PrintToString(trace.events);

    toShow->setActive(true);
    // Create and shown are traced before any further frame runs, so activation delivers them at
    // once; start still waits for the frame.
    EXPECT_EQ(trace.take(), (Events{"h:create", "h:shown"}));
    engine.frame(kDt);
    EXPECT_EQ(trace.take(), (Events{"h:start", "h:physics", "h:update", "h:ik", "h:late"}));
}

std::string hideName(const ::testing::TestParamInfo<int>& info) {
    static const char* const names[] = {"HiddenBeforeAdd", "HiddenAfterAdd", "UnderHiddenParent"};
    // The parameter is used directly as an index, so a new way needs both a value in the list
    // below and a name here.
    return names[info.param];
}
INSTANTIATE_TEST_SUITE_P(Core, HiddenAtCreation, ::testing::Values(0, 1, 2), hideName);

TEST_F(CoreTest, HiddenObjectsAndDisabledScriptsGetNoFrameCallbacksButTheirDelayedCallsRun) {
    Probe *h = nullptr, *child = nullptr, *d = nullptr;
    loadNow("s", [&](Engine& e) {
        GameObject& ho = e.create("h");
        h = &probe(ho, "h");
        child = &probe(e.create("child", &ho), "child");
        d = &probe(e.create("d"), "d");
    });
    // Start must be behind all three before the trace is cleared, or it would turn up among the
    // events checked later.
    engine.frame(kDt); // all started
    trace.take();

    h->gameObject().setActive(false);
    d->setEnabled(false);
    // Hiding an object hides its children after it, and disabling a script gives the same callback
    // as hiding its object.
    EXPECT_EQ(trace.take(), (Events{"h:hidden", "child:hidden", "d:hidden"}));
    // A delay of 0.05 s is three frames, well inside the ten run below. All three calls share one
    // delay, so they are expected in the order scheduled.
    h->invoke("call", 0.05f, [&] { trace.add("h:call"); });
    child->invoke("call", 0.05f, [&] { trace.add("child:call"); });
    d->invoke("call", 0.05f, [&] { trace.add("d:call"); });
    engine.runFrames(10);
    EXPECT_EQ(trace.take(), (Events{"h:call", "child:call", "d:call"}));

    d->setEnabled(true);
    h->gameObject().setActive(true);
    EXPECT_EQ(trace.take(), (Events{"d:shown", "h:shown", "child:shown"}));
    engine.frame(kDt);
    // One update each. The sum is enough here, since the order of phases is checked elsewhere.
    EXPECT_EQ(trace.count("h:update") + trace.count("child:update") + trace.count("d:update"), 3);
}

TEST_F(CoreTest, DisabledScriptIsCreatedButStartsOnlyOnceEnabled) {
    Probe* d = nullptr;
    loadNow("s", [&](Engine& e) {
        d = &probe(e.create("d"), "d");
        // Disabled after being added but before the builder returns. Unlike a hidden object, the
        // script is still created; only shown and start are held back.
        d->setEnabled(false);
    });
    engine.runFrames(2);
    EXPECT_EQ(trace.take(), (Events{"d:create"}));
    d->setEnabled(true);
    engine.frame(kDt);
    EXPECT_EQ(trace.take(), (Events{"d:shown", "d:start", "d:physics", "d:update", "d:ik", "d:late"}));
}

TEST_F(CoreTest, ObjectMadeDuringAFrameIsCreatedAfterThatPhaseAndStartsBeforeItsFirstStep) {
    loadNow("s", [&](Engine& e) {
        Probe& a = probe(e.create("a"), "a");
        a.then["update"] = [&](Probe&) {
            // Keeps the handler from making another object in every later frame.
            if (e.frameCount() != 1) return;
            Probe& n = probe(e.create("n"), "n");
            n.value = 5;
            trace.add("a:made n");
        };
    });
    trace.take();
    engine.frame(kDt);
    // The new object is created once the update phase is over, yet gets no ik or late in this
    // frame: it has not started, and starts are run only at the beginning of the next one.
    EXPECT_EQ(trace.take(), (Events{"a:start", "a:physics", "a:update", "a:made n", "n:create 5", "n:shown",
                                    "a:ik", "a:late"}));
    engine.frame(kDt);
    EXPECT_EQ(trace.take(), (Events{"n:start", "a:physics", "n:physics", "a:update", "n:update", "a:ik",
                                    "n:ik", "a:late", "n:late"}));
}

TEST_F(CoreTest, ShownObjectHiddenBeforeItsFirstFrameStartsWhenShownAgain) {
    Probe* p = nullptr;
    loadNow("s", [&](Engine& e) { p = &probe(e.create("a"), "a"); });
    // No frame has run yet, so start is still owed. Hiding must postpone it rather than lose it,
    // and showing again must not repeat create.
    p->gameObject().setActive(false);
    engine.runFrames(2);
    EXPECT_EQ(trace.take(), (Events{"a:create", "a:shown", "a:hidden"}));
    p->gameObject().setActive(true);
    engine.frame(kDt);
    EXPECT_EQ(trace.take(), (Events{"a:shown", "a:start", "a:physics", "a:update", "a:ik", "a:late"}));
}

TEST_F(CoreTest, DestroyRunsAtTheEndOfTheFrameChildrenToo) {
    GameObject* parent = nullptr;
    loadNow("s", [&](Engine& e) {
        parent = &e.create("parent");
        probe(*parent, "parent").recordFrames = false;
        probe(e.create("child", parent), "child").recordFrames = false;
        Probe& k = probe(e.create("killer"), "killer");
        k.recordFrames = false;
        // Asked for during the start phase, yet carried out after it: "requested" is traced before
        // anything is hidden. Children go before their parent, each one hidden and then destroyed.
        k.then["start"] = [&](Probe&) {
            e.destroy(*parent);
            trace.add("requested");
        };
    });
    trace.take();
    engine.frame(kDt);
    EXPECT_EQ(trace.take(), (Events{"parent:start", "child:start", "killer:start", "requested",
                                    "child:hidden", "child:destroy", "parent:hidden", "parent:destroy"}));
    EXPECT_EQ(engine.objectCount(), 1u);
    EXPECT_EQ(engine.find("child"), nullptr);
}

// A course's racing line: many children of one name under one parent. They go last one first,
// and the lookups by name and tag forget every one of them.
TEST_F(CoreTest, DestroyingAWideSubtreeTakesEveryChildLastOneFirst) {
    GameObject* line = nullptr;
    loadNow("s", [&](Engine& e) {
        line = &e.create("line");
        // Three traced children reveal the order of destruction; the 2000 plain ones supply the
        // bulk of equal names and tags.
        for (int i = 0; i < 3; ++i)
            probe(e.create("point", line), "point" + std::to_string(i)).recordFrames = false;
        for (int i = 0; i < 2000; ++i)
            e.create("Waypoint", line).setTag("Waypoint");
        // Outside the subtree but with the same tag. It must survive, and the tag lookup must find
        // it after every other holder is gone.
        e.create("keeper").setTag("Waypoint");
    });
    trace.take();
    engine.destroy(*line);
    engine.frame(kDt);
    const Events events = trace.take();
    EXPECT_LT(std::find(events.begin(), events.end(), "point2:destroy"),
              std::find(events.begin(), events.end(), "point0:destroy"));
    EXPECT_EQ(engine.objectCount(), 1u);
    // The keeper shares only the tag, not the name, so the lookup by name must come back empty.
    EXPECT_EQ(engine.find("Waypoint"), nullptr);
    EXPECT_EQ(engine.find("point"), nullptr);
    ASSERT_NE(engine.findWithTag("Waypoint"), nullptr);
    EXPECT_EQ(engine.findWithTag("Waypoint")->name(), "keeper");
}

TEST_F(CoreTest, DestroyAfterADelayOfGameTime) {
    // A weak reference turns false when its object is destroyed, so it can be tested afterwards
    // where a plain pointer would dangle.
    Weak<GameObject> w;
    loadNow("s", [&](Engine& e) { w = &e.create("a"); });
    engine.destroy(*w, 0.5f);
    // Half a second is 30 frames: the object is alive after 29 and gone after the next.
    engine.runFrames(29);
    EXPECT_TRUE(w);
    engine.frame(kDt);
    EXPECT_FALSE(w);
}

// ---------------------------------------------------------------- delayed calls

struct DelayCase {
    float timeScale;
    float delay;
    int frame; // frame (1-based, 60 Hz) in which the call runs; 0: never within 200 frames
};

class DelayedOnGameTime : public CoreTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(DelayedOnGameTime, RunsAfterTheDelayInScaledTime) {
    const DelayCase c = GetParam();
    Probe* p = nullptr;
    loadNow("s", [&](Engine& e) { p = &probe(e.create("a"), "a"); });
    engine.setTimeScale(c.timeScale);
    // The frame number alone would not reveal a call that repeats, so the runs are counted as
    // well.
    int ranIn = 0, runs = 0;
    p->invoke("call", c.delay, [&] {
        ranIn = static_cast<int>(engine.frameCount());
        ++runs;
    });
    engine.runFrames(200);
    EXPECT_EQ(ranIn, c.frame);
    EXPECT_EQ(runs, c.frame ? 1 : 0);
}

// The frame is delay * 60 / timeScale: 0.5 s takes 30 frames at scale 1, 15 at scale 2 and 60 at
// scale 0.5. A delay of 0 runs in the very next frame, and at scale 0 game time stands still, so
// the call never comes due.
INSTANTIATE_TEST_SUITE_P(Core, DelayedOnGameTime,
                         ::testing::Values(DelayCase{1, 0, 1}, DelayCase{1, 0.5f, 30}, DelayCase{1, 3, 180},
                                           DelayCase{2, 0.5f, 15}, DelayCase{0.5f, 0.5f, 60},
                                           DelayCase{0, 0.5f, 0}));

TEST_F(CoreTest, DelayedCallsRunByDueTimeThenOrderScheduled) {
    Probe* p = nullptr;
    loadNow("s", [&](Engine& e) { p = &probe(e.create("a"), "a"); });
    trace.take();
    // Scheduled first but due last, so order of scheduling alone would give the wrong result.
    p->invoke("late", 0.05f, [&] { trace.add("late"); });
    p->invoke("early", 0.02f, [&] { trace.add("early"); });
    p->invoke("early too", 0.02f, [&] { trace.add("early too"); });
    p->recordFrames = false;
    // One long frame of 0.1 s makes all three due together, which leaves the sorting to the engine
    // rather than to the frames.
    engine.frame(0.1f);
    EXPECT_EQ(trace.take(), (Events{"a:start", "early", "early too", "late"}));
}

TEST_F(CoreTest, CancelByNameTouchesOnlyThatNameOnThatScript) {
    Probe *a = nullptr, *b = nullptr;
    loadNow("s", [&](Engine& e) {
        a = &probe(e.create("a"), "a");
        b = &probe(e.create("b"), "b");
        a->recordFrames = b->recordFrames = false;
    });
    trace.take();
    // Two pending calls share one name; cancelling must drop both, not just the nearer one.
    a->invoke("go", 0.1f, [&] { trace.add("a:go 1"); });
    a->invoke("go", 0.2f, [&] { trace.add("a:go 2"); });
    a->invoke("stay", 0.1f, [&] { trace.add("a:stay"); });
    b->invoke("go", 0.1f, [&] { trace.add("b:go"); });
    EXPECT_TRUE(a->isInvoking("go"));
    a->cancelInvoke("go");
    EXPECT_FALSE(a->isInvoking("go"));
    EXPECT_TRUE(a->isInvoking("stay"));
    EXPECT_TRUE(b->isInvoking("go"));
    // Twenty frames are about 0.33 s, past the longest delay of 0.2 s, so a call that survived by
    // mistake would show up.
    engine.runFrames(20);
    EXPECT_EQ(trace.take(), (Events{"a:start", "b:start", "a:stay", "b:go"}));

    a->invoke("x", 0.1f, [&] { trace.add("a:x"); });
    a->invoke("y", 0.1f, [&] { trace.add("a:y"); });
    // Without a name, every pending call of this script is dropped.
    a->cancelInvoke();
    engine.runFrames(20);
    EXPECT_TRUE(trace.events.empty());
}

TEST_F(CoreTest, DelayedCallCanCancelAnotherDueInTheSameBatch) {
    Probe* p = nullptr;
    loadNow("s", [&](Engine& e) { p = &probe(e.create("a"), "a"); });
    p->recordFrames = false;
    trace.take();
    // Both calls are due within the 0.1 s frame. The second is already due when the first cancels
    // it, so a batch copied out and run without looking again would fail here.
    p->invoke("first", 0.01f, [&] {
        trace.add("first");
        p->cancelInvoke("second");
    });
    p->invoke("second", 0.02f, [&] { trace.add("second"); });
    engine.frame(0.1f);
    EXPECT_EQ(trace.take(), (Events{"a:start", "first"}));
}

TEST_F(CoreTest, CallsScheduledDuringTheBatchRunInALaterFrame) {
    Probe* p = nullptr;
    loadNow("s", [&](Engine& e) { p = &probe(e.create("a"), "a"); });
    p->recordFrames = false;
    std::vector<long long> frames;
    // The function schedules itself with no delay. If the batch took in new calls as it ran, all
    // three runs would fall in frame 1; instead each waits for the following frame. It refers to
    // itself by reference, so it must outlive the frames run below.
    std::function<void()> again = [&] {
        frames.push_back(engine.frameCount());
        if (frames.size() < 3) p->invoke("again", 0, again);
    };
    p->invoke("again", 0, again);
    engine.runFrames(5);
    EXPECT_EQ(frames, (std::vector<long long>{1, 2, 3}));
}

TEST_F(CoreTest, DelayedCallsDieWithTheirObject) {
    Probe *a = nullptr, *b = nullptr;
    loadNow("s", [&](Engine& e) {
        a = &probe(e.create("a"), "a");
        // This script sits under a parent, and only the parent is destroyed below, which covers
        // calls lost through an ancestor as well as directly.
        b = &probe(e.create("b", &e.create("parent of b")), "b");
    });
    a->invoke("call", 0.5f, [&] { trace.add("a:call"); });
    b->invoke("call", 0.5f, [&] { trace.add("b:call"); });
    engine.destroy(a->gameObject());
    engine.destroy(*engine.find("parent of b"));
    // One second of frames, twice the delay, so a call that outlived its object would have run.
    engine.runFrames(60);
    EXPECT_FALSE(trace.has("a:call"));
    EXPECT_FALSE(trace.has("b:call"));
}

// Method form, as scripts schedule their own handlers by name.
class Door : public Script {
public:
    int opened = 0;
    void Open() { ++opened; }
    // The string is the name used for cancelling and asking; the member pointer is what gets
    // called.
    void schedule() { invoke("Open", 1.0f, &Door::Open); }
};

TEST_F(CoreTest, DelayedMethodCall) {
    Door* d = nullptr;
    loadNow("s", [&](Engine& e) { d = &e.create("door").add<Door>(); });
    d->schedule();
    // One second is 60 frames, so the door is still shut after 59. The 120 frames at the end show
    // that the call does not repeat.
    engine.runFrames(59);
    EXPECT_EQ(d->opened, 0);
    engine.frame(kDt);
    EXPECT_EQ(d->opened, 1);
    engine.runFrames(120);
    EXPECT_EQ(d->opened, 1);
}

// ---------------------------------------------------------------- scene loading

TEST_F(CoreTest, LoadRequestedInAHandlerLetsTheHandlerAndTheFrameFinish) {
    engine.registerScene("two", [&](Engine& e) { probe(e.create("c"), "c").recordFrames = false; });
    loadNow("one", [&](Engine& e) {
        Probe& a = probe(e.create("a"), "a");
        // The request is made in the middle of update: the current name stays "one" and the load
        // is only pending, so b still gets its update and both scripts their ik and late.
        a.then["update"] = [&](Probe&) {
            e.loadScene("two");
            trace.add("a:rest of handler");
            EXPECT_EQ(e.sceneName(), "one");
            EXPECT_TRUE(e.sceneLoadPending());
        };
        // Scheduled with no delay while the scene is built, so it falls due in the same frame as
        // the load request and must still run before the scene goes.
        a.invoke("call", 0, [&] { trace.add("a:call"); });
        probe(e.create("b"), "b");
    });
    trace.take();
    engine.frame(kDt);
    // The old objects go in the order they were made, each hidden and then destroyed, and only
    // then is the new scene's object created.
    EXPECT_EQ(trace.take(),
              (Events{"a:start", "b:start", "a:physics", "b:physics", "a:update", "a:rest of handler",
                      "b:update", "a:call", "a:ik", "b:ik", "a:late", "b:late", "a:hidden", "a:destroy",
                      "b:hidden", "b:destroy", "c:create", "c:shown"}));
    EXPECT_EQ(engine.sceneName(), "two");
    EXPECT_FALSE(engine.sceneLoadPending());
    EXPECT_EQ(engine.find("a"), nullptr);
    EXPECT_EQ(engine.objectCount(), 1u);
}

// The text is taken by value because it is used after the wait, when the caller's string is gone.
Routine waitThenTrace(Trace& t, std::string line, float secs) {
    co_await seconds(secs);
    t.add(line);
}

TEST_F(CoreTest, OldSceneDiesWithItsCallsAndRoutinesPersistentObjectsKeepTheirs) {
    engine.registerScene("two", [](Engine& e) { e.create("fresh"); });
    Probe *old = nullptr, *ads = nullptr, *adsChild = nullptr;
    loadNow("one", [&](Engine& e) {
        old = &probe(e.create("old"), "old");
        GameObject& a = e.create("ads");
        a.setTag("ads");
        // Only the parent is marked; its child must come through the load with it.
        a.markPersistent();
        ads = &probe(a, "ads");
        adsChild = &probe(e.create("ads child", &a), "ads child");
        for (Probe* p : {old, ads, adsChild}) {
            p->recordFrames = false;
            // The id is copied into the call, since the loop variable is gone when it runs and the
            // old scene's probe may be too.
            p->invoke("call", 0.5f, [&t = trace, id = p->id] { t.add(id + ":call"); });
            p->startRoutine(waitThenTrace(trace, p->id + ":routine", 0.5f));
        }
    });
    engine.frame(kDt);
    trace.take();
    // Taken before the load and compared after it, to show that the same object survives rather
    // than a new one with the same tag.
    Weak<GameObject> adsObject = engine.findWithTag("ads");
    engine.loadScene("two");
    engine.frame(kDt);
    EXPECT_EQ(trace.take(), (Events{"old:hidden", "old:destroy"}));
    // Another second of frames passes the half-second delays. The old scene's call and routine
    // stay silent, while the surviving pair keep what they scheduled before the load.
    engine.runFrames(60);
    EXPECT_EQ(trace.take(), (Events{"ads:call", "ads child:call", "ads:routine", "ads child:routine"}));
    ASSERT_TRUE(adsObject);
    EXPECT_EQ(engine.findWithTag("ads"), adsObject.get());
    EXPECT_NE(engine.find("ads child"), nullptr);
    EXPECT_NE(engine.find("fresh"), nullptr);
    // The two persistent objects and the new scene's own one.
    EXPECT_EQ(engine.objectCount(), 3u);
    // A persistent object keeps running its frame callbacks in the new scene.
    ads->recordFrames = true;
    engine.frame(kDt);
    EXPECT_TRUE(trace.has("ads:update"));
}

TEST_F(CoreTest, LastLoadRequestOfAFrameWins) {
    int builtTwo = 0, builtThree = 0;
    engine.registerScene("two", [&](Engine&) { ++builtTwo; });
    engine.registerScene("three", [&](Engine&) { ++builtThree; });
    std::vector<std::string> changes;
    // Registered before the first load, so "one" is recorded too. A scene that was asked for and
    // then replaced must not be reported.
    engine.onSceneChanged([&](const std::string& name, double) { changes.push_back(name); });
    loadNow("one", [](Engine&) {});
    engine.loadScene("two");
    engine.loadScene("three");
    engine.frame(kDt);
    // The replaced scene is skipped outright, not built and thrown away.
    EXPECT_EQ(builtTwo, 0);
    EXPECT_EQ(builtThree, 1);
    EXPECT_EQ(engine.sceneName(), "three");
    EXPECT_EQ(changes, (std::vector<std::string>{"one", "three"}));
}

TEST_F(CoreTest, TimeSinceLevelLoadStartsAgainWithEachLoad) {
    loadNow("one", [](Engine&) {});
    engine.registerScene("two", [](Engine&) {});
    engine.runFrames(30);
    EXPECT_NEAR(engine.timeSinceLevelLoad(), 0.5f, 1e-4);
    engine.loadScene("two");
    // The load comes at the end of this frame, after its time has been added, so the scene clock
    // reads 0 here and one step after the next frame.
    engine.frame(kDt);
    EXPECT_NEAR(engine.timeSinceLevelLoad(), 0.0f, 1e-6);
    engine.frame(kDt);
    EXPECT_NEAR(engine.timeSinceLevelLoad(), kDt, 1e-6);
    // Total game time is not reset by a load: 30 + 1 + 1 frames.
    EXPECT_NEAR(engine.time(), 32 * kDt, 1e-4);
}

TEST_F(CoreTest, ReloadingTheSameSceneBuildsItAfresh) {
    int builds = 0;
    loadNow("GamePlay", [&](Engine& e) {
        ++builds;
        probe(e.create("level"), "level").recordFrames = false;
    });
    engine.frame(kDt);
    // The builder registered under this name is run again; asking for the current scene is not
    // ignored.
    engine.loadScene("GamePlay");
    engine.frame(kDt);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(engine.objectCount(), 1u);
    // The old object is destroyed before its replacement is created. The second one has no start
    // yet, because no frame has followed the load.
    EXPECT_EQ(trace.take(), (Events{"level:create", "level:shown", "level:start", "level:hidden",
                                    "level:destroy", "level:create", "level:shown"}));
}

// Destruction requested around a load must not touch objects the load already freed.
TEST_F(CoreTest, DestroyRequestsThatMeetASceneLoadAreSafe) {
    engine.registerScene("two", [](Engine& e) { e.create("fresh"); });
    GameObject* a = nullptr;
    loadNow("one", [&](Engine& e) {
        a = &e.create("a");
        Probe& b = probe(e.create("b"), "b");
        b.recordFrames = false;
        // Teardown code that destroys another object of the dying scene.
        b.then["destroy"] = [&](Probe&) {
            // The lookup guards against c having gone already. When it is found, the request is
            // made while the scene holding it is being torn down.
            if (GameObject* other = e.find("c")) e.destroy(*other);
        };
        e.create("c");
    });
    engine.destroy(*a);
    engine.loadSceneNow("two"); // frees `a` before its requested destruction comes round
    // Frames in which the leftover requests for a and c would be acted on, although the load has
    // already removed both.
    engine.runFrames(2);
    engine.loadScene("one");
    engine.frame(kDt);
    engine.runFrames(2);
    EXPECT_EQ(engine.sceneName(), "one");
    // The scene was built again by name, so this is a new b, and the earlier requests have not
    // touched it.
    EXPECT_NE(engine.find("b"), nullptr);
}

} // namespace
} // namespace ht
