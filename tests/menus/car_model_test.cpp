#include "menus/car_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "support/shipped_content.h"

namespace ht {
namespace {

// The outline of a car seen from one side: which cells of a 4 cm grid its triangles cover.
// `u` and `v` pick the axes of the view (0 x, 1 y, 2 z).
struct Outline {
    static constexpr float kCell = 0.04f;
    static constexpr int kW = 200, kH = 80; // 8 m by 3.2 m, centred across, from the ground up
    std::vector<bool> cells = std::vector<bool>(kW * kH, false);

    void add(const MeshData& m, Vec3 shift, float mirrorX, int u, int v) {
        auto axis = [](Vec3 p, int a) { return a == 0 ? p.x : a == 1 ? p.y : p.z; };
        for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
            float px[3], py[3];
            for (int k = 0; k < 3; ++k) {
                Vec3 p = m.positions[m.indices[i + static_cast<std::size_t>(k)]];
                p.x *= mirrorX;
                p += shift;
                px[k] = axis(p, u) / kCell + kW / 2.0f;
                py[k] = axis(p, v) / kCell + (v == 1 ? 0.0f : kH / 2.0f);
            }
            const float area = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
            if (std::fabs(area) < 1e-6f) continue;
            const int x0 = std::max(0, static_cast<int>(std::floor(std::min({px[0], px[1], px[2]}))));
            const int x1 = std::min(kW - 1, static_cast<int>(std::ceil(std::max({px[0], px[1], px[2]}))));
            const int y0 = std::max(0, static_cast<int>(std::floor(std::min({py[0], py[1], py[2]}))));
            const int y1 = std::min(kH - 1, static_cast<int>(std::ceil(std::max({py[0], py[1], py[2]}))));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
                    float w[3];
                    for (int k = 0; k < 3; ++k) {
                        const int a = (k + 1) % 3, b = (k + 2) % 3;
                        w[k] = ((px[b] - px[a]) * (cy - py[a]) - (cx - px[a]) * (py[b] - py[a])) / area;
                    }
                    if (w[0] >= 0 && w[1] >= 0 && w[2] >= 0)
                        cells[static_cast<std::size_t>(y * kW + x)] = true;
                }
        }
    }
};

// Side and front outlines of the whole car: body, glass and the four wheels.
std::vector<bool> silhouette(const CarLook& look) {
    const VehicleMeshes m = buildVehicle(carBodySpec(look));
    std::vector<bool> all;
    for (auto [u, v] : {std::pair{2, 1}, std::pair{0, 1}}) {
        Outline o;
        o.add(*m.body, {}, 1, u, v);
        o.add(*m.glass, {}, 1, u, v);
        for (int w = 0; w < 4; ++w)
            o.add(*m.wheel, m.anchors.wheelCentre[w], w % 2 == 0 ? -1.0f : 1.0f, u, v);
        all.insert(all.end(), o.cells.begin(), o.cells.end());
    }
    return all;
}

TEST(CarModel, EveryGarageCarHasASilhouetteOfItsOwn) {
    const auto& cars = test::shippedGarage().cars;
    ASSERT_GE(cars.size(), kMinCars);
    std::vector<std::vector<bool>> outlines;
    for (const CarEntry& c : cars)
        outlines.push_back(silhouette(c.look));
    // Two outlines differ when at least 4 % of the cells either covers are covered by only
    // one of them (a bull bar, a light bar or a lower roof each move a few hundred cells).
    for (std::size_t a = 0; a < cars.size(); ++a)
        for (std::size_t b = a + 1; b < cars.size(); ++b) {
            int either = 0, one = 0;
            for (std::size_t i = 0; i < outlines[a].size(); ++i) {
                either += outlines[a][i] || outlines[b][i];
                one += outlines[a][i] != outlines[b][i];
            }
            EXPECT_GE(static_cast<float>(one) / static_cast<float>(either), 0.04f)
                << cars[a].name << " and " << cars[b].name << " have nearly the same outline";
        }
}

TEST(CarModel, TheModelSitsOnThePhysicsWheelsAndTheDriverFitsInside) {
    for (const CarEntry& c : test::shippedGarage().cars) {
        SCOPED_TRACE(c.name);
        const WheelLayout w = carWheelLayout(c.look);
        const VehicleBodySpec spec = carBodySpec(c.look);
        const VehicleMeshes m = buildVehicle(spec);
        EXPECT_FALSE(m.body->empty());
        // A few hundred triangles a car keeps three of them cheap on a software renderer.
        EXPECT_LT(m.body->triangleCount() + m.glass->triangleCount() + 4 * m.wheel->triangleCount(), 1100u);
        const Vec3 fl = m.anchors.wheelCentre[0];
        EXPECT_FLOAT_EQ(fl.x, -w.halfTrack);
        EXPECT_FLOAT_EQ(fl.y, w.wheelRadius);
        EXPECT_FLOAT_EQ(fl.z, w.frontAxleZ);
        EXPECT_FLOAT_EQ(m.anchors.wheelCentre[3].z, w.rearAxleZ);
        // The seat is inside the body, and under a roof the helmet clears it.
        const VehicleAnchors& a = m.anchors;
        EXPECT_LT(std::fabs(a.seat.x) + 0.2f * a.driverScale, spec.width * 0.5f);
        EXPECT_GT(a.seat.y, spec.floorY);
        if (spec.top == VehicleBodySpec::Top::Closed) {
            EXPECT_LT(a.seat.y + 0.88f * a.driverScale, spec.roofY);
        }
        EXPECT_GT(a.driverScale, 0.55f);
        // Hands reach the wheel in front of the chest.
        EXPECT_GT(a.steeringWheel.z, a.seat.z);
        EXPECT_NEAR(distance(a.handLeft, a.steeringWheel), 0.15f * a.driverScale, 0.03f);
    }
}

TEST(CarModel, ALevelCarsModelRestsOnTheRoadWhereTheGarageShowsIt) {
    Engine e;
    const CarLook& look = test::shippedGarage().cars.front().look;
    GameObject& turntable = e.create("Turntable");
    GameObject& level = e.create("LevelCar");
    CarModelOptions onRoad;
    onRoad.originHeight = carRestHeight(look);
    CarModelInfo& shown = buildCarModel(e, turntable, look);
    CarModelInfo& driven = buildCarModel(e, level, look, onRoad);
    ASSERT_NE(turntable.findChild("Body"), nullptr);
    ASSERT_NE(turntable.findChild("Glass"), nullptr);
    EXPECT_NE(shown.driver, nullptr);
    // The same model, dropped by the origin's ride height.
    EXPECT_EQ(turntable.findChild("Body")->get<MeshLook>()->mesh->triangleCount(),
              level.findChild("Body")->get<MeshLook>()->mesh->triangleCount());
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(shown.anchors.wheelCentre[i].y - driven.anchors.wheelCentre[i].y, onRoad.originHeight,
                    1e-5f);
    // The left wheels are mirrored so that their rims face out.
    EXPECT_LT(shown.wheels[0]->get<MeshLook>()->size.x, 0);
    EXPECT_GT(shown.wheels[1]->get<MeshLook>()->size.x, 0);
}

} // namespace
} // namespace ht
