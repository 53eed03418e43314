/*
 * Rounds car poses to whole numbers, packs a run of them into a checksummed block of bytes and
 * unpacks it again. quantisePose rounds a pose against the one before it; encodeRun writes a fixed
 * header, sends each number of a pose through its own Channel and the Rice coder, and closes with
 * a CRC. decodeRun checks header and CRC before it unpacks the poses. Both sides must update their
 * channels alike and in the same frame, car, component order: the Rice parameters are not stored,
 * so one difference would garble the values after it.
 */
#include "gameplay/run_recording.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace ht {

namespace {

constexpr std::uint8_t kMagic[4] = {'H', 'T', 'R', 'N'};
// Adds up to 30 bytes, one term per field in the order encodeRun writes them. decodeRun reads the
// fields at fixed offsets (frame count at 10, payload length at 26), so a changed field means
// changing this sum, those offsets and the version together.
constexpr std::size_t kHeaderBytes = 4 + 1 + 1 + 1 + 1 + 2 + 4 + 4 + 8 + 4;
constexpr std::size_t kCrcBytes = 4;
constexpr int kComponents = 7;
// A quotient this long is not worth its unary code: the value follows in 32 plain bits.
constexpr unsigned kEscape = 20;
constexpr unsigned kMaxRice = 24;
constexpr std::uint32_t kHalveAt = 32;

// A NaN or infinity gives the fallback. The clamp comes before the cast because casting a double
// outside the int32 range is undefined.
std::int32_t roundToInt(float v, std::int32_t fallback) {
    if (!std::isfinite(v)) return fallback;
    const double r = std::nearbyint(static_cast<double>(v));
    return static_cast<std::int32_t>(std::clamp(r, -2147483648.0, 2147483647.0));
}

// Folds signed differences into unsigned ones, so that small steps either way get short codes: 0,
// -1, 1, -2 become 0, 1, 2, 3. The right shift spreads the sign bit, which flips all the bits of a
// negative number.
std::uint32_t zigzag(std::uint32_t wrapped) {
    const auto s = static_cast<std::int32_t>(wrapped);
    return (static_cast<std::uint32_t>(s) << 1) ^ static_cast<std::uint32_t>(s >> 31);
}
std::uint32_t unzigzag(std::uint32_t z) {
    return (z >> 1) ^ (0u - (z & 1u));
}

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes)
        c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Per number of each car: the value and change of the step before, and the running size of
// the coded values that picks the Rice parameter.
struct Channel {
    std::uint32_t value = 0;
    std::uint32_t change = 0;
    std::uint32_t sum = 4;
    std::uint32_t count = 1;

    // Picks the smallest k for which count << k reaches sum, so 2^k is about the mean coded value.
    // A new channel has sum 4 and count 1, which gives k = 2.
    [[nodiscard]] unsigned parameter() const {
        unsigned k = 0;
        while (k < kMaxRice && (count << k) < sum)
            ++k;
        return k;
    }
    // Must follow the coding of the value, since the decoder can only learn from what it has
    // already read. The cap keeps huge values from overflowing sum; halving both numbers at 32
    // keeps their ratio but makes older values count for less.
    void learn(std::uint32_t coded) {
        sum += std::min<std::uint32_t>(coded, 1u << 24);
        if (++count == kHalveAt) {
            sum >>= 1;
            count >>= 1;
        }
    }
};

// Packs bits lowest first. It holds a reference to the output, so nothing else may append there
// until finish has flushed the last partial byte, padded with zeros.
class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void put(std::uint64_t bits, unsigned n) { // n <= 32
        acc_ |= (bits & ((std::uint64_t{1} << n) - 1)) << used_;
        used_ += n;
        while (used_ >= 8) {
            out_.push_back(static_cast<std::uint8_t>(acc_));
            acc_ >>= 8;
            used_ -= 8;
        }
    }
    void finish() {
        if (used_ > 0) out_.push_back(static_cast<std::uint8_t>(acc_));
        acc_ = 0;
        used_ = 0;
    }

private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t acc_ = 0;
    unsigned used_ = 0;
};

class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> in) : in_(in) {}
    // False once the input has run out.
    bool get(unsigned n, std::uint32_t& out) {
        if (!fill(n)) return false;
        out = static_cast<std::uint32_t>(acc_ & ((std::uint64_t{1} << n) - 1));
        acc_ >>= n;
        used_ -= n;
        return true;
    }
    bool bit(bool& out) {
        std::uint32_t b = 0;
        if (!get(1, b)) return false;
        out = b != 0;
        return true;
    }
    // Counts bytes not yet loaded. fill loads a byte only when it is needed, so an exact payload
    // ends at 0, whatever padding bits remain.
    [[nodiscard]] std::size_t bytesLeft() const { return in_.size() - next_; }

private:
    bool fill(unsigned n) {
        while (used_ < n) {
            if (next_ >= in_.size()) return false;
            acc_ |= std::uint64_t{in_[next_++]} << used_;
            used_ += 8;
        }
        return true;
    }
    std::span<const std::uint8_t> in_;
    std::size_t next_ = 0;
    std::uint64_t acc_ = 0;
    unsigned used_ = 0;
};

