/*
 * Turns a car's look into numbers and scene objects. The wheel layout comes first, since the rest
 * height and the body spec are worked out from it; the spec is then the key to a process-wide
 * store of built meshes, and the model's objects are hung under the car from the mesh set's
 * anchors. Heights in the spec count from the ground, while the car's children are placed from its
 * origin, so building shifts everything down by the origin's height. With no window the same
 * objects are made without looks. During play a late update moves the wheels to the physics'
 * poses.
 */
#include "menus/car_model.h"

#include <algorithm>
#include <deque>
#include <string>

#include "platform/render/render.h"

namespace ht {

// The axles are set in from the body's ends and the wheels from its sides by fixed amounts, so
// only the size matters: a body 1.8 wide and 4.0 long gives a half track of 0.8, a front axle at
// 1.3 and a rear one at -1.25. The rest height and the drawn body both start from this layout,
// which keeps them in step.
WheelLayout carWheelLayout(const CarLook& look) {
    WheelLayout w;
    w.wheelRadius = look.wheelRadius;
    w.halfTrack = look.bodySize.x * 0.5f - 0.1f;
    w.frontAxleZ = look.bodySize.z * 0.5f - 0.7f;
    w.rearAxleZ = -(look.bodySize.z * 0.5f - 0.75f);
    return w;
}

// The second argument is the collider's underside measured from the car's origin: the box centre's
// height less half the body's height.
float carRestHeight(const CarLook& look) {
    return VehicleController::restHeight(carWheelLayout(look), kCarBoxCentre.y - look.bodySize.y * 0.5f);
}

// Works in three passes whose order matters: general values from the look's sizes, then the
// style's changes, then the look's own shape settings, which have the last word.
VehicleBodySpec carBodySpec(const CarLook& look) {
    using Top = VehicleBodySpec::Top;
    using Wing = VehicleBodySpec::Wing;
    using Stripe = VehicleBodySpec::Stripe;
    VehicleBodySpec s;
    const WheelLayout w = carWheelLayout(look);
    const float W = look.bodySize.x, h = look.bodySize.y, L = look.bodySize.z;
    const float ch = look.cabinSize.y, cl = look.cabinSize.z, co = look.cabinOffset;
    // Adding the rest height turns a height from the car's origin into one from the ground: an
    // underside 0.2 below the origin and a rest height of 0.5 put the floor at 0.3.
    const float floorY = carRestHeight(look) + kCarBoxCentre.y - h * 0.5f; // the collider's underside
    s.width = W;
    s.length = L;
    s.floorY = floorY;
    s.beltY = floorY + h;
    s.noseY = floorY + h * 0.8f;
    s.tailY = floorY + h * 0.95f;
    // From the nose to the cabin's front edge. With a length of 4.0, a cabin 1.6 long and an
    // offset of -0.2, the edge lies at 0.6 and the hood is 1.4 long.
    s.hoodLength = L * 0.5f - (co + cl * 0.5f);
    s.cabinLength = cl;
    s.roofY = s.beltY + ch;
    s.halfTrack = w.halfTrack;
    s.frontAxleZ = w.frontAxleZ;
    s.rearAxleZ = w.rearAxleZ;
    s.wheelRadius = w.wheelRadius;
    s.wheelWidth = look.wheelWidth;
    s.colours.body = look.body;
    s.colours.accent = look.accent;
    s.colours.glass = look.glass;
    // A style that doesn't set the wing keeps this choice; several turn a spoiler into a lip or a
    // tall wing instead.
    s.wing = look.spoiler ? Wing::Wing : Wing::None;
    // Cabin length that reaches to 0.12 short of the tail; with a length of 4.0 and a hood of 1.4
    // it is 2.48. It is worked out from the general hood length, so a style that changes the hood
    // can't use it and must set its cabin another way.
    const float toTail = [&] {
        return L * 0.5f - s.hoodLength - (-L * 0.5f + 0.12f);
    }(); // windscreen foot to the tail

    // Each style sets only what differs from the general values. Nose and tail heights are mostly
    // shares of the body height above the floor, so they follow the look's size.
    switch (look.style) {
    case BodyStyle::Hatch:
        s.cabinLength = toTail;
        s.rearRake = 0.22f;
        s.windscreenRake = 0.6f;
        s.tailY = s.beltY;
        s.noseY = floorY + h * 0.72f;
        break;
    case BodyStyle::Kei:
        s.hoodLength = std::max(0.45f, s.hoodLength * 0.55f);
        // The hood has just been shortened, so the cabin is measured again from the new one: a
        // hood of 1.4 becomes 0.77, and a length of 4.0 leaves 3.11 for the cabin.
        s.cabinLength = L - s.hoodLength - 0.12f;
        s.roofY += 0.14f;
        s.windscreenRake = 0.4f;
        s.rearRake = 0.06f;
        s.roofInset = 0.1f;
        s.noseY = floorY + h * 0.85f;
        s.tailY = s.beltY;
        s.shoulder = 0.06f;
        break;
    case BodyStyle::Rally:
        s.cabinLength = toTail;
        s.rearRake = 0.3f;
        s.windscreenRake = 0.6f;
        s.tailY = s.beltY;
        s.noseY = floorY + h * 0.7f;
        s.archFlare = 0.09f;
        s.roofLights = true;
        s.stripe = Stripe::Side;
        if (look.spoiler) s.wing = Wing::Wing;
        break;
    case BodyStyle::Coupe:
        s.windscreenRake = 0.65f;
        s.rearRake = 0.6f;
        s.noseY = floorY + h * 0.7f;
        s.stripe = Stripe::Centre;
        break;
    case BodyStyle::Fastback:
        s.windscreenRake = 0.7f;
        // The cabin grows by 0.6 but stops at the tail. The rear rake below is a share of this
        // limited length, so the two lines must stay in this order.
        s.cabinLength = std::min(cl + 0.6f, toTail);
        s.rearRake = s.cabinLength * 0.55f;
        s.roofY -= 0.03f;
        s.noseY = floorY + h * 0.65f;
        if (look.spoiler) s.wing = Wing::Lip;
        break;
    case BodyStyle::Muscle:
        s.noseY = floorY + h * 0.95f;
        s.windscreenRake = 0.5f;
        s.rearRake = 0.38f;
        s.hoodScoop = true;
        s.stripe = Stripe::Twin;
        s.exhausts = true;
        s.shoulder = 0.06f;
        if (look.spoiler) s.wing = Wing::Lip;
        break;
    case BodyStyle::Sedan:
        s.windscreenRake = 0.55f;
        s.rearRake = 0.42f;
        s.roofY += 0.08f;
        s.roofInset = 0.12f;
        s.noseY = floorY + h * 0.82f;
        s.tailY = s.beltY;
        if (look.spoiler) s.wing = Wing::Lip;
        break;
    case BodyStyle::Wagon:
        s.cabinLength = toTail;
        s.windscreenRake = 0.55f;
        s.rearRake = 0.1f;
        s.roofY += 0.05f;
        s.tailY = s.beltY;
        s.roofRack = true;
        break;
    case BodyStyle::Gt:
        s.hoodLength += 0.45f;
        // The hood took 0.45 more, so the cabin gives up 0.2, but never drops under 0.9: 1.6
        // becomes 1.4, while 1.0 becomes 0.9.
        s.cabinLength = std::max(0.9f, cl - 0.2f);
        s.windscreenRake = 0.75f;
        s.rearRake = 0.7f;
        s.roofY -= 0.05f;
        s.noseY = floorY + h * 0.62f;
        s.stripe = Stripe::Side;
        if (look.spoiler) s.wing = Wing::Wing;
        break;
    case BodyStyle::Wedge:
        s.hoodLength = L * 0.26f;
        s.cabinLength = std::max(cl, 1.4f);
        s.windscreenRake = 0.85f;
        s.rearRake = 0.85f;
        s.roofY -= 0.07f;
        s.noseY = floorY + h * 0.42f;
        s.noseTaper = 0.12f;
        s.tailY = s.beltY + 0.04f;
        s.archFlare = 0.04f;
        break;
    case BodyStyle::Roadster:
        s.top = Top::Open;
        s.windscreenRake = 0.5f;
        s.noseY = floorY + h * 0.75f;
        s.stripe = Stripe::Centre;
        s.exhausts = true;
        if (look.spoiler) s.wing = Wing::Lip;
        break;
    case BodyStyle::Pickup:
        s.windscreenRake = 0.4f;
        s.rearRake = 0.04f;
        s.bed = true;
        s.noseY = floorY + h * 0.9f;
        s.tailY = s.beltY;
        s.roofInset = 0.1f;
        s.shoulder = 0.05f;
        if (look.spoiler) s.wing = Wing::Lip;
        break;
    case BodyStyle::Buggy:
        s.top = Top::Open;
        s.rollCage = true;
        s.noseY = floorY + h * 0.55f;
        s.tailY = floorY + h * 0.9f;
        s.noseTaper = 0.14f;
        s.shoulder = 0.06f;
        s.windscreenRake = 0.3f;
        s.rearRake = 0.2f;
        break;
    case BodyStyle::Truck:
        s.cabinLength = toTail;
        s.windscreenRake = 0.35f;
        s.rearRake = 0.05f;
        s.noseY = floorY + h * 0.95f;
        s.tailY = s.beltY;
        s.archFlare = 0.1f;
        s.roofRack = true;
        s.shoulder = 0.05f;
        s.roofInset = 0.08f;
        break;
    case BodyStyle::Monster:
        // The floor is lifted to at least one and a half wheel radii, 0.9 for a radius of 0.6. The
        // heights after it must use the spec's floor, not the local one, or they would stay at the
        // collider's level.
        s.floorY = std::max(floorY, look.wheelRadius * 1.5f);
        s.bodyWidthScale = 0.86f; // the big wheels stand out of the body's sides
        s.beltY = s.floorY + h * 0.55f;
        s.noseY = s.floorY + h * 0.5f;
        s.tailY = s.beltY;
        s.roofY = s.beltY + ch * 0.8f;
        s.cabinLength = cl * 0.8f;
        s.windscreenRake = 0.35f;
        s.rearRake = 0.05f;
        s.bed = true;
        s.underbody = true;
        s.roofLights = true;
        s.shoulder = 0.05f;
        s.roofInset = 0.1f;
        break;
    case BodyStyle::Van:
        s.cabinLength = toTail;
        s.windscreenRake = 0.55f;
        s.rearRake = 0.04f;
        s.noseY = floorY + h * 0.62f;
        s.tailY = s.beltY;
        s.rearPanels = true;
        s.roofInset = 0.06f;
        s.shoulder = 0.05f;
        break;
    case BodyStyle::Formula:
        s.top = Top::Cockpit;
        // Scales the width down to 0.86 whatever the collider's width: 1.72 gives 0.5. A body
        // already narrower keeps its own width, and the inner limit keeps a zero width from
        // dividing.
        s.bodyWidthScale = std::min(1.0f, 0.86f / std::max(W, 0.1f));
        s.noseY = floorY + h * 0.5f;
        s.noseTaper = 0.16f;
        s.tailY = floorY + h * 0.9f;
        s.frontWing = true;
        s.sidePods = true;
        s.shoulder = 0.06f;
        if (look.spoiler) s.wing = Wing::Tall;
        break;
    case BodyStyle::Proto:
        s.hoodLength = L * 0.3f;
        s.cabinLength = std::max(cl, 1.6f);
        s.roofY = s.beltY + std::max(ch, 0.42f);
        s.windscreenRake = 0.8f;
        s.rearRake = 0.75f;
        s.roofInset = s.width * 0.25f;
        s.noseY = floorY + h * 0.5f;
        s.tailY = s.beltY;
        s.archFlare = 0.05f;
        s.noseTaper = 0.1f;
        if (look.spoiler) s.wing = Wing::Wing;
        break;
    }

    const CarShape& o = look.shape;
    // Read after the style has run, so a lifted floor or lowered belt counts. A nose of 0.5
    // between a floor of 0.3 and a belt of 0.9 lands at 0.6.
    const float fy = s.floorY, bh = s.beltY - s.floorY;
    if (o.nose) s.noseY = fy + bh * *o.nose;
    if (o.tail) s.tailY = fy + bh * *o.tail;
    // Added to the style's roof height, unlike the other settings here, which replace the style's
    // value.
    if (o.roof) s.roofY += *o.roof;
    if (o.rake) s.windscreenRake = *o.rake;
    if (o.rearRake) s.rearRake = *o.rearRake;
    if (o.flare) s.archFlare = *o.flare;
    // A given name beats both the style and the spoiler flag; one that isn't listed means no wing.
    // The stripe below works the same way.
    if (o.wing)
        s.wing = *o.wing == "lip"    ? Wing::Lip
                 : *o.wing == "wing" ? Wing::Wing
                 : *o.wing == "tall" ? Wing::Tall
                                     : Wing::None;
    if (o.stripe)
        s.stripe = *o.stripe == "centre" ? Stripe::Centre
                   : *o.stripe == "twin" ? Stripe::Twin
                   : *o.stripe == "side" ? Stripe::Side
                                         : Stripe::None;
    // Extras can only switch parts on: what the style already fitted stays, and an unknown name is
    // ignored.
    for (const std::string& x : o.extras) {
        if (x == "hoodScoop")
            s.hoodScoop = true;
        else if (x == "roofLights")
            s.roofLights = true;
        else if (x == "bullBar")
            s.bullBar = true;
        else if (x == "exhausts")
            s.exhausts = true;
        else if (x == "roofRack")
            s.roofRack = true;
        else if (x == "rollCage")
            s.rollCage = true;
    }
    return s;
}

DriverFigureSpec driverFigure(const CharacterEntry& c) {
    DriverFigureSpec f;
    f.suit = c.suit;
    f.skin = c.skin.base;
    // The suit's colour moved 65 % of the way to white, so a channel of 0.2 becomes 0.72.
    f.helmet = {lerp(c.suit.r, 1.0f, 0.65f), lerp(c.suit.g, 1.0f, 0.65f), lerp(c.suit.b, 1.0f, 0.65f), 1};
    return f;
}

// The driver object stands at the seat and is scaled by the driver scale, so the reach to hands
// and pedals is taken from the seat and divided by that scale first: 0.4 at a scale of 0.8 is
// built as 0.5 and shows as 0.4 again. Each call builds a new mesh; nothing is stored here.
std::shared_ptr<const MeshData> seatedDriverMesh(const VehicleAnchors& a, const DriverFigureSpec& spec) {
    const float k = 1.0f / std::max(a.driverScale, 0.1f);
    return std::make_shared<MeshData>(buildSeatedDriver(spec, (a.handLeft - a.seat) * k,
                                                        (a.handRight - a.seat) * k, (a.pedals - a.seat) * k));
}

namespace {
constexpr float kWheelStandOut = 0.05f; // drawn wheels sit this much outside the physics' wheel
} // namespace

namespace {
// Every model built so far, for the life of the process: the garage's turntable, the level's
// cars and the show car of a level share one set of meshes per look, and the window keeps their
// buffers as long as the meshes live. Without a window the meshes are not kept, only where the
// model puts its driver and wheels.
struct BuiltModel {
    VehicleBodySpec spec;
    VehicleMeshes meshes; // meshes empty where nothing draws them
    bool glass = false;   // the model has see-through panes
};
// Finds a model by comparing whole specs, or builds it. An entry stored without meshes serves
// undrawn callers only; the first drawn request rebuilds it.
const BuiltModel& vehicleModel(const VehicleBodySpec& spec, bool drawn) {
    static std::deque<BuiltModel> built; // stays put as it grows
    for (const BuiltModel& m : built)
        if (m.spec == spec && (m.meshes.body || !drawn)) return m;
    BuiltModel model{spec, buildVehicle(spec), false};
    // Must be noted before the meshes are dropped below, so that an undrawn car still gets its
    // glass object.
    model.glass = model.meshes.glass && !model.meshes.glass->empty();
    if (!drawn) model.meshes.body = model.meshes.glass = model.meshes.wheel = nullptr;
    for (BuiltModel& m : built)
        if (m.spec == spec) return m = std::move(model); // drawn now, not before
    built.push_back(std::move(model));
    return built.back();
}
} // namespace

CarModelInfo& buildCarModel(Engine& e, GameObject& car, const CarLook& look, const CarModelOptions& options) {
    const bool drawn = e.drawn();
    const BuiltModel& model = vehicleModel(carBodySpec(look), drawn);
    const VehicleMeshes& m = model.meshes;
    const Vec3 down{0, -options.originHeight, 0};
    auto& info = car.add<CarModelInfo>();
    // A copy, because the stored model is shared by every car with this spec; the shift below must
    // not reach it. Wheels and driver are placed from the shifted anchors, so this comes before
    // them.
    info.anchors = m.anchors;
    for (Vec3* p : {&info.anchors.seat, &info.anchors.steeringWheel, &info.anchors.handLeft,
                    &info.anchors.handRight, &info.anchors.pedals, &info.anchors.exhaust})
        *p += down;
    for (Vec3& p : info.anchors.wheelCentre)
        p += down;

    // Without a window the model's objects stand where they would, with nothing to draw.
    GameObject& body = e.create("Body", &car);
    body.setLocalPosition(down);
    if (drawn) body.add<MeshLook>().mesh = m.body;
    if (model.glass) {
        GameObject& glass = e.create("Glass", &car);
        glass.setLocalPosition(down);
        if (drawn) {
            auto& gl = glass.add<MeshLook>();
            gl.mesh = m.glass;
            gl.colour = {1, 1, 1, 0.55f}; // see-through: the driver shows behind it
            gl.castShadow = false;
        }
    }
    // Even numbers are left wheels, odd ones right. The follower below matches wheels to the
    // physics by the same numbers.
    for (int i = 0; i < 4; ++i) {
        GameObject& wheel = e.create("Wheel" + std::to_string(i), &car);
        wheel.setLocalPosition(info.anchors.wheelCentre[i]);
        info.wheels[static_cast<std::size_t>(i)] = &wheel;
        if (!drawn) continue;
        auto& wl = wheel.add<MeshLook>();
        wl.mesh = m.wheel;
        // The left wheels show their rims to the left; all stand a little proud of the body.
        const float out = i % 2 == 0 ? -1.0f : 1.0f;
        // A size of -1 across mirrors the one shared wheel mesh, so the left side needs no mesh of
        // its own.
        wl.size = {out, 1, 1};
        wl.offset = {out * kWheelStandOut, 0, 0};
    }
    if (options.seatDriver) {
        GameObject& driver = e.create("SeatedDriver", &car);
        driver.setLocalPosition(info.anchors.seat);
        const float s = info.anchors.driverScale;
        driver.setLocalScale({s, s, s});
        if (drawn) driver.add<MeshLook>().mesh = seatedDriverMesh(info.anchors, options.driver);
        info.driver = &driver;
    }
    return info;
}

// Runs late in the frame and copies each wheel's pose from the controller on the same object.
// Without a controller, or with fewer than four wheels, the wheels stay where they were put; an
// empty slot is passed over.
void CarWheelsFollow::onLateUpdate() {
    if (!engine().drawn()) return; // the wheels' pose is only for the eye
    auto* car = gameObject().get<VehicleController>();
    if (!car || car->wheelCount() < 4) return;
    for (int i = 0; i < 4; ++i) {
        GameObject* w = wheels[static_cast<std::size_t>(i)];
        if (!w) continue;
        w->setPosition(car->wheelPosition(i));
        w->setRotation(car->wheelRotation(i));
    }
}

} // namespace ht
