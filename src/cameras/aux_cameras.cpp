/*
 * Small camera behaviours, most of them driven by the per-frame update. The watching camera gets
 * its pose from lookRotation, while the circling one turns its own pose by a fixed step. The shake
 * and particle scripts are switched from outside: the boost step finds the particle script through
 * the static weak pointer ces, which stays empty until that script has started.
 */
#include "cameras/aux_cameras.h"

#include <cmath>

#include "platform/fx/camera_shaker.h"

namespace ht {

Quat lookRotation(Vec3 direction, Vec3 up) {
    Vec3 f = direction.normalized();
    if (f.lengthSq() == 0.0f) return Quat::identity();
    // Up cross forward gives the right axis in this axis order; swapping the operands would mirror
    // the view.
    Vec3 r = cross(up, f);
    if (r.lengthSq() < 1e-12f) {
        // Looking straight up or down: any right axis square to the view will do.
        r = cross(Vec3::forward(), f);
        if (r.lengthSq() < 1e-12f) r = Vec3::right();
    }
    r = r.normalized();
    Vec3 u = cross(f, r);
    // Rotation matrix with columns r, u, f (local x, y, z in world space) to a quaternion.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    if (trace > 0) {
        // Here s is four times w. Looking along +x gives r = (0, 0, -1), u = (0, 1, 0) and trace
        // 1, so s is about 2.83 and q about (0, 0.71, 0, 0.71), a quarter turn about up.
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        // With no positive trace, the largest diagonal entry picks the component to solve first,
        // which keeps the root, and so the divisor s, well away from zero.
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

void Cam_Rot::onUpdate() {
    if (!Target_Rot) return;
    GameObject& self = gameObject();
    Vec3 pivot = Target_Rot->position();
    Quat step = Quat::angleAxis(kDegreesPerFrame, Vec3::up());
    // The same step turns both the offset from the pivot and the object's own rotation, so it
    // keeps the same side towards the pivot all the way round.
    self.setPosition(pivot + step * (self.position() - pivot));
    self.setRotation((step * self.rotation()).normalized());
}

void CameraRotationScript::onUpdate() {
    if (!target) return;
    GameObject& self = gameObject();
    Vec3 dir = target->position() - self.position();
    if (dir.lengthSq() == 0.0f) return;
    self.setRotation(lookRotation(dir, Vec3::up()));
}

void ShakeDemo1::shakecam() {
    CameraShaker* shaker = CameraShaker::instance(engine());
    if (!shaker) return;
    CameraShakeInstance& s = shaker->shakeOnce(magn, rough, fadeIn, fadeOut);
    // The influences are set on the instance this call has just started, so shakes already running
    // keep theirs.
    s.positionInfluence = posInf;
    s.rotationInfluence = rotInf;
}

void ShakeDemo1::onUpdate() {
    if (engine().input().keyDown(Key::R)) shakecam();
}

Weak<cameffectscript> cameffectscript::ces;

void cameffectscript::onStart() {
    ces = this;
    if (fastparticle) fastparticle->setActive(false);
}

void cameffectscript::floatblastenable() {
    if (fastparticle) fastparticle->setActive(true);
}

void cameffectscript::floatblastdisable() {
    if (fastparticle) fastparticle->setActive(false);
}

void camanim::fireparticleenable() {
    for (GameObject* f : flamethrows)
        if (f) f->setActive(true);
}

} // namespace ht
