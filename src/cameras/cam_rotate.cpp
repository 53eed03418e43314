/*
 * Orbits a camera around a target from two accumulated angles and a distance. Start derives the
 * angles from the camera's pose; each late update changes them by dragging or idle drift, blends
 * the camera's rotation towards them, and then places the camera back along its new forward axis.
 * The distance has a wanted and a current value, so zooming glides instead of jumping.
 */
#include "cameras/cam_rotate.h"

#include <algorithm>
#include <cmath>

#include "platform/core/number_text.h"

namespace ht {

namespace {
// Unsigned angle between two directions, 0 to 180 degrees.
float angleDegrees(Vec3 a, Vec3 b) {
    // atan2 of the sine and cosine stays exact near 0 and 180, where acos of a rounded dot
    // product is off by hundredths of a degree.
    if (a.lengthSq() == 0.0f || b.lengthSq() == 0.0f) return 0.0f;
    return std::atan2(cross(a, b).length(), dot(a, b)) * kRad2Deg;
}

// Bounds checked in turn, so limits given the wrong way round in a scene cannot misbehave.
float clampTo(float v, float lo, float hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}
} // namespace

// Wraps by at most one turn before clamping, so the angle must not be more than one turn outside
// the range. With limits of -360 and 360, 360.2 becomes 0.2 and a slow drift goes on round instead
// of stopping at the limit.
float CamRotate::ClampAngle(float angle, float min, float max) {
    if (angle < -360.0f) angle += 360.0f;
    if (angle > 360.0f) angle -= 360.0f;
    return clampTo(angle, min, max);
}

void CamRotate::onStart() {
    GameObject& cam = gameObject();
    if (!targetObject) {
        GameObject& t = engine().create("char");
        t.setPosition(cam.position() + cam.forward() * averageDistance);
        targetObject = t;
    }
    currentDistance = desiredDistance = averageDistance;
    position = cam.position();
    rotation = cam.rotation();
    xDeg = angleDegrees(Vec3::right(), cam.right());
    engine().log(numberText(xDeg));
    yDeg = angleDegrees(Vec3::up(), cam.up());
    engine().log(numberText(yDeg));
    position = targetObject->position() - (rotation * Vec3::forward() * currentDistance + targetOffset);
}

void CamRotate::onLateUpdate() {
    GameObject& cam = gameObject();
    const Input& in = engine().input();

    if (in.pointerHeld()) {
        // At the default speed of 200 one axis unit adds 200 * 0.02 = 4 degrees.
        xDeg += in.axis("Mouse X") * xSpeed * kStep;
        yDeg -= in.axis("Mouse Y") * ySpeed * kStep;
        engine().log(numberText(in.axis("Mouse X")) + "xdegree" + numberText(xDeg));
        desiredRotation = Quat::euler(yDeg, xDeg, 0);
        currentRotation = cam.rotation();
        // Blends from the camera's actual rotation, by 5 * 0.02 = 0.1 of the way per frame at the
        // default dampening; the undragged branch uses twice that.
        rotation = nlerp(currentRotation, desiredRotation, zoomDampening * kStep);
        cam.setRotation(rotation);
        idleTimer = 0;
        idleSmooth = 0;
    } else {
        idleTimer += kStep;
        if (idleTimer > rotateOnOff && rotateOnOff > 0) {
            // The drift strength feeds on itself: the first step gives 0.02 * 0.005 = 0.0001, and
            // later ones add about half a percent until it reaches 1. At full strength and speed
            // 200, the yaw moves 0.2 degrees a frame.
            idleSmooth = std::clamp(idleSmooth + (idleSmooth + kStep) * 0.005f, 0.0f, 1.0f);
            xDeg += idleSmooth * (xSpeed * 0.001f);
        }
        yDeg = ClampAngle(yDeg, static_cast<float>(yMinLimit), static_cast<float>(yMaxLimit));
        xDeg = ClampAngle(xDeg, static_cast<float>(XMinLimit), static_cast<float>(XMaxLimit));
        desiredRotation = Quat::euler(yDeg, xDeg, 0);
        currentRotation = cam.rotation();
        rotation = nlerp(currentRotation, desiredRotation, zoomDampening * kStep * 2.0f);
        cam.setRotation(rotation);
    }

    // The step scales with the distance, so zooming feels even near and far: at distance 5 with
    // zoomSpeed 40, an axis value of 0.1 moves it by 0.1 * 0.02 * 40 * 5 = 0.4.
    desiredDistance -=
        in.axis("Mouse ScrollWheel") * kStep * static_cast<float>(zoomSpeed) * std::fabs(desiredDistance);
    desiredDistance = clampTo(desiredDistance, minDistance, maxDistance);
    currentDistance = lerp(currentDistance, desiredDistance, zoomDampening * kStep);

    Vec3 targetPos = targetObject ? targetObject->position() : Vec3{};
    // Uses the rotation set just above, so the point at target minus offset stays in the middle of
    // the view even while the turn is still blending.
    position = targetPos - (rotation * Vec3::forward() * currentDistance + targetOffset);
    cam.setPosition(position);
}

} // namespace ht
