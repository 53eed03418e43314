#include "gameplay/finish_runout.h"

#include <algorithm>
#include <string>

#include "gameplay/extras/vehicle_extras.h"
#include "gameplay/gameplay_script.h"
#include "gameplay/race_standings.h"
#include "platform/core/show.h"
#include "platform/physics/rigid_body.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/follow_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "state/keys.h"

namespace ht {

const char* FinishRunout::finishingPlace(bool complete, std::string_view shown) {
    if (complete) return "1st";
    return shown == "3rd" ? "3rd" : "2nd";
}

void FinishRunout::onUpdate() {
    if (running_) return;
    GamePlayScript* level = GamePlayScript::gps.get();
    if (!level || !level->levelDecided() || level->outcome() == kOutcomeTimeUp) return;
    start(*level);
}

void FinishRunout::start(GamePlayScript& level) {
    running_ = true;
    if (standings) {
        const std::string shown = standings->pos_text ? standings->pos_text->text : std::string();
        standings->finishAt(finishingPlace(level.outcome() == kOutcomeComplete, shown));
    }
    objects::show(controls, false); // the held pedals are let go with them
    if (!camera) return;
    if (auto* wide = camera->gameObject().get<forcecar>()) wide->boostdisable();
    camera->orbit(orbitDegreesPerSecond);
    VehicleController* car = camera->playerCar();
    if (!car) return;
    car->boostInput = 0;
    // The brakes alone take four seconds from top speed and the results come after three:
    // the air brakes help them.
    if (RigidBody* b = car->body()) b->setDrag(kRunoutDrag);
    if (auto* driver = car->gameObject().get<AIDriver>()) {
        autopilot_ = driver;
        limit_ = car->speed();
        driver->maxSpeed = limit_;
        driver->driveOnFromHere();
        driver->setEnabled(true);
    } else {
        car->holdStill();
    }
}

void FinishRunout::onPhysicsStep() {
    AIDriver* driver = autopilot_.get();
    if (!running_ || !driver || !driver->enabled()) return;
    limit_ = std::max(0.0f, limit_ - brakingKmhPerSecond * engine().fixedDeltaTime());
    driver->maxSpeed = limit_;
    // Down to walking pace: the driver lets go and leaves the car standing on its brakes.
    auto* car = driver->gameObject().get<VehicleController>();
    if (limit_ <= 0 || !car || car->speed() < 8.0f) driver->setEnabled(false);
}

} // namespace ht
