#pragma once
// A recorded run: the pose of every car of the race (the player's first, then the opponents')
// at every physics step from the start of the race, quantised so that what is stored is what
// is played back, bit for bit.
//
// Stored form (little-endian): "HTRN", format version, car count, mode, level, the garage
// index of the player's car, frame count, finish frame, the level file's content hash, the
// payload length, the payload, and a CRC-32 of everything before it. The payload codes each
// of the seven numbers of each car's pose (position x, y, z; rotation x, y, z, w) as the
// change of its change from the step before, zigzagged and Rice-coded with a parameter that
// follows the recent sizes of that number: a car rolling steadily costs a few bits a step.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace ht {

// One car's pose at one step: position in 1/256 m, rotation as a unit quaternion in 1/16384
// steps, its sign chosen to follow the step before (so a turn never flips to the other sign).
struct QuantPose {
    static constexpr float kPositionScale = 256.0f;
    static constexpr float kRotationScale = 16384.0f;
    std::array<std::int32_t, 7> v{0, 0, 0, 0, 0, 0, static_cast<std::int32_t>(kRotationScale)};

    [[nodiscard]] Vec3 position() const;
    [[nodiscard]] Quat rotation() const;
    constexpr bool operator==(const QuantPose&) const = default;
};

// `previous` keeps the quaternion's sign continuous; null for the first step.
[[nodiscard]] QuantPose quantisePose(Vec3 position, Quat rotation, const QuantPose* previous);

struct RunRecording {
    static constexpr std::uint8_t kVersion = 1;
    static constexpr int kMaxCars = 8;
    static constexpr int kMaxFrames = 60 * 60 * 15; // 15 minutes of physics steps
    static constexpr std::size_t kMaxBytes = 8u << 20;

    int mode = 0;
    int level = 0;
    int carIndex = 0;            // the garage car the player drove
    std::uint64_t levelHash = 0; // content hash of the level file the run was driven on
    int carCount = 1;
    int finishFrame = -1;          // the frame at which the player reached the finish; -1: never
    std::vector<QuantPose> frames; // frame-major: frame f, car c at f * carCount + c

    [[nodiscard]] int frameCount() const {
        return carCount > 0 ? static_cast<int>(frames.size()) / carCount : 0;
    }
    [[nodiscard]] const QuantPose& pose(int frame, int car) const {
        return frames[static_cast<std::size_t>(frame) * static_cast<std::size_t>(carCount) +
                      static_cast<std::size_t>(car)];
    }
    bool operator==(const RunRecording&) const = default;
};

[[nodiscard]] std::vector<std::uint8_t> encodeRun(const RunRecording& run);

struct DecodedRun {
    std::optional<RunRecording> run;
    std::string error; // why the bytes were refused, when run is empty
};
// Refuses anything that is not a whole recording of a known version: another program's data,
// a newer format, a truncated or damaged blob, counts past the bounds.
[[nodiscard]] DecodedRun decodeRun(std::span<const std::uint8_t> bytes);

} // namespace ht
