#pragma once
// Wires one engine with every service the game's scripts use and registers the scenes. The
// doors (desktop, headless) and the tests make one of these; they differ only in what they
// plug in around it (window or none, real or fixed clock).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "editor/editor_session.h"
#include "gameplay/test_drive.h"
#include "platform/ads/ad_service.h"
#include "platform/ads/ads_mode.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/content.h"
#include "platform/core/engine.h"
#include "platform/device/device.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render.h"
#include "platform/store/progress_store.h"
#include "platform/store/record_store.h"
#include "scenes/gameplay_scene.h"
#include "state/race_runs.h"

namespace ht {

struct HostOptions {
    std::uint64_t seed = 1;
    AdsMode ads = AdsMode::Default; // which network has adverts (headless --ads)
    // The player's car drives itself once the race starts (the headless door).
    bool autopilot = false;
    // Its skill and scripted mistakes (headless --skill, --mistake).
    float autopilotSkill = 1.0f;
    std::vector<AutopilotMistake> mistakes;
    // Nothing shows the frames (the headless door): the engine skips what is only for the eye.
    bool drawn = true;
    // The simulated advertising networks' settings; empty: ads.json of the content.
    std::optional<AdsSettings> adsSettings;
    // Where best times are kept; null: the save's own records table when the store is a save
    // file, else records that live as long as the host.
    RecordStore* records = nullptr;
    // The content folder; empty: the one contentDir() finds.
    std::optional<std::filesystem::path> contentDir;
};

class GameHost {
public:
    // Throws AdsSettingsError when the advertising settings file is refused.
    explicit GameHost(ProgressStore& store, HostOptions options = {});
    ~GameHost();
    GameHost(const GameHost&) = delete;
    GameHost& operator=(const GameHost&) = delete;

    [[nodiscard]] Engine& engine() { return engine_; }
    [[nodiscard]] ProgressStore& store() { return store_; }
    [[nodiscard]] AdService& ads() { return *ads_; }
    [[nodiscard]] RecordStore& records() { return *records_; }
    [[nodiscard]] RaceRuns& runs() { return runs_; }
    // The levels, cars, drivers and named materials this game reads and keeps.
    [[nodiscard]] Content& content() { return content_; }

    // Loads the start-up scene (which creates the objects that outlive loads).
    void start();
    // Start-up scene, then straight into `scene` (headless --scene, tests).
    void startAt(std::string_view scene);

private:
    // Before the engine: the scenes' objects point into it until they are gone.
    Content content_;
    Engine engine_;
    // One Bullet world for the engine; it starts afresh with each scene.
    PhysicsWorld physics_{engine_};
    PlayerAutopilot autopilot_;
    ProgressStore& store_;
    std::unique_ptr<RecordStore> ownRecords_;
    RecordStore* records_ = nullptr;
    RaceRuns runs_;
    AnimationSystem animation_;
    AudioListener listener_;
    SkyController sky_;
    Device device_;
    TestDrive testDrive_;
    editor::EditorSession editor_;
    // Last, so it is detached and its worker joined before the engine's objects go.
    std::unique_ptr<AdService> ads_;
};

} // namespace ht
