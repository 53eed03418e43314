// Best times in the level: the recorder of every run, the ghost of the level's best run, the
// best time beside the countdown, and the replay of the last run, which the same scene plays
// when the results screen asks for it.
//
// Objects added here:
//   RunRecorder                 RunRecorder (every race)
//   GhostCar / GhostCarBody     GhostCar and its translucent looks (when the level has a best run
//                               and ghosts are on)
//   BestTime                    "BEST m:ss.mmm" beside the countdown (when the level has one)
//   ReplayDirector, ReplayCar0.. and ReplayCanvas with the replay's buttons (a replay):
//     ReplayPauseButton, ReplaySlowButton (0.25x), ReplayNormalButton (1x), ReplayFastButton
//     (2x), ReplayBackButton (back to the results)
#include <iostream>

#include "gameplay/level_file.h"
#include "gameplay/replay_director.h"
#include "gameplay/run_recorder.h"
#include "gameplay/run_recording.h"
#include "gameplay/timer_script.h"
#include "menus/button_names.h"
#include "platform/render/render.h"
#include "platform/ui/layout.h"
#include "platform/vehicle/follow_camera.h"
#include "scenes/gameplay_scene.h"
#include "state/keys.h"
#include "state/mode_names.h"
#include "state/race_runs.h"
#include "state/scene_names.h"

