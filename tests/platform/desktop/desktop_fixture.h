#pragma once
// A desktop door on SDL's offscreen video driver and the dummy audio driver, around a game
// host with an in-memory save.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/desktop_door.h"
#include "platform/store/memory_store.h"
#include "platform/ui/widgets.h"
#include "scenes/game_host.h"

namespace ht {

// Mesa's software driver keeps allocations in its own globals; when SDL unloads it with the
// window those read as leaks to the leak checker. Pinning it for the life of the test process
// keeps them reachable.
inline void pinGlDriver() {
    static const bool pinned = [] {
        for (const char* dir : {"/usr/lib/x86_64-linux-gnu/dri", "/usr/lib/aarch64-linux-gnu/dri",
                                "/usr/lib64/dri", "/usr/lib/dri"}) {
            const std::string lib = std::string(dir) + "/swrast_dri.so";
            if (dlopen(lib.c_str(), RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE)) return true;
        }
        return false;
    }();
    (void)pinned;
}

// A 200x80 panel (an Image) hung from the canvas's top-left corner, `x` across and 20 down.
inline GameObject& topPanel(Engine& e, const std::string& name, float x) {
    GameObject& o = e.create(name);
    auto& rt = o.add<RectTransform>();
    rt.anchor = {0, 0};
    rt.pivot = {0, 0};
    rt.offset = {x, 20};
    rt.size = {200, 80};
    o.add<Image>();
    return o;
}

class DesktopFixture : public ::testing::Test {
protected:
    void SetUp() override {
        pinGlDriver();
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        store = std::make_unique<MemoryStore>();
        host = std::make_unique<GameHost>(*store, hostOptions);
    }
    void TearDown() override {
        door.reset();
        host.reset();
    }
    // Fast-forwards without drawing until `done` or `seconds` of game time pass.
    bool runUntil(const std::function<bool()>& done, float seconds, float dt = 1.0f / 30.0f) {
        door->setDrawing(false);
        const double end = host->engine().time() + seconds;
        while (!done() && host->engine().time() < end)
            door->frame(dt);
        door->setDrawing(true);
        return done();
    }
    // Opens the window; with `scene` set, registers and loads that scene (built by `build`).
    void openDoor(int w, int h, const std::string& scene = "", std::function<void(Engine&)> build = {}) {
        DesktopOptions o;
        o.window.width = w;
        o.window.height = h;
        o.window.vsync = false;
        o.window.hidden = true;
        try {
            door = std::make_unique<DesktopDoor>(*host, o);
        } catch (const DesktopError& e) {
            GTEST_SKIP() << "no offscreen GL context here: " << e.what();
        }
        if (!scene.empty()) {
            host->engine().registerScene(scene, std::move(build));
            host->engine().loadSceneNow(scene);
        }
    }
    Screenshot drawFrame(float dt = 1.0f / 60.0f) {
        door->frame(dt);
        Screenshot s = door->capture();
        door->present();
        return s;
    }
    static std::filesystem::path outDir() { return std::filesystem::path(HT_BINARY_DIR) / "desktop_screens"; }
    static void save(const Screenshot& s, const std::string& name) {
        EXPECT_TRUE(writePng(outDir() / name, s));
    }
    static int differingPixels(const Screenshot& a, const Screenshot& b) {
        if (a.width != b.width || a.height != b.height) return a.width * a.height;
        int n = 0;
        for (std::size_t i = 0; i + 3 < a.rgba.size(); i += 4) {
            int d = std::abs(a.rgba[i] - b.rgba[i]) + std::abs(a.rgba[i + 1] - b.rgba[i + 1]) +
                    std::abs(a.rgba[i + 2] - b.rgba[i + 2]);
            if (d > 24) ++n;
        }
        return n;
    }

    HostOptions hostOptions; // set before SetUp runs (in a derived fixture's constructor)
    std::unique_ptr<MemoryStore> store;
    std::unique_ptr<GameHost> host;
    std::unique_ptr<DesktopDoor> door;
};

} // namespace ht
