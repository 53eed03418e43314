// The level's intro and the player-vehicle extras, added to the GamePlay scene once the level
// builder has made the levels, cars, controls and main camera.
//
// Objects and buttons added here (buttons by object name, for --press NAME@SECONDS):
//   Cam1, Cam2, Cam3         the intro shots (Cam1 circles the start, the others watch the car)
//   BlackScreen              the black screen: states "idle" (its end calls blackloading) and "newidle"
//   Count3, Count2, Count1   the countdown before GoUI (one second each; GoUI ends it)
//   skip_button              button: startingGame::skip_button
//   Boost                    button (in controller_UI): held boost, wide view
//   Reset                    button (in controller_UI): stands the car back up
//   IntroController          startingGame
//   CameraEffects            cameffectscript; FastParticles (child of the main camera)
//   Speed, BoostGauge        dashboard widgets
//   on every car: Driver (handpostion and its targets), HangIdle / HangFly (tagged
//   "hangidle" / "hangfly"), "Rocket Boomer 1" (flames behind the car)
//   on the main camera: CameraShaker, ShakeDemo1 (off until a boost), forcecar
#include <cmath>
#include <optional>
#include <string>

#include "cameras/aux_cameras.h"
#include "gameplay/extras/driver_and_buttons.h"
#include "gameplay/extras/vehicle_extras.h"
#include "gameplay/intro.h"
#include "gameplay/level_file.h"
#include "gameplay/race_standings.h"
#include "menus/car_model.h"
#include "platform/anim/animator.h"
#include "platform/core/number_text.h"
#include "platform/fx/camera_shaker.h"
#include "platform/render/render.h"
#include "platform/ui/layout.h"
#include "platform/ui/touch_only.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/driving_buttons.h"
#include "platform/vehicle/vehicle_controller.h"
#include "scenes/gameplay_scene.h"
#include "state/keys.h"

