#pragma once
// Scene objects and the components that sit on them.
#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/weak.h"

namespace ht {

class Engine;
class GameObject;
struct Routine;

// Callback kinds a component can take part in. Used to keep one dispatch list per kind.
enum class Hook : std::uint8_t { Update, PhysicsStep, LateUpdate, IK, Count };

class Component : public Tracked {
public:
    virtual ~Component() = default;

    [[nodiscard]] GameObject& gameObject() const { return *owner_; }
    [[nodiscard]] Engine& engine() const;

    [[nodiscard]] bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and on an active object.
    [[nodiscard]] bool isActiveAndEnabled() const;

    // Delayed calls: run `fn` after `delay` seconds of game time. Named so they can be
    // cancelled; they die with this component's object (not when it is merely hidden).
    void invoke(std::string_view name, float delay, std::function<void()> fn);
    template <class T> void invoke(std::string_view name, float delay, void (T::*method)()) {
        T* self = static_cast<T*>(this);
        invoke(name, delay, [self, method] { (self->*method)(); });
    }
    void cancelInvoke(std::string_view name);
    void cancelInvoke();
    [[nodiscard]] bool isInvoking(std::string_view name) const;

    // Frame routines (C++20 coroutines); they run at once up to their first wait and die with
    // this component's object.
    void startRoutine(Routine routine);
    void stopRoutines();

protected:
    Component() = default;

    // Callbacks; each defaults to nothing.
    virtual void onCreate() {} // once, when the object is created or first shown
    virtual void onStart() {}  // once, before the first frame / physics step
    virtual void onUpdate() { skip(Hook::Update); }
    virtual void onPhysicsStep() { skip(Hook::PhysicsStep); }
    virtual void onLateUpdate() { skip(Hook::LateUpdate); }
    virtual void onIK() { skip(Hook::IK); }
    virtual void onTriggerEnter(GameObject& /*volume*/) {}
    virtual void onTriggerStay(GameObject& /*volume*/) {}
    virtual void onTriggerExit(GameObject& /*volume*/) {}
    virtual void onShown() {}  // enabled and active; also right after creation
    virtual void onHidden() {} // also before a shown object is destroyed
    virtual void onDestroy() {}

private:
    friend class Engine;
    friend class GameObject;
    // A default hook implementation marks itself so the engine drops the component from
    // that dispatch list: components pay only for the callbacks they override.
    void skip(Hook h) { skipped_ |= static_cast<std::uint8_t>(1u << static_cast<unsigned>(h)); }
    [[nodiscard]] bool skipped(Hook h) const { return skipped_ & (1u << static_cast<unsigned>(h)); }

    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool shownNotified_ = false; // onShown delivered and not yet matched by onHidden
    std::uint8_t skipped_ = 0;
};

// Scripts are components written by the game; the name marks intent.
class Script : public Component {};

// Told when an object's own local position or rotation is set to a new value (static colliders
// follow their object this way instead of looking at it every step).
class TransformWatcher {
public:
    virtual void transformChanged() = 0;

protected:
    ~TransformWatcher() = default;
};

class GameObject : public Tracked {
public:
    GameObject(Engine& engine, std::string name, std::uint64_t id);
    ~GameObject();

    [[nodiscard]] Engine& engine() const { return *engine_; }
    [[nodiscard]] std::uint64_t id() const { return id_; }
    [[nodiscard]] const std::string& name() const { return name_; }
    void setName(std::string name);
    [[nodiscard]] const std::string& tag() const { return tag_; }
    void setTag(std::string tag);
    [[nodiscard]] bool compareTag(std::string_view t) const { return tag_ == t; }

    // Own shown flag; the object is active when it and all its parents are shown.
    [[nodiscard]] bool activeSelf() const { return activeSelf_; }
    [[nodiscard]] bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool shown);

    [[nodiscard]] GameObject* parent() const { return parent_; }
    [[nodiscard]] const std::vector<GameObject*>& children() const { return children_; }
    // Re-parent; keeps the local transform (the world pose follows the new parent).
    void setParent(GameObject* parent);
    [[nodiscard]] GameObject* findChild(std::string_view name) const;

    // Outlives scene loads (only a few objects of the whole game do).
    void markPersistent();
    [[nodiscard]] bool persistent() const { return persistent_; }
    [[nodiscard]] bool destroyed() const { return destroyed_; }

