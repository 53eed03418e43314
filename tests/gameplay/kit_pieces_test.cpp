// The stunt kit on real Bullet: cars go round the loop and over every ramp profile and land,
// a banked curve and a half-pipe are driven through, moving obstacles move the same on every
// run, and what each piece draws is what a car hits.
#include "gameplay/kit/kit_pieces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "platform/physics/physics_world.h"
#include "platform/render/render.h"
#include "platform/vehicle/follow_camera.h"
#include "platform/vehicle/vehicle_fixture.h"

namespace ht {
namespace {

using K = LevelPiece::Kind;

// Fills in only kind, size and colour; everything else keeps LevelPiece's own defaults. A test
// that needs offset, angle, bank, period, phase or travel sets it on the returned copy before
// place() hands the piece on.
LevelPiece piece(K kind, Vec3 size, Colour c = {0.8f, 0.3f, 0.1f, 1}) {
    LevelPiece p;
    p.kind = kind;
    p.size = size;
    p.colour = c;
    return p;
}

// Names the object after the piece kind, so two pieces of one kind in a scene share a name. The
// pose is set before addKitPiece runs, so whatever that builds starts from the final position and
// yaw.
GameObject& place(Engine& e, const LevelPiece& p, Vec3 at, float yaw = 0) {
    GameObject& o = e.create(std::string(pieceKindName(p.kind)));
    o.setPosition(at);
    o.setRotation(Quat::euler(0, yaw, 0));
    addKitPiece(e, o, p);
    return o;
}

// Shared base of the driving tests. Each one builds its scene first, then calls rolling() or lets
// an AIDriver drive, and steps the engine while recording extremes, because the state at the end
// can't show what happened on the way.
class KitDrive : public test::VehicleTest {
protected:
    // A car at `at` heading `yaw`, already rolling at `kmh`.
    VehicleController& rolling(Vec3 at, float yaw, float kmh) {
        // The result of find is dereferenced at once, so build() must already have made an object
        // named "Car".
        GameObject& car = *engine.find("Car");
        const Quat q = Quat::euler(0, yaw, 0);
        car.get<RigidBody>()->teleport(at, q);
        // Dividing by 3.6 turns km/h into m/s, so 90 becomes 25. The velocity is turned by the
        // same rotation as the car, so it rolls straight ahead at any yaw instead of sliding
        // sideways.
        car.get<RigidBody>()->setVelocity(q * Vec3{0, 0, kmh / 3.6f});
        return *car.get<VehicleController>();
    }
};

// Nothing touches the steering here: the car is only aimed along loopEntryYaw and given full
// throttle, so the loop itself has to carry it over from the way in to the way out, 10 m to the
// side.
TEST_F(KitDrive, ACarAtSpeedGoesRoundTheLoopWithoutSteeringAndDrivesOn) {
    LevelPiece loop = piece(K::Loop, {8, 18, 18});
    loop.offset = 10;
    const float yaw = loopEntryYaw(loop);
    build([&](Engine& e) {
        floor(e, 0.0f, {300, 1, 300});
        place(e, loop, {0, 0, 0});
        createCar(e, "Car");
    });
    const Quat q = Quat::euler(0, yaw, 0);
    // Turning the offset by q puts the start on the line of the way in, 40 m before the loop's
    // foot. A plain {0, 0.5, -40} would miss that line at any yaw other than 0.
    VehicleController& c = rolling(q * Vec3{0, 0.5f, -40}, yaw, 95);
    c.throttleInput = 1;
    float highest = 0, lowestUp = 1;
    // Height and tilt are sampled after each of the 300 steps, since by the last one the car
    // should be back on the floor and upright.
    for (int i = 0; i < 60 * 5; ++i) {
        steps(1);
        highest = std::max(highest, c.gameObject().position().y);
        lowestUp = std::min(lowestUp, c.gameObject().up().y);
    }
    const Vec3 p = c.gameObject().position();
    // The loop is 18 high, but the car hangs inside the track at the top, so its origin stays
    // below 18 and the limit is 16.
    EXPECT_GT(highest, 16.0f) << "went over the top";
    // up.y is -1 when the car is exactly upside down; -0.8 leaves about 37 degrees of slack.
    EXPECT_LT(lowestUp, -0.8f) << "upside down at the top";
    EXPECT_GT(p.z, 40.0f) << "drove on past the loop";
    // Out on the way out, beside the way in, on its wheels.
    const Vec3 exitLine = q * Vec3{0, 0, 1};
    // The x of 10 is the loop's offset written out again, so the two must change together. Taking
    // away the part of fromExit that lies along exitLine leaves the distance from that line: with
    // exitLine {0, 0, 1}, a car at {2, 0, 50} from the exit leaves {2, 0, 0}, a side of 2.
    const Vec3 fromExit = p - Vec3{10, 0, 0};
    const float side = (fromExit - exitLine * dot(fromExit, exitLine)).length();
    EXPECT_LT(side, 3.0f) << "at " << p.x << ", " << p.z;
    EXPECT_GT(c.gameObject().up().y, 0.9f);
    EXPECT_EQ(c.wheelsOnGround(), 4);
}

// The follow camera through the loop: it keeps its distance, never sits inside the loop or
// loses the car from the picture, keeps the world's up, and is back behind the car after it.
TEST_F(KitDrive, TheFollowCameraKeepsTheCarInViewRoundTheLoop) {
    // Uses the same loop, start and speed as the drive above, so a failure here points at the
    // camera and not at the car's run.
    LevelPiece loop = piece(K::Loop, {8, 18, 18});
    loop.offset = 10;
    const float yaw = loopEntryYaw(loop);
    FollowCamera* fc = nullptr;
    build([&](Engine& e) {
        floor(e, 0.0f, {300, 1, 300});
        place(e, loop, {0, 0, 0});
        GameObject& car = createCar(e, "Car");
        GameObject& cam = e.create("Camera");
        cam.add<Camera>().fieldOfView = 70;
        fc = &cam.add<FollowCamera>();
        fc->setPlayerCar(car.get<VehicleController>());
    });
    const Quat q = Quat::euler(0, yaw, 0);
    VehicleController& c = rolling(q * Vec3{0, 0.5f, -40}, yaw, 95);
    c.throttleInput = 1;
    // rolling() teleports the car after the scene was built. One step and then snap() let the
    // camera start from the car's new pose, so the measurements don't include it catching up.
    steps(1);
    fc->snap();
    PhysicsWorld& world = *PhysicsWorld::of(engine);
    // The sight ray ends inside the car, so it is limited to the static group; otherwise the car's
    // own body could count as something that hides it.
    const auto solid = static_cast<std::uint16_t>(CollisionGroup::Static);
    float nearest = 1e9f, widestAngle = 0, lowestUp = 1;
    int hidden = 0, inLoop = 0;
    bool sawSide = false;
    for (int i = 0; i < 60 * 5; ++i) {
        steps(1);
        const GameObject& cam = fc->gameObject();
        // The aim point is half a metre up in the car's own space, so it turns with the car and
        // lies below the car's origin when that is upside down.
        const Vec3 mid = c.gameObject().transformPoint({0, 0.5f, 0});
        const Vec3 toCar = mid - cam.position();
        sawSide = sawSide || fc->sideView();
        // Taken before the height test below, so the camera's tilt is checked on the floor as
        // well; distance, angle and sight are measured only above 1.5 m.
        lowestUp = std::min(lowestUp, cam.up().y);
        if (c.gameObject().position().y < 1.5f) continue; // on the floor before and after
        ++inLoop;
        nearest = std::min(nearest, toCar.length());
        // The dot product of two unit vectors is the cosine of the angle between them: 0.866 gives
        // 30 degrees, the limit checked below.
        widestAngle = std::max(widestAngle, std::acos(dot(toCar.normalized(), cam.forward())) * kRad2Deg);
        if (world.raycast(cam.position(), mid, solid)) ++hidden;
    }
    // Without this guard a car that never climbed would leave nearest at 1e9 and widestAngle at 0,
    // and those checks would pass with nothing measured.
    ASSERT_GT(inLoop, 30);
    EXPECT_TRUE(sawSide);
    EXPECT_GT(nearest, 5.0f) << "not tight against the car";
    EXPECT_LT(widestAngle, 30.0f)
        << "the car stays well inside the picture (half the view is 35 degrees high)";
    // Integer division: with 64 steps in the loop the bound is 6, so at most 5 of them may be
    // hidden.
    EXPECT_LT(hidden, inLoop / 10) << "the loop seldom hides the car: " << hidden << " of " << inLoop;
    EXPECT_GT(lowestUp, 0.5f) << "the world's up stays up";
    // Gives the side view time to blend out before the camera is checked for being behind the car
    // again.
    steps(120);
    EXPECT_FALSE(fc->sideView());
    EXPECT_LT(fc->sideBlend(), 0.05f);
    const Vec3 behind = c.gameObject().position() - fc->gameObject().position();
    // Scaling the limit by the length saves normalising behind: the test is that the cosine is
    // above 0.8, so the camera looks from within about 37 degrees of straight behind.
    EXPECT_GT(dot(behind, c.gameObject().forward()), 0.8f * behind.length()) << "back behind the car";
}

TEST_F(KitDrive, TheAutopilotTakesTheLoopOnWaypointsLaidOnTheGround) {
    LevelPiece loop = piece(K::Loop, {8, 18, 18});
    loop.offset = 10;
    const Quat q = Quat::euler(0, loopEntryYaw(loop), 0);
    // The way out runs parallel to the way in but starts at the loop's offset, so the waypoints
    // after the top are measured from here.
    const Vec3 out{loop.offset, 0, 0};
    // As the level generator lays them: along the way in, one at the loop's top, then along
    // the way out.
    const std::vector<Vec3> path = {q * Vec3{0, 0, -60}, q * Vec3{0, 0, -30},      q * Vec3{0, 0, 0},
                                    Vec3{5, 16.5f, 0},   out + q * Vec3{0, 0, 40}, out + q * Vec3{0, 0, 80}};
    build([&](Engine& e) {
        floor(e, 0.0f, {300, 1, 300});
        place(e, loop, {0, 0, 0});
        GameObject& car = createCar(e, "Car");
        // Starts 30 m before the first waypoint and at rest, so unlike the runs above the driver
        // has to build up the loop's speed itself.
        car.setPosition(q * Vec3{0, 0.6f, -90});
        car.setRotation(q);
        car.add<AIDriver>(path, false).maxSpeed = 110;
    });
    auto& ai = *engine.find("Car")->get<AIDriver>();
    float highest = 0;
    // The predicate also records the height each time it is asked, which saves a loop of its own.
    // A result equal to the limit of 1200 steps is read as never having finished.
    const int taken = stepUntil(
        [&] {
            highest = std::max(highest, car().gameObject().position().y);
            return ai.finished();
        },
        60 * 20);
    EXPECT_LT(taken, 60 * 20) << "never got round";
    EXPECT_GT(highest, 16.0f) << "went over the top";
    // A car that finished only after a recovery would still pass the two checks above, so
    // recoveries are counted too.
    EXPECT_EQ(ai.recoveries(), 0);
}

TEST_F(KitDrive, ATooSlowCarFallsOffTheLoopInsteadOfSticking) {
    LevelPiece loop = piece(K::Loop, {8, 18, 18});
    loop.offset = 10;
    build([&](Engine& e) {
        floor(e, 0.0f, {300, 1, 300});
        place(e, loop, {0, 0, 0});
        createCar(e, "Car");
    });
    // 35 km/h is 9.7 m/s, which with gravity at 9.81 lifts a car about 4.8 m, far short of an 18 m
    // loop. No throttle is set, so only an assist that is too strong could take it over.
    VehicleController& c = rolling({0, 0.5f, -20}, loopEntryYaw(loop), 35);
    float highest = 0;
    for (int i = 0; i < 60 * 6; ++i) {
        steps(1);
        highest = std::max(highest, c.gameObject().position().y);
    }
    EXPECT_LT(highest, 15.0f) << "the assist must not carry a crawling car over the top";
}

// The size reads as width, height and length, and the car comes along +Z. The test derives its
// limits from these numbers, so a new case needs no limits of its own.
struct RampCase {
    K kind;
    Vec3 size;
    float kmh;
    bool flies; // leaves the ground (the step-up is driven onto, not jumped)
};

// Joins the driving fixture to the parameter interface, so that TEST_P can use rolling() and
// GetParam() together.
class RampProfiles : public KitDrive, public ::testing::WithParamInterface<RampCase> {};

TEST_P(RampProfiles, ACarAtSpeedGoesOverAndLandsOnItsWheels) {
    const RampCase rc = GetParam();
    const LevelPiece p = piece(rc.kind, rc.size);
    build([&](Engine& e) {
        floor(e, 0.0f, {40, 1, 600});
        place(e, p, {0, 0, 0});
        if (rc.kind == K::StepUp) { // the higher deck the step-up leads onto
            GameObject& deck = e.create("Deck");
            // A box 1 thick centred half a metre below the height has its top level with the
            // ramp's end. For {10, 2, 16} the centre is at y 1.5 and z 116, so the deck's top is
            // at 2 and it runs from z 16 to 216 with no gap after the ramp.
            deck.setPosition({0, rc.size.y - 0.5f, rc.size.z + 100});
            deck.add<BoxCollider>(Vec3{14, 1, 200});
        }
        createCar(e, "Car");
    });
    VehicleController& c = rolling({0, 0.5f, -30}, 0, rc.kmh);
    c.throttleInput = 0.6f;
    int airSteps = 0;
    float highest = 0, lowestUp = 1;
    for (int i = 0; i < 60 * 7; ++i) {
        steps(1);
        // The comparison adds 1 for each step with all wheels off the ground, so airSteps is a
        // total and need not be one unbroken flight.
        airSteps += c.wheelsOnGround() == 0;
        highest = std::max(highest, c.gameObject().position().y);
        lowestUp = std::min(lowestUp, c.gameObject().up().y);
    }
    const Vec3 at = c.gameObject().position();
    // Applies to the checks from here to the end of the test, so each failure message says which
    // ramp and speed it came from.
    SCOPED_TRACE(std::string(pieceKindName(rc.kind)) + " at " + std::to_string(rc.kmh) + " km/h");
    if (rc.flies) {
        EXPECT_GT(airSteps, 20) << "a jump, not a bump";
    }
    EXPECT_GT(highest, rc.size.y * 0.8f);
    // Being 20 m past the ramp's end also rules out a car that climbed high enough and then rolled
    // back.
    EXPECT_GT(at.z, rc.size.z + 20) << "drove on";
    EXPECT_GT(lowestUp, 0.6f) << "never tipped over";
    EXPECT_EQ(c.wheelsOnGround(), 4) << "landed on its wheels";
    EXPECT_LT(std::fabs(at.x), 4.0f) << "landed straight";
    if (rc.kind == K::StepUp) {
        // The car's origin rides about 0.3 above what it stands on, so on the 2 m deck 2.3 is
        // expected. A car that dropped beside the deck would be near 0.3 and fail.
        EXPECT_NEAR(at.y, rc.size.y + 0.3f, 0.5f) << "up on the higher deck";
    }
}

// Each case is named after its kind. The test names in a suite must be unique, so a second case of
// the same kind needs a name generator that adds more than the kind.
INSTANTIATE_TEST_SUITE_P(Kit, RampProfiles,
                         ::testing::Values(RampCase{K::Kicker, {10, 2.5f, 12}, 90, true},
                                           RampCase{K::Launch, {10, 3, 30}, 110, true},
                                           RampCase{K::TableTop, {10, 3, 40}, 110, true},
                                           RampCase{K::StepUp, {10, 2, 16}, 70, false}),
                         [](const auto& info) { return std::string(pieceKindName(info.param.kind)); });

TEST_F(KitDrive, AQuarterPipeSendsASlowCarBackDownTheWayItCame) {
    const LevelPiece p = piece(K::QuarterPipe, {12, 5, 7});
    build([&](Engine& e) {
        floor(e, 0.0f, {40, 1, 300});
        place(e, p, {0, 0, 0});
        createCar(e, "Car");
    });
    // No throttle is set, so the car only coasts: it has its starting speed to climb with, and
    // gravity to bring it back.
    VehicleController& c = rolling({0, 0.5f, -20}, 0, 38);
    float highest = 0, lowestUp = 1;
    for (int i = 0; i < 60 * 6; ++i) {
        steps(1);
        highest = std::max(highest, c.gameObject().position().y);
        lowestUp = std::min(lowestUp, c.gameObject().up().y);
    }
    // This check gives the next one its meaning: the car starts at z -20, so one that stopped
    // short of the pipe would also be behind -2.
    EXPECT_GT(highest, 2.0f) << "rode up the pipe";
    EXPECT_LT(c.gameObject().position().z, -2.0f) << "rolled back down";
    // An up.y above 0 means that the car never tilted past 90 degrees.
    EXPECT_GT(lowestUp, 0.0f) << "did not land on its roof";
}

TEST_F(KitDrive, TheAutopilotDrivesABankedCurveAndAHalfPipeWithoutLeavingThem) {
    LevelPiece bank = piece(K::Bank, {12, 1, 90});
    bank.angle = 90;
    bank.bank = 25;
    const LevelPiece pipe = piece(K::HalfPipe, {14, 4, 60});
    // The bank's length is measured along its middle line, so the radius is length over angle in
    // radians: 90 / 1.571 = 57.3 m.
    const float radius = 90 / (kPi / 2);
    std::vector<Vec3> path;
    for (int i = 1; i <= 9; ++i) {
        // One waypoint for each 10 degrees of the curve. At i = 3 the point is x = 57.3 - 49.6 =
        // 7.7 and z = 28.6; at i = 9 both are 57.3, where the bank ends heading +X. The start of
        // the curve is left out, as the car comes through it anyway.
        const float a = kPi / 2 * static_cast<float>(i) / 9;
        path.push_back({radius - radius * std::cos(a), 0, radius * std::sin(a)});
    }
    // Then straight on (+X) through the half-pipe.
    for (int i = 1; i <= 4; ++i)
        path.push_back({radius + 20.0f * static_cast<float>(i), 0, radius});
    build([&](Engine& e) {
        GameObject& road = e.create("Run-up");
        // The box is 1 thick and 50 long, so its top is at y 0 and it ends at z 0, flush with the
        // start of the bank.
        road.setPosition({0, -0.5f, -25});
        road.add<BoxCollider>(Vec3{12, 1, 50});
        place(e, bank, {0, 0, 0});
        // The pipe begins where the bank ends, and a yaw of 90 turns its length from +Z to +X.
        place(e, pipe, {radius, 0, radius}, 90);
        GameObject& out = e.create("Run-out");
        // 60 is the length of the pipe and 50 is half of the run-out's own, so the box starts
        // where the pipe ends.
        out.setPosition({radius + 60 + 50, -0.5f, radius});
        out.add<BoxCollider>(Vec3{100, 1, 12});
        GameObject& car = createCar(e, "Car");
        car.setPosition({0, 0.6f, -20});
        auto& ai = car.add<AIDriver>(path, false);
        ai.maxSpeed = 90;
    });
    VehicleController& c = car();
    float lowest = 10;
    for (int i = 0; i < 60 * 10; ++i) {
        steps(1);
        lowest = std::min(lowest, c.gameObject().position().y);
    }
    // This scene has no floor under the pieces, so a car that leaves them keeps falling and the
    // lowest height shows it even if the driver returns later.
    EXPECT_GT(lowest, -1.5f) << "fell off the course";
    EXPECT_GT(c.gameObject().position().x, radius + 60) << "through the half-pipe";
    EXPECT_EQ(c.gameObject().get<AIDriver>()->recoveries(), 0);
}

// The follow camera round a banked curve: it stays behind the car, not out over the curve's
// raised outer edge, so the car keeps the middle of the picture and nothing hides it.
TEST_F(KitDrive, TheFollowCameraKeepsTheCarFramedRoundABankedCurve) {
    LevelPiece bank = piece(K::Bank, {14, 1, 90});
    bank.angle = 90;
    bank.bank = 20;
    const float radius = 90 / (kPi / 2);
    std::vector<Vec3> path;
    for (int i = 1; i <= 9; ++i) {
        const float a = kPi / 2 * static_cast<float>(i) / 9;
        path.push_back({radius - radius * std::cos(a), 0, radius * std::sin(a)});
    }
    path.push_back({radius + 60, 0, radius});
    FollowCamera* fc = nullptr;
    build([&](Engine& e) {
        GameObject& road = e.create("Run-up");
        road.setPosition({0, -0.5f, -40});
        road.add<BoxCollider>(Vec3{14, 1, 80});
        place(e, bank, {0, 0, 0});
        GameObject& out = e.create("Run-out");
        out.setPosition({radius + 50, -0.5f, radius});
        out.add<BoxCollider>(Vec3{100, 1, 14});
        GameObject& car = createCar(e, "Car");
        // Starts on the run-up, whose box reaches from z -80 to 0, with 30 m to settle before the
        // curve.
        car.setPosition({0, 0.6f, -30});
        car.add<AIDriver>(path, false).maxSpeed = 130;
        GameObject& cam = e.create("Camera");
        cam.add<Camera>().fieldOfView = 70;
        fc = &cam.add<FollowCamera>();
        fc->setPlayerCar(car.get<VehicleController>());
    });
    VehicleController& c = car();
    // 30 m/s is 108 km/h, so the car comes into the bank fast instead of spending the run-up
    // getting there.
    c.gameObject().get<RigidBody>()->setVelocity({0, 0, 30});
    PhysicsWorld& world = *PhysicsWorld::of(engine);
    const auto solid = static_cast<std::uint16_t>(CollisionGroup::Static);
    float worst = 0, fastest = 0, yawLag = 0, posLag = 0;
    int onBank = 0, hidden = 0;
    for (int i = 0; i < 60 * 6; ++i) {
        steps(1);
        const Vec3 p = c.gameObject().position();
        // Leaves out the ends of the curve, where car and camera are still turning in or
        // straightening up. With a radius of 57.3 the part kept has z from 8 up and x up to 49.3.
        if (p.z < 8 || p.x > radius - 8) continue; // the curve's middle part
        ++onBank;
        fastest = std::max(fastest, c.speed());
        const GameObject& cam = fc->gameObject();
        const Vec3 mid = c.gameObject().transformPoint({0, 0.45f, 0});
        // The conjugate undoes the camera's rotation, which gives the car's place in the camera's
        // own axes: x to the side and z ahead.
        const Vec3 v = cam.rotation().conjugate() * (mid - cam.position());
        // Sideways offset as a share of half the picture's width: 0 is the middle and 1 the edge.
        // With an aspect of 16:9 half the width is tan 35 x 1.778 = 1.245 per metre ahead, so a
        // car 1 m aside at 8 m gives 0.125 / 1.245 = 0.1, just at the limit.
        worst = std::max(worst, std::fabs(v.x / v.z / (std::tan(35.0f * kDeg2Rad) * fc->aspect)));
        if (world.raycast(cam.position(), mid, solid)) ++hidden;
        // Angles on the ground plane between the car's heading and the camera's view, and
        // between straight behind the car and where the camera stands.
        Vec3 view = cam.forward(), heading = c.gameObject().forward(), back = cam.position() - p;
        // Height is dropped from all three, so that the camera's downward look and the bank's tilt
        // don't count as lag.
        view.y = heading.y = back.y = 0;
        auto degrees = [](Vec3 a, Vec3 b) {
            // Rounding can take the dot product of equal directions just past 1, where acos gives
            // NaN. std::max as used below would drop that NaN unseen, so the value is clamped.
            return std::acos(std::clamp(dot(a.normalized(), b.normalized()), -1.0f, 1.0f)) * kRad2Deg;
        };
        yawLag = std::max(yawLag, degrees(view, heading));
        posLag = std::max(posLag, degrees(back, heading * -1.0f));
    }
    ASSERT_GT(onBank, 40);
    // Framing is easy at low speed, so the limits below count only if the car was really fast in
    // the curve.
    EXPECT_GT(fastest, 90.0f);
    EXPECT_LT(posLag, 2.5f) << "straight behind the car, not out over the curve's outer edge";
    EXPECT_LT(yawLag, 4.0f) << "looking the way the car drives";
    EXPECT_LT(worst, 0.1f) << "the car's middle stays near the picture's middle";
    EXPECT_EQ(hidden, 0) << "frames with the curve between the camera and the car";
}

// ---------------------------------------------------------------- moving obstacles

TEST(KitMotion, EachMovingPieceIsWhereItsClockSaysOnEveryRun) {
    // Needs no car, so it runs on a bare engine and world and compares the piece in the scene with
    // what kitMotion computes.
    for (K kind : {K::Hammer, K::Slider, K::Spinner, K::Lift, K::Drawbridge}) {
        LevelPiece p = piece(kind, {3, 6, 2});
        p.period = 3.5f;
        p.phase = 0.7f;
        // A slider and a lift move along a line, so 6 is a distance; the larger 60 suits pieces
        // that swing, such as the hammer, whose travel is in degrees.
        p.travel = kind == K::Slider || kind == K::Lift ? 6.0f : 60.0f;
        // Each call makes its own engine and world, so nothing carries over between runs. The
        // world is declared after the engine it is built on and so is destroyed first, and the
        // pose is returned as values that outlive both.
        auto run = [&] {
            Engine e;
            PhysicsWorld world(e);
            e.registerScene("s", [&](Engine& en) { place(en, p, {5, 2, 7}, 30); });
            e.loadSceneNow("s");
            for (int i = 0; i < 150; ++i)
                e.frame(Engine::kFixedDeltaTime);
            GameObject* moving = e.find(std::string(pieceKindName(kind)) + "Moving");
            return std::make_pair(moving->position(), moving->rotation());
        };
        const auto a = run(), b = run();
        const KitPose pose = kitMotion(p, 150 * Engine::kFixedDeltaTime);
        // Two runs must match exactly, with no tolerance, since the same steps from the same start
        // must give the same floats. The comparison with the computed pose below allows 5 cm.
        EXPECT_EQ(a.first, b.first) << pieceKindName(kind);
        EXPECT_EQ(a.second, b.second) << pieceKindName(kind);
        // kitMotion gives the pose in the piece's own space, so it is turned by the placing yaw
        // and then moved. A local {0, 0, 1} turns to {0.5, 0, 0.87} at 30 degrees and lands at
        // {5.5, 2, 7.87}.
        const Vec3 expected = Vec3{5, 2, 7} + Quat::euler(0, 30, 0) * pose.position;
        EXPECT_LT(distance(a.first, expected), 0.05f) << pieceKindName(kind);
        // And it does move: the pose a quarter cycle on differs.
        const KitPose later = kitMotion(p, 150 * Engine::kFixedDeltaTime + p.period / 4);
        // Position and rotation are tested together because a piece may move by only one of them.
        EXPECT_FALSE(later.position == pose.position && later.rotation == pose.rotation)
            << pieceKindName(kind);
    }
}

TEST_F(KitDrive, ASlidingWallShovesACarParkedInItsWay) {
    LevelPiece wall = piece(K::Slider, {3, 2, 1});
    wall.period = 4;
    wall.travel = 8;
    build([&](Engine& e) {
        floor(e, 0.0f, {100, 1, 100});
        place(e, wall, {0, 0, 0});
        GameObject& car = createCar(e, "Car");
        car.setPosition({3.5f, 0.5f, 0});
        car.setRotation(Quat::euler(0, 0, 0));
    });
    // Read back from the car after the build, so only movement during the 60 steps below counts as
    // the shove.
    const float before = car().gameObject().position().x;
    steps(60);
    EXPECT_GT(car().gameObject().position().x, before + 1.0f) << "the wall swept the car aside";
}

// ---------------------------------------------------------------- drawn shape = collider

// Ray down against the look's triangles (the piece at the origin, unrotated).
std::optional<float> lookHeight(const MeshData& m, float x, float z, float from) {
    std::optional<float> best;
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                   c = m.positions[m.indices[t + 2]];
        // Barycentric test in the xz plane, then the height there.
        const float d = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
        // d is twice the triangle's area seen from above. A vertical face has none, can't be hit
        // by a downward ray and would make the divisions below divide by zero.
        if (std::fabs(d) < 1e-9f) continue;
        const float u = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / d;
        const float v = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / d;
        const float w = 1 - u - v;
        // The small slack keeps a point on an edge shared by two triangles from being missed by
        // both through rounding.
        if (u < -1e-4f || v < -1e-4f || w < -1e-4f) continue;
        // The weights sum to 1, so this blends the corner heights: heights 0, 3 and 0 with weights
        // 0.25, 0.5 and 0.25 give 1.5.
        const float y = u * a.y + v * b.y + w * c.y;
        if (y <= from && (!best || y > *best)) best = y;
    }
    return best;
}

TEST(KitShapes, WhatEachPieceDrawsIsWhatACarHits) {
    std::vector<LevelPiece> pieces;
    for (K kind : {K::Kicker, K::Launch, K::TableTop, K::StepUp, K::QuarterPipe})
        pieces.push_back(piece(kind, {8, 3, 12}));
    pieces.push_back(piece(K::HalfPipe, {14, 4, 20}));
    LevelPiece loop = piece(K::Loop, {8, 16, 16});
    loop.offset = 10;
    pieces.push_back(loop);
    LevelPiece bank = piece(K::Bank, {10, 1, 60});
    // Negative, so this bank turns the other way from those in the driving tests.
    bank.angle = -60;
    bank.bank = 20;
    pieces.push_back(bank);
    for (K kind : {K::Tunnel, K::Ring, K::Plank})
        pieces.push_back(piece(kind, {8, 8, 1.2f}));
    for (K kind : {K::Slider, K::Lift, K::Drawbridge})
        pieces.push_back(piece(kind, {4, 1, 6}));
    for (const LevelPiece& p : pieces) {
        Engine e;
        PhysicsWorld world(e);
        e.registerScene("s", [&](Engine& en) { place(en, p, {}); });
        e.loadSceneNow("s");
        // Just one frame: the look is measured at the origin, so a moving piece must not have gone
        // far from it when the ray is cast.
        e.frame(Engine::kFixedDeltaTime);
        const KitShape shape = kitShape(p);
        // Stops the test here, since the grid below is laid out from the mesh's bounds and an
        // empty mesh has none to use.
        ASSERT_FALSE(shape.look->empty()) << pieceKindName(p.kind);
        Vec3 lo, hi;
        shape.look->bounds(lo, hi);
        int hits = 0;
        // A grid of 13 x 13 rays over the piece's bounds, from 2% to 98% of each side: on a side
        // from 0 to 10 they run from 0.2 through 5 to 9.8.
        for (int i = 0; i <= 12; ++i)
            for (int j = 0; j <= 12; ++j) {
                // Inside the bounds, off the exact edges.
                const float x = lo.x + (hi.x - lo.x) * (0.02f + 0.96f * static_cast<float>(i) / 12);
                const float z = lo.z + (hi.z - lo.z) * (0.02f + 0.96f * static_cast<float>(j) / 12);
                const float top = hi.y + 5;
                const auto drawn = lookHeight(*shape.look, x, z, top);
                // Starts at the same height as the drawn ray and ends 5 m under the mesh, so both
                // look for the first surface from above.
                const auto hit = world.raycast({x, top, z}, {x, lo.y - 5, z});
                // Both must hit or both must miss, so a hole in only one of the two shapes fails
                // as surely as a wrong height. The -99 in the message stands for a miss.
                ASSERT_EQ(drawn.has_value(), hit.has_value())
                    << pieceKindName(p.kind) << " at " << x << ", " << z << ": drawn " << drawn.value_or(-99)
                    << ", hit " << (hit ? hit->point.y : -99);
                if (drawn) {
                    EXPECT_NEAR(*drawn, hit->point.y, 0.05f)
                        << pieceKindName(p.kind) << " at " << x << ", " << z;
                    ++hits;
                }
            }
        // Two misses agree as well, so without this a piece that no ray touched would pass.
        EXPECT_GT(hits, 10) << pieceKindName(p.kind);
    }
}

// A ring stood over the road: the car drives through its opening, and the chase camera behind
// and above it follows through the opening too, never into the rim or with the rim between it
// and the car. Rings small enough that the resting place is above the opening's top.
struct RingCase {
    // The ring's size spans the full diameter around centreY. With 6 and 2.6 its lowest point is
    // at -0.4, under the road, so the car drives in without a step.
    float diameter, centreY;
    float startY = 0.5f, climb = 0; // the car's height 40 m before the ring and its upward speed
};
class RingCamera : public KitDrive, public ::testing::WithParamInterface<RingCase> {};

TEST_P(RingCamera, TheFollowCameraGoesThroughTheOpeningBehindTheCar) {
    const RingCase rc = GetParam();
    LevelPiece ring = piece(K::Ring, {rc.diameter, rc.diameter, 0.6f});
    FollowCamera* fc = nullptr;
    build([&](Engine& e) {
        floor(e, 0.0f, {300, 1, 300});
        place(e, ring, {0, rc.centreY, 0});
        GameObject& car = createCar(e, "Car");
        GameObject& cam = e.create("Camera");
        cam.add<Camera>().fieldOfView = 70;
        fc = &cam.add<FollowCamera>();
        fc->setPlayerCar(car.get<VehicleController>());
    });
    VehicleController& c = rolling({0, rc.startY, -40}, 0, 90);
    // Replaces the velocity set by rolling(): 25 m/s is the same 90 km/h forward, now with the
    // case's climb added.
    c.gameObject().get<RigidBody>()->setVelocity({0, rc.climb, 25});
    c.throttleInput = 1;
    steps(1);
    fc->snap();
    PhysicsWorld& world = *PhysicsWorld::of(engine);
    const auto solid = static_cast<std::uint16_t>(CollisionGroup::Static);
    int inside = 0, hidden = 0;
    float nearest = 1e9f;
    bool passed = false;
    for (int i = 0; i < 60 * 3; ++i) {
        steps(1);
        const GameObject& cam = fc->gameObject();
        const Vec3 mid = c.gameObject().transformPoint({0, 0.5f, 0});
        // Everything within the near plane's corners (0.1 m on, 70 degrees high) is a wall
        // filling the picture.
        for (const auto& o : world.overlapSphere(cam.position(), 0.2f, false))
            if (!o.hasOwnBody()) ++inside;
        if (world.raycast(cam.position(), mid, solid)) ++hidden;
        nearest = std::min(nearest, (mid - cam.position()).length());
        // Stays true once set: the camera has to get 1 m beyond the ring's centre at some step.
        passed = passed || cam.position().z > 1;
    }
    // A camera that stayed in front of the ring would touch nothing and might see the car well, so
    // the other checks mean little without this one.
    EXPECT_TRUE(passed) << "followed the car through";
    EXPECT_EQ(inside, 0) << "frames with the rim in front of the lens";
    EXPECT_LE(hidden, 2) << "frames with the rim between the camera and the car";
    EXPECT_GT(nearest, 3.0f) << "not tight against the car";
}

// The first five cases keep the default start and drive in along the road; the last two start in
// the air with the ring's centre at 8. With gravity at 9.81 the last one takes 1.6 s to the ring
// and is then at 8 + 12.8 - 12.6 = 8.2, near its centre.
INSTANTIATE_TEST_SUITE_P(Kit, RingCamera,
                         ::testing::Values(RingCase{6.0f, 2.6f}, RingCase{5.0f, 2.1f}, RingCase{8.0f, 3.6f},
                                           RingCase{14.0f, 6.8f}, RingCase{4.2f, 1.6f},
                                           RingCase{6.0f, 8.0f, 16.0f, -2.0f},
                                           RingCase{8.0f, 8.0f, 8.0f, 8.0f}));
} // namespace
} // namespace ht
