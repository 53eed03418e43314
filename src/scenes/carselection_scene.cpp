// The garage ("carselection"): car browsing with the four stat bars, the driver panel, the
// daily reward calendar and the settings panel.
//
// Buttons (object name -> handler):
//   PlayButton               CarSelectionScript::OriginalPlayGame ("Try Room" 3 s later)
//   PreviousCarButton        PreviousCar     (shown once the opening parade has ended)
//   NextCarButton            NextCar         (shown once the opening parade has ended)
//   DriversButton            characterselection (shown once the opening parade has ended)
//   BuyCarButton             buy_Car         (locked car on display)
//   BuyCarCoinsButton        buy_Car         (the coin button on the price tag)
//   WatchCarVideoButton      watchavideomethod
//   Driver0Button..Driver6Button  selectedcharacter(0..6)   (driver panel)
//   BuyDriverButton          buy_Char        (locked driver on display)
//   WatchDriverVideoButton   watchacharvideomethod
//   DriverOkButton           carselection (owned driver on display; picking it chose it)
//   DriversBackButton        carselection
//   ClaimButton              Daily_Reward1::Claim (and unlockclose::Startclosing)
//   DailyBackButton          Back_Btn
//   DoubleDailyRewardButton  CarSelectionScript::watchdoubledailyvideomethod
//   CloseRewardButton        close_reward    (appears 2 s after a claim)
//   SettingsButton           settings;  SettingsCloseButton  backsettings
//   MusicSlider, SoundSlider soundsystemdisplay's sliders
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>

#include "cameras/garage_camera.h"
#include "menus/button_names.h"
#include "menus/car_model.h"
#include "menus/car_selection_script.h"
#include "menus/daily_reward.h"
#include "menus/garage_content.h"
#include "menus/menu_scene_parts.h"
#include "menus/menu_widgets.h"
#include "menus/showroom.h"
#include "platform/render/render.h"
#include "scenes/scenes.h"
#include "state/keys.h"

