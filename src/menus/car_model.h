#pragma once
// The garage's cars as models: a CarLook from cars.json turned into the parametric vehicle
// meshes (body, glass, wheels) and a seated driver, as objects under a car. The garage's
// turntable and the level build them with the same call, so both show the same car.
#include <array>

#include "menus/garage_content.h"
#include "platform/render/vehicle_mesh.h"
#include "platform/vehicle/vehicle_controller.h"

namespace ht {

// Where the physics mounts the wheels of a car with this look (the level's raycast vehicle).
[[nodiscard]] WheelLayout carWheelLayout(const CarLook& look);
// The chassis collider of a car with this look: a box of look.bodySize whose centre sits
// kCarBoxCentre above the car's origin.
inline constexpr Vec3 kCarBoxCentre{0, 0.15f, 0};
// How high the car's origin rides above a flat road at rest.
[[nodiscard]] float carRestHeight(const CarLook& look);
// The parametric body of the look's style, shaped round the wheels of carWheelLayout.
[[nodiscard]] VehicleBodySpec carBodySpec(const CarLook& look);

// Remembers where the model put the driver and the controls, in the car's own frame.
class CarModelInfo : public Component {
public:
    VehicleAnchors anchors; // in the car object's frame (ground already shifted)
    std::array<GameObject*, 4> wheels{};
    GameObject* driver = nullptr;
};

struct CarModelOptions {
    // The car object's origin above the ground: 0 on the turntable, carRestHeight in a level.
    float originHeight = 0;
    // Seat a driver figure in it (the level seats its own, which the IK drives).
    bool seatDriver = true;
    DriverFigureSpec driver;
};

// Adds "Body", "Glass", "Wheel0".."Wheel3" and (optionally) "SeatedDriver" under `car`, and a
// CarModelInfo on it.
CarModelInfo& buildCarModel(Engine& e, GameObject& car, const CarLook& look,
                            const CarModelOptions& options = {});

// A character dressed for the car: the suit, the skin, a helmet in a light shade of the suit.
[[nodiscard]] DriverFigureSpec driverFigure(const CharacterEntry& character);

// The seated driver figure for this look's seat, hip at the origin.
[[nodiscard]] std::shared_ptr<const MeshData> seatedDriverMesh(const VehicleAnchors& anchors,
                                                               const DriverFigureSpec& spec);

// Moves a car's wheel objects to where its raycast vehicle has the wheels (they spin, steer
// and ride the springs), after the physics of each frame.
class CarWheelsFollow : public Component {
public:
    std::array<GameObject*, 4> wheels{};

protected:
    void onLateUpdate() override;
};

} // namespace ht
