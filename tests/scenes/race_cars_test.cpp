// The cars of a level: the garage's model on the physics, and a start grid where no car
// touches another.
#include "scenes/race_cars.h"

#include <gtest/gtest.h>

#include "gameplay/gameplay_world.h"
#include "gameplay/level_file.h"
#include "gameplay/tags.h"
#include "menus/car_model.h"
#include "support/shipped_content.h"

namespace ht {
namespace {

class RaceCars : public test::GameWorld {};

TEST_F(RaceCars, TheWheelObjectsRideOnThePhysicsWheels) {
    startGamePlay(0, 0, 6);
    frames(90);
    GameObject* car = engine().findWithTag(tags::Player);
    ASSERT_NE(car, nullptr);
    auto* vc = car->get<VehicleController>();
    auto* info = car->get<CarModelInfo>();
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(vc->wheelCount(), 4);
    for (int i = 0; i < 4; ++i) {
        GameObject* w = info->wheels[static_cast<std::size_t>(i)];
        ASSERT_NE(w, nullptr);
        EXPECT_NEAR(distance(w->position(), vc->wheelPosition(i)), 0, 1e-3f) << "wheel " << i;
        EXPECT_LT(angleBetween(w->rotation(), vc->wheelRotation(i)), 0.5f)
            << "wheel " << i << " spins and steers with it";
        // Close to where the model put it at rest.
        const Vec3 rest = car->transformPoint(info->anchors.wheelCentre[i]);
        EXPECT_LT(distance(w->position(), rest), 0.15f) << "wheel " << i;
    }
}

// The four corners of a car's footprint on the ground plane.
std::array<Vec2, 4> footprint(const LevelPose& pose, Vec3 size) {
    const Quat q = Quat::euler(pose.rotation);
    std::array<Vec2, 4> out;
    for (int k = 0; k < 4; ++k) {
        const Vec3 c =
            pose.position + q * Vec3{(k & 1 ? 0.5f : -0.5f) * size.x, 0, (k & 2 ? 0.5f : -0.5f) * size.z};
        out[static_cast<std::size_t>(k)] = {c.x, c.z};
    }
    return out;
}

// Separating axes of two rectangles: true when they overlap once each is grown by `margin`.
bool overlap(const std::array<Vec2, 4>& a, const std::array<Vec2, 4>& b, float margin) {
    for (const auto* r : {&a, &b}) {
        for (int e : {1, 2}) {
            const Vec2 d = (*r)[static_cast<std::size_t>(e)] - (*r)[0];
            const float len = std::sqrt(d.x * d.x + d.y * d.y);
            const Vec2 n{d.x / len, d.y / len};
            float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
            for (int s = 0; s < 2; ++s)
                for (const Vec2& p : s == 0 ? a : b) {
                    const float t = p.x * n.x + p.y * n.y;
                    lo[s] = std::min(lo[s], t);
                    hi[s] = std::max(hi[s], t);
                }
            if (hi[0] + margin <= lo[1] || hi[1] + margin <= lo[0]) return false;
        }
    }
    return true;
}

TEST(StartGrid, NoCarTouchesAnotherOnAnyLevel) {
    // The player's car is the garage's longest and widest; the opponents drive the standard body.
    Vec3 player{};
    for (const CarEntry& c : test::shippedGarage().cars) {
        player.x = std::max(player.x, c.look.bodySize.x);
        player.z = std::max(player.z, c.look.bodySize.z);
    }
    const Vec3 opponent = CarLook{}.bodySize;
    const LevelSet& levels = test::shippedLevels();
    int checked = 0;
    for (const auto& mode : levels.modes)
        for (const auto& level : mode) {
            if (!level) continue;
            std::vector<std::pair<std::string, std::array<Vec2, 4>>> grid{
                {"the player", footprint(level->spawn, player)}};
            for (const LevelOpponent& op : level->opponents)
                grid.emplace_back(op.tag, footprint(op.start, opponent));
            for (std::size_t a = 0; a < grid.size(); ++a)
                for (std::size_t b = a + 1; b < grid.size(); ++b)
                    EXPECT_FALSE(overlap(grid[a].second, grid[b].second, 0.5f))
                        << level->file << ": " << grid[a].first << " and " << grid[b].first
                        << " start within 0.5 m";
            ++checked;
        }
    EXPECT_GT(checked, 0);
}

} // namespace
} // namespace ht
