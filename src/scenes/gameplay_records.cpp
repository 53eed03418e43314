// Best times in the level: the recorder of every run, the ghost of the level's best run, the
// best time beside the countdown, and the replay of the last run, which the same scene plays
// when the results screen asks for it.
//
// Objects added here:
//   RunRecorder                 RunRecorder (every race)
//   GhostCar / GhostCarBody     GhostCar and its translucent looks (when the level has a best run
//                               and ghosts are on)
//   BestTime                    "BEST m:ss.mmm" beside the countdown (when the level has one)
//   MedalTarget                 the next medal to win and its time, under it (when the level
//                               has medal times); "AUTHOR m:ss.mmm" once gold is won
//   StuntHud with StuntTotal, StuntPopup, StuntCombo (Stunts mode, the race and its replay)
//   ReplayDirector, ReplayCar0.. and ReplayCanvas with the replay's buttons (a replay):
//     ReplayPauseButton, ReplaySlowButton (0.25x), ReplayNormalButton (1x), ReplayFastButton
//     (2x), ReplayBackButton (back to the results)
#include <iostream>

#include "gameplay/author_runs.h"
#include "gameplay/level_file.h"
#include "gameplay/medals.h"
#include "gameplay/replay_director.h"
#include "gameplay/run_recorder.h"
#include "gameplay/run_recording.h"
#include "gameplay/stunt_hud.h"
#include "gameplay/timer_script.h"
#include "menus/button_names.h"
#include "platform/render/render.h"
#include "platform/ui/layout.h"
#include "platform/vehicle/follow_camera.h"
#include "scenes/gameplay_scene.h"
#include "state/ghost_choice.h"
#include "state/keys.h"
#include "state/mode_names.h"
#include "state/race_runs.h"
#include "state/scene_names.h"

