#include "gameplay/run_recording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace ht {
namespace {

// Three cars over `frames` steps: the player loops, jumps and rolls over; one opponent stands
// still; the other teleports now and then (a reset to a checkpoint).
RunRecording sampleRun(int frames) {
    RunRecording run;
    run.mode = 1;
    run.level = 13;
    run.carIndex = 7;
    run.levelHash = 0x0123456789abcdefull;
    run.carCount = 3;
    run.finishFrame = frames > 0 ? frames / 2 : -1;
    std::vector<QuantPose> previous(3);
    for (int f = 0; f < frames; ++f) {
        const float t = static_cast<float>(f) / 60.0f;
        const Vec3 player{std::sin(t * 0.3f) * 400.0f, std::fabs(std::sin(t * 1.7f)) * 12.0f, t * 45.0f};
        const Quat playerRot =
            Quat::euler(std::sin(t) * 30.0f, t * 40.0f, f % 400 > 300 ? (f % 100) * 3.6f : 0.0f);
        const Vec3 parked{-5, 0.27f, 3};
        const Vec3 jumper = f % 500 < 250 ? Vec3{t * 20.0f, 0.3f, 100.0f} : Vec3{-900.0f, 50.0f, -t * 30.0f};
        const Vec3 positions[3] = {player, parked, jumper};
        const Quat rotations[3] = {playerRot, Quat::euler(0, 90, 0), Quat::euler(0, -t * 200.0f, 0)};
        for (int c = 0; c < 3; ++c) {
            QuantPose q = quantisePose(positions[c], rotations[c],
                                       f == 0 ? nullptr : &previous[static_cast<std::size_t>(c)]);
            previous[static_cast<std::size_t>(c)] = q;
            run.frames.push_back(q);
        }
    }
    return run;
}

TEST(RunRecording, EncodedRunDecodesToTheSamePosesBitForBit) {
    for (int frames : {0, 1, 2, 3600}) {
        SCOPED_TRACE(frames);
        const RunRecording run = sampleRun(frames);
        const std::vector<std::uint8_t> bytes = encodeRun(run);
        const DecodedRun back = decodeRun(bytes);
        ASSERT_TRUE(back.run) << back.error;
        EXPECT_EQ(*back.run, run);
    }
}

TEST(RunRecording, QuantisedPoseIsWithinItsStepAndKeepsTheQuaternionSignSteady) {
    const Vec3 p{123.456f, -7.891f, 0.0042f};
    const Quat q = Quat::euler(10, 170, 5);
    const QuantPose first = quantisePose(p, q, nullptr);
    EXPECT_LE(distance(first.position(), p), std::sqrt(3.0f) * 0.5f / QuantPose::kPositionScale + 1e-4f);
    EXPECT_LT(angleBetween(first.rotation(), q), 0.02f);
    // The same rotation with the other sign follows the sign of the step before.
    const QuantPose flipped = quantisePose(p, Quat{-q.x, -q.y, -q.z, -q.w}, &first);
    EXPECT_EQ(flipped, first);
    // A position that is not a number keeps the step before rather than jumping to zero.
    const QuantPose lost = quantisePose({NAN, 1, 2}, q, &first);
    EXPECT_EQ(lost.v[0], first.v[0]);
}

TEST(RunRecording, AMinuteOfThreeCarsStaysSmall) {
    const std::vector<std::uint8_t> bytes = encodeRun(sampleRun(3600));
    EXPECT_LT(bytes.size(), 50u * 1024u);
}

// Damaged, cut, foreign and future recordings are refused with a reason, never crash.
TEST(RunRecording, DamagedTruncatedAndForeignBytesAreRefused) {
    const std::vector<std::uint8_t> good = encodeRun(sampleRun(600));
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* says;
    };
    auto with = [&](auto change) {
        std::vector<std::uint8_t> b = good;
        change(b);
        return b;
    };
    const std::string text = "SQLite format 3 and then some";
    const Case cases[] = {
        {"empty", {}, "not a Hangtime run recording"},
        {"foreign", std::vector<std::uint8_t>(text.begin(), text.end()), "not a Hangtime run recording"},
        {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 12), "cut short"},
        {"cut in the payload",
         std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2)),
         "cut short"},
        {"last byte missing", std::vector<std::uint8_t>(good.begin(), good.end() - 1), "cut short"},
        {"bytes after the end", with([](auto& b) { b.push_back(0); }), "after its end"},
        {"a flipped bit", with([](auto& b) { b[b.size() / 2] ^= 0x10; }), "damaged"},
        {"newer format", with([](auto& b) { b[4] = RunRecording::kVersion + 1; }), "format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedRun d = decodeRun(c.bytes);
        EXPECT_FALSE(d.run);
        EXPECT_NE(d.error.find(c.says), std::string::npos) << d.error;
    }
}

// A header whose checksum is right but whose counts lie is still refused: the decoder never
// trusts a count to size its buffers or to run past the payload.
TEST(RunRecording, ConsistentlySignedButImpossibleCountsAreRefused) {
    RunRecording huge = sampleRun(2);
    huge.finishFrame = -1;
    std::vector<std::uint8_t> bytes = encodeRun(huge);
    auto reseal = [](std::vector<std::uint8_t>& b) {
        // Recompute the checksum the way the encoder does: encode a copy and take its tail.
        std::uint32_t c = 0xFFFFFFFFu;
        for (std::size_t i = 0; i + 4 < b.size(); ++i) {
            c ^= b[i];
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        c ^= 0xFFFFFFFFu;
        for (int i = 0; i < 4; ++i)
            b[b.size() - 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(c >> (8 * i));
    };
    std::vector<std::uint8_t> tooLong = bytes;
    tooLong[13] = 0x7F; // frame count far past any run
    reseal(tooLong);
    EXPECT_NE(decodeRun(tooLong).error.find("longer"), std::string::npos);
    std::vector<std::uint8_t> moreFrames = bytes;
    moreFrames[10] = 200; // more frames than the payload holds
    reseal(moreFrames);
    EXPECT_NE(decodeRun(moreFrames).error.find("cut short"), std::string::npos);
    std::vector<std::uint8_t> noCars = bytes;
    noCars[5] = 0;
    reseal(noCars);
    EXPECT_NE(decodeRun(noCars).error.find("cars"), std::string::npos);
    reseal(bytes);
    EXPECT_TRUE(decodeRun(bytes).run); // the resealing itself is sound
}

} // namespace
} // namespace ht
