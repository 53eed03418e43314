#pragma once
// The engine loop: objects, the frame order, time, delayed calls, routines, scenes.
//
// Frame order (Engine::frame):
//   1. start of components not yet started
//   2. physics steps due (fixed 1/60 s each: components' physics step, then each system's
//      physics step, which runs the simulation and delivers trigger callbacks)
//   3. input published
//   4. every-frame callbacks
//   5. delayed calls and frame routines that are due
//   6. animation (systems) and the IK pass (components)
//   7. after-update callbacks
//   8. drawing (systems)
//   9. end of frame: deferred destruction, then a requested scene load
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/debug_log.h"
#include "platform/core/input.h"
#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/core/routine.h"

namespace ht {

// Engine-wide subsystems (physics world, animation, renderer). Registered once; not owned.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void physicsStep(float /*dt*/) {}
    virtual void animationPass(float /*dt*/) {}
    virtual void draw() {}
    // The old scene's objects are about to be destroyed / the new scene has been built.
    virtual void sceneUnloading() {}
    virtual void sceneLoaded(std::string_view /*name*/) {}
    // Free cached data that no live object uses any more (low-memory devices ask for it).
    virtual void unloadUnusedAssets() {}
};

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V> using StringMap = std::unordered_map<std::string, V, StringHash, std::equal_to<>>;

class Engine {
public:
    static constexpr float kFixedDeltaTime = 1.0f / 60.0f;
    static constexpr int kMaxPhysicsStepsPerFrame = 5;

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- frame ----
    // Runs one frame whose real length is `realDt` seconds.
    void frame(float realDt);
    // Convenience for tests and the headless door.
    void runFrames(int n, float realDt = kFixedDeltaTime);
    void runSeconds(float seconds, float realDt = kFixedDeltaTime);

    // ---- time ----
    // Scaled seconds since the previous frame; inside a physics step, the fixed step.
    [[nodiscard]] float deltaTime() const { return inPhysics_ ? kFixedDeltaTime : deltaTime_; }
    [[nodiscard]] float unscaledDeltaTime() const { return unscaledDt_; }
    [[nodiscard]] float fixedDeltaTime() const { return kFixedDeltaTime; }
    [[nodiscard]] float timeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    // Scaled game time since the engine started.
    [[nodiscard]] double time() const { return time_; }
    // The frames' own clock, which runs on while the time scale stops the game (a pause).
    [[nodiscard]] double frameClock() const { return frameClock_; }
    [[nodiscard]] float timeSinceLevelLoad() const { return static_cast<float>(time_ - levelLoadTime_); }
    [[nodiscard]] long long frameCount() const { return frameCount_; }
    [[nodiscard]] long long physicsStepCount() const { return physicsSteps_; }
    [[nodiscard]] bool inPhysicsStep() const { return inPhysics_; }
    // Whether anything shows the frames. The headless door shows none, so work that is only
    // for the eye (the wheels' spin, the chase camera keeping out of walls) may be skipped.
    [[nodiscard]] bool drawn() const { return drawn_; }
    void setDrawn(bool d) { drawn_ = d; }

    // ---- objects ----
    // Creates an object in the current scene. Its components' creation callbacks run once the
    // builder is done (end of scene build, end of instantiate(), or the next dispatch point).
    GameObject& create(std::string name, GameObject* parent = nullptr);
    // Deferred to the end of the frame (or after `delay` seconds of game time); children too.
    void destroy(GameObject& obj, float delay = 0.0f);
    // Active objects only; constant cost whatever the number of objects.
    [[nodiscard]] GameObject* findWithTag(std::string_view tag) const;
    // A copy, so a caller may hide or retag what it found while walking the list.
    [[nodiscard]] std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    // The same without the copy, for a walk that shows, hides, retags and destroys nothing
    // (per-frame flag setting): `fn(GameObject&)` for each active object with the tag.
    template <class Fn> void forEachWithTag(std::string_view tag, Fn&& fn) const {
        const std::vector<GameObject*>* list = indexed(tagIndex_, tagCache_, tag);
        if (!list) return;
        for (GameObject* o : *list)
            fn(*o);
    }
    [[nodiscard]] GameObject* find(std::string_view name) const;
    // Every live object (hidden ones too), in creation order; for tools and renderers.
    [[nodiscard]] std::vector<GameObject*> allObjects() const;
    // Every component that is a T, on active objects only unless asked otherwise, in creation
    // order of their objects and then in the order they were added; disabled ones too. The
    // renderer, the mixer and the HUD ask every frame, so the answer comes from an index per
    // asked type (made on the first question, then kept up as components arrive and objects
    // go) and is filtered afresh only after an object was shown, hidden or destroyed.
    template <class T> [[nodiscard]] std::vector<T*> findComponents(bool activeOnly = true) const {
        using U = std::remove_cv_t<T>;
        const std::vector<void*>& found = componentsOf(
            componentSlot<U>(), [](Component* c) -> void* { return dynamic_cast<U*>(c); }, activeOnly);
        std::vector<T*> out(found.size());
        for (std::size_t i = 0; i < found.size(); ++i)
            out[i] = static_cast<U*>(found[i]);
        return out;
    }
    [[nodiscard]] std::size_t objectCount() const { return liveObjects_; }

