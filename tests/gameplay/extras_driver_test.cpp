// The driver's IK goals, the pedal buttons' tilt and the visibility link.
#include "gameplay/extras/driver_and_buttons.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/anim/animator.h"
#include "platform/ui/widgets.h"

namespace ht {
namespace {

// Builds tiny scenes on a real engine, advances them frame by frame and reads back what the
// scripts left in the widgets, the animator and the active flags. The fixtures own the engine and
// the animation system; a builder makes each scene and fills pointers that the test uses
// afterwards. A press or a moved target shows in the results after the next frame. Hiding the
// link's own object is different: it takes effect at once.
constexpr float kDt = Engine::kFixedDeltaTime;

class ExtrasTest : public ::testing::Test {
protected:
    Engine e;
    AnimationSystem anim;

    ExtrasTest() {
        // The same object is registered under its type and as a system, in the constructor so that
        // both are in place before a builder runs.
        e.provide<AnimationSystem>(&anim);
        e.addSystem(anim);
    }
    // The builder is copied into the registered scene and has run by the time this returns, so
    // tests may use the pointers it fills straight away. Those are captured by reference and must
    // outlive the load.
    template <class F> void scene(F build) {
        e.registerScene("extras", [build](Engine& en) { build(en); });
        e.loadSceneNow("extras");
    }
};

// ---------------------------------------------------------------- pedal tilt

TEST_F(ExtrasTest, PedalTiltsUpToFortyFourInStepsOfFourAndBackToZero) {
    Accel_Brake_effect* pedal = nullptr;
    RectTransform* rect = nullptr;
    scene([&](Engine& en) {
        GameObject& o = en.create("AccelButton");
        rect = &o.add<RectTransform>();
        pedal = &o.add<Accel_Brake_effect>();
    });
    e.frame(kDt);
    pedal->AnimDown();
    std::vector<float> seen;
    for (int i = 0; i < 14; ++i) {
        e.frame(kDt);
        seen.push_back(pedal->tilt());
    }
    // From 0 the eleventh step reaches 4 * 11 = 44 and the last three frames hold it there. Small
    // whole numbers are exact in a float, so the vectors can be compared with ==.
    EXPECT_EQ(seen, (std::vector<float>{4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 44, 44, 44}));
    EXPECT_EQ(rect->localEuler, (Vec3{44, 0, 0}));

    pedal->AnimUp();
    seen.clear();
    for (int i = 0; i < 12; ++i) {
        e.frame(kDt);
        seen.push_back(pedal->tilt());
    }
    // The way back starts at 44 - 4 = 40 and takes eleven frames as well; the twelfth shows that 0
    // is a floor.
    EXPECT_EQ(seen, (std::vector<float>{40, 36, 32, 28, 24, 20, 16, 12, 8, 4, 0, 0}));
    EXPECT_EQ(rect->localEuler, (Vec3{0, 0, 0}));
}

TEST_F(ExtrasTest, SteeringButtonTiltsAboutTheVerticalAxisAndAShortPressComesBack) {
    Accel_Brake_effect* pedal = nullptr;
    RectTransform* rect = nullptr;
    scene([&](Engine& en) {
        GameObject& o = en.create("LeftButton");
        rect = &o.add<RectTransform>();
        pedal = &o.add<Accel_Brake_effect>();
        // This flag moves the tilt from the x axis to the y axis; the step of 4 per frame stays
        // the same.
        pedal->forleftright = true;
    });
    pedal->AnimDown();
    e.runFrames(3);
    EXPECT_EQ(rect->localEuler, (Vec3{0, 12, 0}));
    // Released at 12, well short of 44, the button turns back from where it is: 12, 8, 4.
    pedal->AnimUp();
    e.runFrames(2);
    EXPECT_EQ(rect->localEuler, (Vec3{0, 4, 0}));
    // One frame covers the remaining 4; the other four would expose a tilt running below zero.
    e.runFrames(5);
    EXPECT_EQ(pedal->tilt(), 0);
}

// ---------------------------------------------------------------- driver IK

class DriverTest : public ExtrasTest {
protected:
    Animator* animator = nullptr;
    handpostion* hands = nullptr;
    GameObject *rh = nullptr, *lh = nullptr, *rf = nullptr, *lf = nullptr, *look = nullptr;

