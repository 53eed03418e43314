#pragma once
// A parametric low-poly vehicle: a chamfered body lofted through a few stations along its
// length, a greenhouse of glass and pillars (or an open cockpit with a roll cage), bumpers,
// lights, grille, arches, wings and a handful of add-ons; wheels with tyres, rims and spokes;
// and a seated driver who fits the cabin, hands on the steering wheel.
//
// Frame: metres, +Z forward, +X right, +Y up, the origin on the ground under the middle of
// the wheelbase track. Wheels are separate meshes (they spin and steer on their own objects);
// the glass is a separate mesh so it can be drawn see-through over the driver.
#include <memory>

#include "platform/core/math.h"
#include "platform/render/mesh_data.h"

namespace ht {

struct VehicleColours {
    Colour body{0.8f, 0.1f, 0.1f, 1};
    Colour accent{1, 1, 1, 1};           // stripes, wing, cage
    Colour trim{0.12f, 0.12f, 0.14f, 1}; // bumpers, grille, underbody, arches on rugged styles
    Colour glass{0.15f, 0.22f, 0.30f, 1};
    Colour headlight{1.0f, 0.96f, 0.78f, 1};
    Colour taillight{1.0f, 0.16f, 0.1f, 1};
    Colour rim{0.78f, 0.79f, 0.82f, 1};
    Colour tyre{0.09f, 0.09f, 0.10f, 1};
    Colour interior{0.18f, 0.18f, 0.2f, 1};
    bool operator==(const VehicleColours&) const = default;
};

struct VehicleBodySpec {
    enum class Top { Closed, Open, Cockpit }; // a roof; no roof (a cage or a windscreen); a single-seater tub
    enum class Wing { None, Lip, Wing, Tall };
    enum class Stripe { None, Centre, Twin, Side };

    // Body shell: width and length, and heights above the ground.
    float width = 1.8f;
    float length = 4.0f;
    float floorY = 0.25f;     // underside of the body
    float beltY = 0.8f;       // top of the body sides (the waistline)
    float noseY = 0.65f;      // top of the front face
    float tailY = 0.8f;       // top of the rear face
    float hoodLength = 1.2f;  // from the front to the foot of the windscreen
    float cabinLength = 1.8f; // foot of the windscreen to the foot of the rear window (or cab back)
    Top top = Top::Closed;
    float roofY = 1.3f;
    float windscreenRake = 0.55f; // how far back the windscreen leans, metres along the length
    float rearRake = 0.45f;       // how far the rear window leans forward from its foot
    float roofInset = 0.16f;      // the roof narrower than the body by this each side
    float shoulder = 0.08f;       // chamfer of the body's top edges
    float noseTaper = 0.08f;      // the front narrower by this each side
    float tailTaper = 0.04f;
    float bodyWidthScale = 1.0f; // < 1: a narrow tub between the wheels (single-seaters)
    bool bed = false;            // open load bed behind the cab (pickups)
    bool rearPanels = false;     // no side glass behind the front doors (vans)
    bool rollCage = false;
    bool underbody = false; // dark frame rails between floor and wheels (lifted trucks)
    float archFlare = 0;    // wheel arches standing this far out of the body sides
    Wing wing = Wing::None;
    Stripe stripe = Stripe::None;
    bool hoodScoop = false;
    bool roofLights = false;
    bool bullBar = false;
    bool exhausts = false;
    bool roofRack = false;
    bool frontWing = false; // a low blade ahead of the nose (single-seaters)
    bool sidePods = false;

    // Wheels, as the physics mounts them (the body is shaped round them).
    float halfTrack = 0.8f;
    float frontAxleZ = 1.3f;
    float rearAxleZ = -1.25f;
    float wheelRadius = 0.34f;
    float wheelWidth = 0.25f;

    VehicleColours colours;
    bool operator==(const VehicleBodySpec&) const = default; // the same spec builds the same meshes
};

// Where the driver and the controls sit, in the vehicle's frame.
struct VehicleAnchors {
    Vec3 seat;          // the driver's hip point
    Vec3 steeringWheel; // centre of the wheel rim
    Vec3 handLeft, handRight;
    Vec3 pedals;
    Vec3 exhaust;             // the middle of the back, low (where flames come out)
    float driverScale = 1.0f; // the seated driver is scaled to fit under the roof
    Vec3 wheelCentre[4];      // 0 FL, 1 FR, 2 RL, 3 RR, at rest
};

struct VehicleMeshes {
    std::shared_ptr<const MeshData> body;  // opaque: shell, trim, lights, cabin frame, interior
    std::shared_ptr<const MeshData> glass; // see-through panes (may be empty)
    std::shared_ptr<const MeshData> wheel; // one wheel, axle along X, outer face at +X
    VehicleAnchors anchors;
};

[[nodiscard]] VehicleMeshes buildVehicle(const VehicleBodySpec& spec);

// One wheel centred at the origin, axle along X, its outer face (rim and spokes) at +X.
[[nodiscard]] MeshData buildWheelMesh(float radius, float width, Colour tyre, Colour rim);

struct DriverFigureSpec {
    Colour suit{0.2f, 0.3f, 0.8f, 1};
    Colour skin{0.9f, 0.72f, 0.58f, 1};
    Colour helmet{0.95f, 0.95f, 0.95f, 1};
    Colour visor{0.08f, 0.1f, 0.14f, 1};
};

// A driver sitting with the hip point at the origin, facing +Z, hands reaching to `hands`
// (left, right; relative to the hip) and feet towards `feet`. About 0.95 m from hip to the top
// of the helmet at scale 1.
[[nodiscard]] MeshData buildSeatedDriver(const DriverFigureSpec& spec, Vec3 handLeft, Vec3 handRight,
                                         Vec3 feet);

// Appends a square bar of the given thickness from a to b (tubes, pillars, limbs); without
// caps its ends are left open (where they are hidden inside something else).
void appendBar(MeshBuilder& b, Vec3 a, Vec3 c, float thickness, Colour colour, bool caps = true);

} // namespace ht
