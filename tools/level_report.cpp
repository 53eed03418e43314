// level_report: races every level headless, with real physics, in the ways a designer measures a
// course by, and prints the figures per level and in summary:
//   clean     the autopilot in the garage's cheapest car (and in the car the autoplay owns by
//             then): the win, the lead over the first rival, the race time, the longest air,
//             when GO comes, what the rivals did (boosts, pushes, braking before the finish)
//   gas       nobody steers: the accelerator held from GO (the --hold Accelerator run)
//   fall      the clean autopilot falls once at the set-piece nearest the middle of the race
//   safe      on a split route, the autopilot takes the rivals' safe way instead: the fast
//             way's gain
// and from the racing line alone: its total turning (loops not counted) and the checkpoints'
// spacing.
//
//   build/level_report                      every level
//   build/level_report --only stunts_07     one level (repeatable, comma-separated)
//   build/level_report --quick              the clean run in the cheapest car only
//   build/level_report --alone              no rivals on the course (is it drivable at all?)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gameplay/gameplay_script.h"
#include "gameplay/intro.h"
#include "gameplay/level_file.h"
#include "gameplay/tags.h"
#include "menus/garage_content.h"
#include "platform/core/content_dir.h"
#include "platform/core/engine.h"
#include "platform/store/memory_store.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/vehicle_controller.h"
#include "results/game_over_script.h"
#include "scenes/game_host.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace ht {
namespace {

constexpr double kPi = 3.14159265358979323846;

enum class Drive { Clean, Gas, Fall, Safe };

struct Race {
    bool finished = false;
    bool won = false;
    double player = -1;           // arrival, seconds since the level loaded
    double rival = -1;            // the first of AIPlayer1 / AIPlayer2 to arrive
    double go = -1;               // the driving controls appear
    double countdown = 0;         // the timer's start, seconds
    double longestAir = 0;        // the player's longest time with no wheel down (falls excepted)
    int falls = 0;                // the player's car put back at a checkpoint
    bool rivalBoosted = false;    // a rival's boost ran at some point
    int pushes = 0;               // a rival's nose met another car's tail
    bool rivalBraked = false;     // a rival lost speed on the last straight before the finish
    double wall = 0;              // host seconds the race took
    Vec3 last{};                  // where the player's car was at the end
    std::vector<Vec3> rivalsLost; // where rivals that never arrived left the course
    std::vector<double> passes;   // seconds after GO the player went by each hammer and slider
    int recoveries = 0;           // the autopilot put its car back on the road
    double simulated = 0;
};

struct LineFigures {
    double turning = 0;  // degrees, summed over the racing line (loop tops skipped)
    double length = 0;   // metres to the finish
    double worstGap = 0; // longest stretch of line without a checkpoint, metres
    int checkpoints = 0;
};

double flatDist(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Index of the segment start and distance along the line of the place on `path` nearest to
// `p` (on a segment, not only at its points: a long straight has few of them).
std::pair<std::size_t, double> along(const std::vector<Vec3>& path, Vec3 p) {
    double best = 1e18, at = 0, run = 0;
    std::size_t bi = 0;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const Vec3 a = path[i], b = path[i + 1];
        const double len = flatDist(a, b);
        double u = 0;
        if (len > 1e-6)
            u = std::clamp(((p.x - a.x) * (b.x - a.x) + (p.z - a.z) * (b.z - a.z)) / (len * len), 0.0, 1.0);
        const Vec3 q{static_cast<float>(a.x + (b.x - a.x) * u), static_cast<float>(a.y + (b.y - a.y) * u),
                     static_cast<float>(a.z + (b.z - a.z) * u)};
        const double d = flatDist(q, p) + std::abs(q.y - p.y) * 0.5;
        if (d < best) best = d, bi = i, at = run + len * u;
        run += len;
    }
    return {bi, at};
}

LineFigures lineFigures(const LevelData& level) {
    LineFigures f;
    const auto& path = level.path;
    const LevelVolume* finish = level.finish();
    const double finishAt = finish ? along(path, finish->pose.position).second : 0;
    f.length = finishAt;
    // Headings of the flat segments; a segment that climbs steeply (into a loop's top) is not
    // a turn on the ground.
    std::vector<double> heads;
    double run = 0;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const Vec3 a = path[i - 1], b = path[i];
        const double flat = flatDist(a, b);
        run += flat;
        if (run > finishAt + 1) break;
        if (flat < 0.5 || std::abs(b.y - a.y) > 4.0) {
            heads.push_back(std::nan(""));
            continue;
        }
        heads.push_back(std::atan2(b.x - a.x, b.z - a.z));
    }
    for (std::size_t i = 1; i < heads.size(); ++i) {
        if (std::isnan(heads[i]) || std::isnan(heads[i - 1])) continue;
        double d = heads[i] - heads[i - 1];
        while (d > kPi)
            d -= 2 * kPi;
        while (d < -kPi)
            d += 2 * kPi;
        f.turning += std::abs(d) * 180 / kPi;
    }
    std::vector<double> marks{0, finishAt};
    for (const auto& v : level.volumes)
        if (v.tag == tags::SavePoint) {
            marks.push_back(along(path, v.pose.position).second);
            ++f.checkpoints;
        }
    std::sort(marks.begin(), marks.end());
    for (std::size_t i = 1; i < marks.size(); ++i)
        if (marks[i] <= finishAt + 1) f.worstGap = std::max(f.worstGap, marks[i] - marks[i - 1]);
    return f;
}

