#include "scenes/gameplay_scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "gameplay/car_triggers.h"
#include "gameplay/finish_runout.h"
#include "gameplay/gameplay_script.h"
#include "gameplay/kit/kit_pieces.h"
#include "gameplay/level_file.h"
#include "gameplay/level_props.h"
#include "gameplay/race_clock.h"
#include "gameplay/race_pause.h"
#include "gameplay/race_standings.h"
#include "gameplay/rival_pace.h"
#include "gameplay/tags.h"
#include "gameplay/timer_script.h"
#include "gameplay/world/theme.h"
#include "gameplay/world/world_builder.h"
#include "menus/car_model.h"
#include "menus/garage_content.h"
#include "menus/menu_widgets.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/content.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/render.h"
#include "platform/ui/confirm_tap.h"
#include "platform/ui/layout.h"
#include "platform/ui/touch_only.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/driving_buttons.h"
#include "platform/vehicle/follow_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "scenes/race_cars.h"
#include "scenes/scenes.h"
#include "state/keys.h"
#include "state/mode_names.h"
#include "state/mode_progress.h"

namespace ht {

namespace {

// ---------------------------------------------------------------- cars

// What the level needs of a garage car: its body look and how it drives. Read leniently from
// content/cars.json (the garage checks that file and reports its problems); without it the
// level has a row of default cars so it can always be played.
struct PlayCar {
    CarLook look;
    float acceleration = 0.5f, handling = 0.5f, topSpeed = 0.5f;
    float massKg = 1200;
};

constexpr int kDefaultCarCount = 24;

// The cars as the level drives and draws them, from the garage's checked content (which stands
// in a car of its own when the file is refused).
std::vector<PlayCar> readPlayCars(Engine& e) {
    std::vector<PlayCar> cars;
    for (const CarEntry& c : garageContent(e).cars) {
        PlayCar p;
        p.look = c.look;
        // The bars are held to 0..1 here because makeCarBody passes them straight on to
        // CarTuning::fromStats.
        p.acceleration = clamp01(c.bars.accelaration);
        p.handling = clamp01(c.bars.handling);
        p.topSpeed = clamp01(c.bars.topspeed);
        p.massKg = c.tuning.massKg;
        cars.push_back(p);
    }
    if (cars.empty()) {
        for (int i = 0; i < kDefaultCarCount; ++i) {
            PlayCar p;
            // The cast makes this a float division, so the hues spread evenly round the colour
            // wheel: car 6 of 24 gets hue 0.25 and car 12 gets 0.5. Dividing as integers would
            // give every car hue 0.
            p.look.body = hsvToRgb(static_cast<float>(i) / kDefaultCarCount, 0.75f, 0.9f);
            cars.push_back(p);
        }
    }
    return cars;
}

// Worked out once per Content.
const std::vector<PlayCar>& playCars(Engine& e) {
    // Both the scene builder and makeLevelCarBody read this list, so a garage index means the same
    // car in each.
    return content(e).get<std::vector<PlayCar>>([&e](Content&) { return readPlayCars(e); });
}

// The offset moves only the drawn shape relative to the object's origin; the object and its
// collider stay where they are.
void addLook(GameObject& o, Shape shape, Vec3 size, Colour colour, Vec3 offset = {}) {
    auto& look = o.add<MeshLook>();
    look.shape = shape;
    look.size = size;
    look.colour = colour;
    look.offset = offset;
}

// A car's physics: body, chassis collider and wheels.
GameObject& makeCarBody(Engine& e, const std::string& name, const PlayCar& c, GameObject* parent) {
    GameObject& car = e.create(name, parent);
    auto& body = car.add<RigidBody>(c.massKg);
    body.setGroup(CollisionGroup::Car);
    body.setDrag(CarTriggers::kNormalDrag);
    // The centre of mass sits a quarter of a metre below the car's origin, which makes it harder
    // to roll over on banks and landings.
    body.setCenterOfMass({0, -0.25f, 0});
    car.add<BoxCollider>(c.look.bodySize, kCarBoxCentre);
    // The wheel layout comes from the same look as the chassis box, so a longer or wider body gets
    // wheels to match.
    const WheelLayout wheels = carWheelLayout(c.look);
    car.add<VehicleController>(CarTuning::fromStats(c.acceleration, c.handling, c.topSpeed, c.massKg),
                               wheels);
    return car;
}

// A drivable car: body, collider, controller, course triggers and race tracker.
GameObject& makeCar(Engine& e, const std::string& name, const std::string& tag, const PlayCar& c,
                    GameObject* parent, GameObject* marker) {
    GameObject& car = makeCarBody(e, name, c, parent);
    car.setTag(tag);
    car.add<CarTriggers>();
    // The marker may be null, as it is for opponents that are neither of the two tagged rivals.
    // The course line is not set here: the caller fills in `way` afterwards, since only it knows
    // the level.
    car.add<AiCarUIdisplay>().carUI = marker;

    addRaceCarModel(e, car, c.look);
    return car;
}

// The parachutes that open behind the player's car in speed-breaker zones.
void addParachute(Engine& e, GameObject& car, const PlayCar& c) {
    GameObject& holder = e.create("Parachute", &car);
    holder.setTag(std::string(tags::Parachute));
    holder.setLocalPosition({0, 0.6f, -c.look.bodySize.z * 0.5f});
    auto& chute = holder.add<parachutescript>();
    const float xs[2] = {-0.7f, 0.7f};
    GameObject* paras[2] = {};
    for (int i = 0; i < 2; ++i) {
        GameObject& p = e.create(i == 0 ? "para1" : "para2", &holder);
        p.setLocalPosition({xs[i], 0.7f, -2.5f});
        auto& canopy = p.add<MeshLook>();
        if (e.drawn()) canopy.mesh = world::parachuteCanopy(); // only for the eye
        p.setActive(false);
        paras[i] = &p;
    }
    chute.para1 = paras[0];
    chute.para2 = paras[1];
}

// ---------------------------------------------------------------- widgets

GameObject& widget(Engine& e, const std::string& name, GameObject* parent, Vec2 anchor, Vec2 offset,
                   Vec2 size) {
    return ui::widget(e, name, parent, ui::Rect{anchor, offset, size});
}

using ui::image;
using ui::label;

// ---------------------------------------------------------------- levels

struct BuiltLevel {
    // The layout and the navmesh are separate roots, both handed back switched off. Activating one
    // does not activate the other, so whoever starts a level has to switch on both.
    GameObject* layout = nullptr;
    GameObject* navmesh = nullptr;
    GamePlayScript::opponentCars pair;
    std::vector<GameObject*> boostCars; // opponents tagged "AIPlayer"
};

// One set of markers serves every level: the rivals of all levels point at the same two widgets,
// which works because the layouts are built switched off and one is meant to be played at a time.
struct Markers {
    GameObject* player = nullptr;
    GameObject* ai1 = nullptr;
    GameObject* ai2 = nullptr;
};

Quat rotationOf(const LevelPose& p) {
    return Quat::euler(p.rotation);
}

BuiltLevel buildLevel(Engine& e, const LevelData& level, const Markers& markers) {
    BuiltLevel out;
    const std::string id = std::string(modeName(level.mode)) + "_" + std::to_string(level.index);
    GameObject& layout = e.create("Level_" + id);
    layout.setActive(false);
    out.layout = &layout;

    int n = 0;
    for (const LevelPiece& p : level.pieces) {
        GameObject& piece = e.create("Piece" + std::to_string(n++), &layout);
        piece.setLocalPosition(p.pose.position);
        piece.setLocalRotation(rotationOf(p.pose));
        if (isKitPiece(p.kind)) {
            addKitPiece(e, piece, p);
        } else if (p.kind == LevelPiece::Kind::Ramp) {
            RampMesh m = rampMesh(p.size.x, p.size.z, p.size.y);
            piece.add<MeshCollider>(std::move(m.vertices), std::move(m.indices));
            addLook(piece, Shape::Wedge, p.size, p.colour, {0, p.size.y * 0.5f, p.size.z * 0.5f});
        } else {
            piece.add<BoxCollider>(p.size);
            if (!world::drawsPiece(p)) // the level's world draws roads, barriers and pillars
                addLook(piece, p.kind == LevelPiece::Kind::Cylinder ? Shape::Cylinder : Shape::Box, p.size,
                        p.colour);
        }
    }

    n = 0;
    for (const LevelVolume& v : level.volumes) {
        GameObject& vol = e.create(v.tag + std::to_string(n++), &layout);
        vol.setTag(v.tag);
        vol.setLocalPosition(v.pose.position);
        vol.setLocalRotation(rotationOf(v.pose));
        // Unseen: what the player sees here is the world's props (arches, signs, crates).
        vol.add<BoxCollider>(v.size).setTrigger(true);
        if (v.tag == tags::SpeedDown) vol.add<SpeedScript>().speedValue = v.speedValue;
    }

    GameObject& spawn = e.create("SpawnPoint", &layout);
    spawn.setTag(std::string(tags::spawnpoint));
    spawn.setLocalPosition(level.spawn.position);
    spawn.setLocalRotation(rotationOf(level.spawn));

    // The level's banner sign flips through its three pictures.
    if (const LevelVolume* finish = level.finish()) {
        GameObject& sign = e.create("FinishSign", &layout);
        sign.setLocalPosition(finish->pose.position + Vec3{0, finish->size.y * 0.5f + 2.5f, 0});
        sign.setLocalRotation(rotationOf(finish->pose));
        addLook(sign, Shape::Box, {std::max(finish->size.x, 4.0f), 1.5f, 0.2f}, {1, 1, 1, 1});
        Material& mat = resources(e).material("FinishSign_" + id);
        sign.get<MeshLook>()->material = &mat;
        auto& flip = sign.add<TextureChange>();
        flip.mainobject = &sign;
        flip.myTextures.clear();
        const Colour cols[3] = {{1, 1, 1, 1}, {1, 0.85f, 0.1f, 1}, {0.1f, 0.1f, 0.1f, 1}};
        for (int i = 0; i < 3; ++i) {
            Texture& t = resources(e).texture("finish_checker_" + std::to_string(i));
            t.base = cols[i];
            t.accent = cols[(i + 1) % 3];
            t.pattern = Texture::Pattern::Checker;
            flip.myTextures.push_back(&t);
        }
    }

    if (level.skySpeed) {
        GameObject& sky = e.create("Sky", &layout);
        sky.add<ModifySkyAtRuntime>().speed = *level.skySpeed;
    }

    // The navigation object holds the racing line the opponents and the autopilot follow.
    GameObject& nav = e.create("Navmesh_" + id);
    nav.setActive(false);
    out.navmesh = &nav;
    n = 0;
    for (Vec3 p : level.path) {
        GameObject& w = e.create("Waypoint" + std::to_string(n++), &nav);
        w.setLocalPosition(p);
    }

    // Every car of the level is measured along the same line, so the places compare like with like.
    const auto way = std::make_shared<const CourseWay>(drivenLine(level));
    for (const LevelOpponent& op : level.opponents) {
        PlayCar look;
        look.look = opponentLook(op.tag, op.colour);
        look.acceleration = op.car.acceleration;
        look.topSpeed = op.car.topSpeed;
        look.handling = op.car.handling;
        GameObject* marker = op.tag == tags::AIPlayer1   ? markers.ai1
                             : op.tag == tags::AIPlayer2 ? markers.ai2
                                                         : nullptr;
        GameObject& car = makeCar(e, "Opponent_" + id + "_" + op.tag, op.tag, look, &layout, marker);
        car.setLocalPosition(op.start.position);
        car.setLocalRotation(rotationOf(op.start));
        car.get<AiCarUIdisplay>()->way = way;
        auto* vc = car.get<VehicleController>();
        vc->boostEnabled = op.boost;
        auto& driver = car.add<AIDriver>(op.path.empty() ? level.path : op.path, false);
        driver.maxSpeed = op.maxSpeed;
        driver.pace = op.pace;
        driver.useBoost = op.tag != tags::AIPlayer; // the boost-zone cars boost where the zones say
        driver.setEnabled(false);                   // the countdown switches the opponents on
        if (op.tag == tags::AIPlayer1)
            out.pair.Car1 = &car;
        else if (op.tag == tags::AIPlayer2)
            out.pair.car2 = &car;
        else
            out.boostCars.push_back(&car);
    }
    return out;
}

// ---------------------------------------------------------------- the show car

// The chosen car on show beside the start: a slowly turning disc on a column that rises from
// below the land to a little above the start deck, off to the left behind the grid (clear of
// the road, the grid and the stands by the start gate). No collider: no car can reach it.
class ShowcaseSpin : public Script {
public:
    // At 18 degrees a second a full turn takes 20 seconds.
    float degreesPerSecond = 18;

private:
    void onUpdate() override {
        // Wrapping at 360 keeps the angle small, so it does not lose precision over a long stay.
        // The angle moves on even in frames that are not drawn, so the car is in the right place
        // when drawing resumes.
        angle_ = std::fmod(angle_ + degreesPerSecond * engine().deltaTime(), 360.0f);
        if (!engine().drawn()) return; // the turn is only for the eye
        gameObject().setLocalRotation(base_ * Quat::euler(0, angle_, 0));
    }
    // The starting rotation is kept so that each frame sets base times turn afresh. Multiplying
    // the current rotation instead would pile up rounding errors.
    void onStart() override { base_ = gameObject().localRotation(); }
    Quat base_ = Quat::identity();
    float angle_ = 0;
};

} // namespace

// Finds where the show car's column stands, from level data alone, so it needs no built objects.
// It looks for the top of the box under the spawn and the lowest point of the level, then steps
// sideways and back from the spawn in the direction the grid faces.
ShowcasePlace showcasePlace(const LevelData& level) {
    const Vec3 spawn = level.spawn.position;
    const Quat facing = rotationOf(level.spawn);
    // The start deck's top under the spawn; the spawn rides a metre above it.
    float deck = -1e30f;
    // The lowest point starts a metre under the spawn, so a level with no pieces still gives a
    // usable bottom.
    float lowest = spawn.y - 1;
    for (const LevelPiece& p : level.pieces) {
        // Done before the box check so that ramps and kit pieces count towards the lowest point
        // too. Half the height is taken straight down, whatever the tilt of the piece.
        lowest = std::min(lowest, p.pose.position.y - p.size.y * 0.5f);
        if (p.kind != LevelPiece::Kind::Box) continue;
        // Undoing the piece's rotation puts the spawn in the piece's own axes, so turned decks are
        // tested against their true footprint. A deck 10 by 40 turned a quarter about y, with the
        // spawn 15 away along world x, gives a local z of 15 in size, within the half length of
        // 20.
        const Vec3 local = rotationOf(p.pose).conjugate() * (spawn - p.pose.position);
        if (std::fabs(local.x) > p.size.x * 0.5f || std::fabs(local.z) > p.size.z * 0.5f) continue;
        const float top = p.pose.position.y + p.size.y * 0.5f;
        // Boxes overhead, such as a gate or roof, are passed over, and the highest of the rest
        // wins. With the spawn at y 11 and tops at 4, 10 and 18, the deck is 10.
        if (top <= spawn.y + 0.5f) deck = std::max(deck, top);
    }
    // The start value is still there, so no box lies under the spawn; the deck is then taken as a
    // metre below it.
    if (deck < -1e29f) deck = spawn.y - 1;
    for (const LevelVolume& v : level.volumes)
        if (v.tag == tags::GameOver) lowest = std::min(lowest, v.pose.position.y - v.size.y * 0.5f);
    ShowcasePlace out;
    // The offset is turned with the spawn, so "left and behind" holds whichever way the grid
    // faces. The height that results is thrown away on the next line and set from the deck.
    out.top = spawn + facing * Vec3{-13, 0, -14};
    out.top.y = deck + kShowcaseRise;
    out.bottom = lowest - 10;                       // well under the land, which lies above the fall zone
    out.rotation = facing * Quat::euler(0, 150, 0); // turned towards the grid
    return out;
}

namespace {

// Builds the column and disc and gives back the turntable that the display cars are parented to.
// Without a level it uses the default ShowcasePlace.
void buildShowcase(Engine& e, GameObject& parent, const LevelData* level, GameObject*& turntable) {
    ShowcasePlace place;
    if (level) place = showcasePlace(*level);
    GameObject& stand = e.create("Showcase", &parent);
    stand.setPosition(place.top);
    stand.setRotation(place.rotation);
    // The column fills the gap from the bottom up to just under the disc. With the top at 12 and
    // the bottom at -20 it is 32 high and centred 16.25 below the stand, so it ends 0.25 down,
    // where the disc of that thickness begins.
    const float height = place.top.y - place.bottom;
    addLook(stand, Shape::Box, {1.6f, height, 1.6f}, {0.55f, 0.57f, 0.62f, 1},
            {0, -height * 0.5f - 0.25f, 0});
    GameObject& disc = e.create("ShowcaseDisc", &stand);
    addLook(disc, Shape::Cylinder, {5.6f, 0.25f, 5.6f}, {0.16f, 0.17f, 0.2f, 1}, {0, -0.125f, 0});
    // The turntable is a sibling of the disc, with its origin on the disc's upper face, so what is
    // parented to it at zero height stands on the disc and turns.
    GameObject& spin = e.create("ShowcaseTurntable", &stand);
    spin.add<ShowcaseSpin>();
    turntable = &spin;
}

// Switches the player's autopilot on when the driving controls appear (the race starts).
class AutopilotSwitch : public Script {
public:
    AIDriver* driver = nullptr;

private:
    // This sits on the driving controls, so it runs when they are shown. Until then the player's
    // AIDriver stays disabled, as it was built.
    void onShown() override {
        if (driver) driver->setEnabled(true);
    }
};

} // namespace

// ---------------------------------------------------------------- templates

GameObject& buildBrokenBox(Engine& e) {
    // Makes eight splinters in a two by two by two block standing on the root's origin, then the
    // burst that throws them apart.
    GameObject& root = e.create(std::string(names::BoxBroken));
    const Colour wood{0.62f, 0.42f, 0.2f, 1};
    int n = 0;
    for (int x = -1; x <= 1; x += 2)
        for (int y = 0; y <= 1; ++y)
            for (int z = -1; z <= 1; z += 2) {
                GameObject& piece = e.create("Splinter" + std::to_string(n++), &root);
                // The cubes are 0.45 wide but stand 0.7 apart sideways and 0.5 apart in height,
                // leaving gaps of 0.25 and 0.05. The colliders therefore do not overlap before the
                // burst pushes them.
                piece.setLocalPosition({x * 0.35f, y * 0.5f, z * 0.35f});
                // Debris: the splinters fly and land, but the cars behind drive through them.
                piece.add<RigidBody>(5.0f).setGroup(CollisionGroup::Debris);
                piece.add<BoxCollider>(Vec3{0.45f, 0.45f, 0.45f});
                addLook(piece, Shape::Box, {0.45f, 0.45f, 0.45f}, wood);
            }
    // Added last so that the pieces are already in the world when the burst looks for them.
    auto& burst = root.add<ChildCount>();
    burst.radius = 3;
    burst.power = 2500;
    return root;
}

// Gives only the physics of a car: no tag, course triggers, marker or model, and no parent. A
// negative or too large index gives the default car instead of failing.
GameObject& makeLevelCarBody(Engine& e, const std::string& name, int garageIndex) {
    const auto& cars = playCars(e);
    PlayCar opponent;
    // The sign is checked before the cast, since a negative index turns into a huge number as
    // size_t.
    const bool garage = garageIndex >= 0 && static_cast<std::size_t>(garageIndex) < cars.size();
    return makeCarBody(e, name, garage ? cars[static_cast<std::size_t>(garageIndex)] : opponent, nullptr);
}

namespace {

// What the scene builds only when asked: a level of either mode into the level controller's
// arrays (every index of the mode that plays it), and a garage car with its show model. The
// level and car of this load are built at once, where the scene has always built them, so
// the objects that scripts find and the order they update in are those of a scene that held
// everything; the rest stay rows of content.
struct MadeOnDemand {
    Engine* e = nullptr;
    const LevelSet* levels = nullptr;
    Markers markers;
    GamePlayScript* gp = nullptr;
    AICarsEnable* aiCars = nullptr;
    std::array<std::array<std::optional<BuiltLevel>, kLevelsPerMode>, 2> built;

