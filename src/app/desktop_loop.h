#pragma once
// The window's frame loop as the player runs it: the window's events, the game frame over the
// real time since the previous one, then the swap (which keeps at most one frame in the driver
// and paces to the display). runDesktop, the window tests and the desktop benchmark all turn
// this same loop.
//
// HT_HITCH_LOG=MS writes a line to stderr for every frame that takes longer than MS
// milliseconds (50 when MS is not a number), with where its time went.
#include <chrono>
#include <functional>
#include <optional>

#include "app/desktop_door.h"

namespace ht {

class WindowLoop {
public:
    // A frame longer than this (window dragged, debugger) is counted as this long, so a stall
    // does not turn into a burst of catch-up steps.
    static constexpr float kMaxFrameSeconds = 0.1f;

    struct Hooks {
        // After the events, before the game frame; false ends the loop before drawing.
        std::function<bool()> beforeFrame;
        // After the game frame is drawn, before the swap (the picture is in the back buffer).
        std::function<void()> beforeSwap;
    };
    // Where the last frame's real time went, in seconds.
    struct Parts {
        double events = 0; // the window's events and beforeFrame
        double game = 0;   // logic, physics, scene loads
        double draw = 0;   // the 3D scene and the widgets
        double swap = 0;   // beforeSwap and the swap
        [[nodiscard]] double total() const { return events + game + draw + swap; }
    };

    explicit WindowLoop(DesktopDoor& door);

    // One frame. False once the player closed the window or beforeFrame said stop.
    bool step(const Hooks& hooks = {});

    // Real seconds between the starts of the last two frames, and what the game was given.
    [[nodiscard]] double lastFrameSeconds() const { return lastFrame_; }
    [[nodiscard]] float lastGameStep() const { return lastStep_; }
    [[nodiscard]] long long frames() const { return frames_; }
    [[nodiscard]] const Parts& lastParts() const { return parts_; }

private:
    using Clock = std::chrono::steady_clock;
    DesktopDoor& door_;
    Clock::time_point last_;
    double lastFrame_ = 0;
    float lastStep_ = 0;
    long long frames_ = 0;
    Parts parts_;
    std::optional<double> hitchLog_; // seconds
};

} // namespace ht
