#pragma once
// A chase camera that follows the player's car: it sits behind and above the car, looks at a
// point ahead of it and trails its turns smoothly (in the after-update pass, so it sees the
// car's pose of this frame). It moves its own object; a Camera on the same object (or a
// child) renders from there.
//
// The distance is chosen so that the car keeps about `screenShare` of the screen's width
// whatever the field of view (a wide boost view brings the camera closer), and it does not
// grow with speed: the camera trails the car's heading, never its position. It looks ahead
// along the car's velocity (up a ramp, over a crest) and stays on the near side of the
// course's solid pieces, so it never sits inside a wall or under the road.
#include "platform/core/object.h"

namespace ht {

class VehicleController;

class FollowCamera : public Component {
public:
    FollowCamera() = default;
    explicit FollowCamera(VehicleController* car) { setPlayerCar(car); }

    // The car it follows (the level picks the shown car); empty reads as null.
    [[nodiscard]] VehicleController* playerCar() const { return playerCar_.get(); }
    void setPlayerCar(VehicleController* car);
    // The player car's object, or null.
    [[nodiscard]] GameObject* playerCarObject() const;

    // Share of the screen's width the car fills; 0 leaves `distance` and `height` as set.
    float screenShare = 0.2f;
    // Width over height of the picture (the field of view is the vertical one; the renderer
    // keeps a 4:3 width on narrower screens).
    float aspect = 16.0f / 9.0f;
    // How far above the car's rear the camera sits, as an angle seen from there.
    float elevationDeg = 13.0f;
    // The resting place: metres behind the car's centre and above its origin. Worked out
    // each frame from the field of view and the car's size while screenShare > 0.
    float distance = 7.0f;
    float height = 2.6f;
    float lookHeight = 1.0f;
    // It looks at where the car will be this far ahead (at most maxLookAhead metres on).
    float lookAheadSeconds = 0.3f;
    float maxLookAhead = 10.0f;
    // How quickly the camera swings round behind a turning car: each second the remaining
    // angle shrinks to exp(-positionSharpness) of itself.
    float positionSharpness = 5.5f;
    float rotationSharpness = 8.0f;
    // Most the camera aims ahead of a turning car's heading (radians), to make up for easing.
    float maxTurnLead = 0.35f;
    // Metres farther back (and half of it higher) than the resting place, eased in and out:
    // room for what trails behind the car (its parachutes).
    float extraDistance = 0;
    // Kept at least this far off the course's solid pieces.
    float clearance = 0.35f;
    // When a solid piece stands between the car and the resting place (a banked curve's wall,
    // a pipe's lip), the camera first rises by up to this many metres to see over it, and
    // only closes in on the car when that is not enough.
    float maxLift = 3.0f;

    // Through a loop (or up a quarter-pipe) the car points its nose at the sky and turns over:
    // chasing it would put the camera under the road or whip it round at the top. Once the car
    // climbs steeper than `steepClimb` (the sine of its pitch) on its wheels, the camera eases
    // out to a side view: it stands `sideDistance` metres to the left of where the climb began
    // and `sideHeight` above it, keeps the world's up and watches the car go round; back on
    // level road it eases back behind the car.
    float steepClimb = 0.7f;
    float sideDistance = 10.0f;
    float sideHeight = 6.0f;
    float sideBack = 5.0f; // metres back along the way in from where the climb began
    [[nodiscard]] bool sideView() const { return side_; }
    // 0 chasing, 1 fully in the side view.
    [[nodiscard]] float sideBlend() const { return sideBlend_; }

    // In the air the camera rises and backs off so the jump reads: after `airDelay` seconds
    // off the ground it eases out to `airPullBack` metres farther back and `airRise` higher.
    float airDelay = 0.15f;
    float airPullBack = 3.5f;
    float airRise = 2.0f;
    // 0 on the road, 1 fully backed off for a jump.
    [[nodiscard]] float airBlend() const { return airBlend_; }
    // A car dropping more than `fallDrop` metres below where it left the road is falling
    // (off a deck, off the course): the camera stops following it down, stays up behind it
    // and looks down at it, keeping the car in the picture until it lands or is put back.
    float fallDrop = 3.0f;
    [[nodiscard]] bool falling() const { return falling_; }

    // On a banked curve the picture leans with the road by this share of the car's lean (at
    // most maxBankDeg), eased.
    float bankFollow = 0.5f;
    float maxBankDeg = 20.0f;

    // A car that moves farther than this between two frames was put somewhere (a fall and
    // the checkpoint): the camera cuts to it instead of sweeping across the level.
    float cutDistance = 15.0f;

    // Jump straight to the resting place behind the car (level start, after a reset).
    void snap();
    // Circle the car slowly instead of chasing it (after the finish); 0 stops circling.
    void orbit(float degreesPerSecond);
    // While circling, the car's middle sits this share of the half-height below the picture's
    // centre: under the finish banner, above the dashboard.
    float orbitScreenDrop = 0.22f;
    [[nodiscard]] bool orbiting() const { return orbitSpeed_ != 0; }

protected:
    void onLateUpdate() override;

private:
    void fitToScreen(const VehicleController& car);
    [[nodiscard]] Vec3 wantedOffset(const GameObject& car);
    [[nodiscard]] Vec3 lookPoint(const VehicleController& car, Vec3 pivot) const;
    // Where to look from `from` so the car's middle lands orbitScreenDrop below the centre.
    [[nodiscard]] Vec3 orbitLook(Vec3 from, Vec3 carMiddle) const;
    [[nodiscard]] float verticalHalfTan() const;
    // `want` moved to the near side of any solid piece between `pivot` and it: a sphere of
    // `clearance` is swept along the line of sight, so no edge of the picture reaches a wall.
    [[nodiscard]] Vec3 unclipped(Vec3 pivot, Vec3 want) const;
    void updateAir(const VehicleController& car, float dt);
    // The lean to put on a view along `dir`, eased (see bankFollow).
    [[nodiscard]] Quat banked(Vec3 dir, const GameObject& car, float dt);
    float roll_ = 0; // radians
    float airTime_ = 0;
    float airBlend_ = 0;
    float groundY_ = 0; // the car's height when it last had wheels down
    bool falling_ = false;
    float fallLanded_ = 0; // seconds back on the wheels after a fall
    float fallHold_ = 0;   // 0..1, how much the camera holds up over a falling car
    Weak<VehicleController> playerCar_;
    bool placed_ = false;
    Vec3 lastCarPos_{};
    Vec3 offset_{}; // camera minus car, trailing the wanted offset
    Vec3 heading_{0, 0, 1};
    float trackY_ = 0;
    float pullBack_ = 0; // extraDistance, eased
    float lift_ = 0;     // the rise over what blocks the view, eased
    // The side view: on, how far blended in, where the climb began, how long it has lasted and
    // how long the car has been back on level road.
    bool side_ = false;
    float sideBlend_ = 0;
    Vec3 sideAnchor_{};
    Vec3 sideFrom_{}; // the camera when the climb began
    float sideTime_ = 0;
    float levelTime_ = 0;
    bool chaseBlocked_ = false; // the place behind the car is cut short by a piece
    void updateSideView(const VehicleController& car, float dt);
    [[nodiscard]] Vec3 sideEye() const;
    // The lift that clears the line from `pivot` to `want` (0 when it is clear or no lift does).
    [[nodiscard]] float clearingLift(Vec3 pivot, Vec3 want) const;
    Vec3 look_{};
    Vec3 lastLookCar_{}; // the car when look_ was last eased
    float orbitSpeed_ = 0;
};

} // namespace ht
