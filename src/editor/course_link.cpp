/*
 * Packs a course and its rivals setting into a short text link and unpacks it again. Encoding
 * writes bytes, appends a checksum and turns the whole into base64url; decoding undoes these steps
 * in reverse and checks the sum before it reads any field. Both sides must agree on field order,
 * number coding and alphabet. Pieces are stored as steps from the piece before, so each side keeps
 * a running last piece that starts at the origin.
 */
#include "editor/course_link.h"

#include <cstdint>
#include <vector>

#include "gameplay/world/theme.h"

namespace ht::editor {
namespace {

// "hc1" then base64url (no padding) of: flags, name length, name, theme, piece count, then
// each piece as its kind and the varint steps of x, y, z from the piece before and its yaw,
// and last a 32-bit FNV-1a of everything before it.
constexpr std::string_view kPrefix = "hc1";
// The decoder works out values from character ranges instead of searching this string, so the
// order here and the ranges there have to change together.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// Theme numbers from 0 up to this are stored in links; giving a theme another number would change
// what existing links mean.
constexpr int kThemeCount = 8;

// Takes a length of its own so that the decoder can hash the body without the four checksum bytes
// behind it. The multiplication is meant to wrap at 32 bits.
std::uint32_t fnv(const std::vector<std::uint8_t>& bytes, std::size_t n) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        h *= 16777619u;
    }
    return h;
}

// Seven bits to a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
// 0x02, and anything below 128 takes one byte.
void varint(std::vector<std::uint8_t>& out, std::uint32_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(v));
}

// Folds the sign into the lowest bit so that small steps stay short either way: 0, -1, 1, -2
// become 0, 1, 2, 3. Unfolded, -1 would be a huge unsigned number and take five bytes.
std::uint32_t zigzag(std::int32_t v) {
    return (static_cast<std::uint32_t>(v) << 1) ^ static_cast<std::uint32_t>(v >> 31);
}

// The lowest bit decides whether all bits are flipped: 3 gives 1 ^ -1, which is -2.
std::int32_t unzigzag(std::uint32_t v) {
    return static_cast<std::int32_t>(v >> 1) ^ -static_cast<std::int32_t>(v & 1);
}

// Reads up to end, which leaves out the checksum. A failure sets ok to false for good, so a caller
// may read several values and test once. It refers to the vector and must not outlive it.
struct Reader {
    const std::vector<std::uint8_t>& bytes;
    std::size_t end;
    std::size_t at = 0;
    bool ok = true;

    std::uint8_t byte() {
        if (at >= end) {
            ok = false;
            return 0;
        }
        return bytes[at++];
    }
    // 32 bits fit in five bytes of seven, so a fifth byte that still announces another is a
    // failure. Past the end byte gives 0, which has no continuation bit and ends the loop.
    std::uint32_t number() {
        std::uint32_t v = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            const std::uint8_t b = byte();
            v |= static_cast<std::uint32_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        ok = false;
        return 0;
    }
};

// An unknown theme name is stored as theme 0, so encoding has no failure to report.
int themeIndex(std::string_view name) {
    for (int i = 0; i < kThemeCount; ++i)
        if (name == world::themeName(static_cast<world::Theme>(i))) return i;
    return 0;
}

} // namespace

std::string encodeCourseLink(const Course& course, const BuildOptions& options) {
    std::vector<std::uint8_t> bytes;
    bytes.push_back(options.rivals ? 1 : 0);
    // Cut to the limit the decoder enforces, which also lets the length fit in one byte.
    const std::string_view name = std::string_view(course.name).substr(0, kMaxCourseName);
    bytes.push_back(static_cast<std::uint8_t>(name.size()));
    for (const char c : name)
        bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.push_back(static_cast<std::uint8_t>(themeIndex(course.theme)));
    varint(bytes, static_cast<std::uint32_t>(course.pieces.size()));
    Placed last{};
    for (const Placed& p : course.pieces) {
        bytes.push_back(static_cast<std::uint8_t>(p.kind));
        // A step of 20 m is 80 quarter metres, folded to 160 and stored in two bytes, however far
        // from the origin the piece stands.
        varint(bytes, zigzag(p.x - last.x));
        varint(bytes, zigzag(p.y - last.y));
        varint(bytes, zigzag(p.z - last.z));
        varint(bytes, static_cast<std::uint32_t>(p.yaw));
        last = p;
    }
    const std::uint32_t h = fnv(bytes, bytes.size());
    // Lowest byte first, as the decoder puts it together again.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(h >> (8 * i)));

    std::string out(kPrefix);
    // Three bytes make four characters. At the end one leftover byte makes two characters and two
    // make three, with the absent bytes read as 0 and no padding written.
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t b0 = bytes[i];
        const std::uint32_t b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        const std::uint32_t b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const std::uint32_t v = (b0 << 16) | (b1 << 8) | b2;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        if (i + 1 < bytes.size()) out += kAlphabet[(v >> 6) & 63];
        if (i + 2 < bytes.size()) out += kAlphabet[v & 63];
    }
    return out;
}