// Where the fall run falls: the set-piece (a jump, loop, pipe, bank or moving piece) whose
// place on the line is nearest the middle of the race.
std::optional<Vec3> middleSetPiece(const LevelData& level) {
    const LevelVolume* finish = level.finish();
    if (!finish) return std::nullopt;
    const double half = along(level.path, finish->pose.position).second / 2;
    std::optional<Vec3> best;
    double bestOff = 1e18;
    using K = LevelPiece::Kind;
    for (const auto& p : level.pieces) {
        if (p.kind == K::Box || p.kind == K::Ramp || p.kind == K::Cylinder || p.kind == K::Ring ||
            p.kind == K::QuarterPipe)
            continue;
        const auto [i, at] = along(level.path, p.pose.position);
        if (flatDist(level.path[i], p.pose.position) > 12) continue; // beside the line
        if (std::abs(at - half) < bestOff) bestOff = std::abs(at - half), best = p.pose.position;
    }
    return best;
}

// The car the autoplay drives on level k of a mode: it plays Ramps then Stunts in order, buys
// the cheapest car it can pay for after each first clear and drives the dearest it owns.
int autoplayCar(const std::vector<CarEntry>& cars, int mode, int k) {
    long long coins = 0;
    std::set<int> owned{0};
    for (int played = 0; played < mode * kLevelsPerMode + k; ++played) {
        coins += GameOverScript::kFirstClearCoins;
        int buy = -1;
        for (int i = 0; i < static_cast<int>(cars.size()); ++i)
            if (!owned.count(i) && cars[static_cast<std::size_t>(i)].price <= coins &&
                (buy < 0 ||
                 cars[static_cast<std::size_t>(i)].price < cars[static_cast<std::size_t>(buy)].price))
                buy = i;
        if (buy >= 0) owned.insert(buy), coins -= cars[static_cast<std::size_t>(buy)].price;
    }
    int best = 0;
    for (int i : owned)
        if (cars[static_cast<std::size_t>(i)].price > cars[static_cast<std::size_t>(best)].price) best = i;
    return best;
}

int carByPrice(const std::vector<CarEntry>& cars, bool dearest) {
    int best = 0;
    for (std::size_t i = 1; i < cars.size(); ++i) {
        const bool better = dearest ? cars[i].price > cars[static_cast<std::size_t>(best)].price
                                    : cars[i].price < cars[static_cast<std::size_t>(best)].price;
        if (better) best = static_cast<int>(i);
    }
    return best;
}

class ArrivalWatch : public Script {
public:
    double* arrived = nullptr;

private:
    void onTriggerEnter(GameObject& volume) override {
        if (arrived && *arrived < 0 && volume.compareTag(tags::FinishPlace))
            *arrived = engine().timeSinceLevelLoad();
    }
};

bool gAlone = false; // --alone: the rivals are taken off the course
constexpr int kSkillSeeds = 5;

