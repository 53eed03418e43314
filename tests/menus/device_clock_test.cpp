// The device's UTC clock, which the daily reward calendar reads. (It lives with the menu tests
// because the calendar is its only reader.)
#include "platform/device/device.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

TEST(DeviceClock, ConvertsBetweenUnixSecondsAndCalendarDates) {
    struct Case {
        long long seconds;
        UtcDateTime date;
    };
    const Case cases[] = {
        {0, {1970, 1, 1, 0, 0, 0}},
        {951782400, {2000, 2, 29, 0, 0, 0}}, // a leap day of a century year
        {1798761599, {2026, 12, 31, 23, 59, 59}},
        {1798761600, {2027, 1, 1, 0, 0, 0}},
        {-1, {1969, 12, 31, 23, 59, 59}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utcFromUnixSeconds(c.seconds), c.date) << c.seconds;
        EXPECT_EQ(unixSecondsFromUtc(c.date), c.seconds) << c.seconds;
    }
    // Out-of-range fields roll over.
    EXPECT_EQ(utcFromUnixSeconds(unixSecondsFromUtc({2026, 12, 32, 0, 0, 0})),
              (UtcDateTime{2027, 1, 1, 0, 0, 0}));
    EXPECT_EQ(utcFromUnixSeconds(unixSecondsFromUtc({2026, 13, 1, 0, 0, 0})),
              (UtcDateTime{2027, 1, 1, 0, 0, 0}));
}

TEST(DeviceClock, APinnedClockStaysPutAndStepsByWholeDays) {
    Device d;
    d.setUtcNow({2028, 2, 28, 23, 0, 0});
    EXPECT_TRUE(d.pinned());
    EXPECT_EQ(d.utcNow(), d.utcNow());
    d.advanceDays(1);
    EXPECT_EQ(d.utcNow(), (UtcDateTime{2028, 2, 29, 23, 0, 0}));
    d.advanceDays(2);
    EXPECT_EQ(d.utcNow(), (UtcDateTime{2028, 3, 2, 23, 0, 0}));
    d.advanceDays(-62);
    EXPECT_EQ(d.utcNow(), (UtcDateTime{2027, 12, 31, 23, 0, 0}));
    d.useSystemClock();
    EXPECT_FALSE(d.pinned());
    EXPECT_GE(d.utcNow().year, 2024);
}

TEST(DeviceClock, OpeningAnAddressOnlyRecordsIt) {
    Device d;
    d.openURL("market://details?id=x");
    ASSERT_EQ(d.openedAddresses().size(), 1u);
    EXPECT_EQ(d.openedAddresses()[0], "market://details?id=x");
}

} // namespace
} // namespace ht