    // The animator is added to the driver but not handed to the script, which has to find it on
    // its own object. With false the targets are still set, so the missing animator is the sole
    // difference.
    void build(bool withAnimator = true) {
        scene([&, withAnimator](Engine& en) {
            GameObject& driver = en.create("Driver");
            if (withAnimator) animator = &driver.add<Animator>();
            hands = &driver.add<handpostion>();
            auto target = [&en](const char* name, Vec3 p) {
                GameObject& t = en.create(name);
                t.setPosition(p);
                return &t;
            };
            rh = target("Steering R", {0.3f, 1, 0.5f});
            lh = target("Steering L", {-0.3f, 1, 0.5f});
            rf = target("Pedal R", {0.2f, 0.2f, 0.9f});
            lf = target("Pedal L", {-0.2f, 0.2f, 0.9f});
            look = target("Road Ahead", {0, 1.2f, 10});
            hands->ikActive = true;
            hands->rightHandObj = rh;
            hands->leftHandObj = lh;
            hands->rightLegObj = rf;
            hands->leftLegObj = lf;
            hands->lookObj = look;
        });
    }
};

TEST_F(DriverTest, ActiveIkPinsEveryGoalToItsTargetAndLooksAhead) {
    build();
    e.frame(kDt);
    EXPECT_EQ(hands->animator, animator);
    const std::pair<AvatarGoal, GameObject**> goals[] = {{AvatarGoal::RightHand, &rh},
                                                         {AvatarGoal::LeftHand, &lh},
                                                         {AvatarGoal::RightFoot, &rf},
                                                         {AvatarGoal::LeftFoot, &lf}};
    for (auto [g, t] : goals) {
        EXPECT_EQ(animator->ikPositionWeight(g), 1);
        EXPECT_EQ(animator->ikRotationWeight(g), 1);
        EXPECT_EQ(animator->ikPosition(g), (*t)->position());
    }
    EXPECT_EQ(animator->lookAtWeight(), 1);
    EXPECT_EQ(animator->lookAtPosition(), look->position());

    // Targets move with the car: the goals follow on the next pass.
    rh->setPosition({1, 2, 3});
    e.frame(kDt);
    EXPECT_EQ(animator->ikPosition(AvatarGoal::RightHand), (Vec3{1, 2, 3}));
}

TEST_F(DriverTest, InactiveIkZeroesEveryWeightAndUnsetTargetsKeepTheirWeights) {
    build();
    e.frame(kDt);
    // Switching off has to write zeros, since the frame before left the weights at 1.
    hands->ikActive = false;
    e.frame(kDt);
    for (AvatarGoal g :
         {AvatarGoal::RightHand, AvatarGoal::LeftHand, AvatarGoal::RightFoot, AvatarGoal::LeftFoot}) {
        EXPECT_EQ(animator->ikPositionWeight(g), 0);
        EXPECT_EQ(animator->ikRotationWeight(g), 0);
    }
    EXPECT_EQ(animator->lookAtWeight(), 0);

    // Only the right hand has a target now: it alone gets weights back.
    hands->ikActive = true;
    // A null target is skipped, so its weight stays at the 0 written by the pass before: the right
    // hand goes 1, 0, 1 while the left goes 1, 0, 0.
    hands->leftHandObj = hands->rightLegObj = hands->leftLegObj = hands->lookObj = nullptr;
    e.frame(kDt);
    EXPECT_EQ(animator->ikPositionWeight(AvatarGoal::RightHand), 1);
    EXPECT_EQ(animator->ikPositionWeight(AvatarGoal::LeftHand), 0);
    EXPECT_EQ(animator->ikRotationWeight(AvatarGoal::LeftFoot), 0);
    EXPECT_EQ(animator->lookAtWeight(), 0);
}

TEST_F(DriverTest, WithoutAnAnimatorNothingHappens) {
    build(false);
    e.runFrames(3);
    EXPECT_EQ(hands->animator, nullptr);
}

// ---------------------------------------------------------------- visibility link

TEST_F(ExtrasTest, AdjustmentShowsSelectExactlyWhileReferenceIsHiddenByItsOwnFlag) {
    GameObject *holder = nullptr, *refParent = nullptr, *ref = nullptr, *sel = nullptr;
    scene([&](Engine& en) {
        refParent = &en.create("Panel");
        ref = &en.create("Reference", refParent);
        sel = &en.create("Select");
        holder = &en.create("Link");
        auto& a = holder->add<Adjustment>();
        a.reference = ref;
        a.select = sel;
    });
    e.frame(kDt);
    EXPECT_FALSE(sel->activeSelf());
    ref->setActive(false);
    e.frame(kDt);
    EXPECT_TRUE(sel->activeSelf());
    // Select is showing from the step before, so the link has to hide it again; the reference's
    // own flag is true even with its parent off.
    ref->setActive(true);
    refParent->setActive(false); // hidden only through its parent: not considered
    e.frame(kDt);
    EXPECT_FALSE(sel->activeSelf());

    ref->setActive(false);
    e.frame(kDt);
    // Stop here if select is not showing: the check after the hide would otherwise pass without
    // proving anything.
    ASSERT_TRUE(sel->activeSelf());
    holder->setActive(false); // hiding the link's own object hides select
    EXPECT_FALSE(sel->activeSelf());
    // The reference is still hidden by its own flag, so a link that kept updating would show
    // select again.
    e.runFrames(2);
    EXPECT_FALSE(sel->activeSelf());
}

} // namespace
} // namespace ht