namespace ht {

namespace {

constexpr Colour kGhostTint{0.55f, 0.85f, 1.0f, 0.45f};

void skipped(Engine& e, const std::string& line) {
    std::cerr << "hangtime: " << line << "\n";
    e.log(line);
}

// The decoded best run of the level, when there is one a ghost may drive.
std::optional<RunRecording> ghostRun(Engine& e, const GamePlaySceneParts& parts, const std::string& hash) {
    RecordStore* rs = records(e);
    if (!rs || !rs->best(parts.mode, parts.level, hash)) return std::nullopt;
    const std::vector<std::uint8_t> bytes = rs->recording(parts.mode, parts.level, hash);
    if (bytes.empty()) return std::nullopt;
    DecodedRun decoded = decodeRun(bytes);
    if (!decoded.run) {
        skipped(e, "the ghost of " + levelName(parts.mode, parts.level) + " is skipped: " + decoded.error);
        return std::nullopt;
    }
    const RunRecording& run = *decoded.run;
    if (run.mode != parts.mode || run.level != parts.level || hashText(run.levelHash) != hash) {
        skipped(e, "the ghost of " + levelName(parts.mode, parts.level) +
                       " is skipped: it was driven on another course");
        return std::nullopt;
    }
    return std::move(decoded.run);
}

void addRace(Engine& e, GamePlaySceneParts& parts) {
    if (!parts.levelData || !parts.playerCar) return;
    const std::string hash = hashText(parts.levelData->contentHash);

    GameObject& recorderObject = e.create("RunRecorder");
    auto& recorder = recorderObject.add<RunRecorder>();
    recorder.raceStart = parts.controllerUI;
    recorder.cars.push_back(parts.playerCar);
    for (GameObject* o : parts.opponents)
        recorder.cars.push_back(o);
    recorder.run.mode = parts.mode;
    recorder.run.level = parts.level;
    recorder.run.carIndex = parts.carIndex;
    recorder.run.levelHash = parts.levelData->contentHash;
    recorder.run.carCount = static_cast<int>(recorder.cars.size());

    RecordStore* rs = records(e);
    const std::optional<BestRun> best = rs ? rs->best(parts.mode, parts.level, hash) : std::nullopt;
    if (best && parts.timerUI && parts.timerUI->parent()) {
        ui::text(e, "BestTime", parts.timerUI->parent(), {{0.5f, 0.0f}, {235, 85}, {230, 40}},
                 "BEST " + formatRaceTime(best->steps), 24, ui::palette::kGold);
    }

    if (store(e).getInt(keys::ghostoff) == 1) return;
    std::optional<RunRecording> run = ghostRun(e, parts, hash);
    if (!run) return;
    GameObject& holder = e.create("GhostCar");
    const int car = run->carIndex >= 0 && static_cast<std::size_t>(run->carIndex) < parts.cars.size()
                        ? run->carIndex
                        : parts.carIndex;
    GameObject* source = parts.garageCar ? parts.garageCar(car) : parts.cars[static_cast<std::size_t>(car)];
    if (!source) source = parts.playerCar;
    GameObject& body = carLookCopy(e, *source, "GhostCarBody", &holder, kGhostTint);
    body.setActive(false);
    auto& ghost = holder.add<GhostCar>();
    ghost.goSign = parts.goUI;
    ghost.raceStart = parts.controllerUI;
    ghost.body = &body;
    ghost.player = parts.playerCar;
    ghost.run = std::move(*run);
    if (ghost.run.frameCount() > 0) {
        holder.setPosition(ghost.run.pose(0, 0).position());
        holder.setRotation(ghost.run.pose(0, 0).rotation());
    }
}

GameObject& replayButton(Engine& e, std::string_view name, GameObject* parent, float x, float width,
                         std::string caption, std::function<void()> onClick) {
    return ui::button(e, std::string(name), parent, ui::centred(x, 0, width, 64), std::move(caption),
                      std::move(onClick), ui::palette::kButtonGrey);
}

void addReplay(Engine& e, GamePlaySceneParts& parts, RunRecording run) {
    auto& director = e.create("ReplayDirector").add<ReplayDirector>();
    // The level as the race left it, without the race: no countdown, no controls, no cars of
    // its own; the recorded cars stand in for them.
    if (parts.timer) parts.timer->setEnabled(false);
    if (parts.canvas) parts.canvas->setActive(false);
    if (parts.mainCamera)
        if (auto* follow = parts.mainCamera->get<FollowCamera>()) follow->setEnabled(false);
    director.hidden.push_back(parts.playerCar);
    for (GameObject* o : parts.opponents)
        director.hidden.push_back(o);
    director.camera = parts.mainCamera;
    if (parts.levelData) director.trackside = ReplayDirector::tracksideAlong(parts.levelData->path);

    for (int c = 0; c < run.carCount; ++c) {
        const GameObject* source = nullptr;
        if (c == 0) {
            const bool garageCar =
                run.carIndex >= 0 && static_cast<std::size_t>(run.carIndex) < parts.cars.size();
            if (garageCar)
                source = parts.garageCar ? parts.garageCar(run.carIndex)
                                         : parts.cars[static_cast<std::size_t>(run.carIndex)];
            if (!source) source = parts.playerCar;
        } else if (static_cast<std::size_t>(c - 1) < parts.opponents.size()) {
            source = parts.opponents[static_cast<std::size_t>(c - 1)];
        }
        director.cars.push_back(
            source ? &carLookCopy(e, *source, "ReplayCar" + std::to_string(c), nullptr, std::nullopt)
                   : nullptr);
    }
    director.run = std::move(run);

    using namespace ui;
    namespace names = buttons::replay;
    GameObject& canvas = widget(e, "ReplayCanvas", nullptr, fill());
    GameObject& badge =
        panel(e, "ReplayBadge", &canvas, {{0.0f, 0.0f}, {120, 45}, {200, 54}}, palette::kButtonRed);
    text(e, "ReplayBadgeText", &badge, centred(0, 0, 200, 54), "REPLAY", 32);
    GameObject& clock =
        text(e, "ReplayClock", &canvas, {{0.5f, 0.0f}, {0, 45}, {300, 54}}, "0:00.000", 40, palette::kGold);
    director.clock = clock.get<Text>();
    GameObject& shot =
        text(e, "ReplayShot", &canvas, {{1.0f, 0.0f}, {-150, 45}, {260, 40}}, "", 26, palette::kTextDim);
    director.shotLabel = shot.get<Text>();

    GameObject& bar = widget(e, "ReplayBar", &canvas, {{0.5f, 1.0f}, {0, -55}, {900, 70}});
    GameObject& pause =
        replayButton(e, names::Pause, &bar, -330, 180, "PAUSE", [&director] { director.pause(); });
    if (GameObject* caption = pause.findChild(std::string(names::Pause) + "Label"))
        director.pauseCaption = caption->get<Text>();
    const std::string_view rateNames[3] = {names::Slow, names::Normal, names::Fast};
    const char* captions[3] = {"0.25x", "1x", "2x"};
    for (int i = 0; i < 3; ++i) {
        const float rate = ReplayDirector::kRates[i];
        GameObject& b = replayButton(e, rateNames[i], &bar, -150 + 120.0f * static_cast<float>(i), 100,
                                     captions[i], [&director, rate] { director.setRate(rate); });
        director.rateButtons.push_back(b.get<Image>());
    }
    button(
        e, std::string(names::Back), &bar, centred(300, 0, 240, 64), "RESULTS",
        [&director] { director.backToResults(); }, palette::kButtonBlue);
}

} // namespace

void addRunRecords(Engine& e, GamePlaySceneParts& parts) {
    RaceRuns* runs = raceRuns(e);
    if (!runs || !runs->replayNext) {
        addGamePlayIntro(e, parts);
        addRace(e, parts);
        return;
    }
    runs->replayNext = false;
    std::optional<RunRecording> run;
    if (runs->last) {
        DecodedRun decoded = decodeRun(runs->last->recording);
        if (!decoded.run)
            skipped(e, "the replay of the last run is skipped: " + decoded.error);
        else if (decoded.run->mode != parts.mode || decoded.run->level != parts.level)
            skipped(e, "the replay of the last run is skipped: it was driven on " +
                           levelName(decoded.run->mode, decoded.run->level) +
                           ", not on the level chosen now");
        else
            run = std::move(decoded.run);
    }
    if (!run) {
        runs->backFromReplay = true;
        e.loadScene(scenes::GameOver);
        return;
    }
    addReplay(e, parts, std::move(*run));
}

} // namespace ht