    const std::vector<PlayCar>* cars = nullptr;
    const LevelData* level_ = nullptr; // the level the cars stand on
    std::shared_ptr<const CourseWay> playerWay;
    GameObject* garage = nullptr;
    GameObject* showcase = nullptr;
    std::shared_ptr<std::function<void(GameObject&)>> extras;
    // The builder's parts while the scene is being built (the intro and the ghost read them).
    std::vector<GameObject*>* partsCars = nullptr;
    std::vector<GameObject*>* partsDisplayCars = nullptr;

    // Index k of the mode: the level of that index, or the mode's last one where it has none.
    void level(int mode, int k) {
        const LevelData* data = levels->playable(mode, k);
        if (!data || k < 0 || k >= kLevelsPerMode) return;
        auto& slot = built[static_cast<std::size_t>(mode)][static_cast<std::size_t>(data->index)];
        if (!slot) {
            slot = buildLevel(*e, *data, markers);
            for (GameObject* c : slot->boostCars)
                aiCars->AICars.push_back(c);
        }
        auto& layouts = mode == 0 ? gp->Levels_Ramps : gp->Levels_Stunts;
        auto& navs = mode == 0 ? gp->Levels_Ramps_navmesh : gp->Levels_Stunts_navmesh;
        auto& opps = mode == 0 ? gp->Rampsopnentcars : gp->Stuntsopnentcars;
        for (int j = 0; j < kLevelsPerMode && static_cast<std::size_t>(j) < layouts.size(); ++j) {
            if (levels->playable(mode, j) != data) continue;
            layouts[static_cast<std::size_t>(j)] = slot->layout;
            navs[static_cast<std::size_t>(j)] = slot->navmesh;
            opps[static_cast<std::size_t>(j)] = slot->pair;
        }
    }