    // ---- templates ("resources") ----
    using TemplateBuilder = std::function<GameObject&(Engine&)>;
    void registerTemplate(std::string name, TemplateBuilder builder);
    // Builds a copy of the named template at the given pose; nullptr if there is no such template.
    GameObject* instantiate(std::string_view name, Vec3 position, Quat rotation);

    // ---- scenes ----
    using SceneBuilder = std::function<void(Engine&)>;
    void registerScene(std::string name, SceneBuilder builder);
    [[nodiscard]] bool hasScene(std::string_view name) const;
    // Requested now, carried out at the end of the frame: the rest of the caller and of the
    // frame still run. The last request of a frame wins.
    void loadScene(std::string_view name);
    // Replace the current scene immediately (start-up and tests; never from a callback).
    void loadSceneNow(std::string_view name);
    [[nodiscard]] const std::string& sceneName() const { return sceneName_; }
    [[nodiscard]] bool sceneLoadPending() const { return pendingSceneIsSet_; }
    // Called after every completed scene change (name, game time).
    void onSceneChanged(std::function<void(const std::string&, double)> cb) {
        sceneChanged_.push_back(std::move(cb));
    }

    // ---- services ----
    [[nodiscard]] Input& input() { return input_; }
    [[nodiscard]] const Input& input() const { return input_; }
    [[nodiscard]] Random& random() { return random_; }
    [[nodiscard]] DebugLog& debugLog() { return log_; }
    void log(std::string_view line) { log_.write(line); }

    void addSystem(EngineSystem& s) { systems_.push_back(&s); }
    void removeSystem(EngineSystem& s);

    // Asks every system to free what no live object uses any more.
    void unloadUnusedAssets() {
        ++assetUnloadRequests_;
        for (auto* s : systems_)
            s->unloadUnusedAssets();
    }
    [[nodiscard]] int assetUnloadRequests() const { return assetUnloadRequests_; }

    // Typed service slots: the doors plug in the store, the advert networks, the clock ...
    // Each type has its own slot number, so a lookup (scripts make dozens a frame) is an index.
    template <class T> void provide(T* service) { slot(serviceSlot<T>()) = service; }
    template <class T> void provide(std::unique_ptr<T> service) {
        slot(serviceSlot<T>()) = service.get();
        owned_.push_back(std::shared_ptr<void>(std::move(service)));
    }
    template <class T> [[nodiscard]] T* service() const {
        const std::size_t i = serviceSlot<T>();
        return i < services_.size() ? static_cast<T*>(services_[i]) : nullptr;
    }
    // A service the game cannot run without; asserts in debug builds.
    template <class T> [[nodiscard]] T& require() const {
        T* s = service<T>();
        assert(s && "required engine service missing");
        return *s;
    }

private:
    friend class GameObject;
    friend class Component;
    friend struct NextFrame;
    friend struct WaitSeconds;

    struct Delayed {
        Component* owner; // nullptr for engine-owned calls
        std::weak_ptr<const char> ownerToken;
        std::string name;
        double due;
        std::uint64_t seq;
        std::function<void()> fn;
    };
    struct RoutineSlot {
        Component* owner;
        std::weak_ptr<const char> ownerToken;
        Routine routine;
    };

