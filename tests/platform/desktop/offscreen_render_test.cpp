// The renderer on a real GL context without a display (SDL's offscreen driver): a small scene
// built here, drawn, read back and checked pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "desktop_fixture.h"
#include "platform/desktop/gl_util.h"
#include "platform/desktop/render_scale.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/atmosphere.h"
#include "platform/render/mesh_data.h"
#include "platform/render/render.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/follow_camera.h"
#include "platform/vehicle/vehicle_controller.h"

namespace ht {
namespace {

// A camera at the origin looking along +Z, a red box (turned by `turn`) ahead and a green
// panel in the top-left, returned.
GameObject& buildBoxScene(Engine& e, const Quat& turn) {
    GameObject& cam = e.create("Main Camera");
    cam.add<Camera>().fieldOfView = 60;
    GameObject& box = e.create("Box");
    box.setPosition({0, 0, 6});
    box.setRotation(turn);
    MeshLook& look = box.add<MeshLook>();
    look.colour = {0.9f, 0.1f, 0.1f, 1};
    look.size = {2, 2, 2};
    GameObject& b = topPanel(e, "TestButton", 20);
    b.get<Image>()->colour = {0.1f, 0.9f, 0.1f, 1};
    return b;
}

class OffscreenRender : public DesktopFixture {
protected:
    // A camera at the origin looking along +Z, a red box ahead, a button in the top-left.
    static void buildScene(Engine& e) { buildBoxScene(e, Quat::identity()).add<Button>(); }
};

TEST_F(OffscreenRender, AProgramKnowsItsUniformLocationsFromWhenItWasLinked) {
    openDoor(64, 64);
    if (!door) return;
    const gl::Program prog = gl::makeProgram(R"(#version 330 core
layout(location = 0) in vec2 aPos;
uniform vec2 uScale;
uniform mat4 uBones[3];
void main() { gl_Position = uBones[2] * vec4(aPos * uScale, 0.0, 1.0); }
)",
                                             R"(#version 330 core
uniform vec3 uTint;
uniform float uUnused;
out vec4 colour;
void main() { colour = vec4(uTint, 1.0); }
)",
                                             "uniform table");
    struct Case {
        const char* name;
        const char* glName; // what the GL itself answers to; null: no such uniform
    };
    for (const Case c : {Case{"uScale", "uScale"}, Case{"uTint", "uTint"}, Case{"uBones", "uBones[0]"},
                         Case{"uBones[0]", "uBones[0]"}, Case{"uUnused", nullptr}, Case{"uMissing", nullptr},
                         Case{"uScal", nullptr}, Case{"", nullptr}}) {
        const GLint want = c.glName ? glGetUniformLocation(prog.id(), c.glName) : -1;
        if (c.glName) {
            EXPECT_GE(want, 0) << c.name;
        }
        EXPECT_EQ(prog.uniform(c.name), want) << c.name;
    }
}

TEST_F(OffscreenRender, DrawsSkyMeshAndWidgetWhereTheyBelong) {
    openDoor(640, 360, "desktop-render", buildScene);
    if (!door) return;
    Screenshot shot = drawFrame();
    ASSERT_EQ(shot.width, 640);
    save(shot, "render_scene.png");
    auto centre = shot.at(320, 180);
    EXPECT_GT(centre[0], 100) << "the red box fills the middle";
    EXPECT_LT(centre[1], 60);
    auto sky = shot.at(320, 5);
    EXPECT_GT(sky[2], sky[0]) << "a blue sky above the box";
    // The button sits at canvas (20..220, 20..100); the canvas is half size here.
    auto button = shot.at(60, 30);
    EXPECT_GT(button[1], 150) << "the green button in the top-left";
    EXPECT_LT(button[0], 80);
    EXPECT_TRUE(door->sceneStats().hasCamera);
    EXPECT_EQ(door->sceneStats().meshes, 1);
}

TEST_F(OffscreenRender, ACodeMadeMeshDrawsInItsVertexColoursTintedByTheLook) {
    openDoor(320, 180, "desktop-render", buildScene);
    if (!door) return;
    // Swap the box for a code-made one: a blue block whose tint is white, then half green.
    auto mesh = std::make_shared<MeshData>();
    MeshBuilder(*mesh).box({}, {1, 1, 1}, {0.1f, 0.2f, 0.95f, 1});
    MeshLook* look = host->engine().find("Box")->get<MeshLook>();
    look->colour = {1, 1, 1, 1};
    look->mesh = mesh;
    auto blue = drawFrame().at(160, 90);
    EXPECT_GT(blue[2], 120) << "the mesh's own colour, not the red of the look";
    EXPECT_LT(blue[0], 60);
    look->colour = {0, 1, 0, 1};
    auto tinted = drawFrame().at(160, 90);
    EXPECT_LT(tinted[2], 30) << "the look's colour tints the vertex colours";
    EXPECT_GT(tinted[1], 20);
    // An empty mesh draws nothing and is no error.
    look->mesh = std::make_shared<MeshData>();
    auto sky = drawFrame().at(160, 90);
    EXPECT_GT(sky[2], sky[0]) << "the sky shows where the empty mesh is";
}

