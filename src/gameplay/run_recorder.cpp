#include "gameplay/run_recorder.h"

#include <algorithm>
#include <chrono>

#include "gameplay/gameplay_script.h"
#include "gameplay/race_standings.h"
#include "gameplay/tags.h"
#include "platform/physics/physics_world.h"
#include "platform/render/mesh_data.h"
#include "platform/render/render.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/vehicle_controller.h"
#include "state/keys.h"
#include "state/race_runs.h"

namespace ht {

RunRecorder::Cost RunRecorder::cost;

namespace {
bool shown(const GameObject* o) {
    return o && o->activeInHierarchy();
}
} // namespace

void RunRecorder::onPhysicsStep() {
    if (!racing_) {
        if (!shown(raceStart)) return;
        racing_ = true;
        // Room for a few minutes up front: the run rarely grows the buffer.
        run.frames.reserve(static_cast<std::size_t>(run.carCount) * 60 * 60 * 3);
    }
    if (stopped_) return;
    if (!cost.measure) {
        capture();
        return;
    }
    const auto t0 = std::chrono::steady_clock::now();
    capture();
    cost.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++cost.steps;
}

void RunRecorder::capture() {
    noteOutcome();
    if (outcome_ >= 0 && ++stepsAfterOutcome_ > static_cast<int>(kAfterOutcomeSeconds * 60)) {
        stopped_ = true;
        return;
    }
    if (run.frameCount() >= RunRecording::kMaxFrames) {
        stopped_ = true;
        return;
    }
    const std::size_t before = run.frames.size();
    const bool first = before == 0;
    for (int c = 0; c < run.carCount; ++c) {
        const GameObject* car =
            static_cast<std::size_t>(c) < cars.size() ? cars[static_cast<std::size_t>(c)] : nullptr;
        const QuantPose* previous =
            first
                ? nullptr
                : &run.frames[before - static_cast<std::size_t>(run.carCount) + static_cast<std::size_t>(c)];
        if (car)
            run.frames.push_back(quantisePose(car->position(), car->rotation(), previous));
        else
            run.frames.push_back(previous ? *previous : QuantPose{});
    }
    // Until the level is decided: what the player does after the finish is no stunt.
    if (scoreStunts && outcome_ < 0) {
        if (PhysicsWorld* world = PhysicsWorld::of(engine())) {
            const QuantPose& p = run.frames[before];
            const Vec3 pos = p.position();
            const Quat rot = p.rotation();
            stepStunts(stunts_, *world, pos, rot);
        }
    }
}

void RunRecorder::onLateUpdate() {
    if (racing_) noteOutcome();
}

// The level is decided inside a physics step (a trigger) or a frame callback (the countdown);
// either way the next pose captured is the first after it.
void RunRecorder::noteOutcome() {
    if (outcome_ >= 0) return;
    GamePlayScript* level = GamePlayScript::gps.get();
    if (!level || !level->levelDecided()) return;
    outcome_ = level->outcome();
    if (outcome_ == kOutcomeComplete) {
        run.finishFrame = run.frameCount();
        place_ = "1st";
    } else if (GameObject* pd = engine().findWithTag(tags::PD)) {
        if (auto* standings = pd->get<positiondisplay>(); standings && standings->pos_text)
            place_ = standings->pos_text->text;
    }
}

void RunRecorder::onDestroy() {
    // The outcome was noted by the frame that decided it (the scene goes at its end).
    if (!racing_) return;
    RaceRuns* runs = raceRuns(engine());
    if (!runs || outcome_ < 0) return; // left before the end (restart): nothing to show
    FinishedRun done;
    done.mode = run.mode;
    done.level = run.level;
    done.levelHash = hashText(run.levelHash);
    done.outcome = outcome_;
    done.place = place_;
    if (outcome_ == kOutcomeComplete && run.finishFrame > 0) done.finishSteps = run.finishFrame;
    // A finish the recording did not reach (it stopped at its bound) is not in it.
    if (run.finishFrame >= run.frameCount()) run.finishFrame = -1;
    done.recording = encodeRun(run);
    if (scoreStunts) {
        done.stuntScore = stunts_.total();
        done.bestCombo = stunts_.bestCombo();
        done.stunts = true;
    }
    runs->last = std::move(done);
}

// ------------------------------------------------------------------ ghost

void GhostCar::fadeByDistance() {
    if (!body || !player) return;
    if (looks_.empty()) {
        std::vector<GameObject*> todo{body};
        while (!todo.empty()) {
            GameObject* o = todo.back();
            todo.pop_back();
            for (MeshLook* m : o->getAll<MeshLook>())
                looks_.emplace_back(m, m->colour.a);
            for (GameObject* ch : o->children())
                todo.push_back(ch);
        }
    }
    const float d = distance(gameObject().position(), player->position());
    const float share = clamp01((d - kClearFrom) / (kFullFrom - kClearFrom));
    if (share == alphaScale_) return;
    alphaScale_ = share;
    for (auto& [m, a] : looks_)
        m->colour.a = a * share;
    // Inside or against the car: not drawn at all.
    const bool show = share > 0;
    if (body->activeSelf() != show) body->setActive(show);
}

void GhostCar::onPhysicsStep() {
    if (!appeared_ && (shown(goSign) || shown(raceStart))) {
        appeared_ = true;
        if (body) body->setActive(true);
    }
    if (appeared_ && frame_ < run.frameCount()) fadeByDistance();
    if (!racing_) {
        if (!shown(raceStart)) return;
        racing_ = true;
    }
    const int frames = run.frameCount();
    if (frame_ >= frames || car >= run.carCount) {
        if (body && body->activeSelf()) body->setActive(false);
        return;
    }
    // The pose the recorded car had after this step, so that the ghost of the same run would
    // sit exactly on the car when the frame is drawn.
    const int shownFrame = std::min(frame_ + 1, frames - 1);
    const QuantPose& p = run.pose(shownFrame, car);
    gameObject().setPosition(p.position());
    gameObject().setRotation(p.rotation());
    ++frame_;
}

// ------------------------------------------------------------------ looks

namespace {
// A code-made mesh's vertex colours multiply the look's colour; for a ghost they become greys
// of their own lightness, so the tint reads as one pale car with its parts still told apart.
std::shared_ptr<const MeshData> ghostMesh(const MeshData& source) {
    auto out = std::make_shared<MeshData>(source);
    for (Colour& c : out->colours) {
        const float lightness = 0.6f + 0.4f * (0.3f * c.r + 0.59f * c.g + 0.11f * c.b);
        c = {lightness, lightness, lightness, 1};
    }
    return out;
}
} // namespace

GameObject& carLookCopy(Engine& e, const GameObject& source, std::string name, GameObject* parent,
                        std::optional<Colour> tint) {
    GameObject& root = e.create(std::move(name), parent);
    const Vec3 origin = source.position();
    const Quat inverse = source.rotation().conjugate();
    int n = 0;
    auto copy = [&](const GameObject& o, auto&& self) -> void {
        for (MeshLook* look : o.getAll<MeshLook>()) {
            GameObject& part = e.create("Part" + std::to_string(n++), &root);
            part.setLocalPosition(inverse * (o.position() - origin));
            part.setLocalRotation(inverse * o.rotation());
            part.setLocalScale(o.lossyScale());
            auto& m = part.add<MeshLook>();
            m.shape = look->shape;
            m.size = look->size;
            m.offset = look->offset;
            m.mesh = tint && look->mesh ? ghostMesh(*look->mesh) : look->mesh;
            m.renderingEnabled = look->renderingEnabled;
            m.colour = tint ? *tint : (look->material ? look->material->colour : look->colour);
            m.material = tint ? nullptr : look->material;
            m.castShadow = !tint;
        }
        for (const GameObject* child : o.children())
            if (child->activeSelf()) self(*child, self);
    };
    copy(source, copy);

    if (const auto* vc = source.get<VehicleController>()) {
        const WheelLayout& w = vc->wheels;
        const float y = w.connectionY - w.suspensionRest;
        const Quat axle = Quat::angleAxis(90, {0, 0, 1});
        const Colour tyre = tint ? *tint : Colour{0.08f, 0.08f, 0.09f, 1};
        for (int i = 0; i < 4; ++i) {
            GameObject& wheel = e.create("Wheel" + std::to_string(i), &root);
            wheel.setLocalPosition(
                {i % 2 == 0 ? -w.halfTrack : w.halfTrack, y, i < 2 ? w.frontAxleZ : w.rearAxleZ});
            wheel.setLocalRotation(axle);
            auto& m = wheel.add<MeshLook>();
            m.shape = Shape::Cylinder;
            m.size = {2 * w.wheelRadius, 0.28f, 2 * w.wheelRadius};
            m.colour = tyre;
            m.castShadow = !tint;
        }
    }
    return root;
}

} // namespace ht
