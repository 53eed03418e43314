/*
 * Puts the garage's visible model on a level car and hands the built wheels to the script that
 * moves them, with tag-chosen looks for opponents.
 */
#include "scenes/race_cars.h"

#include "gameplay/tags.h"
#include "menus/car_model.h"

namespace ht {

void addRaceCarModel(Engine& e, GameObject& car, const CarLook& look) {
    CarModelOptions options;
    // Must match the height the car's origin rides at, or the body would float or sink.
    options.originHeight = carRestHeight(look);
    options.seatDriver = false; // the level seats its own driver, whose hands the IK moves
    CarModelInfo& info = buildCarModel(e, car, look, options);
    car.add<CarWheelsFollow>().wheels = info.wheels;
}

CarLook opponentLook(std::string_view tag, Colour colour) {
    CarLook look;
    look.body = colour;
    look.accent = {0.1f, 0.1f, 0.12f, 1};
    if (tag == tags::AIPlayer1) {
        look.style = BodyStyle::Muscle;
        look.spoiler = true;
    } else if (tag == tags::AIPlayer2) {
        look.style = BodyStyle::Coupe;
        look.accent = {1, 1, 1, 1};
        look.spoiler = true;
    } else {
        // Any other tag keeps the dark accent and CarLook's default spoiler setting.
        look.style = BodyStyle::Rally;
    }
    return look;
}

} // namespace ht
