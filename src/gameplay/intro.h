#pragma once
// The level intro: three camera shots with a black screen between them, then the countdown.
// startingGame runs the shots, the black screen's "idle" animation hands control back through
// blackscreenscript::blackloading(), and a chain of countdownscript objects counts down; the
// last of them sets the race going.
#include "platform/core/engine.h"
#include "platform/core/weak.h"

namespace ht {

class Image;

class startingGame : public Script {
public:
    GameObject* Cam1 = nullptr;
    GameObject* Cam2 = nullptr;
    GameObject* Cam3 = nullptr;
    GameObject* one = nullptr;  // the first countdown object
    Image* blackscrn = nullptr; // its object also carries the black screen's Animator
    GameObject* controller_UI = nullptr;
    GameObject* DashBoard = nullptr;
    GameObject* skip_btn = nullptr;
    bool skptrigger = false;

    // 0 shot 1, 1 shot 2, 2 shot 3, 3 countdown under way.
    static int sceneno;
    static Weak<startingGame> startgame;

    void cam2enable();
    void changecam();
    void displayUIenable();
    void skip_button();

private:
    void onStart() override;
    void playBlackScreen(const char* state);
    // Only the camera of shot `no` (0..2) shown; none for 3.
    void showShot(int no);
    // The shots end (by their last black screen or a skip) and the first count is shown.
    void startCountdown();
};

class blackscreenscript : public Script {
public:
    // Called by the black screen's "idle" animation when it is done.
    void blackloading();
};

class countdownscript : public Script {
public:
    GameObject* nextobject = nullptr; // none on the last countdown object

    void testnum();
    void NextCheck();
};

// Beside a countdownscript: each time its object is shown, calls testnum() once `seconds`
// have passed (how long the number stays on screen).
class CountdownClock : public Script {
public:
    float seconds = 1.0f;

private:
    void onShown() override;
};

} // namespace ht
