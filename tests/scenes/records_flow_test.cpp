// Best times through the real scenes: a race is recorded, settled on the results screen,
// replayed pose for pose and driven again as a ghost that touches nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "gameplay/gameplay_script.h"
#include "gameplay/level_file.h"
#include "gameplay/medals.h"
#include "gameplay/replay_director.h"
#include "gameplay/run_recorder.h"
#include "gameplay/run_recording.h"
#include "menu_scenes_fixture.h"
#include "menus/button_names.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/ui/widgets.h"
#include "results/race_results.h"
#include "scenes/gameplay_scene.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace ht {
namespace {

namespace results = buttons::results;
namespace replay = buttons::replay;

// The game with the autopilot driving, on Ramps level 1 (index 0), whose autopilot finishes
// first.
struct Race {
    // The host gets this store by reference and the records by pointer. Both are declared before
    // it, so they are destroyed after it.
    MemoryStore store;
    MemoryRecordStore records;
    std::unique_ptr<GameHost> host;
    Engine* e = nullptr;
    std::vector<std::string> log;

    Race() {
        HostOptions o;
        o.ads = AdsMode::None;
        o.adsSettings = test::quickAds();
        o.autopilot = true;
        o.records = &records;
        host = std::make_unique<GameHost>(store, o);
        e = &host->engine();
        // A fixed clock makes the date saved with a record predictable: the first test expects
        // exactly this moment as text.
        device(*e).setUtcNow({2026, 6, 15, 10, 0, 0});
        // Debug lines are kept so that a test can look for the reason a replay or a ghost was
        // refused.
        e->debugLog().setSink([this](std::string_view line) { log.emplace_back(line); });
        store.setInt(keys::GameMode, 0);
        store.setInt(keys::LevelSelected, 0);
    }
    // The text is worked out once per process, by the first Race that asks, and later Races reuse
    // it. It is the key under which records of this course are offered and looked up.
    [[nodiscard]] const std::string& hash() const {
        static const std::string h = hashText(gameLevels(*e).modes[0][0]->contentHash);
        return h;
    }
    // The first live object of that name, or null. Inactive objects count as well, so a test can
    // hold a panel or label before it is shown; visible() is the one that asks about activity.
    GameObject* object(std::string_view name) const {
        for (GameObject* o : e->allObjects())
            if (o->name() == name && !o->destroyed()) return o;
        return nullptr;
    }
    // Null when the scene has no such component, which is how the tests tell that a recorder or a
    // ghost is absent.
    template <class T> T* first() const {
        auto all = e->findComponents<T>(false);
        return all.empty() ? nullptr : all.front();
    }
    // False when the button is missing as well as when its click is refused, so one assertion
    // covers both.
    bool press(std::string_view name) {
        Button* b = findButton(*e, name);
        return b && b->click();
    }
    // Frames until `done` or the limit (game seconds).
    template <class Pred> bool until(Pred done, float seconds) {
        // The limit becomes a count of frames at 60 a second: 200 s allows 12000. The condition is
        // tested before each frame, so one that already holds costs no frame, and once more after
        // the last.
        for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
            if (done()) return true;
            e->frame(Engine::kFixedDeltaTime);
        }
        return done();
    }
    // The name alone is not enough: while a load is pending, the scene still named here is about
    // to be replaced.
    bool inScene(std::string_view name) const { return e->sceneName() == name && !e->sceneLoadPending(); }
    // From the level's load to the results screen's first frame.
    void raceToResults() {
        host->startAt(scenes::GamePlay);
        // On a timeout this leaves only the helper; the calling test carries on with its own
        // assertions.
        ASSERT_TRUE(until([&] { return inScene(scenes::GameOver); }, 200)) << "the level did not end";
        e->frame(Engine::kFixedDeltaTime);
    }
    std::string text(std::string_view name) const {
        GameObject* o = object(name);
        const Text* t = o ? o->get<Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    bool visible(std::string_view name) const {
        GameObject* o = object(name);
        return o && o->activeInHierarchy();
    }
};

// Compares position by position, so the same entries in another order count as different. The
// tests use it to show that the store is unchanged since a snapshot.
bool sameEntries(const std::vector<StoredEntry>& a, const std::vector<StoredEntry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key || a[i].value != b[i].value) return false;
    return true;
}