Race race(const LevelData& level, int car, Drive drive, bool skipIntro = false, float skill = 1.0f,
          std::uint64_t seed = 1) {
    Race r;
    r.countdown = level.minutes * 60.0 + level.seconds;
    MemoryStore store;
    store.setInt(keys::GameMode, level.mode);
    store.setInt(keys::LevelSelected, level.index);
    store.setInt(keys::SelectedCar, car);
    HostOptions options;
    options.autopilot = drive != Drive::Gas;
    options.autopilotSkill = skill;
    options.seed = seed;
    options.drawn = false;
    GameHost host(store, options);
    Engine& e = host.engine();
    host.startAt(scenes::GamePlay);
    e.frame(Engine::kFixedDeltaTime);

    GameObject* player = e.findWithTag(tags::Player);
    if (!player) return r;
    auto* pvc = player->get<VehicleController>();
    std::vector<GameObject*> rivals;
    for (auto tag : {tags::AIPlayer1, tags::AIPlayer2, tags::AIPlayer})
        for (GameObject* c : e.findAllWithTag(tag))
            if (c->activeInHierarchy()) {
                if (gAlone)
                    c->setActive(false);
                else if (tag != tags::AIPlayer)
                    rivals.push_back(c);
            }
    std::vector<double> arrived(1 + rivals.size(), -1.0);
    player->add<ArrivalWatch>().arrived = &arrived[0];
    for (std::size_t i = 0; i < rivals.size(); ++i)
        rivals[i]->add<ArrivalWatch>().arrived = &arrived[i + 1];

    const std::optional<Vec3> fallAt = drive == Drive::Fall ? middleSetPiece(level) : std::nullopt;
    bool fallen = false;
    const LevelVolume* pit = nullptr;
    for (const auto& v : level.volumes)
        if (v.tag == tags::GameOver) pit = &v;
    const LevelVolume* finish = level.finish();

    // Where each rival last was on the course (above the fall zone).
    std::vector<Vec3> lastOnCourse(rivals.size());
    std::vector<Vec3> hazards;
    for (const auto& p : level.pieces)
        if (p.kind == LevelPiece::Kind::Hammer || p.kind == LevelPiece::Kind::Slider)
            hazards.push_back(p.pose.position);
    std::vector<double> nearest(hazards.size(), 1e9);
    r.passes.assign(hazards.size(), -1);
    double airStart = -1;
    Vec3 last = player->position();
    bool airSpoilt = false;
    std::vector<bool> touching(rivals.size() * (rivals.size() + 1), false);
    std::vector<float> lastStretchTop(rivals.size(), 0), lastStretchLow(rivals.size(), 1e9);
    Button* gas = nullptr;
    const auto t0 = std::chrono::steady_clock::now();
    const int maxFrames = static_cast<int>((r.countdown + 5) * 60);
    // After the player's finish the race goes on a while, for the rivals' arrivals (the lead).
    auto done = [&] {
        if (arrived[0] < 0) return false;
        if (e.timeSinceLevelLoad() > arrived[0] + 20) return true;
        return std::all_of(arrived.begin(), arrived.end(), [](double t) { return t >= 0; });
    };
    for (int f = 0; f < maxFrames + 20 * 60 && e.sceneName() == scenes::GamePlay && !done(); ++f) {
        if (skipIntro && f == 60)
            if (Button* b = findButton(e, "skip_button")) b->click();
        // The results screen would replace the level 3 s after a rival's finish: the race goes
        // on until the player is in.
        if (GamePlayScript* gp = GamePlayScript::gps.get()) gp->cancelInvoke("Gameoverscene");
        e.frame(Engine::kFixedDeltaTime);
        if (e.sceneName() != scenes::GamePlay) break; // time up: the level and its cars are gone
        const double now = e.timeSinceLevelLoad();
        startingGame* intro = startingGame::startgame.get();
        if (r.go < 0 && intro && intro->controller_UI && intro->controller_UI->activeInHierarchy()) {
            r.go = now;
            if (drive == Drive::Gas && (gas = findButton(e, "Accelerator"))) gas->press();
            if (drive == Drive::Safe && level.opponent(tags::AIPlayer1) &&
                !level.opponent(tags::AIPlayer1)->path.empty())
                if (auto* d = player->get<AIDriver>()) {
                    d->waypoints = level.opponent(tags::AIPlayer1)->path;
                    d->driveOnFromHere();
                }
        }
        const Vec3 p = player->position();
        if (const char* trace = std::getenv("TRACE_LEVEL");
            trace && std::atoi(trace) > 0 && f % std::atoi(trace) == 0) {
            std::printf("t %.1f player %.0f %.0f %.0f %.0f km/h wheels %d", now, p.x, p.y, p.z,
                        pvc ? pvc->speed() : 0.0f, pvc ? pvc->wheelsOnGround() : 0);
            for (auto* rv : rivals)
                std::printf(" | rival %.0f %.0f %.0f", rv->position().x, rv->position().y, rv->position().z);
            std::printf("\n");
        }
        // A jump of more than 20 m in a frame is the car put back at a checkpoint.
        if (flatDist(p, last) > 20 || std::abs(p.y - last.y) > 20) {
            ++r.falls;
            airSpoilt = true;
        }
        last = p;
        if (r.go >= 0 && pvc) {
            if (pvc->wheelsOnGround() == 0) {
                if (airStart < 0) airStart = now, airSpoilt = false;
            } else if (airStart >= 0) {
                if (!airSpoilt) r.longestAir = std::max(r.longestAir, now - airStart);
                airStart = -1;
            }
        }
        if (r.go >= 0)
            for (std::size_t h = 0; h < hazards.size(); ++h)
                if (const double d = flatDist(p, hazards[h]); d < nearest[h] && d < 6) {
                    nearest[h] = d;
                    r.passes[h] = now;
                }
        if (fallAt && !fallen && pit && flatDist(p, *fallAt) < 8) {
            fallen = true;
            player->setPosition({p.x, pit->pose.position.y, p.z});
        }
        for (std::size_t i = 0; i < rivals.size(); ++i) {
            auto* vc = rivals[i]->get<VehicleController>();
            if (!vc) continue;
            if (!pit || rivals[i]->position().y > pit->pose.position.y + pit->size.y / 2 + 2)
                if (vc->wheelsOnGround() > 0) lastOnCourse[i] = rivals[i]->position();
            if (vc->boostInput > 0) r.rivalBoosted = true;
            // Pushes: this rival's nose within a car's length of another car, closing in.
            std::vector<GameObject*> others{player};
            for (auto* o : rivals)
                if (o != rivals[i]) others.push_back(o);
            for (std::size_t j = 0; j < others.size(); ++j) {
                const Vec3 d = others[j]->position() - rivals[i]->position();
                const bool close =
                    std::hypot(d.x, d.z) < 4.6 && std::abs(d.y) < 2 &&
                    std::abs(rivals[i]->forward().x * d.z - rivals[i]->forward().z * d.x) < 2.0 &&
                    rivals[i]->forward().x * d.x + rivals[i]->forward().z * d.z > 0;
                const std::size_t slot = i * (rivals.size() + 1) + j;
                if (close && !touching[slot]) ++r.pushes;
                touching[slot] = close;
            }
            // Braking before the finish: the rival slows by more than 10 km/h over the last 60 m.
            if (finish && arrived[i + 1] < 0) {
                const double left = flatDist(rivals[i]->position(), finish->pose.position);
                if (left <= 60) {
                    if (lastStretchTop[i] <= 0) lastStretchTop[i] = std::max(1.0f, vc->speed());
                    lastStretchLow[i] = std::min(lastStretchLow[i], vc->speed());
                }
            }
        }
    }
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.simulated = e.time();
    r.player = arrived[0];
    if (e.sceneName() == scenes::GamePlay) {
        r.last = player->position();
        if (auto* d = player->get<AIDriver>()) r.recoveries = d->recoveries();
    }
    for (std::size_t i = 1; i < arrived.size(); ++i)
        if (arrived[i] >= 0 && (r.rival < 0 || arrived[i] < r.rival)) r.rival = arrived[i];
    r.finished = r.player >= 0 && r.player < r.countdown;
    r.won = r.finished && (r.rival < 0 || r.player < r.rival);
    for (std::size_t i = 0; i < rivals.size(); ++i)
        if (arrived[i + 1] < 0) r.rivalsLost.push_back(lastOnCourse[i]);
    for (std::size_t i = 0; i < rivals.size(); ++i)
        if (lastStretchTop[i] > 0 && lastStretchLow[i] < lastStretchTop[i] - 10) r.rivalBraked = true;
    return r;
}

