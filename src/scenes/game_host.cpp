/*
 * Builds an engine around the caller's progress store and gets it ready to run scenes. The
 * constructor hands the engine pointers to the host's own members, settles where best times go,
 * and registers the scenes without loading one; start() or startAt() does that afterwards. The
 * progress store, and a record store passed in the options, are only borrowed, so both must
 * outlive the host.
 */
#include "scenes/game_host.h"

#include <iostream>

#include "platform/store/sqlite_store.h"
#include "scenes/scenes.h"
#include "state/mode_names.h"
#include "state/scene_names.h"

namespace ht {

GameHost::GameHost(ProgressStore& store, HostOptions options)
    : content_(options.contentDir ? *options.contentDir : contentDir()), store_(store) {
    engine_.provide<Content>(&content_);
    engine_.random().seed(options.seed);
    engine_.setDrawn(options.drawn);
    engine_.provide<ProgressStore>(&store_);
    records_ = options.records;
    if (!records_) {
        // The cast gives null for a store that is not a save file, which leaves ownRecords_ empty
        // for the fallback below.
        if (auto* save = dynamic_cast<SqliteStore*>(&store_)) {
            std::string report;
            if (auto opened = SqliteRecordStore::open(*save, report)) {
                opened->setLevelNames(levelName);
                ownRecords_ = std::move(opened);
            } else {
                std::cerr << "hangtime: " << report << "\n";
            }
        }
        // Reached with no save file or when its records would not open, so records_ is never null
        // from here on.
        if (!ownRecords_) ownRecords_ = std::make_unique<MemoryRecordStore>();
        records_ = ownRecords_.get();
    }
    for (const std::string& problem : records_->problems())
        std::cerr << "hangtime: " << problem << "\n";
    engine_.provide<RecordStore>(records_);
    engine_.provide<RaceRuns>(&runs_);
    engine_.provide<AnimationSystem>(&animation_);
    engine_.addSystem(animation_);
    engine_.provide<AudioListener>(&listener_);
    sky_.profile = defaultSkyProfile();
    engine_.provide<SkyController>(&sky_);
    engine_.provide<Device>(&device_);
    engine_.provide<TestDrive>(&testDrive_);
    engine_.addSystem(testDrive_);
    // The player's own courses are kept in a folder beside the save.
    if (auto* save = dynamic_cast<SqliteStore*>(&store_))
        editor_.folder = save->path().parent_path() / "courses";
    engine_.provide<editor::EditorSession>(&editor_);
    autopilot_.on = options.autopilot;
    autopilot_.skill = options.autopilotSkill;
    // The same seed as the engine's random numbers, so one option sets both.
    autopilot_.seed = options.seed;
    autopilot_.mistakes = options.mistakes;
    engine_.provide<PlayerAutopilot>(&autopilot_);
    ads_ = std::make_unique<AdService>(options.adsSettings ? std::move(*options.adsSettings)
                                                           : loadAdsSettings(content_.dir() / "ads.json"));
    ads_->setMode(options.ads);
    ads_->attach(engine_);
    registerAllScenes(engine_);
}

GameHost::~GameHost() = default;

void GameHost::start() {
    engine_.loadSceneNow(scenes::Startup);
}

void GameHost::startAt(std::string_view scene) {
    start();
    // Startup is loaded first even when another scene is wanted; an empty name stays there.
    if (!scene.empty()) engine_.loadSceneNow(scene);
}

} // namespace ht