TEST(RecordsFlow, ARaceIsRecordedSettledWithItsPaymentAndReplayedPoseForPose) {
    Race r;
    r.raceToResults();
    ASSERT_EQ(r.store.getInt(keys::GameStatus), kOutcomeComplete);

    // The run the level handed over, and the record the results screen kept.
    ASSERT_TRUE(r.host->runs().last);
    const FinishedRun& last = *r.host->runs().last;
    ASSERT_TRUE(last.finishSteps);
    const DecodedRun decoded = decodeRun(last.recording);
    ASSERT_TRUE(decoded.run) << decoded.error;
    const RunRecording& run = *decoded.run;
    EXPECT_EQ(run.finishFrame, *last.finishSteps);
    EXPECT_EQ(run.carCount, 3) << "the player and both opponents";
    const auto best = r.records.best(0, 0, r.hash());
    ASSERT_TRUE(best);
    EXPECT_EQ(best->steps, *last.finishSteps);
    EXPECT_EQ(best->setAt, "2026-06-15 10:00:00");
    // The first clear, and the bonus of each medal the time won (the first medals of the level).
    const int paid = 7000 + medalBonus(Medal::None, medalOfNumber(best->medal));
    EXPECT_EQ(r.store.getInt(keys::TotalCoins), paid);
    EXPECT_EQ(r.store.getInt(keys::medalPaid(0, 0)), best->medal);
    EXPECT_EQ(r.store.getInt("HighestLevel0"), 1);

    // The results tell the race.
    EXPECT_EQ(r.text("RaceValuePLACE"), "1st");
    EXPECT_EQ(r.text("RaceValueTIME"), formatRaceTime(best->steps));
    EXPECT_EQ(r.text("RaceValueBEST"), formatRaceTime(best->steps));
    EXPECT_TRUE(r.visible("NewBestBadge"));
    EXPECT_TRUE(r.visible(results::Replay));
    r.until([&] { return !r.first<RaceResults>()->counting(); }, 5);
    EXPECT_EQ(r.text("RaceValueCOINS"), "+" + std::to_string(paid));

    // The replay: the recorded poses, exactly, at 1x; a quarter step per step at 0.25x.
    const auto before = r.store.entries();
    ASSERT_TRUE(r.press(results::Replay));
    ASSERT_TRUE(r.until([&] { return r.inScene(scenes::GamePlay); }, 1));
    r.e->frame(Engine::kFixedDeltaTime);
    auto* director = r.first<ReplayDirector>();
    ASSERT_TRUE(director);
    EXPECT_FALSE(r.first<RunRecorder>()) << "a replay records nothing";
    EXPECT_FALSE(r.object("GhostCar"));
    GameObject* puppet = r.object("ReplayCar0");
    ASSERT_TRUE(puppet);
    for (int f = 0; f < 240; ++f) {
        const int frame = static_cast<int>(director->cursor());
        ASSERT_EQ(static_cast<double>(frame), director->cursor());
        for (int c = 0; c < run.carCount; ++c) {
            GameObject* car = r.object("ReplayCar" + std::to_string(c));
            ASSERT_TRUE(car);
            // Shown where it was recorded: quantised again, the shown pose is the stored one.
            const QuantPose& stored = run.pose(frame, c);
            EXPECT_EQ(car->position(), stored.position()) << "frame " << frame << " car " << c;
            EXPECT_EQ(quantisePose(car->position(), car->rotation(), &stored), stored)
                << "frame " << frame << " car " << c;
        }
        r.e->frame(Engine::kFixedDeltaTime);
    }
    ASSERT_TRUE(r.press(replay::Slow));
    const double at = director->cursor();
    r.e->runFrames(8);
    EXPECT_DOUBLE_EQ(director->cursor(), at + 2.0);
    ASSERT_TRUE(r.press(replay::Pause));
    r.e->runFrames(8);
    EXPECT_DOUBLE_EQ(director->cursor(), at + 2.0);
    ASSERT_TRUE(r.press(replay::Fast));
    r.e->runFrames(4);
    EXPECT_DOUBLE_EQ(director->cursor(), at + 10.0);
    // The finish: the orbit camera.
    r.until([&] { return director->shot() == ReplayDirector::Shot::FinishOrbit; }, 60);
    EXPECT_GE(director->cursor(), run.finishFrame);

    // Back: the same results, nothing paid again, nothing written.
    ASSERT_TRUE(r.press(replay::Back));
    ASSERT_TRUE(r.until([&] { return r.inScene(scenes::GameOver); }, 1));
    r.e->runFrames(2);
    EXPECT_TRUE(sameEntries(r.store.entries(), before));
    EXPECT_TRUE(r.visible("LevelCompletePanel"));
    EXPECT_TRUE(r.visible("NewBestBadge"));
    EXPECT_EQ(r.text("RaceValueCOINS"), "+" + std::to_string(paid));
    EXPECT_EQ(r.text("CoinsLabel"), std::to_string(paid));
    EXPECT_EQ(r.records.all().size(), 1u);
}

