// Frame routines: where they resume, on which clock, and when they die.
#include "platform/core/engine.h"
#include "platform/core/routine.h"
#include "probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ht {
namespace {

using test::CoreTest;
using test::Probe;
using test::Trace;
using Events = std::vector<std::string>;

constexpr float kDt = Engine::kFixedDeltaTime;

// Counts live routine frames, so a test can see that a dead routine's locals were released.
struct Guard {
    // Shared by all the tests in the process, so SetUp sets it back to zero.
    static inline int alive = 0;
    Guard() { ++alive; }
    ~Guard() { --alive; }
    // A copy would lower the count on its destruction without ever having raised it.
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

// Notes the frame number at the start and after each of two waits. The routine holds references,
// so the engine and the vector must outlive it.
Routine steps(Engine& e, std::vector<long long>& frames) {
    Guard g;
    frames.push_back(e.frameCount());
    co_await nextFrame();
    frames.push_back(e.frameCount());
    co_await nextFrame();
    frames.push_back(e.frameCount());
}

// Writes resumedIn only if the wait ends. Callers start it at -1, so a -1 left over means the
// routine died or is still waiting. The Guard counts as alive all through the wait.
Routine waitSeconds(Engine& e, float secs, long long& resumedIn) {
    Guard g;
    co_await seconds(secs);
    resumedIn = e.frameCount();
}

// Starts each test in a loaded scene with one quiet owner script, one frame in.
class RoutineTest : public CoreTest {
protected:
    Probe* owner = nullptr;
    void SetUp() override {
        Guard::alive = 0;
        loadNow("s", [&](Engine& e) {
            owner = &probe(e.create("owner"), "owner");
            owner->recordFrames = false;
        });
        // This frame brings frameCount() to 1, the number the frame lists below start from.
        engine.frame(kDt);
    }
};

TEST_F(RoutineTest, RunsAtOnceToItsFirstWaitThenOnceAFrame) {
    std::vector<long long> frames;
    // The body runs inside startRoutine() up to its first co_await, so frame 1 is noted before the
    // engine steps again.
    owner->startRoutine(steps(engine, frames));
    EXPECT_EQ(frames, (std::vector<long long>{1})); // before any further frame
    engine.frame(kDt);
    EXPECT_EQ(frames, (std::vector<long long>{1, 2}));
    engine.runFrames(3);
    // Two of these three frames find the routine finished, so neither 4 nor 5 is added, and its
    // Guard is gone.
    EXPECT_EQ(frames, (std::vector<long long>{1, 2, 3}));
    EXPECT_EQ(Guard::alive, 0);
}

TEST_F(RoutineTest, ResumesInTheRoutinePhaseAfterDelayedCalls) {
    // Drops what the probe recorded during SetUp, so only the frame under test is compared.
    trace.take();
    // With recordFrames off the probe adds no frame lines of its own, but its hooks in then still
    // run, and these write the bare names.
    owner->then["late"] = [&](Probe&) { trace.add("late"); };
    owner->then["update"] = [&](Probe&) { trace.add("update"); };
    // The trace comes in as a parameter, not a capture: the lambda object is gone at the end of
    // this statement, while the parameters live on in the routine's frame.
    owner->startRoutine([](Trace& t) -> Routine {
        co_await nextFrame();
        t.add("routine");
    }(trace));
    // A delay of 0 does not run the call at once; it comes in the next frame, after update and
    // before the routines.
    owner->invoke("call", 0, [&] { trace.add("call"); });
    engine.frame(kDt);
    EXPECT_EQ(trace.take(), (Events{"update", "call", "routine", "late"}));
}

struct WaitCase {
    float timeScale;
    float secs;
    long long frames; // frames after the start until it resumes; 0: not within 300
};

class RoutineWait : public RoutineTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RoutineWait, WaitsSecondsOfGameTime) {
    const WaitCase c = GetParam();
    engine.setTimeScale(c.timeScale);
    long long resumed = -1;
    const long long started = engine.frameCount();
    owner->startRoutine(waitSeconds(engine, c.secs, resumed));
    engine.runFrames(300);
    // For a case with frames 0 this checks that resumed is still -1; otherwise it compares the
    // number of frames waited.
    EXPECT_EQ(c.frames ? resumed - started : resumed, c.frames ? c.frames : -1);
}

// One second at scale 1 takes 60 frames, so 0.25 s takes 15. Scale 2 halves the wait to 30 frames,
// 0.5 doubles it to 120, and 0 stops the clock, so the wait never ends.
INSTANTIATE_TEST_SUITE_P(Core, RoutineWait,
                         ::testing::Values(WaitCase{1, 1, 60}, WaitCase{1, 0.25f, 15}, WaitCase{2, 1, 30},
                                           WaitCase{0.5f, 1, 120}, WaitCase{0, 1, 0}));

TEST_F(RoutineTest, DiesWithItsObjectAndReleasesItsFrame) {
    long long resumed = -1;
    owner->startRoutine(waitSeconds(engine, 0.5f, resumed));
    EXPECT_EQ(Guard::alive, 1);
    engine.destroy(owner->gameObject());
    engine.frame(kDt);
    // The routine is suspended in mid-wait, so its locals can only be gone if its frame itself was
    // destroyed.
    EXPECT_EQ(Guard::alive, 0);
    engine.runFrames(60);
    EXPECT_EQ(resumed, -1);
}

TEST_F(RoutineTest, KeepsRunningWhileItsObjectIsHidden) {
    long long resumed = -1;
    owner->startRoutine(waitSeconds(engine, 0.5f, resumed));
    owner->gameObject().setActive(false);
    // Exactly the 30 frames that 0.5 s takes, so a wait that stood still for even one hidden frame
    // would fail.
    engine.runFrames(30);
    EXPECT_NE(resumed, -1);
}

TEST_F(RoutineTest, DiesWithASceneLoadButAPersistentOwnersRoutineLivesOn) {
    engine.registerScene("next", [](Engine&) {});
    GameObject& keeper = engine.create("keeper");
    keeper.markPersistent();
    Probe& kp = probe(keeper, "keeper");
    kp.recordFrames = false;
    long long oldResumed = -1, keptResumed = -1;
    owner->startRoutine(waitSeconds(engine, 0.5f, oldResumed));
    kp.startRoutine(waitSeconds(engine, 0.5f, keptResumed));
    engine.loadScene("next");
    engine.frame(kDt);
    // Two routines were waiting; the one left is the keeper's, since the load ended the owner's.
    EXPECT_EQ(Guard::alive, 1);
    engine.runFrames(60);
    EXPECT_EQ(oldResumed, -1);
    EXPECT_NE(keptResumed, -1);
    EXPECT_EQ(Guard::alive, 0);
}

TEST_F(RoutineTest, StopRoutinesEndsOnlyThatScriptsRoutines) {
    Probe& other = probe(engine.create("other"), "other");
    other.recordFrames = false;
    long long a = -1, b = -1;
    owner->startRoutine(waitSeconds(engine, 0.2f, a));
    other.startRoutine(waitSeconds(engine, 0.2f, b));
    owner->stopRoutines();
    // 0.2 s is 12 frames, so both routines would have resumed well within these 30.
    engine.runFrames(30);
    EXPECT_EQ(a, -1);
    EXPECT_NE(b, -1);
    EXPECT_EQ(Guard::alive, 0);
}

// loadScene() only asks for the load, so the routine keeps running after the call. The owner goes
// with the old scene, so the wait that follows never returns.
TEST_F(RoutineTest, ARoutineThatLoadsASceneRunsOnToItsNextWait) {
    engine.registerScene("next", [](Engine&) {});
    owner->startRoutine([](Engine& e, Trace& t) -> Routine {
        co_await seconds(0.1f);
        e.loadScene("next");
        t.add("after load request");
        co_await nextFrame();
        t.add("never");
    }(engine, trace));
    engine.runFrames(10);
    EXPECT_EQ(engine.sceneName(), "next");
    EXPECT_EQ(trace.count("after load request"), 1);
    EXPECT_FALSE(trace.has("never"));
}

TEST_F(RoutineTest, RoutineStartedByARoutineWaitsForItsOwnFirstResume) {
    std::vector<long long> frames;
    owner->startRoutine([](Probe& p, Engine& e, std::vector<long long>& f) -> Routine {
        co_await nextFrame();
        p.startRoutine(steps(e, f)); // runs to its first wait here, resumes next frame
    }(*owner, engine, frames));
    engine.frame(kDt);
    // The inner routine notes frame 2 while the outer one is being resumed. A second entry here
    // would mean that the same routine phase had also resumed the newcomer.
    EXPECT_EQ(frames, (std::vector<long long>{2}));
    engine.frame(kDt);
    EXPECT_EQ(frames, (std::vector<long long>{2, 3}));
}

} // namespace
} // namespace ht