// Writes u >> k in unary, then the low k bits plainly. With u = 13 and k = 2, q is 3: the bits 1,
// 1, 1, 0, then the 2-bit value 1, six bits in all.
void putRice(BitWriter& w, std::uint32_t u, unsigned k) {
    const std::uint32_t q = u >> k;
    if (q >= kEscape) {
        // Twenty ones with no closing zero mark the escape, so getRice must stop at the twentieth
        // and not look for a zero.
        w.put((1u << kEscape) - 1, kEscape);
        w.put(u, 32);
        return;
    }
    w.put((std::uint64_t{1} << q) - 1, q + 1); // q ones and the closing zero
    if (k > 0) w.put(u, k);
}

bool getRice(BitReader& r, unsigned k, std::uint32_t& u) {
    std::uint32_t q = 0;
    for (bool one = true;;) {
        if (!r.bit(one)) return false;
        if (!one) break;
        if (++q == kEscape) return r.get(32, u);
    }
    std::uint32_t low = 0;
    if (k > 0 && !r.get(k, low)) return false;
    u = (q << k) | low;
    return true;
}

void put16(std::vector<std::uint8_t>& o, std::uint32_t v) {
    o.push_back(static_cast<std::uint8_t>(v));
    o.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& o, std::uint32_t v) {
    put16(o, v & 0xFFFF);
    put16(o, v >> 16);
}
void put64(std::vector<std::uint8_t>& o, std::uint64_t v) {
    put32(o, static_cast<std::uint32_t>(v));
    put32(o, static_cast<std::uint32_t>(v >> 32));
}
std::uint32_t get16(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8;
}
std::uint32_t get32(const std::uint8_t* p) {
    return get16(p) | get16(p + 2) << 16;
}
std::uint64_t get64(const std::uint8_t* p) {
    return std::uint64_t{get32(p)} | std::uint64_t{get32(p + 4)} << 32;
}

DecodedRun refuse(std::string why) {
    return {std::nullopt, std::move(why)};
}

} // namespace

Vec3 QuantPose::position() const {
    return {static_cast<float>(v[0]) / kPositionScale, static_cast<float>(v[1]) / kPositionScale,
            static_cast<float>(v[2]) / kPositionScale};
}

Quat QuantPose::rotation() const {
    return Quat{static_cast<float>(v[3]) / kRotationScale, static_cast<float>(v[4]) / kRotationScale,
                static_cast<float>(v[5]) / kRotationScale, static_cast<float>(v[6]) / kRotationScale}
        .normalized();
}

namespace {

// Rounds once, without checking that the result is stable. With no previous pose, before refers to
// q itself, whose components still hold their defaults when read, so a number that is not finite
// falls back to its part of the default pose.
QuantPose quantiseOnce(Vec3 position, Quat rotation, const QuantPose* previous) {
    QuantPose q;
    const QuantPose& before = previous ? *previous : q;
    q.v[0] = roundToInt(position.x * QuantPose::kPositionScale, before.v[0]);
    q.v[1] = roundToInt(position.y * QuantPose::kPositionScale, before.v[1]);
    q.v[2] = roundToInt(position.z * QuantPose::kPositionScale, before.v[2]);
    Quat r = rotation.normalized();
    if (previous) {
        const float dot = r.x * static_cast<float>(previous->v[3]) +
                          r.y * static_cast<float>(previous->v[4]) +
                          r.z * static_cast<float>(previous->v[5]) + r.w * static_cast<float>(previous->v[6]);
        // q and -q are the same rotation. Without the flip a component could jump from 16384 to
        // -16384 between steps and cost a long code for no movement.
        if (dot < 0) r = Quat{-r.x, -r.y, -r.z, -r.w};
    }
    q.v[3] = roundToInt(r.x * QuantPose::kRotationScale, before.v[3]);
    q.v[4] = roundToInt(r.y * QuantPose::kRotationScale, before.v[4]);
    q.v[5] = roundToInt(r.z * QuantPose::kRotationScale, before.v[5]);
    q.v[6] = roundToInt(r.w * QuantPose::kRotationScale, before.v[6]);
    return q;
}

} // namespace

QuantPose quantisePose(Vec3 position, Quat rotation, const QuantPose* previous) {
    // A stored rotation is shown normalised. Keep one that quantises back to itself, so a replay
    // or a ghost shows exactly what was stored (rounded components are not a unit quaternion,
    // and normalising one can move a component across a rounding edge).
    QuantPose q = quantiseOnce(position, rotation, previous);
    // Stops as soon as a round changes nothing; after four rounds the last result is taken as it
    // is.
    for (int i = 0; i < 4; ++i) {
        const QuantPose again = quantiseOnce(position, q.rotation(), previous);
        if (again == q) break;
        q = again;
    }
    return q;
}