// A replay never shows a run on a course it was not driven on: the level chosen has changed
// since (an edited save): back to the results at once, with a line.
TEST(RecordsFlow, AReplayOfAnotherLevelGoesStraightBackToTheResults) {
    Race r;
    r.raceToResults();
    // The last run belongs to level index 0, so choosing index 1 makes the two disagree. The
    // snapshot is taken after this write, which therefore doesn't count as a change.
    r.store.setInt(keys::LevelSelected, 1);
    const auto before = r.store.entries();
    ASSERT_TRUE(r.press(results::Replay));
    // The results screen is already the current scene when Replay is pressed. Since inScene also
    // refuses a pending load, a load queued by the press has to finish before this holds.
    ASSERT_TRUE(r.until([&] { return r.inScene(scenes::GameOver); }, 1));
    r.e->runFrames(2);
    EXPECT_TRUE(sameEntries(r.store.entries(), before));
    EXPECT_TRUE(std::any_of(r.log.begin(), r.log.end(), [](const std::string& l) {
        return l.find("not on the level chosen now") != std::string::npos;
    }));
    EXPECT_TRUE(r.visible("LevelCompletePanel"));
}

// The ghost of the best run: shown from the start of the race, nothing but looks, and the race
// drives exactly as it does without it.
TEST(RecordsFlow, TheGhostDrivesTheBestRunAndTouchesNothing) {
    Race r;
    r.raceToResults();
    const std::int32_t bestSteps = r.records.best(0, 0, r.hash())->steps;

    auto playerPoseAfter = [&](bool ghosts, float raceSeconds, bool& ghostSeen) {
        r.store.setInt(keys::ghostoff, ghosts ? 0 : 1);
        r.host->startAt(scenes::GamePlay);
        auto* ghost = r.first<GhostCar>();
        ghostSeen = ghost != nullptr;
        GameObject* controls = r.object("controller_UI");
        GameObject* go = r.object("GoUI");
        if (ghost) {
            EXPECT_FALSE(ghost->body->activeSelf()) << "hidden until GO";
            EXPECT_TRUE(r.until([&] { return go->activeInHierarchy(); }, 40));
            r.e->runFrames(2);
            // At GO it stands at the start, where the player's car is: not drawn inside it.
            EXPECT_FALSE(ghost->body->activeInHierarchy()) << "not inside the player's car";
            EXPECT_EQ(ghost->frame(), 0) << "standing at the start until the race starts";
        }
        EXPECT_TRUE(r.until([&] { return controls->activeInHierarchy(); }, 40));
        if (ghost) {
            for (GameObject* o : r.e->allObjects()) {
                bool under = false;
                for (GameObject* p = o; p; p = p->parent())
                    under = under || p == &ghost->gameObject();
                if (!under) continue;
                EXPECT_FALSE(o->get<RigidBody>()) << o->name();
                EXPECT_FALSE(o->get<Collider>()) << o->name();
            }
        }
        r.e->runFrames(static_cast<int>(raceSeconds * 60));
        if (ghost) {
            EXPECT_GT(ghost->frame(), 300) << "driving since the race started";
            // Drawn only where it is clear of the player's car (the same autopilot drives the
            // same line, so here it may well be inside it still).
            const float apart =
                distance(ghost->gameObject().position(), GamePlayScript::gps->cars[0]->position());
            EXPECT_EQ(ghost->body->activeInHierarchy(), apart > GhostCar::kClearFrom) << apart << " m apart";
        }
        GameObject* car = GamePlayScript::gps->cars[0];
        return std::pair{car->position(), car->rotation()};
    };
    bool seen = false;
    const auto without = playerPoseAfter(false, 6, seen);
    EXPECT_FALSE(seen) << "ghosts switched off";
    const auto with = playerPoseAfter(true, 6, seen);
    EXPECT_TRUE(seen);
    EXPECT_EQ(with.first, without.first);
    EXPECT_EQ(with.second, without.second);

    // The ghost reaches the finish first and decides nothing; the HUD shows the best time.
    EXPECT_EQ(r.text("BestTime"), "BEST " + formatRaceTime(bestSteps));
    auto* ghost = r.first<GhostCar>();
    ASSERT_TRUE(ghost);
    r.until([&] { return GamePlayScript::gps->levelDecided(); }, 120);
    EXPECT_GE(ghost->frame(), bestSteps - 2) << "the ghost got to the finish with the player";
}

