/*
 * Converts between Unix seconds and calendar dates, and keeps the clock and the list of addresses
 * that the game asks for. Both conversions go through a day number and the seconds left in that
 * day. utcNow, advanceDays and the setters in the class share pinned_: while it holds a value, the
 * system clock is not read.
 */
#include "platform/device/device.h"

#include <chrono>

#include "platform/core/engine.h"

namespace ht {

namespace {

// Howard Hinnant's days-from-civil and its inverse: exact for every Gregorian date.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // January and February count as months of the year before, so a leap day falls at the end of
    // the shifted year.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

long long floorDiv(long long a, long long b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

} // namespace

UtcDateTime utcFromUnixSeconds(long long seconds) {
    // Flooring keeps the rest within 0..86399 before 1970 too: -1 gives day -1 and rest 86399,
    // which is 1969-12-31 23:59:59.
    long long days = floorDiv(seconds, 86400);
    long long rest = seconds - days * 86400;
    UtcDateTime t;
    civilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

long long unixSecondsFromUtc(const UtcDateTime& t) {
    // Normalise the month first so days-from-civil sees 1..12.
    long long months = static_cast<long long>(t.year) * 12 + (t.month - 1);
    // Month 13 of 2026 gives months = 24324, so y is 2027 and m is 1.
    long long y = floorDiv(months, 12);
    unsigned m = static_cast<unsigned>(months - y * 12 + 1);
    long long days = daysFromCivil(y, m, 1) + (t.day - 1);
    return days * 86400 + static_cast<long long>(t.hour) * 3600 + static_cast<long long>(t.minute) * 60 +
           t.second;
}

UtcDateTime Device::utcNow() const {
    if (pinned_) return *pinned_;
    auto now = std::chrono::system_clock::now();
    long long secs = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    return utcFromUnixSeconds(secs);
}

void Device::advanceDays(int days) {
    UtcDateTime base = utcNow();
    // The clock stays pinned afterwards, even if it was following the system until now.
    pinned_ = utcFromUnixSeconds(unixSecondsFromUtc(base) + static_cast<long long>(days) * 86400);
}

void Device::openURL(std::string_view address) {
    opened_.emplace_back(address);
}

Device& device(Engine& e) {
    if (Device* d = e.service<Device>()) return *d;
    static Device fallback; // only for engines built without the host's services
    return fallback;
}

} // namespace ht
