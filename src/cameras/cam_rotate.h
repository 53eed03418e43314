#pragma once
// A camera the player turns around a target by dragging and zooms with the scroll axis; left
// alone it drifts slowly sideways. Every rate is a fixed 0.02 per frame rather than the frame
// time, so the camera turns faster at higher frame rates.
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/weak.h"

namespace ht {

class CamRotate : public Script {
public:
    Weak<GameObject> targetObject; // created in front of the camera when unset
    float averageDistance = 5;
    float maxDistance = 20;
    float minDistance = 0.6f;
    Vec3 targetOffset{};
    float xSpeed = 200;
    float ySpeed = 200;
    float zoomDampening = 5;
    float rotateOnOff = 1; // idle delay in seconds of 0.02 steps; 0 or less: no idle drift
    int yMinLimit = -80;
    int yMaxLimit = 80;
    int XMinLimit = -80;
    int XMaxLimit = 80;
    int zoomSpeed = 40;

    static constexpr float kStep = 0.02f;

    [[nodiscard]] static float ClampAngle(float angle, float min, float max);

    [[nodiscard]] float xDegrees() const { return xDeg; }
    [[nodiscard]] float yDegrees() const { return yDeg; }
    [[nodiscard]] float distanceNow() const { return currentDistance; }
    [[nodiscard]] float distanceWanted() const { return desiredDistance; }
    [[nodiscard]] float idleTime() const { return idleTimer; }
    [[nodiscard]] float idleStrength() const { return idleSmooth; }

private:
    void onStart() override;
    void onLateUpdate() override;

    float currentDistance = 0;
    float desiredDistance = 0;
    Quat rotation{};
    Vec3 position{};
    float xDeg = 0;
    float yDeg = 0;
    Quat desiredRotation{};
    Quat currentRotation{};
    float idleTimer = 0;
    float idleSmooth = 0;
};

} // namespace ht