// Three stored records whose ghost must not appear: two with unreadable bytes under the right
// course, one readable but filed under another course. In each case the level must still run to
// its end.
TEST(RecordsFlow, ADamagedOrForeignRecordingOrAChangedCourseGivesNoGhost) {
    const struct {
        const char* name;
        bool sameCourse;
        // Empty means that the loop below encodes a valid recording instead.
        std::vector<std::uint8_t> recording;
        // Null when no log line is expected.
        const char* logged;
    } cases[] = {
        {"damaged", true, std::vector<std::uint8_t>{'H', 'T', 'R', 'N', 1, 3, 0, 0, 9, 9, 9},
         "ghost of Ramps level 1 is skipped"},
        {"foreign", true, std::vector<std::uint8_t>(200, 0x42), "not a Hangtime run recording"},
        {"changed course", false, {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Race r;
        std::vector<std::uint8_t> bytes = c.recording;
        const std::string course = c.sameCourse ? r.hash() : "0123456789abcdef";
        // This recording is well formed and carries the same hash as the course text it is filed
        // under, so the course is the only thing that rules it out.
        if (bytes.empty()) {
            RunRecording other;
            other.carCount = 1;
            other.levelHash = 0x0123456789abcdefull;
            other.frames.resize(100);
            bytes = encodeRun(other);
        }
        ASSERT_TRUE(r.records.offer(BestRun{0, 0, course, 700, "2026-01-01 00:00:00"}, bytes));
        r.host->startAt(scenes::GamePlay);
        r.e->runFrames(2);
        EXPECT_FALSE(r.object("GhostCar"));
        // The time doesn't depend on the recording: with damaged bytes the HUD still shows it, as
        // long as the course matches.
        EXPECT_EQ(r.object("BestTime") != nullptr, c.sameCourse)
            << "a time of another course is not this level's";
        if (c.logged) {
            EXPECT_TRUE(std::any_of(r.log.begin(), r.log.end(), [&](const std::string& l) {
                return l.find(c.logged) != std::string::npos;
            }));
        }
        // The level plays on.
        ASSERT_TRUE(r.until([&] { return r.inScene(scenes::GameOver); }, 200));
    }
}

TEST(RecordsFlow, TheLevelScreenShowsEachLevelsBestTimeOfItsCourse) {
    Race r;
    const std::string level2 = hashText(gameLevels(*r.e).modes[0][1]->contentHash);
    // The recording is left empty, since this screen needs only the time.
    ASSERT_TRUE(r.records.offer(BestRun{0, 0, r.hash(), 1234, "2026-01-01 00:00:00"}, {}));
    ASSERT_TRUE(r.records.offer(BestRun{0, 1, "0123456789abcdef", 999, "2026-01-01 00:00:00"}, {}));
    // Filed under the right hash for its own level, so only the mode keeps it off the Ramps list.
    ASSERT_TRUE(
        r.records.offer(BestRun{1, 2, hashText(gameLevels(*r.e).modes[1][2]->contentHash), 999, "x"}, {}));
    r.store.setInt("HighestLevel0", 3);
    r.host->startAt(scenes::LevelSelection);
    r.e->runFrames(1);
    EXPECT_EQ(r.text("BestTime0"), "BEST " + formatRaceTime(1234));
    EXPECT_EQ(r.text("BestTime1"), "") << "set on another course";
    EXPECT_EQ(r.text("BestTime2"), "") << "the Stunts record is not a Ramps one";
}

// The outcome panel sits in the middle alone, and shares the middle with a video offer.
TEST(RecordsFlow, TheResultsPanelIsCentredWithAndWithoutTheOffer) {
    int withOffer = 0, without = 0;
    // Whether the offer appears depends on the random seed. Eight seeds are tried, and the counts
    // at the end make sure that both layouts were really seen.
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        Race r;
        r.e->random().seed(seed);
        // The outcome is written straight into the store and no race is driven, which is why the
        // time reads "-" and there is no replay.
        r.store.setInt(keys::GameStatus, kOutcomeFailed);
        r.host->startAt(scenes::GameOver);
        r.e->runFrames(1);
        GameObject* panel = r.object("LevelFailedPanel");
        GameObject* offer = r.object("SkipLevelOffer");
        ASSERT_TRUE(panel && offer);
        const float x = panel->get<RectTransform>()->offset.x;
        if (offer->activeInHierarchy()) {
            ++withOffer;
            EXPECT_FLOAT_EQ(x, RaceResults::kPanelXBesideOffer);
            // Closing the offer brings the panel back to the middle.
            r.e->runFrames(150);
            ASSERT_TRUE(r.press(results::CloseSkipLevel));
            // Half a second for the panel to get back to the middle.
            r.e->runFrames(30);
            EXPECT_FLOAT_EQ(panel->get<RectTransform>()->offset.x, 0.0f);
        } else {
            ++without;
            EXPECT_FLOAT_EQ(x, 0.0f);
        }
        EXPECT_EQ(r.text("RaceValueTIME"), "-") << "no run was driven";
        EXPECT_FALSE(r.visible(results::Replay));
    }
    EXPECT_GT(withOffer, 0);
    EXPECT_GT(without, 0);
}

} // namespace
} // namespace ht
