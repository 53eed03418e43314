#pragma once
// The garage: browse cars and drivers, buy them with coins or unlock them with rewarded
// videos, and leave for the mode screen with the chosen car.
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/weak.h"
#include "platform/render/render.h"
#include "platform/store/progress_store.h"
#include "platform/ui/widgets.h"
#include "rewards/rewards.h"

namespace ht {

// Target fills (0..1) of the four stat bars for one car.
struct CarsData {
    float accelaration = 0;
    float damage = 0;
    float handling = 0;
    float topspeed = 0;
};

class CarSelectionScript : public Script {
public:
    std::vector<GameObject*> cars; // display model per car index
    std::vector<CarsData> cardetails;
    Image* accel = nullptr;
    Image* dam = nullptr;
    Image* handl = nullptr;
    Image* tspeed = nullptr;
    // Car and driver on display; process-wide, so coming back shows the last one browsed.
    inline static int& selectcarno = GarageChoice::car;
    inline static int& selectcharno = GarageChoice::driver;
    GameObject* watchavideobutton = nullptr;
    GameObject* lockcar = nullptr;
    GameObject* carpricebtn = nullptr;
    GameObject* Playbtn = nullptr;
    GameObject* buybtn = nullptr;
    GameObject* touchtoplay = nullptr;
    GameObject* touchtobuy = nullptr;
    GameObject* loading = nullptr;
    GameObject* firsthand = nullptr;
    GameObject* otherhand = nullptr;
    std::vector<int> All_car_Prices;
    std::vector<int> All_char_Prices;
    Text* price_txt = nullptr;
    Text* charprice_txt = nullptr;
    std::vector<const Texture*> CharacterTextures;
    Material* chardispmat = nullptr;
    // The garage of the current (or last) "carselection" scene; reads empty once it is gone.
    inline static Weak<CarSelectionScript> css;
    GameObject* watchcharvideobutton = nullptr;
    GameObject* lockchar = nullptr;
    GameObject* charpricebtn = nullptr;
    GameObject* charPlaybtn = nullptr;
    GameObject* BuyCarbtn = nullptr;
    GameObject* characterselectioUI = nullptr;
    GameObject* carselectionUI = nullptr;
    GameObject* carsgroup = nullptr;
    GameObject* character = nullptr;
    GameObject* SettingsUI = nullptr;
    GameObject* UI_select = nullptr;
    GameObject* play_btnchar = nullptr;
    int displayno = 0;
    bool displayselect = false;
    // Popups of the screen (the daily reward, its success panel, the settings): while one is
    // up, the hints and the pointing hands that lead to PLAY or BUY stay hidden.
    std::vector<GameObject*> popups;
    // Shown for a moment when a purchase is refused for want of coins, so a press on BUY
    // never goes unanswered.
    GameObject* notenoughcoins = nullptr;
    static constexpr float kNotEnoughCoinsSeconds = 2.0f;

    // True once any garage has started in this process, even if `css` has expired since:
    // the backup network credits garage videos after the garage was left.
    [[nodiscard]] static bool cssAssigned() { return RewardScreens::garageOpened; }

    // ---- buttons ----
    void NextCar();
    void PreviousCar();
    void carselection();
    void characterselection();
    void selectedcharacter(int charno);
    void buy_Car();
    void buy_Char();
    void watchavideomethod();
    void watchacharvideomethod();
    void watchdoubledailyvideomethod();
    void OriginalPlayGame();
    void PlayGame();
    void backcarmenu();
    void settings();
    void backsettings();

    // ---- paid rewarded videos ("getcar", "getchar") ----
    void watchedvideo();
    void watchedCharvideo();
    // The same credits without a garage instance: they touch only the index statics and the
    // store, so a video that finishes after the garage was left still counts.
    static void creditCarVideo(ProgressStore& store);
    static void creditCharVideo(ProgressStore& store);

    // ---- internal steps ----
    void selectedcardisplay();
    void selectedchardisplay();
    void allcardisplay();
    void animSection();
    void MyCallback();
    void DelayPlay();
    void OriginalDelayPlay();
    void CarMenu();

private:
    void onStart() override;
    void onUpdate() override;
    void buy(std::vector<int>& prices, int index, std::string_view ownedPrefix);
    [[nodiscard]] bool popupUp() const;
    // The hints and hands for the car on display, none while a popup is up; every frame.
    void showHints();
    bool carOwned_ = false; // whether the car on display is owned, as last displayed
};

} // namespace ht
