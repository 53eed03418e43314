#pragma once
// How far along the course a car has come, measured on the racing line (a polyline from the
// start to the finish). The line may fold over itself (a loop climbs straight up over its own
// entry, a spiral deck passes above itself), so the place of a car is followed from where it
// was: it moves on along the line's segments in order, and is looked up anew only when the car
// turns up far from where it was (put back at a checkpoint).
#include <cstddef>
#include <vector>

#include "platform/core/math.h"

namespace ht {

struct LevelData;

class CourseWay {
public:
    CourseWay() = default;
    explicit CourseWay(std::vector<Vec3> points);

    struct Place {
        float along = 0;         // metres from the line's first point (negative before it)
        float off = 0;           // metres from the line
        std::size_t segment = 0; // the segment it lies on
    };

    [[nodiscard]] bool empty() const { return points_.size() < 2; }
    [[nodiscard]] float length() const { return along_.empty() ? 0.0f : along_.back(); }

    // The nearest place anywhere on the line; where two are about as near, the later one (the
    // finish over the start of a loop is the finish).
    [[nodiscard]] Place nearest(Vec3 p) const;
    // The place of `p` going on from `last`: only the stretch just behind and ahead of it is
    // looked at, and going back costs as much as being off the line, so a car on a loop's way
    // down is not taken for one on its way up.
    [[nodiscard]] Place follow(Vec3 p, const Place& last) const;

    // A car this far off every segment near its last place was moved (put back at a
    // checkpoint): its place is looked up on the whole line.
    static constexpr float kLost = 25.0f;
    static constexpr float kBehind = 20.0f; // metres of the line looked at behind the last place
    static constexpr float kAhead = 45.0f;  // and ahead of it

private:
    [[nodiscard]] Place onSegment(Vec3 p, std::size_t i) const;
    std::vector<Vec3> points_;
    std::vector<float> along_; // metres from the first point to each point
};

// The level's racing line as cars drive it: where the line crosses a loop (its file gives the
// loop's entry, top and exit), the loop's own road is put in, so the line climbs, turns over
// and comes down where the cars do.
[[nodiscard]] std::vector<Vec3> drivenLine(const LevelData& level);

} // namespace ht