namespace ht {

namespace {

// Sets up the finished level either as a race or as a replay of the last run. A pending replay
// request is used up and the last run decoded; otherwise the intro goes in first, then the
// recorder, the time texts and the ghost. Recordings arrive as encoded bytes or as the author's
// file, and one that cannot be used is logged and dropped: a race then goes on without its ghost,
// while a replay turns back to the results scene. Race and replay share the stunt display and the
// car numbering, in which car 0 is the player and car n is opponent n - 1.
constexpr Colour kGhostTint{0.55f, 0.85f, 1.0f, 0.45f};
constexpr Colour kAuthorGhostTint{1.0f, 0.78f, 0.30f, 0.45f};

void skipped(Engine& e, const std::string& line) {
    std::cerr << "hangtime: " << line << "\n";
    e.log(line);
}

// The decoded best run of the level, when there is one a ghost may drive.
std::optional<RunRecording> ghostRun(Engine& e, const GamePlaySceneParts& parts, const std::string& hash) {
    RecordStore* rs = records(e);
    // The hash of the level's content is part of the lookup, so a best time is asked for this
    // exact course and not just for its mode and number.
    if (!rs || !rs->best(parts.mode, parts.level, hash)) return std::nullopt;
    const std::vector<std::uint8_t> bytes = rs->recording(parts.mode, parts.level, hash);
    // A best time may stand without a recording; that is no error, so nothing is logged.
    if (bytes.empty()) return std::nullopt;
    DecodedRun decoded = decodeRun(bytes);
    if (!decoded.run) {
        skipped(e, "the ghost of " + levelName(parts.mode, parts.level) + " is skipped: " + decoded.error);
        return std::nullopt;
    }
    const RunRecording& run = *decoded.run;
    // Decoding shows just that the bytes are well formed. The run's own mode, level and hash must
    // also agree with the key it was stored under, or the ghost would drive a path that does not
    // fit this course.
    if (run.mode != parts.mode || run.level != parts.level || hashText(run.levelHash) != hash) {
        skipped(e, "the ghost of " + levelName(parts.mode, parts.level) +
                       " is skipped: it was driven on another course");
        return std::nullopt;
    }
    // The explicit move matters: decoded.run is a member, so a plain return would copy the whole
    // recording.
    return std::move(decoded.run);
}

// The author's run of the level as its file reads now, for the ghost.
std::optional<RunRecording> authorGhostRun(Engine& e, const GamePlaySceneParts& parts) {
    // Reads parts.levelData without a check; addRace has returned already when it is null.
    const AuthorRun* author = currentAuthorRun(e, parts.mode, parts.level, parts.levelData->contentHash);
    if (!author) return std::nullopt;
    AuthorRecording loaded = loadAuthorRecording(authorRunsDir(e), *author);
    if (!loaded.run) {
        skipped(e, "the author's ghost of " + levelName(parts.mode, parts.level) +
                       " is skipped: " + loaded.error);
        return std::nullopt;
    }
    return std::move(loaded.run);
}

// Under the best time: the next medal the player has not won yet, and its time.
void addMedalTarget(Engine& e, const GamePlaySceneParts& parts, const std::optional<BestRun>& best) {
    const std::optional<MedalTimes> times = currentMedalTimes(e, parts.mode, parts.level);
    if (!times || !parts.timerUI || !parts.timerUI->parent()) return;
    // With no best run the player counts as holding no medal, so nextMedal starts from
    // Medal::None.
    const Medal won = best ? medalFor(best->steps, *times) : Medal::None;
    const std::optional<Medal> next = nextMedal(won);
    const AuthorRun* author = currentAuthorRun(e, parts.mode, parts.level, parts.levelData->contentHash);
    // Once nextMedal has nothing left to give, the line shows the author's time, or the gold time
    // when the level has no current author run.
    const std::string line = next ? std::string(medalName(*next)) + " " + formatRaceTime(times->of(*next))
                                  : "AUTHOR " + formatRaceTime(author ? author->steps : times->gold);
    // Same anchor and x offset as BestTime, with y 126 against 85: 41 units further down, just
    // past that text's height of 40.
    GameObject& back = ui::panel(e, "MedalTarget", parts.timerUI->parent(),
                                 {{0.5f, 0.0f}, {235, 126}, {250, 38}}, Colour{0.05f, 0.06f, 0.10f, 0.55f});
    // Large enough to read on a phone held upright.
    ui::text(e, "MedalTargetText", &back, ui::centred(0, 0, 250, 38), line, 26,
             next ? medalColour(*next) : ui::palette::kText);
}

// The display is given a function to ask for the tracker instead of the tracker itself, so the
// same code serves the recorder in a race and the director in a replay. The function may return
// null.
void addStuntHud(Engine& e, std::function<const StuntTracker*()> source, GameObject* parent) {
    auto& hud = ui::widget(e, "StuntHud", parent, ui::fill()).add<StuntHud>();
    hud.source = std::move(source);
    GameObject* holder = &hud.gameObject();
    hud.total = ui::text(e, "StuntTotal", holder, {{0.5f, 0.0f}, {0, 132}, {300, 40}}, "STUNTS 0", 30,
                         ui::palette::kGold)
                    .get<Text>();
    hud.popup =
        ui::text(e, "StuntPopup", holder, {{0.5f, 0.0f}, {0, 190}, {760, 60}}, "", 44, ui::palette::kGold)
            .get<Text>();
    hud.combo =
        ui::text(e, "StuntCombo", holder, {{0.5f, 0.0f}, {0, 240}, {400, 40}}, "", 30, ui::palette::kText)
            .get<Text>();
}

// Adds the recorder, the time texts and the stunt display before the ghost, because the ghost part
// has several early returns that must not take the others with them.
void addRace(Engine& e, GamePlaySceneParts& parts) {
    if (!parts.levelData || !parts.playerCar) return;
    const std::string hash = hashText(parts.levelData->contentHash);

    GameObject& recorderObject = e.create("RunRecorder");
    auto& recorder = recorderObject.add<RunRecorder>();
    recorder.raceStart = parts.controllerUI;
    // The order is part of the recording: the player first, then the opponents as listed. The
    // ghost reads car 0 and addReplay matches car c to opponent c - 1, so another order here would
    // show the wrong cars.
    recorder.cars.push_back(parts.playerCar);
    for (GameObject* o : parts.opponents)
        recorder.cars.push_back(o);
    recorder.run.mode = parts.mode;
    recorder.run.level = parts.level;
    recorder.run.carIndex = parts.carIndex;
    recorder.run.levelHash = parts.levelData->contentHash;
    // Counted after the list is filled: a player and three opponents give 4, which is also the
    // number of cars addReplay loops over.
    recorder.run.carCount = static_cast<int>(recorder.cars.size());

    RecordStore* rs = records(e);
    const std::optional<BestRun> best = rs ? rs->best(parts.mode, parts.level, hash) : std::nullopt;
    if (best && parts.timerUI && parts.timerUI->parent()) {
        ui::text(e, "BestTime", parts.timerUI->parent(), {{0.5f, 0.0f}, {235, 85}, {230, 40}},
                 "BEST " + formatRaceTime(best->steps), 24, ui::palette::kGold);
    }
    addMedalTarget(e, parts, best);
    if (parts.mode == kModeStunts) {
        recorder.scoreStunts = true;
        // The display lives under the canvas, apart from the recorder, so its function holds a
        // weak handle and yields null once the recorder is gone.
        Weak<RunRecorder> scorer(&recorder);
        addStuntHud(
            e, [scorer]() -> const StuntTracker* { return scorer ? &scorer->stunts() : nullptr; },
            parts.canvas);
    }

    const GhostChoice choice = ghostChoice(store(e));
    if (choice == GhostChoice::Off) return;
    const bool author = choice == GhostChoice::Author;
    std::optional<RunRecording> run = author ? authorGhostRun(e, parts) : ghostRun(e, parts, hash);
    if (!run) return;
    GameObject& holder = e.create("GhostCar");
    // The index comes from the recording and may not fit today's car list: with five cars, a
    // recorded 7 or -1 falls back to the player's current car.
    const int car = run->carIndex >= 0 && static_cast<std::size_t>(run->carIndex) < parts.cars.size()
                        ? run->carIndex
                        : parts.carIndex;
    GameObject* source = parts.garageCar ? parts.garageCar(car) : parts.cars[static_cast<std::size_t>(car)];
    if (!source) source = parts.playerCar;
    GameObject& body =
        carLookCopy(e, *source, "GhostCarBody", &holder, author ? kAuthorGhostTint : kGhostTint);
    // Just the body is switched off. The holder stays active, since it carries the GhostCar script
    // that is handed this body.
    body.setActive(false);
    auto& ghost = holder.add<GhostCar>();
    ghost.goSign = parts.goUI;
    ghost.raceStart = parts.controllerUI;
    ghost.body = &body;
    ghost.player = parts.playerCar;
    ghost.run = std::move(*run);
    // The local run has been moved from, so the pose is read through ghost.run. An empty recording
    // has no first frame, and the holder then stays where it was created.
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

// Takes the run by value and hands it to the director once the cars have been built from it. The
// intro is not added on this path, so there is no countdown and no skip button to deal with.
void addReplay(Engine& e, GamePlaySceneParts& parts, RunRecording run) {
    auto& director = e.create("ReplayDirector").add<ReplayDirector>();
    // The level as the race left it, without the race: no countdown, no controls, no cars of
    // its own; the recorded cars stand in for them.
    if (parts.timer) parts.timer->setEnabled(false);
    if (parts.canvas) parts.canvas->setActive(false);
    // The director gets this same camera below; a follow camera left enabled would go on steering
    // it as well.
    if (parts.mainCamera)
        if (auto* follow = parts.mainCamera->get<FollowCamera>()) follow->setEnabled(false);
    // These cars are listed here and not switched off, and the loop below still copies their
    // looks.
    director.hidden.push_back(parts.playerCar);
    for (GameObject* o : parts.opponents)
        director.hidden.push_back(o);
    director.camera = parts.mainCamera;
    if (parts.levelData) director.trackside = ReplayDirector::tracksideAlong(parts.levelData->path);

    for (int c = 0; c < run.carCount; ++c) {
        const GameObject* source = nullptr;
        if (c == 0) {
            // The player may have picked another car since the run, so the look comes from the
            // recorded index, with the current player car as the fallback.
            const bool garageCar =
                run.carIndex >= 0 && static_cast<std::size_t>(run.carIndex) < parts.cars.size();
            if (garageCar)
                source = parts.garageCar ? parts.garageCar(run.carIndex)
                                         : parts.cars[static_cast<std::size_t>(run.carIndex)];
            if (!source) source = parts.playerCar;
        } else if (static_cast<std::size_t>(c - 1) < parts.opponents.size()) {
            source = parts.opponents[static_cast<std::size_t>(c - 1)];
        }
        // A car with no source still takes a slot, as null, so that the list keeps the recording's
        // numbering. With two opponents and a carCount of 4, car 3 looks for opponent index 2,
        // finds none and becomes null.
        director.cars.push_back(
            source ? &carLookCopy(e, *source, "ReplayCar" + std::to_string(c), nullptr, std::nullopt)
                   : nullptr);
    }
    // Moved only now, because the loop above still needed carCount and carIndex.
    director.run = std::move(run);
    director.scoreStunts = parts.mode == kModeStunts;

    using namespace ui;
    namespace names = buttons::replay;
    // Has no parent on purpose: under parts.canvas, switched off above, it would be hidden too.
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
    // The button callbacks hold a plain reference to the director, so the ReplayDirector object
    // has to live as long as this canvas does.
    GameObject& pause =
        replayButton(e, names::Pause, &bar, -330, 180, "PAUSE", [&director] { director.pause(); });
    // The caption is found by name, the button's name plus "Label"; if that naming changes,
    // pauseCaption is simply left unset.
    if (GameObject* caption = pause.findChild(std::string(names::Pause) + "Label"))
        director.pauseCaption = caption->get<Text>();
    const std::string_view rateNames[3] = {names::Slow, names::Normal, names::Fast};
    const char* captions[3] = {"0.25x", "1x", "2x"};
    // Names, captions and kRates are matched by index, so all three must keep the order slow,
    // normal, fast. The centres fall at -150, -30 and 90, which leaves 20 units between buttons
    // 100 wide.
    for (int i = 0; i < 3; ++i) {
        const float rate = ReplayDirector::kRates[i];
        GameObject& b = replayButton(e, rateNames[i], &bar, -150 + 120.0f * static_cast<float>(i), 100,
                                     captions[i], [&director, rate] { director.setRate(rate); });
        director.rateButtons.push_back(b.get<Image>());
    }
    button(
        e, std::string(names::Back), &bar, centred(300, 0, 240, 64), "RESULTS",
        [&director] { director.backToResults(); }, palette::kButtonBlue);
    if (director.scoreStunts) {
        Weak<ReplayDirector> scorer(&director);
        addStuntHud(
            e, [scorer]() -> const StuntTracker* { return scorer ? &scorer->stunts() : nullptr; }, &canvas);
    }
}

} // namespace

// Runs after the level's cars, cameras and canvases are in parts, and takes the race path unless a
// replay has been asked for.
void addRunRecords(Engine& e, GamePlaySceneParts& parts) {
    RaceRuns* runs = raceRuns(e);
    if (!runs || !runs->replayNext) {
        // The intro comes first, so the cars already carry their drivers and other extras when
        // addRace copies one for the ghost.
        addGamePlayIntro(e, parts);
        addRace(e, parts);
        return;
    }
    // Cleared before anything can fail, so a replay that cannot be shown does not leave the next
    // load of this scene asking for it again.
    runs->replayNext = false;
    std::optional<RunRecording> run;
    // With no last run at all, run stays empty and nothing is logged; a run that fails to decode
    // or belongs to another level is logged with its reason.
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
        // Set before the scene change, so the results scene finds it just as it would on a return
        // from a replay.
        runs->backFromReplay = true;
        e.loadScene(scenes::GameOver);
        return;
    }
    addReplay(e, parts, std::move(*run));
}

} // namespace ht
