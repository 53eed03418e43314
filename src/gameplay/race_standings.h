#pragma once
// The race against the two opponents: the opponent list that the countdown switches on, a
// progress tracker on every car, the place label and the lap label.
#include <memory>
#include <string_view>
#include <vector>

#include "gameplay/course_way.h"
#include "platform/core/engine.h"
#include "platform/core/weak.h"

namespace ht {

class Text;

// On the countdown's final object. Entries 0 and 1 are the running level's two opponents,
// written by the level controller at level start; each entry carries an AIDriver.
class AICarsEnable : public Script {
public:
    std::vector<GameObject*> AICars{nullptr, nullptr};

    void CarsEnable();
    void CarsDisable();

private:
    void setDrivers(bool on);
};

// On every car: how much of its way to the finish is left, shown by the car's marker on the
// progress bar (state "carmove": normalized time 0 at the finish end, 1 at the start end).
//
// With the level's racing line (`way`) the way is measured along it, so corners, loops and
// decks that pass over each other count as driven; without one it is the straight line to
// the finish.
class AiCarUIdisplay : public Script {
public:
    GameObject* carUI = nullptr;
    std::shared_ptr<const CourseWay> way; // the running level's racing line, if known
    float mydistance = 0;                 // distance to the finish when the car started
    float carUIvalue = 0; // share of that distance still left: 1 at the start, 0 at the finish
    float left = 0;       // metres still to go (past the finish along the line: negative)

    // d / start distance; a car that started on the finish has nothing left to cover (0).
    [[nodiscard]] static float share(float d, float startDistance);

    // The race starts with the car where it stands now: its way is measured from here (the
    // cars settle on the grid during the intro, so the distance taken at the first update is
    // a few millimetres off by GO).
    void measureFromHere();

    // Where the car is on the line (meaningful with a way).
    [[nodiscard]] const CourseWay::Place& place() const { return place_; }
    [[nodiscard]] bool alongWay() const { return way && !way->empty(); }

private:
    void onStart() override;
    void onUpdate() override;
    CourseWay::Place place_;
    float finishAlong_ = 0;
};

// On the object tagged "PD": the player's place among the level's cars.
class positiondisplay : public Script {
public:
    Weak<AiCarUIdisplay> playercar; // set by the level controller at level start
    Weak<AiCarUIdisplay> AiCar1;    // remembered once found, until its object is destroyed
    Weak<AiCarUIdisplay> Aicar2;
    Text* pos_text = nullptr;

    // The label for shares a, b (opponents) and p (player); nullptr keeps the previous text
    // (an opponent exactly level with the player). When every car is measured along the
    // racing line the label compares the metres each has left instead: cars on one road are
    // ranked by who is ahead on it, whatever their grid places.
    [[nodiscard]] static const char* place(float a, float b, float p);

    // Before GO the label shows the grid: a car stands ahead by how far it is along the
    // player's heading. Shares of the way mean nothing yet (every car has all of it left).
    // GO starts the race: every tracker measures its way from where its car stands, and from
    // then on the label compares shares of the way.
    void startRace();
    [[nodiscard]] bool raceStarted() const { return started_; }

    // The race is over for the player: the label shows `label` from now on (cars driving on
    // past the line no longer change it).
    void finishAt(std::string_view label);
    [[nodiscard]] bool finished() const { return finished_; }

private:
    void onUpdate() override;
    [[nodiscard]] const char* gridPlace() const;
    bool started_ = false;
    bool finished_ = false;
};

// The lap label: CurrentLap "/" TotalNoOfLaps.
class RaceManager : public Script {
public:
    int TotalNoOfLaps = 1;
    int CurrentLap = 1;
    GameObject* Totallaps = nullptr; // carries a Text

private:
    void onUpdate() override;
};

// Moves a progress-bar marker along the bar to follow its "carmove" state: the widget slides
// from `finishOffset` (normalized time 0) to `startOffset` (normalized time 1).
class ProgressMarker : public Script {
public:
    float finishOffset = 0;
    float startOffset = 0;

private:
    void onLateUpdate() override;
};

} // namespace ht