    void registerObject(GameObject& o);
    void onActivated(GameObject& o);
    void onDeactivated(GameObject& o);
    void indexActive(GameObject& o, bool active);
    void shownCallbacks(GameObject& o);
    void hiddenCallbacks(GameObject& o);
    // Scripts look up the same few tags and names every frame. The entries last found are kept
    // in a few slots chosen by where the looked-up text lives (a name in the program's data),
    // and a slot is used only when its key reads the same, so a repeated lookup skips the
    // hashing. An index never drops an entry, so a kept one stays valid for the engine's life.
    struct LookupCache {
        static constexpr std::size_t kSlots = 16;
        struct Slot {
            const std::string* key = nullptr;
            const std::vector<GameObject*>* list = nullptr;
        };
        Slot slots[kSlots];
    };
    [[nodiscard]] static const std::vector<GameObject*>*
    indexed(const StringMap<std::vector<GameObject*>>& idx, LookupCache& cache, std::string_view key);
    void indexAdd(StringMap<std::vector<GameObject*>>& idx, const std::string& key, GameObject* o);
    void indexRemove(StringMap<std::vector<GameObject*>>& idx, const std::string& key, GameObject* o);
    // The components of one asked type (see findComponents). `entries` holds every such
    // component on an object not yet freed, ordered by object id (ids follow creation order),
    // then by place on the object; the two filtered lists are remade when `changes_` moved on.
    using ComponentCast = void* (*)(Component*); // the component as the asked type, or null
    struct TypedComponents {
        struct Entry {
            Component* component;
            void* asType;
        };
        ComponentCast cast = nullptr;
        std::vector<Entry> entries;
        std::vector<void*> found[2]; // [activeOnly]
        std::uint64_t foundAt[2] = {~std::uint64_t{0}, ~std::uint64_t{0}};
    };
    [[nodiscard]] const std::vector<void*>& componentsOf(std::size_t slot, ComponentCast cast,
                                                         bool activeOnly) const;
    void indexComponent(Component& c);
    void dropFreedFromIndexes();
    static std::size_t nextComponentSlot();
    template <class T> static std::size_t componentSlot() {
        static const std::size_t slot = nextComponentSlot();
        return slot;
    }
    void flushCreated();
    void runStarts();
    void physicsStep();
    void dispatch(Hook h);
    void runDelayed();
    void runRoutines();
    void endOfFrame();
    void destroyNow(GameObject& o);
    void purgeDestroyed();
    void doLoadScene(const std::string& name);
    void componentAdded(Component& c);
    void componentEnabledChanged(Component& c);
    void notifyShown(Component& c);
    void notifyHidden(Component& c);

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::size_t liveObjects_ = 0;
    std::uint64_t nextId_ = 1;
    StringMap<std::vector<GameObject*>> tagIndex_;
    StringMap<std::vector<GameObject*>> nameIndex_;
    mutable LookupCache tagCache_, nameCache_;
    mutable std::vector<std::unique_ptr<TypedComponents>> typed_; // by componentSlot<T>()
    // Moves on whenever an object is shown, hidden or destroyed or a component is added: what
    // a filtered list of components depends on.
    std::uint64_t changes_ = 0;
    bool freedSinceSweep_ = false; // destroyed objects whose index entries are still to go
    std::vector<Component*> hookLists_[static_cast<int>(Hook::Count)];
    std::vector<Component*> pendingCreate_;
    std::vector<Component*> pendingStart_;
    std::vector<GameObject*> pendingDestroy_;
    bool needsPurge_ = false;

    std::vector<Delayed> delayed_;
    std::uint64_t delayedSeq_ = 0;
    std::vector<std::unique_ptr<RoutineSlot>> routines_;

    StringMap<SceneBuilder> scenes_;
    StringMap<TemplateBuilder> templates_;
    std::string sceneName_;
    std::string pendingScene_;
    bool pendingSceneIsSet_ = false; // the start-up scene's name is empty, so the name alone cannot say
    std::vector<std::function<void(const std::string&, double)>> sceneChanged_;

    std::vector<EngineSystem*> systems_;
    std::vector<void*> services_; // by serviceSlot<T>()
    static std::size_t nextServiceSlot();
    template <class T> static std::size_t serviceSlot() {
        static const std::size_t slot = nextServiceSlot();
        return slot;
    }
    void*& slot(std::size_t i) {
        if (i >= services_.size()) services_.resize(i + 1, nullptr);
        return services_[i];
    }
    std::vector<std::shared_ptr<void>> owned_;
    struct TimedDestroy {
        Weak<GameObject> obj;
        double due;
    };
    std::vector<TimedDestroy> timedDestroy_;

    Input input_;
    Random random_;
    DebugLog log_;

    float deltaTime_ = 0, unscaledDt_ = 0, timeScale_ = 1;
    double time_ = 0, levelLoadTime_ = 0, frameClock_ = 0;
    double physicsAccumulator_ = 0;
    long long frameCount_ = 0, physicsSteps_ = 0;
    bool inPhysics_ = false;
    bool drawn_ = true;
    bool building_ = false;
    int assetUnloadRequests_ = 0;
};

} // namespace ht
