#pragma once
// The seven-step daily reward calendar of the garage scene.
#include <array>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/weak.h"
#include "platform/device/device.h"
#include "platform/ui/widgets.h"
#include "rewards/rewards.h"

namespace ht {

class Daily_Reward1 : public DailyDoubleReceiver {
public:
    // Coins per reward index ("Day_"); the odd indexes also give a car.
    static constexpr std::array<int, 7> kRewardCoins{1000, 2000, 3000, 4000, 5000, 6000, 7000};
    [[nodiscard]] static constexpr bool givesCar(int index) { return index == 1 || index == 3 || index == 5; }

    GameObject* Daily_Rewardscreen = nullptr;
    std::vector<GameObject*> Selected_reward; // one tile per reward index 0..6
    GameObject* DailyReward_sucess = nullptr;
    GameObject* coinsandtrucks = nullptr;
    GameObject* coinsonly = nullptr;
    GameObject* coinsandtruck_txt = nullptr;
    GameObject* coins_txt = nullptr;
    // On the success panel: what the claim paid ("+1000 COINS", "+2000 COINS AND A CAR").
    Text* claimed_txt = nullptr;
    int currentday = 0;  // reward index claimed last by this instance
    int unlockcarno = 0; // car picked by the last Car_Reward
    // The calendar of the current garage scene; reads empty once that scene is gone.
    inline static Weak<Daily_Reward1> dr;

    void Claim();
    void Back_Btn();
    void onSucessReward();
    void close_reward();
    // Paid "dailydoublereward" video: the last claim once more.
    void claimdoublereward() override;
    void selectedReward();
    void Car_Reward();

private:
    void onCreate() override;
    void payReward(int index);

    UtcDateTime olddate{};
    UtcDateTime newdate{};
};

} // namespace ht
