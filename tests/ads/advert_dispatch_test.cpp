// The boundary at the advert event dispatch: what a handler lets escape is logged, and the
// game and the other events go on.
#include "ads/advert_dispatch.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "ads_world.h"
#include "rewards/rewards.h"

namespace ht::adstest {
namespace {

// A calendar whose double reward fails.
class BrokenCalendar : public DailyDoubleReceiver {
public:
    void claimdoublereward() override { throw std::runtime_error("the calendar broke"); }
};

TEST(AdvertDispatch, AHandlerThatThrowsIsLoggedAndTheOtherEventsStillRun) {
    for (AdsMode mode : {AdsMode::Primary, AdsMode::Backup}) {
        const bool viaPrimary = mode == AdsMode::Primary;
        SCOPED_TRACE(viaPrimary ? "primary" : "backup");
        AdsWorld w(mode);
        w.startInGarage();
        RewardScreens::daily = &w.e->create("Broken").add<BrokenCalendar>();
        w.log().clear();
        w.askForVideo("dailydoublereward");
        if (!viaPrimary) {
            ASSERT_TRUE(w.waitForBackupVideo());
        }
        ASSERT_TRUE(w.ads->shown().has_value());
        w.watchToEnd();
        EXPECT_EQ(w.log().count("an advert event's handler failed: the calendar broke"), 1u);
        if (viaPrimary) {
            EXPECT_TRUE(w.log().contains("HandleRewardBasedVideoClosed event received"));
        }
        // The game goes on, and the failure is not repeated.
        w.seconds(3.0f);
        EXPECT_EQ(w.log().countPrefix("an advert event's handler failed"), 1u);
    }
}

TEST(AdvertDispatch, AnythingThrownIsCaughtAtTheBoundary) {
    Engine e;
    int ran = 0;
    dispatchAdvertEvent(e, [&] { ++ran; });
    dispatchAdvertEvent(e, [] { throw 42; });
    dispatchAdvertEvent(e, [] { throw std::logic_error("bad"); });
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(e.debugLog().count("an advert event's handler failed"), 1u);
    EXPECT_EQ(e.debugLog().count("an advert event's handler failed: bad"), 1u);
}

} // namespace
} // namespace ht::adstest