    GameObject* car(int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= cars->size()) return nullptr;
        const auto i = static_cast<std::size_t>(index);
        if (GameObject* made = gp->cars[i]) return made;
        const PlayCar& c = (*cars)[i];
        GameObject& car =
            makeCar(*e, "Car" + std::to_string(i), std::string(tags::Player), c, garage, markers.player);
        car.setActive(false);
        addParachute(*e, car, c);
        auto& autopilot = car.add<AIDriver>();
        autopilot.loop = false;
        autopilot.setEnabled(false);
        if (level_) {
            car.setPosition(level_->spawn.position);
            car.setRotation(rotationOf(level_->spawn));
            autopilot.waypoints = level_->path;
            car.get<AiCarUIdisplay>()->way = playerWay;
            autopilot.maxSpeed = 200;
        }
        GameObject& display = e->create("DisplayCar" + std::to_string(i), showcase);
        buildCarModel(*e, display, c.look);
        display.setActive(false);
        gp->cars[i] = &car;
        gp->Displaycars[i] = &display;
        if (partsCars) (*partsCars)[i] = &car;
        if (partsDisplayCars) (*partsDisplayCars)[i] = &display;
        if (extras && *extras) (*extras)(car);
        return &car;
    }
};

} // namespace

GamePlaySceneParts buildGamePlaySceneParts(Engine& e) {
    GamePlaySceneParts parts;
    const LevelSet& levels = gameLevels(e);
    for (const std::string& problem : levels.errors) {
        std::cerr << "hangtime: " << problem << "\n";
        e.log(problem);
    }
    e.registerTemplate(std::string(names::BoxBroken), buildBrokenBox);

    ProgressStore& s = store(e);

    // ---- widgets
    GameObject& canvas = widget(e, "Canvas", nullptr, {0.5f, 0.5f}, {}, {kCanvasWidth, kCanvasHeight});
    parts.canvas = &canvas;

    GameObject& pd = widget(e, "Position", &canvas, {0, 0}, {90, 50}, {160, 60});
    pd.setTag(std::string(tags::PD));
    auto& standings = pd.add<positiondisplay>();
    standings.pos_text = &label(pd, "1st", 44, {1, 0.85f, 0.2f, 1});

    GameObject& bar = widget(e, "ProgressBar", &canvas, {0.5f, 0}, {0, 40}, {500, 14});
    image(bar, "progress_bar", {0.15f, 0.15f, 0.2f, 0.8f});
    // One marker per car in that car's colour (set once the cars are known): the rivals' small
    // dots ringed in black, the player's larger, ringed in white and tagged "YOU", drawn on top.
    Markers markers;
    auto marker = [&](const char* name, const char* sprite, float size, Colour c) {
        GameObject& m = widget(e, name, &bar, {0.5f, 0.5f}, {-250, 0}, {size, size});
        image(m, sprite, c);
        m.add<Animator>().addState("carmove", 1.0f);
        auto& pm = m.add<ProgressMarker>();
        pm.finishOffset = 250;
        pm.startOffset = -250;
        return &m;
    };
    markers.ai1 = marker("AIPlayer1Marker", "car_marker", 18, {0.95f, 0.25f, 0.2f, 1});
    markers.ai2 = marker("AIPlayer2Marker", "car_marker", 18, {0.95f, 0.6f, 0.2f, 1});
    markers.player = marker("PlayerMarker", "car_marker_player", 28, {0.2f, 0.9f, 0.3f, 1});
    GameObject& youTag = ui::widget(e, "PlayerMarkerTag", markers.player, {{0.5f, 0.0f}, {0, -11}, {42, 19}});
    image(youTag, "panel", {0.05f, 0.05f, 0.08f, 0.75f});
    label(youTag, "YOU", 14);

    GameObject& laps = widget(e, "Laps", &canvas, {1, 0}, {-90, 50}, {140, 50});
    label(laps, "1/1", 32);
    // Upright: the place, the time and the laps along the top, the progress bar under them,
    // every caption big enough to read.
    ui::inPortrait(pd, {0, 0}, {120, 90}, 1.3f);
    ui::inPortrait(laps, {1, 0}, {-110, 90}, 1.3f);
    ui::inPortrait(bar, {0.5f, 0}, {0, 215}, 1.8f);
    GameObject& raceManager = e.create("RaceManager");
    raceManager.add<RaceManager>().Totallaps = &laps;

    GameObject& timerUI = widget(e, "Timer", &canvas, {0.5f, 0}, {0, 85}, {220, 50});
    auto& timer = timerUI.add<Timer_Script>();
    timer.Timerdisplay = &label(timerUI, "", 36);
    timer.Timerdisplay->steadyPattern = "0:00:00"; // the clock stands still as its numbers change
    parts.timerUI = &timerUI;
    ui::inPortrait(timerUI, {0.5f, 0}, {0, 100}, 1.4f);
    parts.timer = &timer;

    GameObject& controls =
        widget(e, "controller_UI", &canvas, {0.5f, 0.5f}, {}, {kCanvasWidth, kCanvasHeight});
    controls.setActive(false);
    auto& buttons = controls.add<DrivingButtons>();
    buttons.steerSensitivity = keys::steeringFactor(s.getInt(keys::SteeringSensitivity));
    parts.controllerUI = &controls;
    auto pedal = [&](const char* name, Vec2 anchor, Vec2 offset, Vec2 size, Colour c) -> GameObject& {
        GameObject& p = widget(e, name, &controls, anchor, offset, size);
        image(p, std::string("pedal_") + name, c);
        return p;
    };
    GameObject& accel = pedal("Accelerator", {1, 1}, {-110, -130}, {120, 190}, {0.3f, 0.8f, 0.3f, 0.9f});
    GameObject& brake = pedal("Brake", {1, 1}, {-250, -110}, {120, 150}, {0.85f, 0.25f, 0.2f, 0.9f});
    GameObject& left = pedal("Left", {0, 1}, {110, -110}, {130, 130}, {1, 1, 1, 0.8f});
    GameObject& right = pedal("Right", {0, 1}, {260, -110}, {130, 130}, {1, 1, 1, 0.8f});
    for (GameObject* finger : {&accel, &brake, &left, &right})
        finger->add<TouchOnly>();
    accel.add<Animator>().addState("Anim", 1.0f);
    // Upright: the steering under the left thumb, the pedals under the right, thumb-sized.
    ui::inPortrait(left, {0, 1}, {150, -200}, ui::thumbScale({130, 130}));
    ui::inPortrait(right, {0, 1}, {385, -200}, ui::thumbScale({130, 130}));
    ui::inPortrait(accel, {1, 1}, {-130, -250}, ui::thumbScale({120, 190}));
    ui::inPortrait(brake, {1, 1}, {-365, -215}, ui::thumbScale({120, 150}));
    brake.add<Animator>().addState("Anim", 1.0f);
    parts.accelerator = &accel;
    parts.brake = &brake;

    // In the lower left corner, above where the steering buttons go, clear of the car the
    // camera keeps in the middle at every shape of window.
    GameObject& dash = widget(e, "DashBoard", &canvas, {0, 1}, {215, -250}, {360, 110});
    ui::inPortrait(dash, {0.5f, 1}, {0, -480}, 1.3f);
    image(dash, "dashboard", {0.05f, 0.05f, 0.08f, 0.7f});
    parts.dashBoard = &dash;

    GameObject& go = widget(e, "GoUI", &canvas, {0.5f, 0.5f}, {0, -80}, {300, 140});
    label(go, "GO!", 96, {0.3f, 1, 0.3f, 1});
    go.setActive(false);
    auto& aiCars = go.add<AICarsEnable>();
    parts.goUI = &go;
    parts.aiCars = &aiCars;

    auto banner = [&](const char* name, const char* text, Colour c) -> GameObject& {
        GameObject& b = widget(e, name, &canvas, {0.5f, 0.4f}, {}, {700, 160});
        image(b, "banner", {0, 0, 0, 0.6f});
        label(b, text, 64, c);
        b.setActive(false);
        return b;
    };
    GameObject& complete = banner("_Levelcmpt", "LEVEL COMPLETE", {1, 0.85f, 0.2f, 1});
    GameObject& failed = banner("_Levelfailed", "LEVEL FAILED", {1, 0.3f, 0.25f, 1});
    GameObject& loading = widget(e, "Loading__", &canvas, {0.5f, 0.5f}, {}, {kCanvasWidth, kCanvasHeight});
    image(loading, "loading", {0, 0, 0, 1});
    label(loading, "LOADING...", 48);
    loading.setActive(false);
    GameObject& restartBtn = widget(e, "Restart", &canvas, {1, 0}, {-62, 120}, {84, 84});
    // The picture is named for the turning arrow it shows ("restart" would also read as "star").
    image(restartBtn, "icon_retry", {1, 1, 1, 0.9f});
    // The caption under the icon, clear of its arrow.
    Text& restartCaption = label(
        ui::widget(e, "RestartCaption", &restartBtn, {{0.5f, 1.0f}, {0, 13}, {160, 22}}), "RESTART", 16);

    // ---- level controller
    GameObject& staticObject = e.create(std::string(names::StaticObject));
    auto& gp = staticObject.add<GamePlayScript>();
    parts.staticObject = &staticObject;
    parts.gamePlay = &gp;
    gp.GoUI = &go;
    gp.Anim_Accel = &accel;
    gp.Anim_Brake = &brake;
    gp.Loading__ = &loading;
    gp._Levelcmpt = &complete;
    gp._Levelfailed = &failed;
    // A race thrown away needs a second tap: the first only asks.
    auto& confirmRestart = restartBtn.add<ConfirmTap>();
    confirmRestart.caption = &restartCaption;
    confirmRestart.picture = restartBtn.get<Image>();
    confirmRestart.act = [&gp] { gp.restart(); };
    // Upright, far from the pause button: the top left corner, thumb-sized.
    ui::inPortrait(restartBtn, {0, 0}, {130, 390}, ui::thumbScale({84, 84}));
    // A phone held upright sees little of the road: a hint to turn it, while the race starts.
    GameObject& turn = ui::panel(e, "TurnPhoneHint", &canvas, {{0.5f, 0.0f}, {0, 640}, {900, 130}},
                                 {0.05f, 0.05f, 0.08f, 0.75f});
    turn.get<RectTransform>()->onlyUpright = true;
    ui::text(e, "TurnPhoneHintText", &turn, ui::centred(0, 0, 860, 120),
             "TURN YOUR PHONE SIDEWAYS\nTO SEE MORE OF THE ROAD", 34, ui::palette::kGold);
    turn.add<HideAfter>().seconds = 8;
    restartBtn.add<Button>().onClick = [&confirmRestart] { confirmRestart.tap(); };

    // ---- the pause: its button rides with the driving controls; the panel dims the race
    auto& racePause = staticObject.add<RacePause>();
    racePause.level = &gp;
    GameObject& pauseBtn = widget(e, "PauseButton", &controls, {1, 0}, {-192, 120}, {84, 84});
    image(pauseBtn, "icon_pause", {1, 1, 1, 0.9f});
    label(ui::widget(e, "PauseCaption", &pauseBtn, {{0.5f, 1.0f}, {0, 13}, {120, 22}}), "PAUSE", 16);
    pauseBtn.add<Button>().onClick = [&racePause] { racePause.pause(); };
    ui::inPortrait(pauseBtn, {1, 0}, {-130, 390}, ui::thumbScale({84, 84}));
    GameObject& pausePanel =
        widget(e, "PausePanel", &canvas, {0.5f, 0.5f}, {}, {kCanvasWidth, kCanvasHeight});
    image(pausePanel, "shade", {0, 0, 0, 0.45f});
    pausePanel.get<RectTransform>()->modal = true;
    GameObject& pauseBox = ui::panel(e, "PauseBox", &pausePanel, ui::centred(0, 0, 520, 420));
    ui::text(e, "PauseTitle", &pauseBox, {{0.5f, 0.0f}, {0, 60}, {400, 60}}, "PAUSED", 48,
             ui::palette::kGold);
    GameObject& resume = ui::button(
        e, "ResumeButton", &pauseBox, ui::centred(0, -40, 300, 84), "RESUME",
        [&racePause] { racePause.resume(); }, ui::palette::kButtonGreen);
    GameObject& pauseRestart = ui::button(
        e, "PauseRestartButton", &pauseBox, ui::centred(0, 60, 300, 84), "RESTART",
        [&racePause] { racePause.restartLevel(); }, ui::palette::kButton);
    GameObject& pauseHome = ui::button(
        e, "PauseHomeButton", &pauseBox, ui::centred(0, 160, 300, 84), "HOME",
        [&racePause] { racePause.home(); }, ui::palette::kButtonBlue);
    pausePanel.setActive(false);
    // Upright, the box grows taller and its buttons a thumb's size, well apart.
    constexpr float kBox = 1.8f;
    ui::inPortrait(pauseBox, {0.5f, 0.5f}, {}, kBox, {520, 760});
    if (GameObject* heading = pauseBox.findChild("PauseTitle"))
        ui::inPortrait(*heading, {0.5f, 0.0f}, {0, 80}, 1);
    ui::inPortrait(resume, {0.5f, 0.5f}, {0, -130}, ui::thumbScale({300, 84}, kBox));
    ui::inPortrait(pauseRestart, {0.5f, 0.5f}, {0, 60}, ui::thumbScale({300, 84}, kBox));
    ui::inPortrait(pauseHome, {0.5f, 0.5f}, {0, 250}, ui::thumbScale({300, 84}, kBox));
    racePause.panel = &pausePanel;
    racePause.button = &pauseBtn;
    staticObject.add<RaceClock>().pause = &racePause;

    auto& accelButton = accel.add<Button>();
    accelButton.onPress = [&gp, &buttons] {
        gp.accel_down();
        buttons.gasDown();
    };
    accelButton.onRelease = [&gp, &buttons] {
        gp.Brake_Accel_Release();
        buttons.gasUp();
    };
    auto& brakeButton = brake.add<Button>();
    brakeButton.onPress = [&gp, &buttons] {
        gp.brake_down();
        buttons.brakeDown();
    };
    brakeButton.onRelease = [&gp, &buttons] {
        gp.Brake_Accel_Release();
        buttons.brakeUp();
    };
    auto& leftButton = left.add<Button>();
    leftButton.onPress = [&buttons] { buttons.leftDown(); };
    leftButton.onRelease = [&buttons] { buttons.leftUp(); };
    auto& rightButton = right.add<Button>();
    rightButton.onPress = [&buttons] { buttons.rightDown(); };
    rightButton.onRelease = [&buttons] { buttons.rightUp(); };

    // ---- levels: the one this load plays; the others stay data until asked for
    auto made = std::make_shared<MadeOnDemand>();
    made->e = &e;
    made->levels = &levels;
    made->markers = markers;
    made->gp = &gp;
    made->aiCars = &aiCars;
    for (int mode = 0; mode < 2; ++mode) {
        if (levels.count(mode) == 0) continue;
        auto& layouts = mode == 0 ? gp.Levels_Ramps : gp.Levels_Stunts;
        auto& navs = mode == 0 ? gp.Levels_Ramps_navmesh : gp.Levels_Stunts_navmesh;
        auto& opps = mode == 0 ? gp.Rampsopnentcars : gp.Stuntsopnentcars;
        layouts.assign(kLevelsPerMode, nullptr);
        navs.assign(kLevelsPerMode, nullptr);
        opps.assign(kLevelsPerMode, {});
    }
    gp.buildLevel = [made](int mode, int k) { made->level(mode, k); };

    // The level this load plays, resolved as the level controller resolves it.
    parts.mode = playedMode(s);
    const int storedLevel = s.getInt(keys::LevelSelected);
    const int k = GamePlayScript::levelIndexFor(storedLevel, kLevelsPerMode);
    parts.levelData = levels.playable(parts.mode, k);
    parts.level = parts.levelData ? parts.levelData->index : -1;
    if (parts.levelData) {
        made->level(parts.mode, k);
        const auto& layouts = parts.mode == 0 ? gp.Levels_Ramps : gp.Levels_Stunts;
        parts.layout = layouts[static_cast<std::size_t>(k)];
        // The scenery is only for the eye.
        if (e.drawn()) world::buildLevelWorld(e, *parts.levelData, *parts.layout);
        const auto& pair =
            (parts.mode == 0 ? gp.Rampsopnentcars : gp.Stuntsopnentcars)[static_cast<std::size_t>(k)];
        if (pair.Car1) parts.opponents.push_back(pair.Car1);
        if (pair.car2) parts.opponents.push_back(pair.car2);
        timer.Minutes = parts.levelData->minutes;
        timer.Sec_ = parts.levelData->seconds;
    } else {
        std::cerr << "hangtime: no level of " << modeName(parts.mode) << " mode to play in "
                  << (contentDir() / "levels").string() << "\n";
        timer.Minutes = 1;
    }

    // ---- cars: the chosen one; the others stay data until asked for
    const auto& carList = playCars(e);
    made->cars = &carList;
    made->level_ = parts.levelData;
    made->playerWay =
        parts.levelData ? std::make_shared<const CourseWay>(drivenLine(*parts.levelData)) : nullptr;
    made->garage = &e.create("Cars");
    buildShowcase(e, *made->garage, parts.levelData, made->showcase);
    made->extras = parts.carExtras;
    gp.cars.assign(carList.size(), nullptr);
    gp.Displaycars.assign(carList.size(), nullptr);
    parts.cars.assign(carList.size(), nullptr);
    parts.displayCars.assign(carList.size(), nullptr);
    made->partsCars = &parts.cars;
    made->partsDisplayCars = &parts.displayCars;
    gp.buildCar = [made](int c) { made->car(c); };
    parts.garageCar = [made](int c) { return made->car(c); };
    parts.carIndex = GamePlayScript::carIndexFor(s.getInt(keys::SelectedCar), parts.cars.size());
    parts.playerCar = parts.carIndex >= 0 ? made->car(parts.carIndex) : nullptr;
    auto paintMarker = [](GameObject* m, Colour c) {
        if (m) m->get<Image>()->colour = {c.r, c.g, c.b, 1};
    };
    if (parts.carIndex >= 0)
        paintMarker(markers.player, carList[static_cast<std::size_t>(parts.carIndex)].look.body);
    if (parts.levelData)
        for (const LevelOpponent& op : parts.levelData->opponents)
            paintMarker(op.tag == tags::AIPlayer1   ? markers.ai1
                        : op.tag == tags::AIPlayer2 ? markers.ai2
                                                    : nullptr,
                        op.colour);

    // ---- camera, effects, end scenery
    GameObject& camera = e.create("Main Camera");
    camera.setTag(std::string(tags::MainCamera));
    camera.add<Camera>().fieldOfView = 70;
    auto& follow = camera.add<FollowCamera>();
    camera.add<MotionBlur>().setEnabled(false);
    parts.mainCamera = &camera;
    if (parts.playerCar) {
        auto* vc = parts.playerCar->get<VehicleController>();
        follow.setPlayerCar(vc);
        buttons.setCar(vc);
        camera.setPosition(parts.playerCar->position() + Vec3{0, 2.6f, -7});
    }
    // The rivals race: they keep clear of the other cars, and their pace follows the race.
    auto& pace = staticObject.add<RivalPace>();
    pace.playerCar = parts.playerCar;
    if (parts.levelData) pace.catchUp = parts.levelData->rivals.catchUp;
    for (GameObject* rival : parts.opponents) {
        pace.rivals.push_back(rival);
        auto* driver = rival->get<AIDriver>();
        if (parts.playerCar) driver->traffic.push_back(parts.playerCar);
        for (GameObject* other : parts.opponents)
            if (other != rival) driver->traffic.push_back(other);
    }
    // The player's autopilot keeps to the racing line: the rivals make room for it.
    if (parts.playerCar)
        if (auto* autopilot = parts.playerCar->get<AIDriver>()) {
            // The measuring driver: its skill and its scripted mistakes.
            if (auto* host = e.service<PlayerAutopilot>()) {
                if (host->skill < 1.0f)
                    autopilot->setSkill(host->skill,
                                        host->seed * 1000003ull +
                                            static_cast<std::uint64_t>(parts.mode * 100 + parts.level));
                if (!host->mistakes.empty()) {
                    auto& mistakes = staticObject.add<AutopilotMistakes>();
                    mistakes.driver = autopilot;
                    mistakes.mistakes = host->mistakes;
                }
            }
        }
    auto& runout = staticObject.add<FinishRunout>();
    runout.controls = &controls;
    runout.camera = &follow;
    runout.standings = &standings;
    if (auto* autopilotHost = e.service<PlayerAutopilot>();
        autopilotHost && autopilotHost->on && parts.playerCar)
        controls.add<AutopilotSwitch>().driver = parts.playerCar->get<AIDriver>();

    const Vec3 start = parts.levelData ? parts.levelData->spawn.position : Vec3{};
    GameObject& boom = e.create(std::string(names::MysticExplosionGreen));
    // The GO burst frames the road instead of covering it: two low shots from the road's
    // edges ahead of the car, small scraps, down and gone in about a second and a half.
    const Quat facing = parts.levelData ? Quat::euler(0, parts.levelData->spawn.rotation.y, 0) : Quat{};
    boom.setPosition(start + facing * Vec3{0, 0.4f, 12});
    boom.setRotation(facing);
    auto& explosion = boom.add<mystaticexplosion>();
    for (int i = 0; i < 2; ++i) {
        GameObject& part = e.create("GreenBurst" + std::to_string(i), &boom);
        part.setLocalPosition({i == 0 ? -5.5f : 5.5f, 0, 0});
        auto& ps = part.add<ParticleSystem>();
        ps.colour = {0.2f, 1, 0.3f, 1};
        ps.loop = false;
        ps.paper = true;
        ps.duration = 0.25f;
        ps.speed = 6.5f;
        ps.rate = 170;
        ps.lifetime = 0.6f; // paper hangs 2.5 times as long: 1.1 to 1.5 s
        ps.size = 0.26f;
        if (i == 0) part.add<AudioSource>().clip = AudioClip{"explosion", 1.5f};
        explosion.particles.push_back(&part);
    }

    // The crowd at the checkpoints and the finish, and the place's own music (in a level the
    // music setting does nothing: the sound setting is the master volume of everything).
    for (auto [name, clip, length] : {std::tuple{CarTriggers::kCheckpointCheer, "cheer", 1.6f},
                                      std::tuple{CarTriggers::kFinishCheer, "cheer_finish", 3.2f}}) {
        GameObject& crowd = e.create(std::string(name));
        crowd.add<AudioSource>().clip = AudioClip{clip, length};
    }
    if (parts.levelData) {
        GameObject& bgm = e.create(std::string(soundSystem::kMusicObject));
        auto& music = bgm.add<AudioSource>();
        music.clip =
            AudioClip{std::string("music_") + world::themeName(world::themeOf(*parts.levelData)), 16.0f};
        music.loop = true;
        music.volume = 0.5f; // under the engines; in a level the sound setting scales it all
        music.playOnShow = true;
    }

    GameObject& endScene = e.create("LevelCompleteScene");
    const LevelVolume* finish = parts.levelData ? parts.levelData->finish() : nullptr;
    endScene.setPosition(finish ? finish->pose.position : start);
    for (int i = 0; i < 2; ++i) {
        GameObject& confetti = e.create("Confetti" + std::to_string(i), &endScene);
        confetti.setLocalPosition({i == 0 ? -5.0f : 5.0f, 1, 0});
        auto& ps = confetti.add<ParticleSystem>();
        ps.colour = {1, 0.8f, 0.2f, 1};
        ps.paper = true;
        ps.play();
        addLook(confetti, Shape::Cylinder, {0.5f, 4, 0.5f}, {0.9f, 0.9f, 0.9f, 1});
    }
    endScene.setActive(false);
    gp.LevelCompleteScene = &endScene;

    addRunRecords(e, parts); // the intro and the race, or the replay of the last run
    made->partsCars = made->partsDisplayCars = nullptr; // the parts go to the caller
    return parts;
}

void buildGamePlayScene(Engine& e) {
    (void)buildGamePlaySceneParts(e);
}

} // namespace ht
