// The garage's showroom: the orbit camera never leaves the room or flies into its lights, and
// the cars stand on the turntable's deck, neither sunk into it nor floating.
#include "menus/showroom.h"

#include <gtest/gtest.h>

#include <cmath>

#include "cameras/garage_camera.h"
#include "menus/car_model.h"
#include "platform/render/render.h"
#include "support/shipped_content.h"

namespace ht {
namespace {

TEST(Showroom, TheOrbitCameraStaysInsideTheRoomAndClearOfItsLights) {
    // Every pose the orbit may take: any yaw, each pitch and distance its limits allow.
    const Vec3 lookAt{0, garagecam::kLookHeight, 0};
    const float distances[] = {garagecam::kMinDistance,
                               (garagecam::kMinDistance + garagecam::kMaxDistance) * 0.5f,
                               garagecam::kMaxDistance};
    for (int pitch = garagecam::kMinPitch; pitch <= garagecam::kMaxPitch; ++pitch)
        for (float d : distances)
            for (int yaw = 0; yaw < 360; yaw += 5) {
                const Quat rot = Quat::euler(static_cast<float>(pitch), static_cast<float>(yaw), 0);
                const Vec3 cam = lookAt - rot * Vec3{0, 0, 1} * d;
                const bool underRig = std::fabs(cam.x) < showroom::kRigHalf + 0.5f &&
                                      std::fabs(cam.z) < showroom::kRigHalf + 0.5f;
                const bool inside = std::fabs(cam.x) < showroom::kHalfWidth - 1.0f &&
                                    cam.z < showroom::kBackZ - 1.0f && cam.z > showroom::kFrontZ + 1.0f &&
                                    cam.y > showroom::kFloorY + 0.5f && cam.y < showroom::kLampsY - 0.3f &&
                                    !(underRig && std::fabs(cam.y - showroom::kRigY) < 0.6f);
                ASSERT_TRUE(inside) << "pitch " << pitch << " yaw " << yaw << " distance " << d
                                    << ": camera at " << cam.x << ", " << cam.y << ", " << cam.z;
            }
}

TEST(Showroom, TheCarsStandOnTheDeck) {
    Vec3 lo, hi;
    showroom::turntableMesh()->bounds(lo, hi);
    EXPECT_NEAR(hi.y, 0.0f, 1e-4f); // the deck's top is the turntable's origin
    EXPECT_NEAR(lo.y, showroom::kFloorY, 1e-4f);
    EXPECT_GT(hi.x, showroom::kDeckRadius - 0.01f);
    Engine e;
    GameObject& turntable = e.create("Turntable");
    for (const CarEntry& c : test::shippedGarage().cars) {
        SCOPED_TRACE(c.name);
        GameObject& car = e.create(c.name, &turntable);
        const CarModelInfo& info = buildCarModel(e, car, c.look);
        for (const Vec3& wheel : info.anchors.wheelCentre) {
            EXPECT_NEAR(wheel.y - c.look.wheelRadius, hi.y, 1e-4f);
            // Well inside the deck, whichever way the car is turned.
            EXPECT_LT(
                std::hypot(std::fabs(wheel.x) + c.look.wheelWidth, std::fabs(wheel.z) + c.look.wheelRadius),
                showroom::kDeckRadius);
        }
    }
}

} // namespace
} // namespace ht
