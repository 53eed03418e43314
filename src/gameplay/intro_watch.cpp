#include "gameplay/intro_watch.h"

#include "gameplay/race_standings.h"
#include "platform/vehicle/ai_driver.h"

namespace ht {

namespace {
// Longer chains than this are taken to loop back on themselves.
constexpr int kMaxCountdownObjects = 32;

bool shown(const GameObject* o) {
    return o && o->activeInHierarchy();
}
} // namespace

void IntroWatch::afterFrame(const Say& say) {
    startingGame* intro = startingGame::startgame.get();
    if (!intro) return;
    if (intro != intro_.get()) {
        intro_ = intro;
        shot_ = 0;
        skipped_ = false;
        count_ = nullptr;
        raceOn_ = false;
    }

    GameObject* cams[] = {intro->Cam1, intro->Cam2, intro->Cam3};
    for (int i = 0; i < 3; ++i)
        if (shown(cams[i]) && shot_ != i + 1) {
            shot_ = i + 1;
            say("intro shot \"" + cams[i]->name() + "\"");
        }
    if (intro->skptrigger && !skipped_) {
        skipped_ = true;
        say("intro skipped");
    }

    // The countdown object on screen, and the last of the chain, which starts the race.
    GameObject* last = nullptr;
    int n = 0;
    for (GameObject* c = intro->one; c && n < kMaxCountdownObjects; ++n) {
        if (shown(c) && c != count_) {
            count_ = c;
            say("countdown \"" + c->name() + "\"");
        }
        last = c;
        auto* script = c->get<countdownscript>();
        c = script ? script->nextobject : nullptr;
    }

    if (!raceOn_ && shown(intro->controller_UI)) {
        raceOn_ = true;
        // Cars of the levels not played are listed too; only the shown ones race.
        int driving = 0;
        if (auto* list = last ? last->get<AICarsEnable>() : nullptr)
            for (GameObject* car : list->AICars)
                if (auto* d = shown(car) ? car->get<AIDriver>() : nullptr; d && d->enabled()) ++driving;
        say("race started: driving controls shown, " + std::to_string(driving) +
            (driving == 1 ? " opponent driving" : " opponents driving"));
    }
}

} // namespace ht
