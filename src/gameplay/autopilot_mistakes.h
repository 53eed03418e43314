#pragma once
// Mistakes scripted on top of the autopilot, for measuring what they cost: at a given race
// time (seconds since GO) the player's car falls off the course (put back at its checkpoint as
// any fall is), or stands on the brake over a stretch of race time.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"

namespace ht {

class AIDriver;

struct AutopilotMistake {
    enum class Kind { Fall, Brake };
    Kind kind = Kind::Fall;
    float start = 0; // race seconds
    float end = 0;   // Brake only
};

// "fall@T" or "brake@A-B" (seconds, A < B); an error line names what is wrong.
struct MistakeParse {
    std::optional<AutopilotMistake> mistake;
    std::string error;
};
[[nodiscard]] MistakeParse parseMistake(std::string_view text);

class AutopilotMistakes : public Script {
public:
    AIDriver* driver = nullptr; // the player's autopilot
    std::vector<AutopilotMistake> mistakes;

    [[nodiscard]] int fallsMade() const { return falls_; }

private:
    void onPhysicsStep() override;
    std::vector<bool> done_;
    int falls_ = 0;
};

} // namespace ht
