// The rivals in the races of every level that has them, headless, the player's car on the
// autopilot: per race the outcome, the player's lead over the first rival at the line, whether
// a rival boosted, the car-to-car pushes (a car's body box running into another's), rivals
// braking in the straight run-in (the last 60 m) before the finish, rivals' falls and passes; and the
// simulated seconds per wall second of the whole level (goal: at least 400).
//
//   build-*/bench_rivals                          # every level with rivals, the cheapest car
//   build-*/bench_rivals --car 23 --skill 0.6 --seed 3
//   build-*/bench_rivals --mistake fall@8         # a fall 8 s after GO
//   build-*/bench_rivals --boost                  # rivals' cars given a boost where the level
//                                                 # file gives them none
//   build-*/bench_rivals --pace 1.2               # every rival at that pace
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gameplay/car_triggers.h"
#include "gameplay/gameplay_script.h"
#include "gameplay/level_file.h"
#include "gameplay/race_clock.h"
#include "gameplay/race_standings.h"
#include "gameplay/tags.h"
#include "platform/physics/rigid_body.h"
#include "platform/store/memory_store.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/vehicle_controller.h"
#include "scenes/game_host.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace {

using namespace ht;
using Clock = std::chrono::steady_clock;

// The finish run-in: the last metres before the line, where a rival has no business braking.
constexpr float kRunInMetres = 60.0f;

struct Options {
    int car = 0;
    float skill = 1;
    std::uint64_t seed = 1;
    std::vector<AutopilotMistake> mistakes;
    bool boost = false;
    float pace = 0; // --pace F: every rival's pace set to F (0: the level's)
    bool lines = false;
    bool trace = false;  // a line per pass and fall
    bool traffic = true; // --no-traffic: the drivers take no notice of each other
    int mode = -1, level = -1;
};

struct Race {
    int mode = 0, level = 0, outcome = -1;
    double playerTime = -1, rivalTime = -1; // race seconds at the line; -1: not reached
    double lead = 0;                        // seconds the player was ahead of the first rival
    bool boosted = false, brakedAtLine = false;
    int pushes = 0, rivalFalls = 0, passes = 0;
    double sim = 0, wall = 0;
};

// Two car bodies (about 1.9 x 4.3 m) touching, in the first car's frame.
bool touching(const GameObject& a, const GameObject& b, bool wasTouching) {
    const Vec3 rel = b.position() - a.position();
    const Vec3 f = a.forward(), r = a.right();
    const float ahead = std::fabs(dot(rel, f)), side = std::fabs(dot(rel, r));
    const float slack = wasTouching ? 0.6f : 0.0f; // separated only once clearly apart
    return ahead < 4.4f + slack && side < 2.0f + slack && std::fabs(rel.y) < 1.5f;
}