    // Transform. Local values are relative to the parent; world values compose the chain.
    [[nodiscard]] Vec3 localPosition() const { return localPos_; }
    void setLocalPosition(Vec3 p) {
        if (!watchers_.empty() && p != localPos_) notifyWatchers();
        localPos_ = p;
        if (worldValid_) invalidateWorld();
    }
    [[nodiscard]] Quat localRotation() const { return localRot_; }
    void setLocalRotation(Quat q) {
        if (!watchers_.empty() && q != localRot_) notifyWatchers();
        localRot_ = q;
        if (worldValid_) invalidateWorld();
    }
    [[nodiscard]] Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) {
        localScale_ = s;
        if (worldValid_) invalidateWorld();
    }
    // Scale in the world: the product of the chain's local scales (rotated scale is not skewed).
    [[nodiscard]] Vec3 lossyScale() const;
    [[nodiscard]] Vec3 position() const;
    void setPosition(Vec3 p);
    [[nodiscard]] Quat rotation() const;
    void setRotation(Quat q);
    [[nodiscard]] Vec3 forward() const { return rotation() * Vec3::forward(); }
    [[nodiscard]] Vec3 right() const { return rotation() * Vec3::right(); }
    [[nodiscard]] Vec3 up() const { return rotation() * Vec3::up(); }
    // World point of a local point of this object.
    [[nodiscard]] Vec3 transformPoint(Vec3 local) const;

    template <class T, class... Args> T& add(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    // The first component that is a T. Scripts ask for the same few every frame, so the answer
    // is remembered per type; components are only ever appended, so an answer stays right until
    // the list grows.
    template <class T> [[nodiscard]] T* get() const {
        using U = std::remove_cv_t<T>;
        const void* key = &typeid(U);
        if (lookupsFor_ != components_.size()) {
            lookups_.clear();
            lookupsFor_ = components_.size();
        }
        for (const Lookup& l : lookups_)
            if (l.type == key) return static_cast<U*>(l.found);
        U* found = nullptr;
        for (auto& c : components_)
            if ((found = dynamic_cast<U*>(c.get()))) break;
        lookups_.push_back({key, found});
        return found;
    }
    template <class T> [[nodiscard]] std::vector<T*> getAll() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
        return out;
    }
    // This object first, then its descendants depth-first; includes hidden ones.
    template <class T> [[nodiscard]] T* getInChildren() const {
        if (auto* p = get<T>()) return p;
        for (auto* ch : children_)
            if (auto* p = ch->getInChildren<T>()) return p;
        return nullptr;
    }
    [[nodiscard]] const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Watchers of this object's local position and rotation (each once; unwatch before going).
    void watchTransform(TransformWatcher& w);
    void unwatchTransform(TransformWatcher& w);

private:
    friend class Engine;
    friend class Component;
    void attach(std::unique_ptr<Component> c);
    void refreshActive(bool parentActive);
    void collectActiveChanges(bool parentActive, std::vector<GameObject*>& changed);
    void notifyWatchers();
    // World pose and scale are worked out on demand and kept until this object or one above it
    // moves. An object whose world values are stale has every descendant's stale as well.
    void refreshWorld() const;
    void invalidateWorld();

    Engine* engine_;
    std::uint64_t id_;
    std::string name_;
    std::string tag_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false; // becomes true once the engine has registered the object
    bool registered_ = false;
    bool persistent_ = false;
    bool destroyed_ = false;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    Vec3 localPos_{};
    Quat localRot_{};
    Vec3 localScale_{1, 1, 1};
    mutable bool worldValid_ = false;
    mutable Vec3 worldPos_{};
    mutable Quat worldRot_{};
    mutable Vec3 worldScale_{1, 1, 1};
    std::vector<TransformWatcher*> watchers_; // declared first: outlives the components
    std::vector<std::unique_ptr<Component>> components_;
    struct Lookup {
        const void* type; // &typeid of the asked type
        void* found;      // the answer as that type's pointer, or null
    };
    mutable std::vector<Lookup> lookups_; // get<T>() answers for the first lookupsFor_ components
    mutable std::size_t lookupsFor_ = 0;
};

} // namespace ht
