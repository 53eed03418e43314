#pragma once
// The real game host with the real scenes, an in-memory save, a pinned device clock and quick
// simulated advertising networks. Buttons are pressed by object name, as the headless door's
// --press does.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "ads/primary_ads_script.h"
#include "menus/car_selection_script.h"
#include "platform/device/device.h"
#include "platform/store/memory_store.h"
#include "platform/ui/widgets.h"
#include "scenes/game_host.h"
#include "support/quick_ads.h"

namespace ht::test {

inline AdsSettings quickAds() {
    return quickAdsSettings(5);
}

struct Game {
    MemoryStore store;
    std::unique_ptr<GameHost> host;
    Engine* e = nullptr;

    explicit Game(AdsMode ads = AdsMode::None, bool autopilot = false) {
        PrimaryAdsScript::fromvideo.clear();
        CarSelectionScript::selectcarno = 0;
        CarSelectionScript::selectcharno = 0;
        HostOptions o;
        o.ads = ads;
        o.adsSettings = quickAds();
        o.autopilot = autopilot;
        host = std::make_unique<GameHost>(store, o);
        e = &host->engine();
        device(*e).setUtcNow({2026, 6, 15, 10, 0, 0});
    }

    // Start-up scene, then `scene`, then its first frame.
    void startAt(std::string_view scene) {
        host->startAt(scene);
        e->runFrames(1);
    }
    void seconds(float s) { e->runFrames(static_cast<int>(std::lround(s / Engine::kFixedDeltaTime))); }
    void frames(int n) { e->runFrames(n); }
    // Presses the active button of that name between two frames; false when there is none.
    [[nodiscard]] bool press(std::string_view name) {
        Button* b = findButton(*e, name);
        return b && b->click();
    }
    [[nodiscard]] std::string scene() const { return e->sceneName(); }
    [[nodiscard]] int getInt(std::string_view key) const { return store.getInt(key); }
    // Shown, and every parent shown.
    [[nodiscard]] bool visible(std::string_view name) const {
        for (GameObject* o : e->allObjects())
            if (o->name() == name) return o->activeInHierarchy();
        return false;
    }
    [[nodiscard]] GameObject* object(std::string_view name) const {
        for (GameObject* o : e->allObjects())
            if (o->name() == name) return o;
        return nullptr;
    }
};

} // namespace ht::test
