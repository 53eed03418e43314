#pragma once
// What the game asks of the phone itself: the current UTC date and opening an external address.
// The clock can be pinned (tests, demos) so a calendar check is reproducible; an address is
// only recorded here (the desktop door may show it) — no shell or browser is ever started
// from the game.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ht {

class Engine;

struct UtcDateTime {
    int year = 1970;
    int month = 1; // 1..12
    int day = 1;   // day of the month, 1..31
    int hour = 0, minute = 0, second = 0;
    constexpr bool operator==(const UtcDateTime&) const = default;
};

// Seconds since 1970-01-01 00:00:00 UTC to a calendar date (proleptic Gregorian).
[[nodiscard]] UtcDateTime utcFromUnixSeconds(long long seconds);
// The inverse; out-of-range fields roll over (2026-12-32 is 2027-01-01).
[[nodiscard]] long long unixSecondsFromUtc(const UtcDateTime& t);

class Device {
public:
    // The system clock unless a time has been pinned.
    [[nodiscard]] UtcDateTime utcNow() const;
    void setUtcNow(const UtcDateTime& t) { pinned_ = t; }
    // Moves a pinned clock on (or pins it at now + days first).
    void advanceDays(int days);
    void useSystemClock() { pinned_.reset(); }
    [[nodiscard]] bool pinned() const { return pinned_.has_value(); }

    // Records the address; the desktop door may show it. Never launches anything.
    void openURL(std::string_view address);
    [[nodiscard]] const std::vector<std::string>& openedAddresses() const { return opened_; }

private:
    std::optional<UtcDateTime> pinned_;
    std::vector<std::string> opened_;
};

// The engine's device service; engines without one (small tests) get a private fallback that
// reads the system clock, so a script never dereferences a missing service.
[[nodiscard]] Device& device(Engine& e);

} // namespace ht
