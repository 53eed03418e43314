/*
 * Runs the garage screen from two shared indices, the car and the driver on display, and from the
 * owned flags in the store. Start-up writes the store's defaults, draws both selections and then
 * shows the car models one after another. Once that tour has ended, each frame redraws both
 * selections, so a browsing button need only change an index and a purchase only the store. Stat
 * bars, prices and hints follow the same indices from the first frame.
 */
#include "menus/car_selection_script.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "menus/ad_requests.h"
#include "menus/menu_widgets.h"
#include "platform/core/show.h"
#include "platform/fx/tween.h"
#include "state/keys.h"
#include "state/scene_names.h"

namespace ht {

namespace {

// Gives null for a negative or too large index, so callers test a pointer instead of checking
// ranges. The pointer leads into the vector itself.
template <class T> T* at(std::vector<T>& v, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < v.size() ? &v[static_cast<std::size_t>(i)] : nullptr;
}

using objects::show;

// Hides every object of `objs` but the one at `index`, which is shown. The one shown is not
// hidden on the way, so a garage redrawing its selection every frame leaves it alone.
void showOnly(std::vector<GameObject*>& objs, int index) {
    // An index out of range leaves `on` null, and the loop then hides every object.
    GameObject** chosen = at(objs, index);
    GameObject* on = chosen ? *chosen : nullptr;
    for (GameObject* o : objs)
        if (o != on) show(o, false);
    show(on, true);
}

// Only a stored 1 counts as owned, which is the value buy() writes.
bool owned(ProgressStore& s, std::string_view prefix, int index) {
    return s.getInt(keys::indexed(prefix, index)) == 1;
}

} // namespace

// The defaults must be written before the first draw, which reads the owned flags. allcardisplay
// comes last because its first model takes the place of the selected car that selectedcardisplay
// has just shown.
void CarSelectionScript::onStart() {
    css = this;
    RewardScreens::garage = this;
    RewardScreens::garageOpened = true;
    writeFirstStartDefaults(store(engine()));
    selectedcardisplay();
    selectedchardisplay();
    carselection();
    animSection();
    allcardisplay();
}

void CarSelectionScript::onUpdate() {
    // The bars ease towards their targets: at 60 frames a second the factor is about 0.17, so each
    // frame closes about a sixth of the gap that is left.
    const float t = engine().deltaTime() * 10.0f;
    if (const CarsData* d = at(cardetails, selectcarno)) {
        if (accel) accel->fillAmount = lerp(accel->fillAmount, d->accelaration, t);
        if (dam) dam->fillAmount = lerp(dam->fillAmount, d->damage, t);
        if (handl) handl->fillAmount = lerp(handl->fillAmount, d->handling, t);
        if (tspeed) tspeed->fillAmount = lerp(tspeed->fillAmount, d->topspeed, t);
    }
    if (price_txt)
        if (const int* p = at(All_car_Prices, selectcarno)) price_txt->text = std::to_string(*p);
    if (charprice_txt)
        if (const int* p = at(All_char_Prices, selectcharno)) charprice_txt->text = std::to_string(*p);
    // Held back until the tour is over; redrawing sooner would put the selected car back over the
    // model the tour is showing.
    if (displayselect) {
        selectedcardisplay();
        selectedchardisplay();
    }
    showHints();
}

// Tests the whole hierarchy, so a popup under a hidden parent does not count as up.
bool CarSelectionScript::popupUp() const {
    for (const GameObject* p : popups)
        if (p && p->activeInHierarchy()) return true;
    return false;
}

void CarSelectionScript::showHints() {
    const bool clear = !popupUp();
    show(touchtoplay, carOwned_ && clear);
    show(touchtobuy, !carOwned_ && clear);
    show(firsthand, selectcarno == 0 && clear);
    show(otherhand, selectcarno != 0 && clear);
}

void CarSelectionScript::selectedcardisplay() {
    showOnly(cars, selectcarno);
    const bool own = owned(store(engine()), keys::Car, selectcarno);
    for (GameObject* o : {lockcar, watchavideobutton, BuyCarbtn, carpricebtn, buybtn})
        show(o, !own);
    show(Playbtn, own);
    // Set before showHints, which reads it to choose between the play and the buy hint.
    carOwned_ = own;
    showHints();
}

void CarSelectionScript::selectedchardisplay() {
    // An index without a texture leaves the material as it was.
    if (chardispmat)
        if (const Texture** t = at(CharacterTextures, selectcharno)) chardispmat->mainTexture = *t;
    const bool own = owned(store(engine()), keys::Char, selectcharno);
    show(lockchar, !own);
    show(watchcharvideobutton, !own);
    show(charpricebtn, !own);
    show(charPlaybtn, own);
}

// One step of the opening tour: shows the model at displayno and calls itself again 0.2 seconds
// later with the next. Five cars appear at 0, 0.2, 0.4, 0.6 and 0.8 seconds, and the fifth step
// ends the tour and shows UI_select.
void CarSelectionScript::allcardisplay() {
    showOnly(cars, displayno);
    // The cast to int matters for an empty list: the limit becomes -1 and the tour ends at once,
    // where an unsigned size would wrap to a huge number.
    if (displayno >= static_cast<int>(cars.size()) - 1) {
        displayselect = true;
        show(UI_select, true);
        return;
    }
    invoke("allcardisplay", 0.2f, &CarSelectionScript::allcardisplay);
    ++displayno;
}

// Stops at the last car instead of wrapping round; PreviousCar likewise stops at 0.
void CarSelectionScript::NextCar() {
    if (selectcarno < static_cast<int>(cars.size()) - 1) ++selectcarno;
}

void CarSelectionScript::PreviousCar() {
    if (selectcarno >= 1) --selectcarno;
}

// A driver not yet owned is only put on display. The stored choice changes for owned drivers
// alone, and characterselection goes back to it when the panel opens.
void CarSelectionScript::selectedcharacter(int charno) {
    selectcharno = charno;
    ProgressStore& s = store(engine());
    if (owned(s, keys::Char, charno)) s.setInt(keys::SelectedChar, charno);
}

void CarSelectionScript::carselection() {
    show(characterselectioUI, false);
    show(carselectionUI, true);
    show(carsgroup, true);
    show(character, false);
}

void CarSelectionScript::characterselection() {
    selectcharno = store(engine()).getInt(keys::SelectedChar);
    show(characterselectioUI, true);
    show(carselectionUI, false);
    show(carsgroup, false);
    show(character, true);
}

void CarSelectionScript::buy(std::vector<int>& prices, int index, std::string_view ownedPrefix) {
    ProgressStore& s = store(engine());
    const int balance = s.getInt(keys::TotalCoins);
    const int* price = at(prices, index);
    // An index without a price is a scene fault; refusing keeps the balance intact.
    if (price && balance >= *price) {
        // The coins and the item land together or not at all.
        StoreBatch purchase(s);
        // Subtracted in 64 bits and clamped, since a negative price against a balance near the
        // integer limit would overflow. A balance of 5000 and a price of 3000 store 2000.
        s.setInt(keys::TotalCoins, static_cast<std::int32_t>(std::clamp<std::int64_t>(
                                       std::int64_t{balance} - *price, INT32_MIN, INT32_MAX)));
        s.setInt(keys::indexed(ownedPrefix, index), 1);
    } else {
        engine().log("you don't have enough coins");
        if (notenoughcoins) {
            show(notenoughcoins, true);
            // Drops the timer of an earlier press so the message gets its full time: presses at 0
            // and 1.5 seconds hide it at 3.5, not at 2.
            cancelInvoke("HideNotEnoughCoins");
            invoke("HideNotEnoughCoins", kNotEnoughCoinsSeconds, [this] { show(notenoughcoins, false); });
        }
    }
}

void CarSelectionScript::buy_Car() {
    buy(All_car_Prices, selectcarno, keys::Car);
}
void CarSelectionScript::buy_Char() {
    buy(All_char_Prices, selectcharno, keys::Char);
}

void CarSelectionScript::watchavideomethod() {
    requestRewardedVideo(engine(), rewardcodes::getcar);
}
void CarSelectionScript::watchacharvideomethod() {
    requestRewardedVideo(engine(), rewardcodes::getchar);
}
void CarSelectionScript::watchdoubledailyvideomethod() {
    requestRewardedVideo(engine(), rewardcodes::dailydoublereward);
}

// The ht:: is needed: without it the name would find this one-argument member instead of the free
// function that takes the index.
void CarSelectionScript::creditCarVideo(ProgressStore& s) {
    ht::creditCarVideo(s, selectcarno);
}
void CarSelectionScript::creditCharVideo(ProgressStore& s) {
    ht::creditDriverVideo(s, selectcharno);
}
void CarSelectionScript::watchedvideo() {
    creditCarVideo(store(engine()));
}
void CarSelectionScript::watchedCharvideo() {
    creditCharVideo(store(engine()));
}

// The car on display becomes the stored choice only here, before the three-second wait, so it is
// in the store when the next scene loads.
void CarSelectionScript::OriginalPlayGame() {
    show(loading, true);
    store(engine()).setInt(keys::SelectedCar, selectcarno);
    invoke("OriginalDelayPlay", 3.0f, &CarSelectionScript::OriginalDelayPlay);
}

void CarSelectionScript::OriginalDelayPlay() {
    engine().loadScene(scenes::TryRoom);
}

void CarSelectionScript::PlayGame() {
    show(loading, true);
    invoke("DelayPlay", 3.0f, &CarSelectionScript::DelayPlay);
}

void CarSelectionScript::DelayPlay() {
    show(loading, false);
}

void CarSelectionScript::backcarmenu() {
    show(loading, true);
    invoke("CarMenu", 3.0f, &CarSelectionScript::CarMenu);
}

void CarSelectionScript::CarMenu() {
    show(loading, false);
}

void CarSelectionScript::settings() {
    // Never over the daily reward's panels: one popup at a time.
    if (popupUp()) return;
    show(SettingsUI, true);
}
void CarSelectionScript::backsettings() {
    show(SettingsUI, false);
}

// Punches the button's scale and keeps itself going through MyCallback: 5 seconds to the callback
// and 3 more back here, so one punch every 8 seconds. The loop runs on even without a button.
void CarSelectionScript::animSection() {
    if (play_btnchar) {
        PunchSettings p;
        p.punch = {1.01f, 1.01f, 1.01f};
        p.duration = 0.5f;
        p.vibrato = 0;
        p.elasticity = 0.5f;
        p.snapping = false;
        punchScale(*play_btnchar, p);
    }
    invoke("MyCallback", 5.0f, &CarSelectionScript::MyCallback);
}

void CarSelectionScript::MyCallback() {
    invoke("animSection", 3.0f, &CarSelectionScript::animSection);
}

} // namespace ht