Race play(int mode, int level, const Options& o) {
    MemoryStore store;
    store.setInt(keys::GameMode, mode);
    store.setInt(keys::LevelSelected, level);
    store.setInt(keys::SelectedCar, o.car);
    store.setInt(keys::GameStatus, -1);
    HostOptions options;
    options.ads = AdsMode::None;
    options.autopilot = true;
    options.drawn = false;
    options.seed = o.seed;
    options.autopilotSkill = o.skill;
    options.mistakes = o.mistakes;
    GameHost host(store, options);
    host.start();
    Engine& e = host.engine();
    Race race;
    race.mode = mode;
    race.level = level;
    const auto wall = Clock::now();
    e.loadSceneNow(scenes::GamePlay);
    // The skip button: the race, not the intro, is measured.
    for (int f = 0; f < 30; ++f)
        e.frame(Engine::kFixedDeltaTime);
    if (Button* skip = findButton(e, "skip_button")) skip->click();

    std::vector<GameObject*> cars;
    GameObject* player = e.findWithTag(tags::Player);
    for (auto tag : {tags::AIPlayer1, tags::AIPlayer2})
        if (GameObject* c = e.findWithTag(tag)) cars.push_back(c);
    if (o.boost)
        for (GameObject* c : cars)
            c->get<VehicleController>()->boostEnabled = true;
    if (o.pace > 0)
        for (GameObject* c : cars)
            c->get<AIDriver>()->pace = o.pace;
    if (!o.traffic)
        for (GameObject* c : e.findAllWithTag(tags::Player))
            c->get<AIDriver>()->traffic.clear();
    if (!o.traffic)
        for (GameObject* c : cars)
            c->get<AIDriver>()->traffic.clear();
    std::vector<GameObject*> all = cars;
    if (player) all.push_back(player);
    std::vector<std::vector<bool>> contact(all.size(), std::vector<bool>(all.size(), false));
    const long long cap = static_cast<long long>(200.0 / Engine::kFixedDeltaTime);
    for (long long f = 0; f < cap && e.sceneName() == scenes::GamePlay; ++f) {
        e.frame(Engine::kFixedDeltaTime);
        race.sim += Engine::kFixedDeltaTime;
        if (e.sceneName() != scenes::GamePlay) break;
        const RaceClock* clock = RaceClock::of(e);
        if (!clock || !clock->running()) continue;
        // Read while the cars are still there (the results scene replaces them).
        const int passesBefore = race.passes, fallsBefore = race.rivalFalls;
        race.passes = race.rivalFalls = 0;
        for (GameObject* c : cars) {
            const auto* d = c->get<AIDriver>();
            race.boosted = race.boosted || d->boostSteps() > 0;
            race.passes += d->passes();
            race.rivalFalls += c->get<CarTriggers>()->falls();
        }
        const double t = clock->seconds();
        if (o.trace && (race.passes != passesBefore || race.rivalFalls != fallsBefore ||
                        (std::getenv("HT_TRACE_ALL") && f % 15 == 0)))
            for (GameObject* c : all)
                std::printf("  %.2f s %s at %.1f %.1f %.1f, %.0f km/h%s\n", t, c->tag().c_str(),
                            c->position().x, c->position().y, c->position().z,
                            c->get<VehicleController>()->speed(),
                            c->get<AIDriver>()->aimOffset() != 0 ? " pulling out" : "");
        if (o.trace && race.rivalFalls != fallsBefore) std::printf("  -- fall\n");
        const GamePlayScript* gp = GamePlayScript::gps.get();
        const bool decided = gp && gp->levelDecided();
        if (player && race.playerTime < 0 && player->get<AiCarUIdisplay>()->left <= 0) race.playerTime = t;
        for (GameObject* c : cars) {
            const auto* tracker = c->get<AiCarUIdisplay>();
            if (race.rivalTime < 0 && tracker->left <= 0) race.rivalTime = t;
            const auto* vc = c->get<VehicleController>();
            if (!decided && tracker->left > 0 && tracker->left < kRunInMetres && vc->brakeInput > 0.05f &&
                !c->get<RigidBody>()->isKinematic()) {
                if (o.trace && !race.brakedAtLine) {
                    const auto* d = c->get<AIDriver>();
                    std::printf(
                        "  %.2f s %s brakes %.0f m from the line at %.0f km/h: limit %.0f x %.2f x %.2f, "
                        "floor %.0f, at %.1f %.1f %.1f\n",
                        t, c->tag().c_str(), tracker->left, vc->speed(), d->maxSpeed, d->pace, d->speedFactor,
                        d->minLimitKmh, c->position().x, c->position().y, c->position().z);
                }
                race.brakedAtLine = true;
            }
        }
        if (decided) continue;
        for (std::size_t i = 0; i < all.size(); ++i)
            for (std::size_t j = i + 1; j < all.size(); ++j) {
                const bool now = touching(*all[i], *all[j], contact[i][j]);
                if (now && !contact[i][j]) {
                    ++race.pushes;
                    if (o.trace)
                        for (GameObject* c : {all[i], all[j]})
                            std::printf("  %.2f s push: %s at %.1f %.1f %.1f, %.0f km/h, aim %.1f%s\n", t,
                                        c->tag().c_str(), c->position().x, c->position().y, c->position().z,
                                        c->get<VehicleController>()->speed(), c->get<AIDriver>()->aimOffset(),
                                        c->get<VehicleController>()->boostInput > 0 ? " boosting" : "");
                }
                contact[i][j] = now;
            }
    }
    race.wall = std::chrono::duration<double>(Clock::now() - wall).count();
    if (e.sceneName() == scenes::GameOver) race.outcome = store.getInt(keys::GameStatus);
    return race;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--car" && v) {
            o.car = std::atoi(v), ++i;
        } else if (a == "--skill" && v) {
            o.skill = static_cast<float>(std::atof(v)), ++i;
        } else if (a == "--seed" && v) {
            o.seed = std::strtoull(v, nullptr, 10), ++i;
        } else if (a == "--mode" && v) {
            o.mode = std::atoi(v), ++i;
        } else if (a == "--level" && v) {
            o.level = std::atoi(v), ++i;
        } else if (a == "--mistake" && v) {
            MistakeParse m = parseMistake(v);
            if (!m.mistake) {
                std::fprintf(stderr, "bench_rivals: --mistake: %s\n", m.error.c_str());
                return 2;
            }
            o.mistakes.push_back(*m.mistake), ++i;
        } else if (a == "--pace" && v) {
            o.pace = static_cast<float>(std::atof(v)), ++i;
        } else if (a == "--boost") {
            o.boost = true;
        } else if (a == "--no-traffic") {
            o.traffic = false;
        } else if (a == "--trace") {
            o.trace = o.lines = true;
        } else if (a == "--lines") {
            o.lines = true;
        } else {
            std::fprintf(stderr, "bench_rivals: unknown option '%s'\n", a.c_str());
            return 2;
        }
    }
    const LevelSet& levels = loadLevelSet(contentDir() / "levels");
    int races = 0, wins = 0, boosted = 0, pushes = 0, braked = 0, falls = 0, passes = 0;
    double sim = 0, wall = 0;
    std::vector<double> leads;
    for (int mode = 0; mode < 2; ++mode)
        for (int k = 0; k < kLevelsPerMode; ++k) {
            if ((o.mode >= 0 && mode != o.mode) || (o.level >= 0 && k != o.level)) continue;
            const auto& slot = levels.modes[static_cast<std::size_t>(mode)][static_cast<std::size_t>(k)];
            if (!slot || !slot->opponent(tags::AIPlayer1)) continue;
            const Race r = play(mode, k, o);
            ++races;
            wins += r.outcome == kOutcomeComplete;
            boosted += r.boosted;
            pushes += r.pushes;
            braked += r.brakedAtLine;
            falls += r.rivalFalls;
            passes += r.passes;
            sim += r.sim;
            wall += r.wall;
            if (r.playerTime >= 0 && r.rivalTime >= 0) leads.push_back(r.rivalTime - r.playerTime);
            if (o.lines)
                std::printf("%s %2d  %-8s  player %6.2f s  first rival %6.2f s  boost %s  pushes %d  "
                            "braked at the line %s  rival falls %d  passes %d\n",
                            mode == 0 ? "ramps " : "stunts", k,
                            r.outcome == kOutcomeComplete ? "won"
                            : r.outcome == kOutcomeFailed ? "lost"
                                                          : "other",
                            r.playerTime, r.rivalTime, r.boosted ? "yes" : "no", r.pushes,
                            r.brakedAtLine ? "YES" : "no", r.rivalFalls, r.passes);
        }
    std::sort(leads.begin(), leads.end());
    const double median = leads.empty() ? 0 : leads[leads.size() / 2];
    std::printf("races %d: won %d; rivals boosted in %d; car-to-car pushes %d (%.2f a race); "
                "races with a rival braking in the last 60 m %d; rival falls %d; passes %d; "
                "median lead at the line %.2f s (%zu races with both times)\n",
                races, wins, boosted, pushes, races ? static_cast<double>(pushes) / races : 0.0, braked,
                falls, passes, median, leads.size());
    std::printf("simulated %.0f s in %.2f wall s: %.0f simulated s per wall s (goal at least 400)\n", sim,
                wall, wall > 0 ? sim / wall : 0.0);
    return 0;
}
