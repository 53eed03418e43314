#include "app/desktop_warmup.h"

#include <cstdlib>
#include <string_view>

#include "gameplay/level_file.h"
#include "platform/desktop/scene_renderer.h"
#include "platform/vehicle/follow_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "scenes/game_host.h"

namespace ht {
namespace {

// The kinds of 3D frame, each drawn once: with the sun's shadows or without, at which scale
// (the full window draws straight into it; less goes through a target of its own and is
// scaled up), blurred or not, and which of the scene's looks show. A driver builds a variant
// of a program the first time a draw needs it; a few at a time keep each frame short.
enum Looks : unsigned { kPlain = 1, kPatterned = 2, kSeeThrough = 4, kCodeMade = 8, kAll = 15 };
struct Kind {
    bool shadows;
    float scale;
    bool blurred;
    unsigned looks;
};
constexpr Kind kKinds[] = {
    {false, 1.0f, false, kPlain}, {false, 1.0f, false, kPlain | kPatterned},
    {false, 1.0f, false, kAll},   {true, 1.0f, false, kPlain},
    {true, 1.0f, false, kAll},    {false, 0.85f, false, kPlain | kPatterned},
    {false, 0.85f, false, kAll},  {true, 0.85f, false, kAll},
    {false, 1.0f, true, kAll},    {true, 1.0f, true, kAll},
};
constexpr int kPieces = 1 + static_cast<int>(std::size(kKinds)); // the levels, then the frames

} // namespace

DesktopWarmup::DesktopWarmup() {
    pattern_.name = "warmup";
    pattern_.pattern = Texture::Pattern::Checker;
    patterned_.mainTexture = &pattern_;
    seeThroughPatterned_.mainTexture = &pattern_;
    seeThroughPatterned_.colour = {1, 1, 1, 0.5f};

    mesh_ = std::make_shared<MeshData>();
    mesh_->positions = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    mesh_->normals.assign(4, {0, 1, 0});
    mesh_->colours.assign(4, {0.6f, 0.7f, 0.5f, 1});
    mesh_->indices = {0, 1, 2, 0, 2, 3};

    scene_ = std::make_unique<Engine>();
    Engine& e = *scene_;
    // A chase camera behind a car: through the blur the car is drawn sharp by a pass of its own.
    GameObject& car = e.create("WarmupCar");
    car.setPosition({0, 0.5f, 2});
    auto& controller = car.add<VehicleController>();
    GameObject& cam = e.create("WarmupCamera");
    cam.setPosition({0, 2, -6});
    cam.add<Camera>();
    cam.add<FollowCamera>(&controller);
    blur_ = &cam.add<MotionBlur>();
    air_ = &e.create("WarmupAir").add<Atmosphere>();

    auto look = [&](Shape shape, float x, float z, unsigned group) -> MeshLook& {
        GameObject& o = e.create("WarmupLook");
        o.setPosition({x, 0.5f, z});
        MeshLook& l = o.add<MeshLook>();
        l.shape = shape;
        looks_.emplace_back(&l, group);
        return l;
    };
    // Every shape plain; patterned and see-through pieces, plain and patterned.
    float x = -5;
    for (Shape s : {Shape::Box, Shape::Cylinder, Shape::Sphere, Shape::Wedge, Shape::Plane, Shape::Capsule})
        look(s, x += 1.5f, 4, kPlain);
    look(Shape::Box, -2, 2, kPatterned).material = &patterned_;
    look(Shape::Sphere, 0, 2, kSeeThrough).colour = {0.4f, 0.6f, 1, 0.5f};
    look(Shape::Box, 2, 2, kSeeThrough).material = &seeThroughPatterned_;
    // A code-made mesh (vertices laid out and drawn otherwise than the shapes): opaque and
    // see-through, plain and patterned, each in and out of the shadows.
    for (int k = 0; k < 8; ++k) {
        MeshLook& m = look(Shape::Box, static_cast<float>(k) - 3.5f, 7, kCodeMade);
        m.mesh = mesh_;
        m.receiveShadow = (k & 1) == 0;
        if (k & 2)
            m.material = (k & 4) ? &seeThroughPatterned_ : &patterned_;
        else if (k & 4)
            m.colour = {1, 1, 1, 0.5f};
    }
    GameObject& sparks = e.create("WarmupParticles");
    sparks.setPosition({0, 1, 3});
    sparks_ = &sparks.add<ParticleSystem>();
    sparks_->rate = 600;
    sparks_->play();
}

bool DesktopWarmup::wanted() {
    const char* v = std::getenv("HT_WARMUP");
    return !v || std::string_view(v) != "0";
}

bool DesktopWarmup::done() const {
    return next_ >= kPieces;
}

void DesktopWarmup::setShadows(bool on) {
    air_->shadowRange = on ? 40.0f : 0.0f;
}

bool DesktopWarmup::step(GameHost& host, SceneRenderer& renderer, int width, int height) {
    if (done()) return false;
    const int piece = next_++;
    if (piece == 0) {
        // Every level of both modes: the level screen shows their best times.
        (void)gameLevels(host.engine());
    } else {
        const Kind& k = kKinds[piece - 1];
        setShadows(k.shadows);
        blur_->amount = k.blurred ? 0.6f : 0.0f;
        for (auto [look, group] : looks_)
            look->renderingEnabled = (k.looks & group) != 0;
        sparks_->setEnabled((k.looks & kSeeThrough) != 0);
        renderer.drawAside(*scene_, width, height, k.scale);
    }
    if (done()) scene_.reset(); // its GL buffers go with the renderer's next frame
    return !done();
}

} // namespace ht
