/*
 * Works out the player's place from how far each car still has to go. Each tracker measures its
 * distance to the finish, along the way when it has one and straight otherwise, and turns it into
 * a share of its starting distance that scrubs its marker's animation. The place display compares
 * the three trackers, using grid positions until startRace() measures them afresh and a fixed
 * label after finishAt().
 */
#include "gameplay/race_standings.h"

#include <algorithm>
#include <string>

#include "gameplay/tags.h"
#include "platform/anim/animator.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/ai_driver.h"

namespace ht {

void AICarsEnable::setDrivers(bool on) {
    for (GameObject* car : AICars) {
        if (!car) continue;
        if (auto* driver = car->get<AIDriver>()) driver->setEnabled(on);
    }
}

void AICarsEnable::CarsEnable() {
    setDrivers(true);
}
void AICarsEnable::CarsDisable() {
    setDrivers(false);
}

// Runs from 1 at the start towards 0 at the finish: 50 left of 200 gives 0.25. The negated test
// also turns a NaN start distance into 0.
float AiCarUIdisplay::share(float d, float startDistance) {
    if (!(startDistance > 0)) return 0.0f;
    return d / startDistance;
}

void AiCarUIdisplay::onStart() {
    measureFromHere();
}

void AiCarUIdisplay::measureFromHere() {
    GameObject* finish = engine().findWithTag(tags::FinishPlace);
    if (!finish) return;
    if (alongWay()) {
        place_ = way->nearest(gameObject().position());
        finishAlong_ = way->nearest(finish->position()).along;
        mydistance = finishAlong_ - place_.along;
    } else {
        mydistance = distance(gameObject().position(), finish->position());
    }
    left = mydistance;
    carUIvalue = share(mydistance, mydistance);
}

void AiCarUIdisplay::onUpdate() {
    GameObject* finish = engine().findWithTag(tags::FinishPlace);
    if (!finish) return;
    if (alongWay()) {
        place_ = way->follow(gameObject().position(), place_);
        left = finishAlong_ - place_.along;
    } else {
        left = distance(gameObject().position(), finish->position());
    }
    // Only the share is clamped; left may go below zero past the finish, so cars beyond it still
    // compare correctly.
    carUIvalue = share(std::max(left, 0.0f), mydistance);
    if (carUI)
        if (auto* anim = carUI->get<Animator>()) anim->play("carmove", 0, carUIvalue);
}

// The smaller value is ahead: a = 120, b = 80, p = 100 gives "2nd". A tie with p gives nullptr,
// and the caller then keeps the previous label.
const char* positiondisplay::place(float a, float b, float p) {
    const char* label = nullptr;
    if (a > p && b > p) label = "1st";
    if ((a > p && b < p) || (a < p && b > p)) label = "2nd";
    if (a < p && b < p) label = "3rd";
    return label;
}

void positiondisplay::startRace() {
    started_ = true;
    for (AiCarUIdisplay* t : {AiCar1.get(), Aicar2.get(), playercar.get()})
        if (t) t->measureFromHere();
}

// Needs all three trackers, which onUpdate() checks first. With opponents 5 behind and 3 ahead,
// place(5, -3, 0) gives "2nd".
const char* positiondisplay::gridPlace() const {
    const GameObject& me = playercar->gameObject();
    const Vec3 heading = me.forward();
    // How far behind the player each opponent stands (positive: behind).
    auto behind = [&](const AiCarUIdisplay& t) {
        return dot(me.position() - t.gameObject().position(), heading);
    };
    return place(behind(*AiCar1), behind(*Aicar2), 0.0f);
}

void positiondisplay::finishAt(std::string_view label) {
    finished_ = true;
    if (pos_text) pos_text->text = std::string(label);
}

void positiondisplay::onUpdate() {
    if (finished_) return;
    // Taken again only when it is another tracker than the one held (a new weak reference
    // every frame costs its reference count).
    if (GameObject* o = engine().findWithTag(tags::AIPlayer1))
        if (auto* t = o->get<AiCarUIdisplay>(); t && t != AiCar1.get()) AiCar1 = t;
    if (GameObject* o = engine().findWithTag(tags::AIPlayer2))
        if (auto* t = o->get<AiCarUIdisplay>(); t && t != Aicar2.get()) Aicar2 = t;
    if (!pos_text) return;
    if (!AiCar1 || !Aicar2 || !playercar) {
        pos_text->text = "1st";
        return;
    }
    const char* label = nullptr;
    if (!started_)
        label = gridPlace();
    else if (AiCar1->alongWay() && Aicar2->alongWay() && playercar->alongWay())
        label = place(AiCar1->left, Aicar2->left, playercar->left);
    else
        label = place(AiCar1->carUIvalue, Aicar2->carUIvalue, playercar->carUIvalue);
    if (label) pos_text->text = label;
}

void RaceManager::onUpdate() {
    if (!Totallaps) return;
    if (auto* t = Totallaps->get<Text>())
        t->text = std::to_string(CurrentLap) + "/" + std::to_string(TotalNoOfLaps);
}

void ProgressMarker::onLateUpdate() {
    auto* anim = gameObject().get<Animator>();
    auto* rect = gameObject().get<RectTransform>();
    if (!anim || !rect || !anim->scrubbed()) return;
    // Animation time 1 is the start and 0 the finish, hence finishOffset comes first.
    rect->offset.x = lerp(finishOffset, startOffset, anim->normalizedTime());
}

} // namespace ht
