// The wheel rays cast against each car's short list of what stands near it hit what the rays
// walking the broadphase by themselves hit: on landings, round a loop, along a banked curve,
// beside a moving wall and alongside another car, step for step, the cars drive the same.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gameplay/kit/kit_pieces.h"
#include "platform/physics/physics_world.h"
#include "platform/vehicle/vehicle_fixture.h"

namespace ht {
namespace {

using K = LevelPiece::Kind;

LevelPiece piece(K kind, Vec3 size) {
    LevelPiece p;
    p.kind = kind;
    p.size = size;
    return p;
}

// Names the object after its piece kind and poses it before the kit adds the piece's parts. Yaw is
// in degrees about the upright axis.
void place(Engine& e, const LevelPiece& p, Vec3 at, float yaw = 0) {
    GameObject& o = e.create(std::string(pieceKindName(p.kind)));
    o.setPosition(at);
    o.setRotation(Quat::euler(0, yaw, 0));
    addKitPiece(e, o, p);
}

// What a car's wheels and body did at one step, bit for bit.
struct Sample {
    Vec3 position;
    Quat rotation;
    int wheelsDown;
    std::vector<Vec3> wheels;
    bool operator==(const Sample&) const = default;
};

// One scenario that drive() runs twice. The build function makes the cars, while start, yaw and
// kmh apply to the object named "Car" alone.
struct Course {
    const char* name;
    std::function<void(Engine&)> build; // the course and its cars ("Car", maybe "Other")
    Vec3 start;
    float yaw;
    float kmh;
    int steps;
};

class WheelRaysDrive : public test::VehicleTest {
protected:
    // Builds the course anew, drives it and returns one sample per car per step. The switch lives
    // in settings shared by all cars and goes back to true before the first step, so the run with
    // it off relies on the cars having taken it over while they were built.
    std::vector<Sample> drive(const Course& c, bool shortList) {
        VehicleController::sharedSettings().wheelRaysOnShortList = shortList;
        build(c.build);
        VehicleController::sharedSettings().wheelRaysOnShortList = true;
        GameObject& car = *engine.find("Car");
        const Quat q = Quat::euler(0, c.yaw, 0);
        car.get<RigidBody>()->teleport(c.start, q);
        // Dividing by 3.6 turns km/h into m/s, so 90 becomes 25 m/s. The rotation points that
        // speed along the car's own forward axis, whatever its yaw.
        car.get<RigidBody>()->setVelocity(q * Vec3{0, 0, c.kmh / 3.6f});
        std::vector<Sample> out;
        std::vector<VehicleController*> cars;
        // Every car found is driven and sampled, the second one included. Samples are compared by
        // index later, so both runs must list the cars in the same order.
        for (GameObject* o : engine.allObjects())
            if (auto* vc = o->get<VehicleController>()) cars.push_back(vc);
        for (VehicleController* vc : cars)
            vc->throttleInput = 0.7f;
        for (int i = 0; i < c.steps; ++i) {
            steps(1);
            for (VehicleController* vc : cars) {
                Sample s{vc->gameObject().position(), vc->gameObject().rotation(), vc->wheelsOnGround(), {}};
                for (int w = 0; w < vc->wheelCount(); ++w)
                    s.wheels.push_back(vc->wheelPosition(w));
                out.push_back(s);
            }
        }
        return out;
    }
};

TEST_F(WheelRaysDrive, TheShortListDrivesEveryCourseAsTheRayWalkDoes) {
    LevelPiece loop = piece(K::Loop, {8, 18, 18});
    loop.offset = 10;
    LevelPiece bank = piece(K::Bank, {12, 1, 90});
    bank.angle = 90;
    bank.bank = 25;
    LevelPiece wall = piece(K::Slider, {3, 2, 1});
    wall.period = 3;
    wall.travel = 6;
    // The builders that capture by reference use loop, bank and wall during drive(), so those
    // pieces have to outlive this table.
    const Course courses[] = {
        {"kicker: a jump and a landing",
         [](Engine& e) {
             floor(e, 0.0f, {40, 1, 600});
             place(e, piece(K::Kicker, {10, 2.5f, 12}), {0, 0, 0});
             createCar(e, "Car");
         },
         {0, 0.5f, -30},
         0,
         90,
         60 * 5},
        {"tabletop: up, across the top, down the far side",
         [](Engine& e) {
             floor(e, 0.0f, {40, 1, 600});
             place(e, piece(K::TableTop, {10, 3, 40}), {0, 0, 0});
             createCar(e, "Car");
         },
         {0, 0.5f, -30},
         0,
         110,
         60 * 5},
        {"loop: round and upside down",
         [&](Engine& e) {
             floor(e, 0.0f, {300, 1, 300});
             // The start point below is turned by the loop's entry yaw as well, which puts the car
             // 40 m back along the line it drives in on.
             place(e, loop, {0, 0, 0});
             createCar(e, "Car");
         },
         Quat::euler(0, loopEntryYaw(loop), 0) * Vec3{0, 0.5f, -40}, loopEntryYaw(loop), 95, 60 * 5},
        {"bank: leaning into a curve",
         [&](Engine& e) {
             GameObject& road = e.create("Run-up");
             // The slab is 1 m thick and centred at -0.5, so its top lies at height 0. It is 50 m
             // long around z = -25 and so ends at z = 0, where the bank is placed.
             road.setPosition({0, -0.5f, -25});
             road.add<BoxCollider>(Vec3{12, 1, 50});
             place(e, bank, {0, 0, 0});
             createCar(e, "Car");
         },
         {0, 0.6f, -20},
         0,
         60,
         60 * 4},
        {"a sliding wall beside the road and a second car alongside",
         [&](Engine& e) {
             floor(e, 0.0f, {100, 1, 400});
             place(e, wall, {4, 0, 20});
             createCar(e, "Car");
             GameObject& other = createCar(e, "Other");
             // Starts 2.2 m to the side of "Car" and 2 m ahead of it (-28 against -30). It gets
             // the throttle but no starting speed, so the first car comes up on it at 40 km/h.
             other.setPosition({2.2f, 0.5f, -28});
         },
         {0, 0.5f, -30},
         0,
         40,
         60 * 4},
    };
    for (const Course& c : courses) {
        SCOPED_TRACE(c.name);
        const std::vector<Sample> walked = drive(c, false);
        const std::vector<Sample> listed = drive(c, true);
        // Must stop the test on a mismatch, because the loop below reads both lists with one
        // index.
        ASSERT_EQ(walked.size(), listed.size());
        // The list's size stands for "no difference", and the loop ends at the first one found.
        // With two cars the samples alternate: sample 7 is step 3 (counted from 0) of the second
        // car listed.
        std::size_t firstDiff = walked.size();
        for (std::size_t i = 0; i < walked.size() && firstDiff == walked.size(); ++i)
            if (!(walked[i] == listed[i])) firstDiff = i;
        EXPECT_EQ(firstDiff, walked.size()) << "the cars part ways at sample " << firstDiff;
        // The course was driven, not stood on: the wheels left the ground or met a wall.
        int airborne = 0;
        for (const Sample& s : walked)
            airborne += s.wheelsDown < 4;
        EXPECT_GT(airborne, 0) << "the wheels never lost the ground";
    }
}

} // namespace
} // namespace ht
