#include "gameplay/timer_script.h"

#include "gameplay/gameplay_script.h"
#include "gameplay/test_drive.h"
#include "platform/ui/widgets.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace ht {

std::string Timer_Script::format(float minutes, float sec, float milli) {
    auto whole = [](float v) { return std::to_string(static_cast<long long>(v)); };
    return whole(minutes) + ":" + whole(sec) + ":" + whole(milli);
}

void Timer_Script::onStart() {
    engine().setTimeScale(1.0f);
    if (Sec_ == 0 && Minutes >= 1) {
        Sec_ = 60;
        Minutes -= 1;
    }
}

void Timer_Script::onPhysicsStep() {
    if (TimerOn) return;
    // Once the finish has decided the level, the clock stands: a finished level cannot run
    // out of time during the pause before the results.
    if (GamePlayScript* level = GamePlayScript::gps.get(); level && level->levelDecided()) {
        stop();
        return;
    }
    if (Milli_ < kStepsPerSecond - 1) {
        Milli_ += 1;
    } else {
        Milli_ = 0;
        Sec_ -= 1;
        // "At or below" rather than "exactly": a start of 0:0 or a fractional second would
        // otherwise step past zero and never end.
        if (Sec_ <= 0) {
            if (Minutes < 1) {
                timeUp();
                return;
            }
            Sec_ = 60;
            Minutes -= 1;
        }
    }
    refresh();
}

void Timer_Script::timeUp() {
    Sec_ = 0;
    Milli_ = 0;
    Minutes = 0;
    refresh();
    stop();
    if (GamePlayScript* level = GamePlayScript::gps.get(); level && !level->claimOutcome(kOutcomeTimeUp))
        return;
    store(engine()).setInt(keys::GameStatus, kOutcomeTimeUp);
    if (auto* drive = engine().service<TestDrive>(); drive && drive->finish(engine(), kOutcomeTimeUp)) return;
    engine().loadScene(scenes::GameOver);
}

void Timer_Script::stop() {
    TimerOn = true;
    setEnabled(false);
}

void Timer_Script::refresh() {
    if (Timerdisplay) Timerdisplay->text = format(Minutes, Sec_, Milli_);
}

void Timer_Script::Continue_afterwatchvideo() {
    if (GamePlayScript* level = GamePlayScript::gps.get(); level && level->levelDecided()) return;
    setEnabled(true);
    TimerOn = false;
    Sec_ = kContinueSeconds;
}

void Timer_Script::Continue_withGoldCoins() {
    if (GamePlayScript* level = GamePlayScript::gps.get(); level && level->levelDecided()) return;
    setEnabled(true);
    Sec_ = kContinueSeconds;
    TimerOn = false;
}

} // namespace ht
