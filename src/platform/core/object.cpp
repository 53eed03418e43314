/*
 * Keeps a scene object's active state, parent links, world pose and components in step with each
 * other and with the engine. A change of shown flag or parent runs down the subtree through
 * refreshActive and collectActiveChanges, which update the engine's lookups before any shown or
 * hidden callback runs. World values are worked out lazily from the parent's and marked stale
 * downwards. Until the engine has registered an object, such changes are stored without callbacks.
 */
#include "platform/core/object.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace ht {

Engine& Component::engine() const {
    return owner_->engine();
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    // The flag changes before the engine is told, so isActiveAndEnabled already gives the new
    // answer during the notification.
    enabled_ = on;
    owner_->engine().componentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && created_ && owner_->activeInHierarchy() && !owner_->destroyed();
}

GameObject::GameObject(Engine& engine, std::string name, std::uint64_t id)
    : engine_(&engine), id_(id), name_(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::setName(std::string name) {
    if (name == name_) return;
    // The entry is taken out while name_ still holds its old key, then filed again under the new
    // one. An inactive object just stores the name.
    if (activeInHierarchy_) engine_->indexRemove(engine_->nameIndex_, name_, this);
    name_ = std::move(name);
    if (activeInHierarchy_) engine_->indexAdd(engine_->nameIndex_, name_, this);
}

void GameObject::setTag(std::string tag) {
    if (tag == tag_) return;
    if (activeInHierarchy_) engine_->indexRemove(engine_->tagIndex_, tag_, this);
    tag_ = std::move(tag);
    if (activeInHierarchy_) engine_->indexAdd(engine_->tagIndex_, tag_, this);
}

void GameObject::setActive(bool shown) {
    if (activeSelf_ == shown || destroyed_) return;
    activeSelf_ = shown;
    if (registered_) refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::refreshActive(bool parentActive) {
    // Flags and lookups of the whole subtree change first, so a script that is shown or hidden
    // already sees the rest of the subtree in its new state.
    std::vector<GameObject*> changed;
    collectActiveChanges(parentActive, changed);
    for (GameObject* o : changed) {
        // A callback earlier in this loop may have destroyed a later object, which then gets
        // neither call. Parents come before their children, in the order they were collected.
        if (o->destroyed_) continue;
        if (o->activeInHierarchy_)
            engine_->shownCallbacks(*o);
        else
            engine_->hiddenCallbacks(*o);
    }
}

void GameObject::collectActiveChanges(bool parentActive, std::vector<GameObject*>& changed) {
    bool now = parentActive && activeSelf_ && !destroyed_;
    if (now == activeInHierarchy_) return; // the subtree below keeps its state too
    activeInHierarchy_ = now;
    engine_->indexActive(*this, now);
    changed.push_back(this);
    for (GameObject* c : children_)
        c->collectActiveChanges(now, changed);
}

// The new parent must not lie below this object: refreshWorld and markPersistent follow the parent
// links upwards and count on them ending at a root.
void GameObject::setParent(GameObject* parent) {
    if (parent == parent_) return;
    assert(parent != this);
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    // The world pose goes stale before refreshActive, so callbacks set off by the move already
    // read the pose under the new parent.
    if (worldValid_) invalidateWorld();
    if (registered_) refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

GameObject* GameObject::findChild(std::string_view name) const {
    for (auto* c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

void GameObject::markPersistent() {
    // Only whole trees persist: mark the root.
    GameObject* root = this;
    while (root->parent_)
        root = root->parent_;
    root->persistent_ = true;
}

void GameObject::refreshWorld() const {
    if (worldValid_) return;
    if (!parent_) {
        worldPos_ = localPos_;
        worldRot_ = localRot_;
        worldScale_ = localScale_;
    } else {
        // The parent's transformPoint, rotation and lossy scale, worked out once.
        parent_->refreshWorld();
        // Without rotation, a parent at x = 10 with scale 2 puts a child at local x = 3 at 10 + 3
        // * 2 = 16.
        worldPos_ = parent_->worldPos_ + parent_->worldRot_ * ::ht::scale(localPos_, parent_->worldScale_);
        worldRot_ = (parent_->worldRot_ * localRot_).normalized();
        worldScale_ = ::ht::scale(parent_->worldScale_, localScale_);
    }
    worldValid_ = true;
}

void GameObject::invalidateWorld() {
    if (!worldValid_) return; // and so is every descendant's
    worldValid_ = false;
    for (GameObject* c : children_)
        c->invalidateWorld();
}

Vec3 GameObject::position() const {
    refreshWorld();
    return worldPos_;
}

void GameObject::setPosition(Vec3 p) {
    if (!parent_) {
        setLocalPosition(p);
        return;
    }
    // Undoes refreshWorld in reverse: offset, then rotation (a unit quaternion's conjugate is its
    // inverse), then scale. World x = 16 under a parent at 10 with scale 2 gives 6 / 2 = 3. An
    // axis of zero scale has no solution and gets 0.
    Vec3 rel = p - parent_->position();
    Vec3 local = parent_->rotation().conjugate() * rel;
    Vec3 s = parent_->lossyScale();
    setLocalPosition(
        {s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0, s.z != 0 ? local.z / s.z : 0});
}

Quat GameObject::rotation() const {
    refreshWorld();
    return worldRot_;
}

void GameObject::setRotation(Quat q) {
    if (!parent_) {
        setLocalRotation(q.normalized());
        return;
    }
    setLocalRotation((parent_->rotation().conjugate() * q).normalized());
}

void GameObject::watchTransform(TransformWatcher& w) {
    if (std::find(watchers_.begin(), watchers_.end(), &w) == watchers_.end()) watchers_.push_back(&w);
}

void GameObject::unwatchTransform(TransformWatcher& w) {
    watchers_.erase(std::remove(watchers_.begin(), watchers_.end(), &w), watchers_.end());
}

// The local setters call this before they store the new value, so a watcher that reads the
// transform here still sees the old one. A watcher must not watch or unwatch this object from
// inside the call, as that would change the list being walked.
void GameObject::notifyWatchers() {
    for (TransformWatcher* w : watchers_)
        w->transformChanged();
}

Vec3 GameObject::lossyScale() const {
    refreshWorld();
    return worldScale_;
}

Vec3 GameObject::transformPoint(Vec3 local) const {
    Vec3 p = position();
    return p + rotation() * ::ht::scale(local, lossyScale());
}

void GameObject::attach(std::unique_ptr<Component> c) {
    // The owner is set before the engine hears of the component, whose engine() goes through it;
    // in the component's constructor it is still null. The reference outlives the move because
    // only the pointer changes hands.
    c->owner_ = this;
    Component& ref = *c;
    components_.push_back(std::move(c));
    engine_->componentAdded(ref);
}

} // namespace ht