// Nothing is handed over until the whole link has been read: shared is filled locally and moved
// into the result last, so a failure carries only its error.
LinkRead decodeCourseLink(std::string_view link) {
    LinkRead r;
    auto fail = [&](const std::string& what) {
        r.error = "course link: " + what;
        return r;
    };
    if (link.size() > kMaxLinkLength)
        return fail("longer than any course link (" + std::to_string(link.size()) + " characters)");
    if (link.substr(0, kPrefix.size()) != kPrefix) return fail("not a Hangtime course link");
    link.remove_prefix(kPrefix.size());
    // One character over a group of four holds just six bits, too few for a byte, and the encoder
    // does not produce that length.
    if (link.size() % 4 == 1) return fail("cut short");
    std::vector<std::uint8_t> bytes;
    std::uint32_t acc = 0;
    int bits = 0;
    for (const char ch : link) {
        int v = -1;
        if (ch >= 'A' && ch <= 'Z')
            v = ch - 'A';
        else if (ch >= 'a' && ch <= 'z')
            v = ch - 'a' + 26;
        else if (ch >= '0' && ch <= '9')
            v = ch - '0' + 52;
        else if (ch == '-')
            v = 62;
        else if (ch == '_')
            v = 63;
        if (v < 0) return fail("has a character that no course link has");
        // Six bits come in and eight go out as soon as they are there: after two characters there
        // are 12, one byte leaves and 4 bits wait. The mask drops the bits already used; what
        // remains at the end is the encoder's fill.
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>(acc >> bits));
            acc &= (1u << bits) - 1;
        }
    }
    // The shortest body is four bytes (flags, an empty name's length, theme and a count of 0), and
    // four of checksum follow.
    if (bytes.size() < 8) return fail("cut short");
    const std::size_t body = bytes.size() - 4;
    std::uint32_t stored = 0;
    for (int i = 0; i < 4; ++i)
        stored |= static_cast<std::uint32_t>(bytes[body + static_cast<std::size_t>(i)]) << (8 * i);
    if (stored != fnv(bytes, body)) return fail("damaged (its check does not match: copied only in part?)");

    Reader in{bytes, body};
    SharedCourse shared;
    const std::uint8_t flags = in.byte();
    if (flags > 1) return fail("made by a newer game (unknown flags)");
    shared.options.rivals = flags == 1;
    // A new Course already has a default name, and the characters below are appended.
    shared.course.name.clear();
    const std::uint8_t nameLength = in.byte();
    if (nameLength > kMaxCourseName) return fail("its name is too long");
    for (int i = 0; i < nameLength; ++i) {
        const std::uint8_t c = in.byte();
        if (c < 0x20 || c >= 0x7f) return fail("its name has characters a name cannot have");
        shared.course.name += static_cast<char>(c);
    }
    const std::uint8_t theme = in.byte();
    if (theme >= kThemeCount) return fail("its theme is unknown");
    shared.course.theme = world::themeName(static_cast<world::Theme>(theme));
    const std::uint32_t count = in.number();
    if (!in.ok) return fail("cut short");
    // Checked before the loop, so a huge count is refused without reading any piece.
    if (count > static_cast<std::uint32_t>(kMaxCoursePieces))
        return fail("has " + std::to_string(count) + " pieces, more than a course may have");
    const auto limit = static_cast<std::int64_t>(kCourseExtent / kQuantum);
    Placed last{};
    for (std::uint32_t i = 0; i < count && in.ok; ++i) {
        const std::uint8_t kind = in.byte();
        if (kind >= kCatalogueSize) return fail("piece " + std::to_string(i) + " is of an unknown kind");
        Placed p;
        p.kind = static_cast<PieceKind>(kind);
        // Added in 64 bits, as a step may be any 32-bit value and the sum could overflow before
        // the range check. Separate statements keep the reads in the order x, y, z.
        const std::int64_t x = std::int64_t{last.x} + unzigzag(in.number());
        const std::int64_t y = std::int64_t{last.y} + unzigzag(in.number());
        const std::int64_t z = std::int64_t{last.z} + unzigzag(in.number());
        const std::uint32_t yaw = in.number();
        // Tested before the range, so that a link ending inside a piece is reported as cut short
        // and the zeros read past the end are not judged.
        if (!in.ok) break;
        if (x < -limit || x > limit || y < -limit || y > limit || z < -limit || z > limit || yaw > 359)
            return fail("piece " + std::to_string(i) + " lies out of range");
        p.x = static_cast<std::int32_t>(x);
        p.y = static_cast<std::int32_t>(y);
        p.z = static_cast<std::int32_t>(z);
        p.yaw = static_cast<std::int32_t>(yaw);
        shared.course.pieces.push_back(p);
        last = p;
    }
    if (!in.ok) return fail("cut short");
    // The count and the body have to agree exactly; bytes left over mean the fields were not read
    // as they were written.
    if (in.at != body) return fail("has bytes after its last piece");
    r.shared = std::move(shared);
    return r;
}

} // namespace ht::editor
