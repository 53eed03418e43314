#include "menus/daily_reward.h"

#include <cstdint>
#include <string>

#include "platform/core/show.h"
#include "platform/ui/widgets.h"
#include "rewards/coins.h"
#include "state/keys.h"

namespace ht {

namespace {

using objects::show;

// The day counter cycles 0 -> 1 -> ... -> 7 -> 0; a value out of that range starts again at 0.
int nextClaimDay(int c) {
    return c >= 0 && c < 7 ? c + 1 : 0;
}

} // namespace

void Daily_Reward1::onCreate() {
    dr = this;
    RewardScreens::daily = this;
    selectedReward();
    show(Daily_Rewardscreen, false);
    ProgressStore& s = store(engine());
    Device& dev = device(engine());
    // The calendar's keys move together.
    StoreBatch calendar(s);
    if (s.getInt(keys::Time) == 0) {
        s.setInt(keys::Time, 1);
        olddate = dev.utcNow();
        s.setInt(keys::Month, olddate.month);
        s.setInt(keys::Day, olddate.day);
        show(Daily_Rewardscreen, true);
        s.setInt(keys::Claim_Day1, 1);
    }
    newdate = dev.utcNow();
    const int month = newdate.month;
    const int day = newdate.day;
    // Only the month number and the day of the month are compared: the year is not kept.
    if (s.getInt(keys::Month) == month) {
        // In 64 bits: an edited "Day" near the integer limit must not wrap the difference.
        if (std::int64_t{day} - s.getInt(keys::Day) < 1) return;
        show(Daily_Rewardscreen, true);
        s.setInt(keys::Claim_Day1, nextClaimDay(s.getInt(keys::Claim_Day1)));
        s.setInt(keys::Day, day);
    } else {
        s.setInt(keys::Month, month);
        s.setInt(keys::Day, day);
        show(Daily_Rewardscreen, true);
        if (s.getInt(keys::Claim_Day1) == 7) {
            s.setInt(keys::Time, 0);
            s.setInt(keys::Claim_Day1, 0);
        } else {
            s.setInt(keys::Claim_Day1, nextClaimDay(s.getInt(keys::Claim_Day1)));
        }
    }
}

void Daily_Reward1::selectedReward() {
    for (GameObject* tile : Selected_reward)
        if (tile)
            if (auto* img = tile->get<Image>()) img->setEnabled(false);
    const int d = store(engine()).getInt(keys::Day_);
    if (d >= 0 && static_cast<std::size_t>(d) < Selected_reward.size() &&
        Selected_reward[static_cast<std::size_t>(d)])
        if (auto* img = Selected_reward[static_cast<std::size_t>(d)]->get<Image>()) img->setEnabled(true);
    const bool odd = d % 2 != 0;
    show(coinsandtrucks, odd);
    show(coinsandtruck_txt, odd);
    show(coinsonly, !odd);
    show(coins_txt, !odd);
}

void Daily_Reward1::payReward(int index) {
    if (index < 0 || index >= static_cast<int>(kRewardCoins.size())) return;
    ProgressStore& s = store(engine());
    addCoins(s, kRewardCoins[static_cast<std::size_t>(index)]);
    if (givesCar(index)) {
        Car_Reward();
        s.setInt(keys::indexed(keys::Car, unlockcarno), 1);
    }
}

void Daily_Reward1::Claim() {
    // The reward and the calendar's step land together or not at all.
    StoreBatch claim(store(engine()));
    const int d = store(engine()).getInt(keys::Day_);
    currentday = d;
    payReward(d);
    if (claimed_txt && d >= 0 && d < static_cast<int>(kRewardCoins.size()))
        claimed_txt->text = "+" + std::to_string(kRewardCoins[static_cast<std::size_t>(d)]) + " COINS" +
                            (givesCar(d) ? " AND A CAR" : "");
    // After the seventh reward the cycle starts again; a stored index out of the cycle does too.
    store(engine()).setInt(keys::Day_, d >= 0 && d < 6 ? d + 1 : 0);
    show(Daily_Rewardscreen, false);
    show(DailyReward_sucess, true);
}

void Daily_Reward1::claimdoublereward() {
    // Paid from a watched video: payReward's batch holds the whole payment.
    payReward(currentday);
    show(Daily_Rewardscreen, false);
    show(DailyReward_sucess, false);
}

void Daily_Reward1::Car_Reward() {
    struct Group {
        int first, last;
    };
    // Groups in this order; a later group with a locked car overrides an earlier one.
    static constexpr Group kGroups[] = {{0, 3}, {4, 7}, {8, 11}, {12, 17}, {18, 21}, {22, 23}};
    ProgressStore& s = store(engine());
    for (const Group& g : kGroups)
        for (int i = g.first; i <= g.last; ++i)
            if (s.getInt(keys::indexed(keys::Car, i)) == 0) {
                unlockcarno = i;
                break;
            }
}

void Daily_Reward1::Back_Btn() {
    show(Daily_Rewardscreen, false);
}

void Daily_Reward1::onSucessReward() {
    show(Daily_Rewardscreen, false);
    show(DailyReward_sucess, true);
}

void Daily_Reward1::close_reward() {
    show(DailyReward_sucess, false);
}

} // namespace ht