namespace ht {

namespace {

constexpr float kBlackIdleSeconds = 0.8f;    // fade to black; its end changes the shot
constexpr float kBlackNewIdleSeconds = 0.4f; // the skip's fade out
constexpr float kBlackFadeOutSeconds = 0.4f; // back from black after a shot change
constexpr float kCountSeconds = 1.0f;
constexpr int kShotCameraDepth = 10; // above the main camera while shown

// Draws the black screen from its animation: "idle" darkens to black over its length and
// clears again once it has ended (the shot has changed by then); "newidle" clears it.
class BlackScreenFade : public Script {
public:
    Image* image = nullptr;
    Animator* animator = nullptr;

private:
    void onUpdate() override {
        if (!image || !animator) return;
        const std::string& s = animator->currentState();
        if (s != state_) {
            state_ = s;
            from_ = alpha_;
            after_ = 0;
        }
        const float t = animator->normalizedTime();
        if (s == "idle") {
            if (t < 1.0f) {
                alpha_ = t;
            } else {
                after_ += engine().deltaTime();
                alpha_ = 1.0f - clamp01(after_ / kBlackFadeOutSeconds);
            }
        } else if (s == "newidle") {
            alpha_ = from_ * (1.0f - t);
        } else {
            alpha_ = 0;
        }
        image->colour.a = alpha_;
    }
    std::string state_;
    float alpha_ = 0, from_ = 0, after_ = 0;
};

// The dashboard: speed and what is left of the boost.
class DashboardDisplay : public Script {
public:
    VehicleController* car = nullptr;
    Text* speed = nullptr;
    Image* gauge = nullptr;

private:
    void onUpdate() override {
        if (!car || !engine().drawn()) return; // the dashboard is only for the eye
        // The text is built again only when the whole km/h shown changes.
        if (const long kmh = std::lround(car->speed()); speed && kmh != shownKmh_) {
            shownKmh_ = kmh;
            speed->text = std::to_string(kmh) + " km/h";
        }
        if (gauge) gauge->fillAmount = clamp01(car->boostReserve / BoostStep::kFullReserve);
    }
    std::optional<long> shownKmh_;
};

GameObject& widget(Engine& e, const std::string& name, GameObject* parent, Vec2 anchor, Vec2 offset,
                   Vec2 size) {
    return ui::widget(e, name, parent, ui::Rect{anchor, offset, size});
}

using ui::image;
using ui::label;

MeshLook& look(GameObject& o, Shape shape, Vec3 size, Colour colour, Vec3 offset = {}) {
    auto& m = o.add<MeshLook>();
    m.shape = shape;
    m.size = size;
    m.colour = colour;
    m.offset = offset;
    return m;
}

GameObject& point(Engine& e, const std::string& name, GameObject* parent, Vec3 local) {
    GameObject& o = e.create(name, parent);
    o.setLocalPosition(local);
    return o;
}

// The driver in the seat with hands on the wheel and feet on the pedals, the two hanging
// characters and the rocket flames of one car.
void addCarExtras(Engine& e, GameObject& car, const DriverFigureSpec& figure) {
    // The seat, wheel and pedals of the car's model; a car without one gets a standard cabin.
    VehicleAnchors seat;
    seat.seat = {-0.38f, 0.55f, 0.0f};
    seat.steeringWheel = {-0.38f, 0.95f, 0.55f};
    seat.handLeft = {-0.54f, 1.0f, 0.55f};
    seat.handRight = {-0.22f, 1.0f, 0.55f};
    seat.pedals = {-0.38f, 0.25f, 1.05f};
    seat.exhaust = {0, 0.45f, -2.2f};
    if (auto* model = car.get<CarModelInfo>()) seat = model->anchors;
    const Vec3 feet = seat.pedals;
    point(e, "SteeringWheel", &car, seat.steeringWheel).setLocalRotation(Quat::euler(-60, 0, 0));
    GameObject& handR = point(e, "HandTargetR", &car, seat.handRight);
    GameObject& handL = point(e, "HandTargetL", &car, seat.handLeft);
    GameObject& footR = point(e, "PedalTargetR", &car, feet + Vec3{0.09f, 0, 0});
    GameObject& footL = point(e, "PedalTargetL", &car, feet - Vec3{0.09f, 0, 0});
    GameObject& ahead = point(e, "LookTarget", &car, seat.seat + Vec3{0, 0.7f, 12});

    // Seated in the cabin, hands on the wheel: the figure fits under the roof.
    GameObject& driver = point(e, "Driver", &car, seat.seat);
    const float k = seat.driverScale;
    driver.setLocalScale({k, k, k});
    auto& figureLook = driver.add<MeshLook>();
    if (e.drawn()) figureLook.mesh = seatedDriverMesh(seat, figure); // only for the eye
    point(e, "DriverHead", &driver, {0, 0.72f, -0.07f});
    driver.add<Animator>().addState("drive", 1.0f, true);
    auto& ik = driver.add<handpostion>();
    ik.ikActive = true;
    ik.rightHandObj = &handR;
    ik.leftHandObj = &handL;
    ik.rightLegObj = &footR;
    ik.leftLegObj = &footL;
    ik.lookObj = &ahead;

    // Stunt riders hanging off the roof; the boost and the normal view switch their meshes off.
    auto hanger = [&](const char* name, std::string_view tag, Vec3 at, Colour c) {
        GameObject& h = point(e, name, &car, at);
        h.setTag(std::string(tag));
        look(h, Shape::Capsule, {0.35f, 1.0f, 0.35f}, c, {0, -0.5f, 0});
    };
    hanger("HangIdle", extras::HangIdle, {0.6f, 1.4f, -0.8f}, {0.2f, 0.5f, 0.95f, 1});
    hanger("HangFly", extras::HangFly, {0.6f, 1.5f, -1.4f}, {0.95f, 0.3f, 0.6f, 1});

    GameObject& rocket = point(e, std::string(extras::RocketBoomer), &car, seat.exhaust);
    rocket.setLocalRotation(Quat::euler(0, 180, 0));
    auto& flames = rocket.add<ParticleSystem>();
    flames.colour = {1.0f, 0.45f, 0.1f, 1};
    flames.rate = 120;
    flames.lifetime = 0.35f;
    flames.speed = 9;
    flames.size = 0.35f;
}

GameObject& shotCamera(Engine& e, const char* name, Vec3 at, Vec3 lookAt) {
    GameObject& cam = e.create(name);
    cam.setPosition(at);
    cam.setRotation(lookRotation(lookAt - at));
    auto& c = cam.add<Camera>();
    c.fieldOfView = 60;
    c.depth = kShotCameraDepth;
    cam.setActive(false);
    return cam;
}

// Wraps a button's press and release so the tilt effect follows them as well.
void addTilt(GameObject* buttonObj, bool leftRight) {
    if (!buttonObj) return;
    auto* button = buttonObj->get<Button>();
    if (!button) return;
    auto& tilt = buttonObj->add<Accel_Brake_effect>();
    tilt.forleftright = leftRight;
    button->onPress = [prev = button->onPress, &tilt] {
        if (prev) prev();
        tilt.AnimDown();
    };
    button->onRelease = [prev = button->onRelease, &tilt] {
        if (prev) prev();
        tilt.AnimUp();
    };
}

} // namespace

void addGamePlayIntro(Engine& e, GamePlaySceneParts& parts) {
    installBoostStep();
    DriverFigureSpec figure;
    {
        const auto& drivers = garageContent(e).characters;
        const int chosen = store(e).getInt(keys::SelectedChar);
        if (!drivers.empty()) {
            const CharacterEntry& c = drivers[chosen >= 0 && static_cast<std::size_t>(chosen) < drivers.size()
                                                  ? static_cast<std::size_t>(chosen)
                                                  : 0];
            figure = driverFigure(c);
        }
    }
    auto extras = [&e, figure](GameObject& car) {
        if (auto* vc = car.get<VehicleController>()) vc->boostEnabled = true;
        addCarExtras(e, car, figure);
    };
    for (GameObject* car : parts.cars)
        if (car) extras(*car);
    if (parts.carExtras) *parts.carExtras = extras;
    VehicleController* playerCar = parts.playerCar ? parts.playerCar->get<VehicleController>() : nullptr;

    // ---- main camera: shake, wide view, speed particles
    forcecar* force = nullptr;
    if (GameObject* cam = parts.mainCamera) {
        cam->add<CameraShaker>();
        cam->add<ShakeDemo1>().setEnabled(false);
        force = &cam->add<forcecar>();
        GameObject& fast = point(e, "FastParticles", cam, {0, 0, 3});
        auto& lines = fast.add<ParticleSystem>();
        lines.colour = {1, 1, 1, 0.7f};
        lines.rate = 200;
        lines.lifetime = 0.25f;
        lines.speed = -30;
        lines.size = 0.05f;
        lines.play();
        e.create("CameraEffects").add<cameffectscript>().fastparticle = &fast;
    }

    // ---- intro shots around the start
    const LevelPose spawn = parts.levelData ? parts.levelData->spawn : LevelPose{};
    const Quat facing = Quat::euler(spawn.rotation);
    const Vec3 start = spawn.position;
    GameObject& pivot = point(e, "IntroPivot", nullptr, start + Vec3{0, 1, 0});
    GameObject& cam1 = shotCamera(e, "Cam1", pivot.position() + facing * Vec3{9, 4, 10}, pivot.position());
    cam1.add<Cam_Rot>().Target_Rot = &pivot;
    GameObject* watched = parts.playerCar ? parts.playerCar : &pivot;
    // High behind the grid: the car in front and the course opening up beyond it.
    GameObject& cam2 = shotCamera(e, "Cam2", start + facing * Vec3{-5, 12, -16}, watched->position());
    cam2.add<CameraRotationScript>().target = watched;
    GameObject& cam3 = shotCamera(e, "Cam3", start + facing * Vec3{-2.5f, 1.2f, 7}, watched->position());
    cam3.add<CameraRotationScript>().target = watched;

    // ---- widgets
    GameObject* canvas = parts.canvas;
    DrivingButtons* buttons = parts.controllerUI ? parts.controllerUI->get<DrivingButtons>() : nullptr;

    // Pedals and steering tilt while held.
    addTilt(parts.accelerator, false);
    addTilt(parts.brake, false);
    if (parts.controllerUI) {
        addTilt(parts.controllerUI->findChild("Left"), true);
        addTilt(parts.controllerUI->findChild("Right"), true);

        GameObject& boost = widget(e, "Boost", parts.controllerUI, {1, 1}, {-400, -100}, {110, 110});
        image(boost, "button_boost", {0.2f, 0.6f, 1.0f, 0.9f});
        label(boost, "NOS", 30);
        boost.add<TouchOnly>();
        ui::inPortrait(boost, {1, 1}, {-250, -560}, ui::thumbScale({110, 110}));
        auto& boostButton = boost.add<Button>();
        boostButton.onPress = [force, buttons] {
            if (force) force->boostenable();
            if (buttons) buttons->boostDown();
        };
        boostButton.onRelease = [force, buttons] {
            if (force) force->boostdisable();
            if (buttons) buttons->boostUp();
        };
        GameObject& reset = widget(e, "Reset", parts.controllerUI, {0, 0}, {60, 200}, {84, 84});
        image(reset, "icon_reset", {1, 1, 1, 0.9f});
        // The caption under the icon, clear of its arrow.
        label(ui::widget(e, "ResetCaption", &reset, {{0.5f, 1.0f}, {0, 14}, {120, 24}}), "RESET", 18);
        reset.add<TouchOnly>();
        ui::inPortrait(reset, {0, 0}, {130, 680}, ui::thumbScale({84, 84}));
        reset.add<Button>().onClick = [force] {
            if (force) force->resetcar();
        };
    }

    if (parts.dashBoard) {
        GameObject& speed = widget(e, "Speed", parts.dashBoard, {0.5f, 0.5f}, {-60, 0}, {160, 60});
        GameObject& gauge = widget(e, "BoostGauge", parts.dashBoard, {0.5f, 0.5f}, {100, 14}, {120, 22});
        label(widget(e, "BoostGaugeCaption", parts.dashBoard, {0.5f, 0.5f}, {100, -18}, {130, 26}), "BOOST",
              22, {0.75f, 0.85f, 1.0f, 1});
        auto& dash = parts.dashBoard->add<DashboardDisplay>();
        dash.car = playerCar;
        dash.speed = &label(speed, "0 km/h", 34);
        dash.gauge = &image(gauge, "boost_gauge", {0.2f, 0.6f, 1.0f, 1});
        dash.gauge->fill = Image::Fill::Horizontal;
    }

    // Countdown: 3, 2, 1, then the level's GoUI, which carries the opponent list.
    GameObject* first = parts.goUI;
    if (parts.goUI) {
        parts.goUI->add<countdownscript>();
        parts.goUI->add<CountdownClock>().seconds = kCountSeconds;
        GameObject* next = parts.goUI;
        for (int n = 1; n <= 3; ++n) {
            GameObject& c =
                widget(e, "Count" + std::to_string(n), canvas, {0.5f, 0.5f}, {0, -80}, {200, 160});
            label(c, std::to_string(n), 120, {1, 0.9f, 0.2f, 1});
            c.setActive(false);
            c.add<countdownscript>().nextobject = next;
            c.add<CountdownClock>().seconds = kCountSeconds;
            next = first = &c;
        }
    }

    GameObject& black = widget(e, "BlackScreen", canvas, {0.5f, 0.5f}, {}, {kCanvasWidth, kCanvasHeight});
    // The sprite is opaque black; the fade works on the image's own alpha (the two multiply).
    Image& blackImage = image(black, "black", {0, 0, 0, 1});
    blackImage.colour.a = 0;
    auto& blackAnim = black.add<Animator>();
    auto& blackScript = black.add<blackscreenscript>();
    blackAnim.addState("idle", kBlackIdleSeconds).onEnd = [&blackScript] { blackScript.blackloading(); };
    blackAnim.addState("newidle", kBlackNewIdleSeconds);
    auto& fade = black.add<BlackScreenFade>();
    fade.image = &blackImage;
    fade.animator = &blackAnim;

    // Over the fade, so the shots can be skipped while the screen dips to black as well.
    GameObject& skip = widget(e, "skip_button", canvas, {1, 1}, {-90, -50}, {150, 56});
    ui::inPortrait(skip, {1, 1}, {-290, -140}, ui::thumbScale({150, 56}));
    image(skip, "button_skip", {0, 0, 0, 0.55f});
    label(skip, "SKIP >>", 28);

    GameObject& controller = e.create("IntroController");
    auto& intro = controller.add<startingGame>();
    intro.Cam1 = &cam1;
    intro.Cam2 = &cam2;
    intro.Cam3 = &cam3;
    intro.one = first;
    intro.blackscrn = &blackImage;
    intro.controller_UI = parts.controllerUI;
    intro.DashBoard = parts.dashBoard;
    intro.skip_btn = &skip;
    skip.add<Button>().onClick = [&intro] { intro.skip_button(); };
}

} // namespace ht