double median(std::vector<double> v) {
    if (v.empty()) return std::nan("");
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double lead(const Race& r) {
    // A rival that never arrived is left the whole rest of the countdown behind.
    if (r.player < 0) return std::nan("");
    return (r.rival < 0 ? r.countdown : r.rival) - r.player;
}

int run(int argc, char** argv) {
    std::set<std::string> only;
    bool quick = false;
    std::string passesFile; // --passes FILE: when the autopilot went by each hazard, for the generator
    std::string jsonFile;   // --json FILE: the clean runs' figures per level, for tools/tune_rivals.py
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--only" && i + 1 < argc) {
            std::string list = argv[++i];
            std::size_t s = 0;
            while (s <= list.size()) {
                const std::size_t c = list.find(',', s);
                only.insert(list.substr(s, c == std::string::npos ? std::string::npos : c - s));
                if (c == std::string::npos) break;
                s = c + 1;
            }
        } else if (a == "--passes" && i + 1 < argc) {
            passesFile = argv[++i];
        } else if (a == "--json" && i + 1 < argc) {
            jsonFile = argv[++i];
        } else if (a == "--alone") {
            gAlone = true;
        } else if (a == "--quick") {
            quick = true;
        } else {
            std::fprintf(stderr, "level_report: unknown option '%s' (--only STEMS, --quick, --alone)\n",
                         a.c_str());
            return 2;
        }
    }
    const LevelSet set = loadLevelSet(contentDir() / "levels");
    for (const auto& err : set.errors)
        std::fprintf(stderr, "%s\n", err.c_str());
    const auto cars = loadCars(defaultCarsPath());
    const int cheapest = carByPrice(cars, false);
    if (!passesFile.empty()) {
        // For each level, per hammer and slider in the file's order: the seconds after GO at
        // which the clean autopilot in the cheapest and in the dearest car went by it, and
        // when GO came in each run (seconds since the level loaded).
        std::FILE* out = std::fopen(passesFile.c_str(), "w");
        if (!out) {
            std::fprintf(stderr, "level_report: cannot write %s\n", passesFile.c_str());
            return 1;
        }
        std::fprintf(out, "{");
        bool first = true;
        for (int mode = 0; mode < 2; ++mode)
            for (int k = 0; k < kLevelsPerMode; ++k) {
                const auto& level = set.modes[static_cast<std::size_t>(mode)][static_cast<std::size_t>(k)];
                char stem[32];
                std::snprintf(stem, sizeof stem, "%s_%02d", mode == 0 ? "ramps" : "stunts", k);
                if (!level || (!only.empty() && !only.count(stem))) continue;
                const Race a = race(*level, cheapest, Drive::Clean);
                const Race b = race(*level, carByPrice(cars, true), Drive::Clean);
                if (a.passes.empty()) continue;
                std::fprintf(out, "%s\n  \"%s\": [", first ? "" : ",", stem);
                first = false;
                for (std::size_t h = 0; h < a.passes.size(); ++h)
                    std::fprintf(out, "%s[%.3f, %.3f, %.3f, %.3f]", h ? ", " : "", a.passes[h], b.passes[h],
                                 a.go, b.go);
                std::fprintf(out, "]");
                std::printf("%s: %zu hazards\n", stem, a.passes.size());
            }
        std::fprintf(out, "\n}\n");
        std::fclose(out);
        return 0;
    }

    struct Row {
        std::string stem;
        int mode, k;
        Race clean, owned, gas, fall, safe;
        LineFigures line;
        bool split = false;
        int skilledWins = 0; // of kSkillSeeds races at skill 0.6
        Race fastAlone;      // the racing line without rivals, beside `safe`
    };
    std::vector<Row> rows;
    double wall = 0, simulated = 0;
    std::printf(
        "%-10s %5s %5s %4s | %-5s %6s %5s %5s %4s | %-5s %6s | %-3s | %-4s | %-6s | %5s %3s %5s | %s\n",
        "level", "turn", "cpGap", "cps", "clean", "lead", "race", "air", "GO%", "owned", "lead", "gas",
        "fall", "split", "boost", "psh", "brake", "sk0.6");
    for (int mode = 0; mode < 2; ++mode)
        for (int k = 0; k < kLevelsPerMode; ++k) {
            const auto& level = set.modes[static_cast<std::size_t>(mode)][static_cast<std::size_t>(k)];
            char stem[32];
            std::snprintf(stem, sizeof stem, "%s_%02d", mode == 0 ? "ramps" : "stunts", k);
            if (!level || (!only.empty() && !only.count(stem))) continue;
            Row row{stem, mode, k, {}, {}, {}, {}, {}, lineFigures(*level), false, 0, {}};
            row.clean = race(*level, cheapest, Drive::Clean);
            const auto* o1 = level->opponent(tags::AIPlayer1);
            row.split = o1 && !o1->path.empty() && [&] {
                // A split route: somewhere the rivals' line runs far from the racing line.
                for (const Vec3& q : o1->path) {
                    double best = 1e18;
                    for (const Vec3& p : level->path)
                        best = std::min(best, flatDist(p, q));
                    if (best > 10) return true;
                }
                return false;
            }();
            if (!quick) {
                row.owned = race(*level, autoplayCar(cars, mode, k), Drive::Clean);
                row.gas = race(*level, cheapest, Drive::Gas);
                row.fall = race(*level, cheapest, Drive::Fall);
                if (row.split) {
                    // The two ways compared on the course alone: rivals in the way would blur it.
                    const bool was = gAlone;
                    gAlone = true;
                    row.safe = race(*level, cheapest, Drive::Safe);
                    row.fastAlone = race(*level, cheapest, Drive::Clean);
                    gAlone = was;
                }
                for (int seed = 1; seed <= kSkillSeeds; ++seed) {
                    const Race h =
                        race(*level, cheapest, Drive::Clean, false, 0.6f, static_cast<std::uint64_t>(seed));
                    row.skilledWins += h.won;
                    wall += h.wall, simulated += h.simulated;
                }
            }
            for (const Race* r : {&row.clean, &row.owned, &row.gas, &row.fall, &row.safe})
                wall += r->wall, simulated += r->simulated;
            const Race& c = row.clean;
            char split[16] = "-";
            if (row.split && row.safe.player > 0 && row.fastAlone.player > 0)
                std::snprintf(split, sizeof split, "%+.1f", row.safe.player - row.fastAlone.player);
            std::printf("%-10s %5.0f %5.0f %4d | %-5s %6.1f %5.1f %5.1f %3.0f%% | %-5s %6.1f | %-3s | %-4s | "
                        "%-6s | %5s "
                        "%3d %5s | %d/%d\n",
                        stem, row.line.turning, row.line.worstGap, row.line.checkpoints,
                        c.won ? "win" : "LOSE", lead(c), c.player - c.go, c.longestAir,
                        100 * (c.countdown - c.go) / c.countdown,
                        quick           ? ""
                        : row.owned.won ? "win"
                                        : "LOSE",
                        quick ? 0.0 : lead(row.owned),
                        quick         ? ""
                        : row.gas.won ? "WIN"
                                      : "no",
                        quick          ? ""
                        : row.fall.won ? "win"
                                       : "lose",
                        split, c.rivalBoosted ? "yes" : "no", c.pushes, c.rivalBraked ? "YES" : "no",
                        row.skilledWins, quick ? 0 : kSkillSeeds);
            for (const Vec3& q : c.rivalsLost)
                std::printf("    %s: a rival never arrived; last on its wheels at %.0f %.0f %.0f\n", stem,
                            q.x, q.y, q.z);
            if (!c.won || c.recoveries)
                std::printf("    %s: the player ends at %.0f %.0f %.0f after %d falls and %d recoveries\n",
                            stem, c.last.x, c.last.y, c.last.z, c.falls, c.recoveries);
            std::fflush(stdout);
            rows.push_back(row);
        }

    if (!jsonFile.empty()) {
        if (std::FILE* out = std::fopen(jsonFile.c_str(), "w")) {
            std::fprintf(out, "{");
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const Race& c = rows[i].clean;
                std::fprintf(
                    out,
                    "%s\n  \"%s\": {\"won\": %s, \"player\": %.3f, \"rival\": %.3f, \"go\": %.3f, "
                    "\"ownedLead\": %.3f}",
                    i ? "," : "", rows[i].stem.c_str(), c.won ? "true" : "false", c.player, c.rival, c.go,
                    quick || rows[i].owned.rival < 0 || rows[i].owned.player < 0 ? -99.0
                                                                                 : lead(rows[i].owned));
            }
            std::fprintf(out, "\n}\n");
            std::fclose(out);
        } else {
            std::fprintf(stderr, "level_report: cannot write %s\n", jsonFile.c_str());
            return 1;
        }
    }

    // ---- summary
    int gasWins = 0, turning180 = 0, cleanWins = 0, fallWins = 0, fallCount = 0, splits = 0, boosts = 0;
    int braked = 0, pushes = 0, raced = 0, goLate = 0, airShort = 0;
    std::vector<double> leadCheap, leadOwned, early, late;
    int skilledEarly = 0, skilledLate = 0, earlyN = 0, lateN = 0;
    for (const Row& r : rows) {
        gasWins += r.gas.won;
        turning180 += r.line.turning >= 180;
        cleanWins += r.clean.won;
        if (r.split && r.safe.player > 0 && r.clean.player > 0 && r.safe.player - r.clean.player >= 1)
            ++splits;
        const double t = r.clean.player - r.clean.go;
        if (r.k <= 4) early.push_back(t), skilledEarly += r.skilledWins, earlyN += kSkillSeeds;
        if (r.k >= 15) late.push_back(t), skilledLate += r.skilledWins, lateN += kSkillSeeds;
        if ((r.clean.countdown - r.clean.go) / r.clean.countdown < 0.6) ++goLate;
        if (r.k >= 5 && r.clean.longestAir < 2.0) ++airShort;
        if (r.clean.rival >= 0 || r.clean.pushes || r.clean.rivalBoosted) {
            ++raced;
            boosts += r.clean.rivalBoosted;
            pushes += r.clean.pushes;
            braked += r.clean.rivalBraked;
        }
        if (r.k >= 3) {
            if (r.clean.rival >= 0) leadCheap.push_back(lead(r.clean));
            if (r.owned.rival >= 0) leadOwned.push_back(lead(r.owned));
            if (r.fall.player >= 0 || r.fall.rival >= 0) ++fallCount, fallWins += r.fall.won;
        }
    }
    const int n = static_cast<int>(rows.size());
    std::printf("\nsummary over %d levels\n", n);
    std::printf("  clean autopilot, cheapest car: wins %d of %d; median lead L3-19 %.2f s\n", cleanWins, n,
                median(leadCheap));
    if (!quick) {
        std::printf("  clean autopilot, the autoplay's car: median lead L3-19 %.2f s\n", median(leadOwned));
        std::printf("  gas only (no steering) wins %d of %d\n", gasWins, n);
        std::printf("  one fall at a set-piece mid-race still wins %d of %d levels 3-19 (%.0f%%)\n", fallWins,
                    fallCount, fallCount ? 100.0 * fallWins / fallCount : 0.0);
        std::printf("  split routes whose fast way is >= 1 s quicker: %d\n", splits);
        std::printf("  skill 0.6, five seeds: wins %d of %d races on L0-4, %d of %d on L15-19\n",
                    skilledEarly, earlyN, skilledLate, lateN);
    }
    std::printf("  racing lines turning >= 180 deg: %d of %d\n", turning180, n);
    std::printf("  median race time L0-4 %.1f s, L15-19 %.1f s\n", median(early), median(late));
    std::printf("  GO with < 60%% of the countdown left: %d levels; L5+ with less than 2 s of air: %d\n",
                goLate, airShort);
    std::printf("  rivals: boosted in %d of %d races, %.2f pushes per race, braked before the finish in %d\n",
                boosts, raced, raced ? double(pushes) / raced : 0.0, braked);
    std::printf("  throughput %.0f simulated s per wall s\n", wall > 0 ? simulated / wall : 0.0);
    return 0;
}

} // namespace
} // namespace ht

int main(int argc, char** argv) {
    return ht::run(argc, argv);
}
