// The AI driver among other cars, on real Bullet: it goes round a slower car where the road has
// room and follows it where it has none, instead of running into it; it boosts on a straight,
// flat road; a human-like skill makes it drive differently, the same for the same seed.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/rigid_body.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/vehicle_fixture.h"

namespace ht {
namespace {

using test::VehicleTest;

class AIDriverTraffic : public VehicleTest {
protected:
    GameObject* slow = nullptr;
    GameObject* fast = nullptr;

    // A slow car 30 m ahead of a fast one on the same line along +Z, on a road `width` wide.
    void twoCars(float width, bool fastSeesTraffic) {
        build([&](Engine& e) {
            floor(e, 0.0f, {width, 1, 500});
            auto add = [&](const char* name, float z, float kmh) -> GameObject& {
                GameObject& car = createCar(e, name);
                car.setPosition({0, 0.5f, z});
                car.add<AIDriver>(std::vector<Vec3>{{0, 0, 100}, {0, 0, 240}}, false).maxSpeed = kmh;
                return car;
            };
            slow = &add("Slow", -170, 40);
            fast = &add("Fast", -200, 100);
            if (fastSeesTraffic) fast->get<AIDriver>()->traffic = {slow};
        });
    }
    // Nose to tail or side by side closer than the two bodies allow: touching.
    [[nodiscard]] bool touching() const {
        const Vec3 rel = slow->position() - fast->position();
        return std::fabs(rel.z) < 4.3f && std::fabs(rel.x) < 1.9f;
    }
    int touches(int steps) {
        int n = 0;
        bool was = false;
        for (int i = 0; i < steps; ++i) {
            engine.frame(kDt);
            const bool now = touching();
            n += now && !was;
            was = now;
        }
        return n;
    }
};

TEST_F(AIDriverTraffic, GoesRoundASlowerCarWhereTheRoadHasRoom) {
    twoCars(20, true);
    EXPECT_EQ(touches(60 * 14), 0);
    EXPECT_GT(fast->position().z, slow->position().z + 10) << "it got past";
    EXPECT_EQ(fast->get<AIDriver>()->passes(), 1);
    EXPECT_LT(std::fabs(fast->position().x), 1.0f) << "and came back onto its line";
}

TEST_F(AIDriverTraffic, FollowsASlowerCarWhereTheRoadIsTooNarrowToPass) {
    twoCars(4.5f, true);
    EXPECT_EQ(touches(60 * 14), 0);
    EXPECT_LT(fast->position().z, slow->position().z);
    EXPECT_EQ(fast->get<AIDriver>()->passes(), 0);
    EXPECT_GT(fast->position().y, 0.0f) << "still on the road";
}

TEST_F(AIDriverTraffic, WithoutLookingItRunsIntoTheCarAhead) {
    twoCars(20, false); // the fault the traffic mends
    EXPECT_GT(touches(60 * 14), 0);
}

TEST_F(AIDriverTraffic, BoostsOnAStraightFlatRoadOnlyWhenTheCarHasABoost) {
    for (bool has : {false, true}) {
        SCOPED_TRACE(has);
        build([&](Engine& e) {
            floor(e, 0.0f, {20, 1, 500});
            GameObject& car = createCar(e, "Car");
            car.setPosition({0, 0.5f, -200});
            car.get<VehicleController>()->boostEnabled = has;
            auto& d = car.add<AIDriver>(std::vector<Vec3>{{0, 0, 0}, {0, 0, 240}}, false);
            d.maxSpeed = 150;
            d.useBoost = true;
        });
        steps(60 * 4);
        EXPECT_EQ(engine.find("Car")->get<AIDriver>()->boostSteps() > 0, has);
    }
}

TEST_F(AIDriverTraffic, SkillChangesTheDrivingTheSameWayForTheSameSeed) {
    auto run = [&](float skill, std::uint64_t seed) {
        build([&](Engine& e) {
            floor(e, 0.0f, {400, 1, 400});
            GameObject& car = createCar(e, "Car");
            car.setPosition({0, 0.5f, -150});
            auto& d =
                car.add<AIDriver>(std::vector<Vec3>{{0, 0, -60}, {40, 0, 0}, {0, 0, 60}, {0, 0, 150}}, false);
            d.maxSpeed = 90;
            if (skill < 1) d.setSkill(skill, seed);
        });
        steps(60 * 8);
        return engine.find("Car")->position();
    };
    const Vec3 clean = run(1, 1), a = run(0.2f, 7), b = run(0.2f, 7), c = run(0.2f, 8);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.z, b.z);
    EXPECT_GT(distance(a, clean), 0.5f);
    EXPECT_GT(distance(a, c), 0.01f);
}

} // namespace
} // namespace ht