std::vector<std::uint8_t> encodeRun(const RunRecording& run) {
    std::vector<std::uint8_t> out;
    out.reserve(kHeaderBytes + run.frames.size() * 4 + kCrcBytes);
    for (std::uint8_t b : kMagic)
        out.push_back(b);
    out.push_back(RunRecording::kVersion);
    out.push_back(static_cast<std::uint8_t>(run.carCount));
    out.push_back(static_cast<std::uint8_t>(run.mode));
    out.push_back(static_cast<std::uint8_t>(run.level));
    put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(run.carIndex)));
    put32(out, static_cast<std::uint32_t>(run.frameCount()));
    put32(out, static_cast<std::uint32_t>(run.finishFrame));
    put64(out, run.levelHash);
    const std::size_t lengthAt = out.size();
    // Placeholder for the payload length, known only once the codes are written; it is filled in
    // before the CRC is taken, which covers it.
    put32(out, 0);

    std::vector<Channel> channels(static_cast<std::size_t>(run.carCount * kComponents));
    BitWriter w(out);
    const int frames = run.frameCount();
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < run.carCount; ++c) {
            const QuantPose& p = run.pose(f, c);
            for (int j = 0; j < kComponents; ++j) {
                Channel& ch = channels[static_cast<std::size_t>(c * kComponents + j)];
                const auto value = static_cast<std::uint32_t>(p.v[static_cast<std::size_t>(j)]);
                // Unsigned arithmetic wraps, so the decoder can undo a jump of any size exactly.
                // Values 100, 110, 121 have changes 100, 10, 11; the changes of those are 100,
                // -90, 1, coded as 200, 179, 2.
                const std::uint32_t change = value - ch.value;
                const std::uint32_t coded = zigzag(change - ch.change);
                putRice(w, coded, ch.parameter());
                ch.learn(coded);
                ch.value = value;
                ch.change = change;
            }
        }
    w.finish();
    const auto payload = static_cast<std::uint32_t>(out.size() - kHeaderBytes);
    for (int i = 0; i < 4; ++i)
        out[lengthAt + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(payload >> (8 * i));
    put32(out, crc32(out));
    return out;
}

// The order of the checks matters: the size test lets the header be read and keeps the payload
// subtraction from wrapping, and the car and frame counts are bounded before they size an
// allocation. On refusal run is empty and error says why.
DecodedRun decodeRun(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4 || !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin()))
        return refuse("not a Hangtime run recording");
    if (bytes.size() < kHeaderBytes + kCrcBytes)
        return refuse("the recording is cut short (" + std::to_string(bytes.size()) + " bytes)");
    if (bytes.size() > RunRecording::kMaxBytes) return refuse("the recording is larger than any run can be");
    const std::uint8_t* h = bytes.data();
    if (h[4] != RunRecording::kVersion)
        return refuse("recording format " + std::to_string(h[4]) + ", this build reads format " +
                      std::to_string(RunRecording::kVersion));
    const std::uint32_t payload = get32(h + 26);
    if (std::size_t{payload} != bytes.size() - kHeaderBytes - kCrcBytes)
        return refuse("the recording is cut short or has bytes after its end");
    if (crc32(bytes.first(bytes.size() - kCrcBytes)) != get32(h + bytes.size() - kCrcBytes))
        return refuse("the recording is damaged (its checksum does not match)");

    RunRecording run;
    run.carCount = h[5];
    run.mode = h[6];
    run.level = h[7];
    run.carIndex = static_cast<std::int16_t>(get16(h + 8));
    const std::uint32_t frames = get32(h + 10);
    run.finishFrame = static_cast<std::int32_t>(get32(h + 14));
    run.levelHash = get64(h + 18);
    if (run.carCount < 1 || run.carCount > RunRecording::kMaxCars)
        return refuse("the recording has " + std::to_string(run.carCount) + " cars");
    if (frames > static_cast<std::uint32_t>(RunRecording::kMaxFrames))
        return refuse("the recording is longer than any run can be");
    if (run.finishFrame < -1 || run.finishFrame >= static_cast<std::int32_t>(frames))
        return refuse("the recording's finish lies outside it");

    std::vector<Channel> channels(static_cast<std::size_t>(run.carCount * kComponents));
    run.frames.resize(std::size_t{frames} * static_cast<std::size_t>(run.carCount));
    BitReader r(bytes.subspan(kHeaderBytes, payload));
    std::size_t n = 0;
    for (std::uint32_t f = 0; f < frames; ++f)
        for (int c = 0; c < run.carCount; ++c, ++n)
            for (int j = 0; j < kComponents; ++j) {
                Channel& ch = channels[static_cast<std::size_t>(c * kComponents + j)];
                std::uint32_t coded = 0;
                if (!getRice(r, ch.parameter(), coded)) return refuse("the recording is cut short");
                ch.learn(coded);
                // Reverses the encoder's two differences, the change first and then the value.
                // Swapping the lines would add the change of the step before.
                ch.change += unzigzag(coded);
                ch.value += ch.change;
                run.frames[n].v[static_cast<std::size_t>(j)] = static_cast<std::int32_t>(ch.value);
            }
    if (r.bytesLeft() > 0) return refuse("the recording has bytes after its end");
    return {std::move(run), {}};
}

} // namespace ht
