#include "cameras/garage_camera.h"

#include <algorithm>

#include "cameras/cam_rotate.h"
#include "platform/render/render.h"

namespace ht {

CamRotate& addGarageCamera(Engine& e, GameObject* carOnDisplay) {
    GameObject* cam = e.find(garagecam::kName);
    if (!cam || !cam->get<Camera>()) {
        cam = &e.create(garagecam::kName);
        cam->setPosition(garagecam::kStartPosition);
        cam->setRotation(Quat::euler(garagecam::kStartPitch, 0, 0));
        cam->add<Camera>();
    }
    if (CamRotate* already = cam->get<CamRotate>()) return *already;

    auto& orbit = cam->add<CamRotate>();
    orbit.minDistance = garagecam::kMinDistance;
    orbit.maxDistance = garagecam::kMaxDistance;
    orbit.yMinLimit = garagecam::kMinPitch;
    orbit.yMaxLimit = garagecam::kMaxPitch;
    orbit.XMinLimit = -garagecam::kYawLimit;
    orbit.XMaxLimit = garagecam::kYawLimit;
    if (carOnDisplay) {
        orbit.targetObject = *carOnDisplay;
        // The offset is subtracted from the camera's place, so a downward one raises the point
        // looked at from the floor to the car's middle.
        orbit.targetOffset = {0, -garagecam::kLookHeight, 0};
        const Vec3 lookAt = carOnDisplay->position() + Vec3{0, garagecam::kLookHeight, 0};
        orbit.averageDistance =
            std::clamp(distance(cam->position(), lookAt), garagecam::kMinDistance, garagecam::kMaxDistance);
    }
    return orbit;
}

} // namespace ht