namespace ht {

namespace {

using namespace ui;
namespace names = buttons::garage;

// One stat row: caption, bar track and the fill image the garage glides.
Image& statBar(Engine& e, GameObject* parent, const std::string& name, const std::string& caption, float y) {
    text(e, name + "Caption", parent, {{0.0f, 0.0f}, {90, y}, {160, 30}}, caption, 22, palette::kTextDim);
    GameObject& track = picture(e, name + "Track", parent, {{0.0f, 0.0f}, {265, y}, {180, 18}}, "bar_track",
                                palette::kButtonGrey);
    GameObject& fillObj = picture(e, name, &track, fill(), "bar_fill", palette::kButtonGreen);
    fillObj.get<RectTransform>()->size = {180, 18};
    Image& img = *fillObj.get<Image>();
    img.fill = Image::Fill::Horizontal;
    img.fillAmount = 0;
    return img;
}

// The dark disc a padlock sits on, so it reads on any suit or card colour.
constexpr Colour kLockDisc{0.07f, 0.08f, 0.11f, 0.85f};

GameObject& hint(Engine& e, std::string name, GameObject* parent, const Rect& r, std::string content) {
    return text(e, std::move(name), parent, r, std::move(content), 24, palette::kGold);
}

// The name of the car on display and where it stands in the line-up ("PEBBLE  2/24").
class CarNameLabel : public Script {
public:
    Text* text = nullptr;
    std::vector<std::string> names;

private:
    void onUpdate() override {
        if (!text || names.empty()) return;
        const int k = CarSelectionScript::selectcarno;
        if (k < 0 || static_cast<std::size_t>(k) >= names.size()) return;
        std::string caps;
        for (char c : names[static_cast<std::size_t>(k)])
            caps += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        text->text = caps + "   " + std::to_string(k + 1) + "/" + std::to_string(names.size());
    }
};

// Frames the roster button of the driver on display, locked or not, and dresses the driver
// model in that driver's suit (the skin itself is the garage's shared material). A driver not
// yet owned carries a padlock on its roster button and stands in a darkened suit behind the
// big padlock.
class DriverOnDisplayMark : public Script {
public:
    std::vector<GameObject*> frames; // one per driver button, by character index
    std::vector<GameObject*> locks;  // the padlock badge of each driver button
    std::vector<Colour> suits;       // by character index
    std::vector<MeshLook*> suitParts;
    GameObject* bigLock = nullptr; // shown by the garage while the driver on display is locked

private:
    void onUpdate() override {
        const int k = CarSelectionScript::selectcharno;
        for (std::size_t i = 0; i < frames.size(); ++i)
            frames[i]->setActive(static_cast<int>(i) == k);
        const ProgressStore& s = store(engine());
        if (!seen_ || *seen_ != s.changeCount()) {
            seen_ = s.changeCount();
            for (std::size_t i = 0; i < locks.size(); ++i)
                locks[i]->setActive(s.getInt(keys::indexed(keys::Char, static_cast<int>(i))) != 1);
        }
        if (k < 0 || static_cast<std::size_t>(k) >= suits.size()) return;
        Colour suit = suits[static_cast<std::size_t>(k)];
        if (bigLock && bigLock->activeSelf()) suit = {suit.r * 0.35f, suit.g * 0.35f, suit.b * 0.35f, suit.a};
        for (MeshLook* m : suitParts)
            m->colour = suit;
    }
    std::optional<std::uint64_t> seen_; // the store's change count the badges show
};

// The watched-videos count inside the lower part of a video button; the caption moves up.
Text& videoCount(Engine& e, std::string name, GameObject& videoButton, std::string start) {
    for (GameObject* child : videoButton.children())
        if (auto* rt = child->get<RectTransform>(); rt && child->get<Text>()) rt->offset.y -= 12;
    return label(widget(e, std::move(name), &videoButton, {{0.5f, 1.0f}, {0, -16}, {120, 24}}),
                 std::move(start), 20, palette::kGold);
}

// Returns the suit's parts (everything that does not show the skin).
std::vector<MeshLook*> buildDriverModel(Engine& e, GameObject& driver, Material& skin, Colour suit) {
    std::vector<MeshLook*> suitParts;
    auto part = [&](std::string name, Shape shape, Vec3 size, Vec3 pos, bool skinned) {
        GameObject& o = e.create(std::move(name), &driver);
        o.setLocalPosition(pos);
        auto& m = o.add<MeshLook>();
        m.shape = shape;
        m.size = size;
        m.colour = suit;
        if (skinned)
            m.material = &skin;
        else
            suitParts.push_back(&m);
    };
    part("DriverHead", Shape::Sphere, {0.36f, 0.40f, 0.36f}, {0, 1.62f, 0}, true);
    part("DriverTorso", Shape::Capsule, {0.50f, 0.70f, 0.30f}, {0, 1.10f, 0}, false);
    part("DriverArmL", Shape::Capsule, {0.14f, 0.62f, 0.14f}, {-0.34f, 1.08f, 0}, false);
    part("DriverArmR", Shape::Capsule, {0.14f, 0.62f, 0.14f}, {0.34f, 1.08f, 0}, false);
    part("DriverHandL", Shape::Sphere, {0.12f, 0.12f, 0.12f}, {-0.34f, 0.74f, 0}, true);
    part("DriverHandR", Shape::Sphere, {0.12f, 0.12f, 0.12f}, {0.34f, 0.74f, 0}, true);
    part("DriverLegL", Shape::Capsule, {0.18f, 0.76f, 0.18f}, {-0.13f, 0.38f, 0}, false);
    part("DriverLegR", Shape::Capsule, {0.18f, 0.76f, 0.18f}, {0.13f, 0.38f, 0}, false);
    return suitParts;
}

} // namespace

void buildCarSelectionScene(Engine& e) {
    const GarageContent& content = garageContent(e);
    if (content.problem) e.log(*content.problem);

    // ---- the 3D garage ----
    GameObject& cam = e.create(garagecam::kName);
    cam.setLocalPosition(garagecam::kStartPosition);
    cam.setLocalRotation(Quat::euler(garagecam::kStartPitch, 0, 0));
    auto& lens = cam.add<Camera>();
    lens.clearColour = {0.10f, 0.12f, 0.18f, 1};
    lens.narrowestAspect = 0.8f; // upright, the car across the phone's width

    // The showroom and its turntable; the cars and the driver stand on the deck, at its origin.
    GameObject& turntable = showroom::build(e);
    // The player turns the camera round the turntable, which stays put while the cars change.
    addGarageCamera(e, &turntable);

    GameObject& carsgroup = e.create("Cars");
    carsgroup.setLocalRotation(Quat::euler(0, 145, 0)); // nose to the camera, three quarters on
    std::vector<GameObject*> cars;
    // The chosen driver sits in every car on the turntable.
    std::size_t chosenDriver = 0;
    if (auto* saved = e.service<ProgressStore>()) {
        const int c = saved->getInt(keys::SelectedChar);
        if (c > 0 && static_cast<std::size_t>(c) < content.characters.size())
            chosenDriver = static_cast<std::size_t>(c);
    }
    for (std::size_t i = 0; i < content.cars.size(); ++i) {
        GameObject& car = e.create("Car" + std::to_string(i), &carsgroup);
        CarModelOptions model;
        model.driver = driverFigure(content.characters[chosenDriver]);
        buildCarModel(e, car, content.cars[i].look, model);
        showroom::addContactShadow(e, car, content.cars[i].look.bodySize.x, content.cars[i].look.bodySize.z);
        cars.push_back(&car);
    }

    Material& skin = resources(e).material("DriverSkin");
    GameObject& driver = e.create("DriverModel");
    driver.setLocalRotation(Quat::euler(0, 180, 0));
    driver.setLocalScale({1.5f, 1.5f, 1.5f}); // about as tall as a car on the turntable
    std::vector<MeshLook*> suitParts = buildDriverModel(e, driver, skin, content.characters.front().suit);
    showroom::addContactShadow(e, driver, 0.5f, 0.35f);

    // ---- widgets ----
    GameObject& root = menu::canvas(e);
    GameObject& title = menu::title(e, &root, "GARAGE");
    GameObject& coins = menu::coinLabel(e, &root);

    GameObject& controller = e.create("GarageController");
    auto& daily = controller.add<Daily_Reward1>();
    auto& garage = controller.add<CarSelectionScript>();
    auto& videos = controller.add<watchvideodisplay>();

    // Car panel
    GameObject& carPanel = widget(e, "CarPanel", &root, fill());
    // Top left, clear of the browsing arrows at the middle height.
    GameObject& stats = panel(e, "StatsPanel", &carPanel, {{0.0f, 0.0f}, {200, 202}, {370, 220}});
    garage.accel = &statBar(e, &stats, "AccelerationBar", "ACCELERATION", 45);
    garage.tspeed = &statBar(e, &stats, "TopSpeedBar", "TOP SPEED", 90);
    garage.handl = &statBar(e, &stats, "HandlingBar", "HANDLING", 135);
    garage.dam = &statBar(e, &stats, "DamageBar", "DAMAGE", 180);

    GameObject& nameRow = widget(e, "CarName", &carPanel, {{0.5f, 0.0f}, {0, 105}, {560, 44}});
    auto& carName = nameRow.add<CarNameLabel>();
    carName.text = &label(nameRow, "", 30, palette::kText);
    for (const CarEntry& c : content.cars)
        carName.names.push_back(c.name);

    GameObject& select = widget(e, "SelectControls", &carPanel, fill());
    GameObject& previous = button(
        e, std::string(names::PreviousCar), &select, {{0.5f, 0.5f}, {-330, 0}, {80, 110}}, "<",
        [&garage] { garage.PreviousCar(); }, palette::kButtonBlue, "arrow_left");
    GameObject& next = button(
        e, std::string(names::NextCar), &select, {{0.5f, 0.5f}, {330, 0}, {80, 110}}, ">",
        [&garage] { garage.NextCar(); }, palette::kButtonBlue, "arrow_right");
    GameObject& drivers = button(
        e, std::string(names::Drivers), &select, {{0.0f, 1.0f}, {130, -60}, {200, 70}}, "DRIVERS",
        [&garage] { garage.characterselection(); }, palette::kButtonBlue);
    select.setActive(false);

    GameObject& play = button(
        e, std::string(names::Play), &carPanel, {{1.0f, 1.0f}, {-150, -60}, {240, 84}}, "PLAY",
        [&garage] { garage.OriginalPlayGame(); }, palette::kButtonGreen);
    GameObject& touchtoplay =
        hint(e, "TouchToPlay", &carPanel, {{1.0f, 1.0f}, {-150, -125}, {320, 30}}, "TAP PLAY TO RACE");

    GameObject& lock = picture(e, "CarLock", &carPanel, centred(0, -40, 90, 90), "padlock", palette::kGold);
    GameObject& priceTag = panel(e, "CarPriceTag", &carPanel, centred(0, 150, 260, 56), palette::kPanel);
    picture(e, "CarPriceCoin", &priceTag, {{0.0f, 0.5f}, {30, 0}, {34, 34}}, "coin", palette::kGold);
    Text& priceText =
        label(widget(e, "CarPriceText", &priceTag, centred(0, 0, 150, 44)), "0", 30, palette::kGold);
    GameObject& buyCoins = button(
        e, std::string(names::BuyCarCoins), &priceTag, {{1.0f, 0.5f}, {-30, 0}, {44, 44}}, "+",
        [&garage] { garage.buy_Car(); }, palette::kButtonGreen, "round_button");
    GameObject& buy = button(
        e, std::string(names::BuyCar), &carPanel, {{1.0f, 1.0f}, {-150, -60}, {240, 84}}, "BUY",
        [&garage] { garage.buy_Car(); }, palette::kButton);
    GameObject& watchCar = button(
        e, std::string(names::WatchCarVideo), &carPanel, {{1.0f, 1.0f}, {-420, -60}, {260, 84}},
        "WATCH VIDEO", [&garage] { garage.watchavideomethod(); }, palette::kButtonBlue);
    videos.watchedvideos = &videoCount(e, "CarVideosLabel", watchCar, "0/5");
    GameObject& touchtobuy = hint(e, "TouchToBuy", &carPanel, {{1.0f, 1.0f}, {-280, -125}, {520, 30}},
                                  "BUY IT OR WATCH VIDEOS TO UNLOCK");
    GameObject& firsthand =
        picture(e, "FirstHand", &carPanel, {{1.0f, 1.0f}, {-300, -80}, {64, 64}}, "hand", palette::kText);
    GameObject& otherhand =
        picture(e, "OtherHand", &carPanel, {{0.5f, 0.5f}, {330, 90}, {64, 64}}, "hand", palette::kText);

    // Driver panel
    GameObject& driverPanel = widget(e, "DriverPanel", &root, fill());
    GameObject& roster = panel(e, "DriverRoster", &driverPanel, {{0.5f, 1.0f}, {0, -170}, {980, 110}});
    auto& rosterMark = roster.add<DriverOnDisplayMark>();
    rosterMark.suitParts = suitParts;
    for (const CharacterEntry& c : content.characters)
        rosterMark.suits.push_back(c.suit);
    for (std::size_t k = 0; k < content.characters.size(); ++k) {
        const int index = static_cast<int>(k);
        GameObject& b = button(
            e, names::driver(index), &roster,
            {{0.5f, 0.5f}, {(static_cast<float>(k) - 3.0f) * 135.0f, 0}, {120, 90}},
            content.characters[k].name, [&garage, index] { garage.selectedcharacter(index); },
            content.characters[k].suit, "portrait");
        GameObject& badge = picture(e, "DriverLockBadge" + std::to_string(k), &b,
                                    {{1.0f, 0.0f}, {-14, 14}, {30, 30}}, "round_button", kLockDisc);
        picture(e, "DriverLockBadgeIcon" + std::to_string(k), &badge, centred(0, 0, 20, 20), "padlock",
                palette::kGold);
        GameObject& mark =
            picture(e, "DriverMark" + std::to_string(k), &b, fill(), "roster_frame", palette::kGold);
        mark.get<RectTransform>()->size = {128, 98};
        rosterMark.frames.push_back(&mark);
        rosterMark.locks.push_back(&badge);
    }
    // On the chest of the driver figure, so the figure itself reads as locked.
    GameObject& lockchar =
        picture(e, "DriverLock", &driverPanel, centred(0, -75, 110, 110), "round_button", kLockDisc);
    picture(e, "DriverLockIcon", &lockchar, centred(0, 0, 76, 76), "padlock", palette::kGold);
    rosterMark.bigLock = &lockchar;
    GameObject& buyDriver = button(
        e, std::string(names::BuyDriver), &driverPanel, {{1.0f, 1.0f}, {-150, -60}, {240, 84}}, "",
        [&garage] { garage.buy_Char(); }, palette::kButton);
    picture(e, "DriverPriceCoin", &buyDriver, {{0.0f, 0.5f}, {34, 0}, {34, 34}}, "coin", palette::kGold);
    Text& charPrice =
        label(widget(e, "DriverPriceText", &buyDriver, centred(15, 0, 150, 44)), "0", 30, palette::kText);
    GameObject& watchDriver = button(
        e, std::string(names::WatchDriverVideo), &driverPanel, {{1.0f, 1.0f}, {-420, -60}, {260, 84}},
        "WATCH VIDEO", [&garage] { garage.watchacharvideomethod(); }, palette::kButtonBlue);
    videos.watchedCharvideos = &videoCount(e, "DriverVideosLabel", watchDriver, "0/2");
    GameObject& driverOk = button(
        e, std::string(names::DriverOk), &driverPanel, {{1.0f, 1.0f}, {-150, -60}, {240, 84}}, "SELECT",
        // Straight back to the cars: nothing is loaded here, so no loading screen either.
        [&garage] { garage.carselection(); }, palette::kButtonGreen);
    GameObject& driversBack = button(
        e, std::string(names::DriversBack), &driverPanel, {{0.0f, 1.0f}, {110, -60}, {160, 70}}, "BACK",
        [&garage] { garage.carselection(); }, palette::kButtonGrey);

    // Daily reward
    GameObject& rewardScreen = panel(e, "DailyRewardPanel", &root, centred(0, 10, 1000, 520));
    text(e, "DailyRewardTitle", &rewardScreen, {{0.5f, 0.0f}, {0, 45}, {600, 56}}, "DAILY REWARD", 42,
         palette::kGold);
    std::vector<GameObject*> tiles;
    for (int k = 0; k < 7; ++k) {
        const Rect r{{0.5f, 0.0f}, {(static_cast<float>(k) - 3.0f) * 135.0f, 175}, {122, 150}};
        GameObject& back = picture(e, "RewardTileBack" + std::to_string(k), &rewardScreen, r, "reward_tile",
                                   palette::kButtonGrey);
        text(e, "RewardTileDay" + std::to_string(k), &back, {{0.5f, 0.0f}, {0, 22}, {110, 30}},
             "DAY " + std::to_string(k + 1), 22);
        text(e, "RewardTileCoins" + std::to_string(k), &back, {{0.5f, 1.0f}, {0, -40}, {110, 30}},
             std::to_string(Daily_Reward1::kRewardCoins[static_cast<std::size_t>(k)]), 24, palette::kGold);
        if (Daily_Reward1::givesCar(k))
            text(e, "RewardTileCar" + std::to_string(k), &back, {{0.5f, 1.0f}, {0, -15}, {110, 24}}, "+ CAR",
                 18, palette::kButtonGreen);
        // The tile's own image is the frame that marks the reward on offer.
        GameObject& tile =
            picture(e, "RewardTile" + std::to_string(k), &back, fill(), "reward_frame", palette::kGold);
        tile.get<RectTransform>()->size = r.size;
        tiles.push_back(&tile);
    }
    // What the day on offer pays: its picture with the caption right under it, between the tiles
    // and the claim button.
    const Rect rewardPicture = centred(0, 48, 120, 76), rewardCaption = centred(0, 108, 520, 36);
    GameObject& coinsAndCar = picture(e, "CoinsAndCarPicture", &rewardScreen, centred(0, 48, 160, 76),
                                      "coins_and_car", palette::kGold);
    GameObject& coinsOnly =
        picture(e, "CoinsOnlyPicture", &rewardScreen, rewardPicture, "coins", palette::kGold);
    GameObject& coinsAndCarText =
        text(e, "CoinsAndCarText", &rewardScreen, rewardCaption, "COINS AND A NEW CAR!", 28, palette::kText);
    GameObject& coinsText =
        text(e, "CoinsOnlyText", &rewardScreen, rewardCaption, "COINS!", 28, palette::kText);
    GameObject& successPanel = panel(e, "DailyRewardSuccess", &root, centred(0, 0, 640, 360));
    auto& closeLater = successPanel.add<unlockclose>();
    {
        GameObject& claim = button(e, std::string(names::Claim), &rewardScreen,
                                   {{0.5f, 1.0f}, {0, -60}, {260, 80}}, "CLAIM", {}, palette::kButtonGreen);
        claim.get<Button>()->onClick = [&daily, &closeLater] {
            daily.Claim();
            closeLater.Startclosing();
        };
        button(
            e, std::string(names::DailyBack), &rewardScreen, {{0.0f, 0.0f}, {40, 40}, {56, 56}}, "X",
            [&daily] { daily.Back_Btn(); }, palette::kButtonRed, "round_button");
        // No button opens the success panel without a claim: it would read "claimed" with
        // nothing paid, and its close button only comes after a claim.
    }
    text(e, "DailyRewardSuccessText", &successPanel, {{0.5f, 0.0f}, {0, 70}, {560, 60}}, "REWARD CLAIMED!",
         40, palette::kGold);
    GameObject& claimedText =
        text(e, "DailyRewardClaimedText", &successPanel, {{0.5f, 0.0f}, {0, 130}, {600, 40}}, "", 28);
    button(
        e, std::string(names::DoubleDaily), &successPanel, {{0.5f, 1.0f}, {0, -150}, {380, 80}},
        "WATCH VIDEO: x2", [&garage] { garage.watchdoubledailyvideomethod(); }, palette::kButtonBlue);
    GameObject& closeReward = button(
        e, std::string(names::CloseReward), &successPanel, {{0.5f, 1.0f}, {0, -55}, {220, 64}}, "CLOSE",
        [&daily] { daily.close_reward(); }, palette::kButtonGrey);
    closeReward.setActive(false);
    closeLater.close_button = &closeReward;
    closeLater.secs = 2;
    successPanel.setActive(false);

    menu::Settings set = menu::settings(
        e, &root, controller, [&garage] { garage.settings(); }, [&garage] { garage.backsettings(); });
    // The garage's settings also switch the ghost car of the levels' best runs.
    text(e, "GhostText", set.panel, centred(-400, 10, 200, 40), "GHOST CAR", 26);
    auto& ghostSwitch = controller.add<ghostcarsetting>();
    GameObject& ghostButton = button(
        e, std::string(names::GhostToggle), set.panel, centred(-160, 10, 160, 60), "ON",
        [&ghostSwitch] { ghostSwitch.toggle(); }, palette::kButtonGreen);
    ghostSwitch.lamp = ghostButton.get<Image>();
    if (GameObject* caption = ghostButton.findChild(std::string(names::GhostToggle) + "Label"))
        ghostSwitch.caption = caption->get<Text>();
    // Over both panels, above the buy buttons, while a purchase is refused for want of coins.
    GameObject& notEnough =
        panel(e, "NotEnoughCoins", &root, {{1.0f, 1.0f}, {-280, -175}, {420, 56}}, palette::kPanel);
    text(e, "NotEnoughCoinsText", &notEnough, fill(), "NOT ENOUGH COINS", 28, palette::kButtonRed);
    notEnough.setActive(false);
    GameObject& loading = menu::loadingOverlay(e, &root);
    menu::audio(e, "GarageAmbience", "garage_hum");

    // ---- on a window taller than wide ----
    // The canvas is 1280 units across and much taller than 720: the garage grows its widgets
    // into the height. The title, the coins, the car's name and its stats stack at the top;
    // the buttons sit in a larger row along the bottom edge with the hints above them; the
    // popups widen to nearly the whole width.
    const Vec2 top{0.5f, 0.0f}, middle{0.5f, 0.5f}, bottomLeft{0.0f, 1.0f}, bottomRight{1.0f, 1.0f};
    constexpr float kGrow = 1.6f;
    inPortrait(title, top, {0, 110}, kGrow);
    menu::portraitCorners(set, coins);
    inPortrait(nameRow, top, {0, 250}, kGrow);
    inPortrait(stats, top, {0, 490}, kGrow);
    // The arrows at the window's sides, thumb-sized; the car between them fills the width.
    inPortrait(previous, middle, {-530, 60}, thumbScale({80, 110}));
    inPortrait(next, middle, {530, 60}, thumbScale({80, 110}));
    inPortrait(lock, middle, {0, -40}, 1.5f);
    inPortrait(priceTag, middle, {0, 300}, kGrow);
    hiddenInPortrait(buyCoins); // BUY, a thumb's size, does the same
    inPortrait(otherhand, middle, {470, 230}, 1.5f);
    // Two rows of big buttons along the bottom: the way on at the right, the other choice
    // at the left, and the video offer above the way on.
    const float row = -135, row2 = -370;
    for (GameObject* left : {&drivers, &driversBack})
        inPortrait(*left, bottomLeft, {315, row}, thumbScale({200, 70}));
    for (GameObject* right : {&play, &buy, &buyDriver, &driverOk})
        inPortrait(*right, bottomRight, {-315, row}, thumbScale({240, 84}));
    for (GameObject* watch : {&watchCar, &watchDriver})
        inPortrait(*watch, bottomRight, {-330, row2}, thumbScale({260, 84}));
    inPortrait(touchtoplay, bottomRight, {-315, -285}, kGrow);
    inPortrait(touchtobuy, {0.5f, 1.0f}, {0, -520}, kGrow);
    inPortrait(notEnough, {0.5f, 1.0f}, {0, -640}, kGrow);
    inPortrait(firsthand, bottomRight, {-640, -150}, kGrow);
    // The roster in two rows of thumb-sized cards.
    constexpr float kCard = 2.13f; // 90 units tall -> a thumb
    inPortrait(roster, {0.5f, 1.0f}, {0, -740}, 1.0f, {1240, 450});
    for (std::size_t k = 0; k < content.characters.size(); ++k) {
        GameObject* card = roster.findChild(names::driver(static_cast<int>(k)));
        if (!card) continue;
        const bool first = k < 4;
        const float col = first ? static_cast<float>(k) - 1.5f : static_cast<float>(k) - 5.0f;
        inPortrait(*card, middle, {col * 300.0f, first ? -107.0f : 107.0f}, kCard);
    }
    inPortrait(lockchar, middle, {0, -90}, 1.3f);
    // The calendar in two rows of large tiles, the claim button a thumb's size.
    inPortrait(rewardScreen, middle, {0, 40}, 1.0f, {1220, 1300});
    for (int k = 0; k < 7; ++k) {
        GameObject* back = rewardScreen.findChild("RewardTileBack" + std::to_string(k));
        if (!back) continue;
        const bool first = k < 4;
        const float col = first ? static_cast<float>(k) - 1.5f : static_cast<float>(k) - 5.0f;
        inPortrait(*back, top, {col * 280.0f, first ? 320.0f : 600.0f}, 1.6f);
    }
    if (GameObject* heading = rewardScreen.findChild("DailyRewardTitle"))
        inPortrait(*heading, top, {0, 90}, 1.4f);
    inPortrait(coinsAndCar, middle, {0, 270}, 1.6f);
    inPortrait(coinsOnly, middle, {0, 270}, 1.6f);
    inPortrait(coinsAndCarText, middle, {0, 380}, 1.4f);
    inPortrait(coinsText, middle, {0, 380}, 1.4f);
    if (GameObject* claim = rewardScreen.findChild(std::string(names::Claim)))
        inPortrait(*claim, {0.5f, 1.0f}, {0, -150}, thumbScale({260, 80}));
    if (GameObject* close = rewardScreen.findChild(std::string(names::DailyBack)))
        inPortrait(*close, {0.0f, 0.0f}, {110, 110}, thumbScale({56, 56}));
    inPortrait(successPanel, middle, {0, 0}, kGrow, {700, 580});
    if (GameObject* twice = successPanel.findChild(std::string(names::DoubleDaily)))
        inPortrait(*twice, {0.5f, 1.0f}, {0, -215}, thumbScale({380, 80}, kGrow));
    inPortrait(closeReward, {0.5f, 1.0f}, {0, -75}, thumbScale({220, 64}, kGrow));

    // ---- the garage's fields ----
    garage.cars = cars;
    for (const CarEntry& c : content.cars) {
        garage.cardetails.push_back(c.bars);
        garage.All_car_Prices.push_back(c.price);
    }
    for (const CharacterEntry& c : content.characters) {
        garage.All_char_Prices.push_back(c.price);
        garage.CharacterTextures.push_back(characterSkin(e, c));
    }
    garage.chardispmat = &skin;
    garage.watchavideobutton = &watchCar;
    garage.lockcar = &lock;
    garage.carpricebtn = &priceTag;
    garage.Playbtn = &play;
    garage.buybtn = &buy;
    garage.touchtoplay = &touchtoplay;
    garage.touchtobuy = &touchtobuy;
    garage.loading = &loading;
    garage.firsthand = &firsthand;
    garage.otherhand = &otherhand;
    garage.price_txt = &priceText;
    garage.charprice_txt = &charPrice;
    garage.watchcharvideobutton = &watchDriver;
    garage.lockchar = &lockchar;
    garage.charpricebtn = &buyDriver;
    garage.charPlaybtn = &driverOk;
    garage.BuyCarbtn = &buyCoins;
    garage.characterselectioUI = &driverPanel;
    garage.carselectionUI = &carPanel;
    garage.carsgroup = &carsgroup;
    garage.character = &driver;
    garage.SettingsUI = set.panel;
    garage.UI_select = &select;
    garage.play_btnchar = &play;
    garage.popups = {&rewardScreen, &successPanel, set.panel};
    // Each holds the screen while it shows: nothing behind it takes a press or a key.
    for (GameObject* popup : garage.popups)
        popup->get<RectTransform>()->modal = true;
    garage.notenoughcoins = &notEnough;
    garage.displayno = 0;
    garage.displayselect = false;

    daily.Daily_Rewardscreen = &rewardScreen;
    daily.Selected_reward = tiles;
    daily.DailyReward_sucess = &successPanel;
    daily.coinsandtrucks = &coinsAndCar;
    daily.coinsonly = &coinsOnly;
    daily.coinsandtruck_txt = &coinsAndCarText;
    daily.coins_txt = &coinsText;
    daily.claimed_txt = claimedText.get<Text>();

    videos.Totalvideos = 5;
    videos.TotalCharvideos = 2;
}

} // namespace ht