TEST_F(OffscreenRender, AScaledSceneKeepsTheWidgetsAtTheWindowsResolution) {
    openDoor(640, 360, "desktop-render", buildScene);
    if (!door) return;
    const Screenshot full = drawFrame();
    door.reset();
    setenv("HT_RENDER_SCALE", "0.5", 1);
    openDoor(640, 360, "desktop-render-half", buildScene);
    unsetenv("HT_RENDER_SCALE");
    if (!door) return;
    const Screenshot half = drawFrame();
    save(half, "render_half_scale.png");
    EXPECT_FLOAT_EQ(door->sceneStats().renderScale, 0.5f);
    auto centre = half.at(320, 180);
    EXPECT_GT(centre[0], 100) << "the red box, scaled up to the window";
    EXPECT_LT(centre[1], 60);
    // The button (canvas 20..220 × 20..100 at half size) and its edges are the same pixels.
    for (int y = 10; y < 50; ++y)
        for (int x = 10; x < 110; ++x)
            ASSERT_EQ(full.at(x, y), half.at(x, y)) << "button pixel " << x << "," << y;
}

TEST_F(OffscreenRender, FieldOfViewChangesTheSizeOnScreen) {
    openDoor(320, 180, "desktop-render", buildScene);
    if (!door) return;
    auto redColumns = [](const Screenshot& s) {
        int n = 0;
        for (int x = 0; x < s.width; ++x) {
            auto p = s.at(x, s.height / 2);
            if (p[0] > 100 && p[1] < 60) ++n;
        }
        return n;
    };
    int narrow = redColumns(drawFrame());
    host->engine().find("Main Camera")->get<Camera>()->fieldOfView = 100;
    int wide = redColumns(drawFrame());
    EXPECT_GT(narrow, wide + 20) << "a wider view shows the box smaller";
}

TEST_F(OffscreenRender, MotionBlurAndParticlesChangeThePicture) {
    openDoor(320, 180, "desktop-render", buildScene);
    if (!door) return;
    Engine& e = host->engine();
    Screenshot plain = drawFrame();
    GameObject& burst = e.create("Explosion");
    burst.setPosition({0, 1, 4});
    auto& ps = burst.add<ParticleSystem>();
    ps.colour = {0.2f, 1.0f, 0.2f, 1};
    ps.loop = false;
    ps.rate = 400;
    ps.duration = 0.3f;
    ps.size = 0.5f;
    ps.play();
    e.find("Main Camera")->add<MotionBlur>().amount = 0.8f;
    Screenshot a = drawFrame();
    EXPECT_GT(door->sceneStats().particles, 20);
    EXPECT_TRUE(door->sceneStats().blurred);
    EXPECT_GT(differingPixels(plain, a), 200);
    // The one-shot burst stops by itself once its duration has passed.
    for (int i = 0; i < 30; ++i)
        drawFrame();
    EXPECT_FALSE(ps.isPlaying());
}

// The box turned so its edges run slantwise: stair steps for the smoothing to soften.
void buildTiltedBox(Engine& e) {
    buildBoxScene(e, Quat::euler(0, 0, 17));
}

TEST_F(OffscreenRender, SmoothingSoftensTheScenesEdgesAndLeavesTheRestAlone) {
    auto shoot = [&](const char* smoothing, const char* scale) {
        setenv("HT_FXAA", smoothing, 1);
        setenv("HT_RENDER_SCALE", scale, 1);
        openDoor(320, 180, "desktop-render-aa", buildTiltedBox);
        unsetenv("HT_FXAA");
        unsetenv("HT_RENDER_SCALE");
        Screenshot s;
        if (door) {
            s = drawFrame();
            EXPECT_EQ(door->sceneStats().antiAliased, smoothing[0] == '1') << "HT_FXAA=" << smoothing;
        }
        door.reset();
        return s;
    };
    // Pixels of the box's right edge row by row (x from 200 to 260 at mid-height): the ones
    // between the red of the box and the sky.
    auto between = [](const Screenshot& s) {
        int n = 0;
        for (int y = 60; y < 120; ++y)
            for (int x = 150; x < 260; ++x) {
                auto p = s.at(x, y);
                const bool red = p[0] > 200 && p[1]<40, sky = p[2]> p[0] + 20;
                if (!red && !sky) ++n;
            }
        return n;
    };
    for (const char* scale : {"1", "0.5"}) {
        const Screenshot sharp = shoot("0", scale), smooth = shoot("1", scale);
        if (sharp.width == 0 || smooth.width == 0) return;
        save(smooth, std::string("render_smoothed_") + scale + ".png");
        EXPECT_GT(between(smooth), between(sharp) + 20)
            << "the edge has in-between shades at scale " << scale;
        // Flat areas keep their colour: the middle of the box and the sky above it.
        for (auto [x, y] : {std::pair{160, 90}, std::pair{160, 8}, std::pair{300, 170}})
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(sharp.at(x, y)[c], smooth.at(x, y)[c], 2)
                    << x << "," << y << " at scale " << scale;
        // The widgets are drawn after it, untouched.
        for (int y = 10; y < 50; ++y)
            for (int x = 10; x < 110; ++x)
                ASSERT_EQ(sharp.at(x, y), smooth.at(x, y)) << "button pixel " << x << "," << y;
    }
}

TEST_F(OffscreenRender, HtFxaaTakesOnlyZeroOrOne) {
    setenv("HT_FXAA", "off", 1);
    openDoor(64, 64, "desktop-render", buildScene);
    unsetenv("HT_FXAA");
    if (!door) return;
    // Left to the quality ladder, as with no value: a new screen earns the smoothing with its
    // first window of frames, which this small picture leaves plenty of room for.
    for (int i = 0; i <= RenderScale::kWindow; ++i)
        drawFrame();
    EXPECT_TRUE(door->sceneStats().antiAliased) << "a value it does not know leaves the smoothing on";
}

TEST_F(OffscreenRender, TheBlurLeavesThePlayersCarSharp) {
    openDoor(320, 180, "desktop-render-car", [](Engine& e) {
        e.create("Air").add<Atmosphere>().clouds = 0;
        GameObject& car = e.create("Car");
        car.add<RigidBody>(1200.0f).setKinematic(true);
        car.add<BoxCollider>(Vec3{1.8f, 0.9f, 4.0f}, Vec3{0, 0.4f, 0});
        auto& controller = car.add<VehicleController>();
        MeshLook& body = car.add<MeshLook>();
        body.colour = {0.9f, 0.1f, 0.1f, 1};
        body.size = {1.8f, 0.9f, 4.0f};
        body.offset = {0, 0.4f, 0};
        // Black and white posts all round: something for the blur to smear.
        for (int i = 0; i < 40; ++i) {
            GameObject& post = e.create("Post");
            const float a = static_cast<float>(i) * kPi / 20;
            post.setPosition({std::sin(a) * 30, 0, std::cos(a) * 30});
            MeshLook& look = post.add<MeshLook>();
            look.colour = i % 2 ? Colour{1, 1, 1, 1} : Colour{0, 0, 0, 1};
            look.size = {3, 30, 3};
        }
        GameObject& cam = e.create("Main Camera");
        cam.add<Camera>().fieldOfView = 70;
        cam.add<FollowCamera>(&controller);
    });
    if (!door) return;
    Engine& e = host->engine();
    drawFrame();
    const Screenshot plain = drawFrame();
    e.find("Main Camera")->add<MotionBlur>().amount = 0.9f;
    Screenshot blurred;
    for (int i = 0; i < 6; ++i)
        blurred = drawFrame();
    ASSERT_TRUE(door->sceneStats().blurred);
    const Screenshot& still = plain;
    save(blurred, "render_blur_sharp_car.png");
    // The car (red) reads the same as without the blur; the posts behind it do not.
    int carPixels = 0, carSame = 0, worldPixels = 0, worldSame = 0;
    for (int y = 0; y < still.height; ++y)
        for (int x = 0; x < still.width; ++x) {
            auto p = still.at(x, y), q = blurred.at(x, y);
            const bool same = std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) < 12;
            if (p[0] > 150 && p[1] < 60 && p[2] < 60) {
                ++carPixels;
                carSame += same;
            } else if (y > 20 && y < 100) {
                ++worldPixels;
                worldSame += same;
            }
        }
    ASSERT_GT(carPixels, 300) << "the car is in view";
    EXPECT_GT(carSame, carPixels * 9 / 10) << "the car's pixels are as sharp as without the blur";
    EXPECT_LT(worldSame, worldPixels * 8 / 10) << "the world around it is blurred";
}

TEST_F(OffscreenRender, WidgetsScaleWithTheWindow) {
    openDoor(1920, 1080, "desktop-render", buildScene);
    if (!door) return;
    Screenshot shot = drawFrame();
    // Canvas (20..220, 20..100) at 1.5×: pixels (30..330, 30..150).
    EXPECT_GT(shot.at(300, 140)[1], 150);
    EXPECT_LT(shot.at(345, 140)[1], 150);
    EXPECT_NEAR(door->canvas().scale, 1.5f, 1e-4f);
}

TEST_F(OffscreenRender, MouseClickOnAButtonRunsItsHandler) {
    openDoor(640, 360, "desktop-render", buildScene);
    if (!door) return;
    int clicks = 0;
    Button* b = findButton(host->engine(), "TestButton");
    ASSERT_TRUE(b);
    b->onClick = [&] { ++clicks; };
    drawFrame();
    auto at = door->widgetCentre("TestButton");
    ASSERT_TRUE(at);
    door->pointerDown(at->x, at->y);
    EXPECT_TRUE(b->held());
    door->pointerUp(at->x, at->y);
    EXPECT_EQ(clicks, 1);
    // Down on the button, up elsewhere: no click.
    door->pointerDown(at->x, at->y);
    door->pointerUp(600, 300);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b->held());
}

} // namespace
} // namespace ht
