/*
 * Drives the game: it owns the objects, keeps the tag, name and type lookups in step with them,
 * and runs each frame's callbacks in a fixed order. Work asked for in a callback is mostly queued
 * (creation, start, destruction, scene change) and carried out at set points, so lists being
 * walked keep valid pointers. Showing an object indexes it and then notifies its components; a
 * component must be created and started before dispatch() calls it. destroyNow() marks objects
 * dead, and purgeDestroyed() later clears the lists that point at them before their memory goes.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>

namespace ht {

// The counter is shared by the whole process and serviceSlot() asks once per type, so a type has
// the same number in every Engine. Component slots count separately.
std::size_t Engine::nextServiceSlot() {
    static std::atomic<std::size_t> next{0};
    return next++;
}

std::size_t Engine::nextComponentSlot() {
    static std::atomic<std::size_t> next{0};
    return next++;
}

namespace {
// Game time is a sum of float frame steps; a hair of slack keeps "after 1 s" from slipping a
// frame because 60 × (1/60) lands just under 1.
constexpr double kTimeSlack = 1e-6;
} // namespace

Engine::Engine() = default;

Engine::~Engine() {
    // Tear down without running game callbacks: the process or test is ending.
    routines_.clear();
    delayed_.clear();
    // Every object and component is expired before the first is freed by the clear below, so none
    // still counts as live while its neighbours are going.
    for (auto& o : objects_) {
        if (!o) continue;
        for (auto& c : o->components_)
            c->expire();
        o->expire();
    }
    objects_.clear();
}

// ---------------------------------------------------------------- objects

GameObject& Engine::create(std::string name, GameObject* parent) {
    // Ids rise and new objects join at the back, so objects_ stays in id order; allObjects() and
    // the per-type entries rely on that.
    auto obj = std::make_unique<GameObject>(*this, std::move(name), nextId_++);
    GameObject& o = *obj;
    objects_.push_back(std::move(obj));
    ++liveObjects_;
    // The parent must be linked before registerObject(), which reads the parent's active state to
    // decide whether the new object is shown.
    if (parent) {
        o.parent_ = parent;
        parent->children_.push_back(&o);
    }
    registerObject(o);
    return o;
}

// An object under a hidden parent stays inactive here: it enters no index and gets no callbacks
// until it is shown.
void Engine::registerObject(GameObject& o) {
    o.registered_ = true;
    bool active = o.activeSelf_ && (!o.parent_ || o.parent_->activeInHierarchy_);
    if (active) {
        o.activeInHierarchy_ = true;
        onActivated(o);
    }
}

const std::vector<GameObject*>* Engine::indexed(const StringMap<std::vector<GameObject*>>& idx,
                                                LookupCache& cache, std::string_view key) {
    // The slot comes from the text's address and length: six letters at address 4096 give 4096 / 8
    // = 512, 512 xor 6 = 518, and 518 % 16 = slot 6. Texts that share a slot are told apart by the
    // comparison below, and the later one found takes it over. The kept pointers survive growth of
    // the map because unordered_map does not move its elements.
    const auto where = reinterpret_cast<std::uintptr_t>(key.data());
    LookupCache::Slot& slot = cache.slots[((where >> 3) ^ key.size()) % LookupCache::kSlots];
    if (slot.key && *slot.key == key) return slot.list;
    auto it = idx.find(key);
    if (it == idx.end()) return nullptr; // not kept: the key may be added later
    slot.key = &it->first;
    slot.list = &it->second;
    return slot.list;
}

// Objects without a tag or name are left out. New arrivals go to the back, so the front of a list
// is the object that has been active longest, which need not be the oldest one.
void Engine::indexAdd(StringMap<std::vector<GameObject*>>& idx, const std::string& key, GameObject* o) {
    if (key.empty()) return;
    auto it = idx.find(key);
    if (it == idx.end()) it = idx.emplace(key, std::vector<GameObject*>{}).first;
    it->second.push_back(o);
}

void Engine::indexRemove(StringMap<std::vector<GameObject*>>& idx, const std::string& key, GameObject* o) {
    if (key.empty()) return;
    auto it = idx.find(key);
    if (it == idx.end()) return;
    // Objects leave mostly in the reverse order of their arrival (a subtree is torn down last
    // child first), so the search starts from the back: tearing down many objects of one name
    // stays linear.
    auto& v = it->second;
    auto found = std::find(v.rbegin(), v.rend(), o);
    // base() of a reverse iterator points one place after its element, hence the step by one
    // first: for C in A, B, C it turns end() into the position of C.
    if (found != v.rend()) v.erase(std::next(found).base());
}

// Removal looks under the tag and name the object has now, so they must be the ones it was added
// under; a change to either has to move the index entry too.
void Engine::indexActive(GameObject& o, bool active) {
    ++changes_;
    if (active) {
        indexAdd(tagIndex_, o.tag_, &o);
        indexAdd(nameIndex_, o.name_, &o);
    } else {
        indexRemove(tagIndex_, o.tag_, &o);
        indexRemove(nameIndex_, o.name_, &o);
    }
}

// The index is updated before the callbacks, so a component that looks up its own object while
// being shown finds it. Hiding uses the same order, and onHidden() no longer finds it.
void Engine::onActivated(GameObject& o) {
    indexActive(o, true);
    shownCallbacks(o);
}

void Engine::onDeactivated(GameObject& o) {
    indexActive(o, false);
    hiddenCallbacks(o);
}

void Engine::shownCallbacks(GameObject& o) {
    // Callbacks may add components or hide the object, so the size and the active flag are read
    // again on each turn.
    for (std::size_t i = 0; i < o.components_.size() && o.activeInHierarchy_; ++i) {
        Component& c = *o.components_[i];
        if (!c.created_) {
            // Scene builders set fields after adding a component; creation waits for them.
            if (building_) continue;
            // Set before the call, so a creation callback that hides and shows its own object does
            // not get created a second time.
            c.created_ = true;
            c.onCreate();
            if (!o.activeInHierarchy_) return; // the creation callback hid its own object
        }
        if (c.enabled_) notifyShown(c);
    }
}

void Engine::hiddenCallbacks(GameObject& o) {
    for (std::size_t i = 0; i < o.components_.size() && !o.activeInHierarchy_; ++i)
        notifyHidden(*o.components_[i]);
}

void Engine::componentAdded(Component& c) {
    indexComponent(c);
    // Creation runs at the end of the build or at the next dispatch point, so the caller can
    // still set fields.
    pendingCreate_.push_back(&c);
}

// A change made before creation or on a hidden object needs no callback now: enabled_ is read
// again when the component is created or shown.
void Engine::componentEnabledChanged(Component& c) {
    if (!c.created_ || !c.owner_->activeInHierarchy_) return;
    if (c.enabled_)
        notifyShown(c);
    else
        notifyHidden(c);
}

// shownNotified_ makes onShown() and onHidden() alternate strictly. It is set before the callback,
// so a nested call returns at once. A component hidden and shown again before its start may be
// queued twice; runStarts() skips the second entry.
void Engine::notifyShown(Component& c) {
    if (c.shownNotified_) return;
    c.shownNotified_ = true;
    if (!c.started_) pendingStart_.push_back(&c);
    c.onShown();
}

void Engine::notifyHidden(Component& c) {
    if (!c.shownNotified_) return;
    c.shownNotified_ = false;
    c.onHidden();
}

// Creation callbacks may add components, which land at the end of the list and are handled in the
// same pass. A callback may also call instantiate(), which runs this method inside itself: the
// inner run finishes the whole list and clears it, and the outer loop then ends.
void Engine::flushCreated() {
    for (std::size_t i = 0; i < pendingCreate_.size(); ++i) {
        Component* c = pendingCreate_[i];
        if (!c || c->created_ || c->owner_->destroyed_) continue;
        if (!c->owner_->activeInHierarchy_) continue; // created when first shown
        c->created_ = true;
        c->onCreate();
        if (c->enabled_ && c->owner_->activeInHierarchy_) notifyShown(*c);
    }
    pendingCreate_.clear();
}

// Asking twice is harmless, since destroyNow() returns at once for an object already destroyed. A
// delayed request holds a weak handle because the object may go before its time; an undelayed one
// is carried out at the end of the frame.
void Engine::destroy(GameObject& obj, float delay) {
    if (obj.destroyed_) return;
    if (delay > 0) {
        timedDestroy_.push_back({Weak<GameObject>(obj), time_ + delay});
        return;
    }
    pendingDestroy_.push_back(&obj);
}

GameObject* Engine::findWithTag(std::string_view tag) const {
    const std::vector<GameObject*>* list = indexed(tagIndex_, tagCache_, tag);
    return list && !list->empty() ? list->front() : nullptr;
}

std::vector<GameObject*> Engine::findAllWithTag(std::string_view tag) const {
    const std::vector<GameObject*>* list = indexed(tagIndex_, tagCache_, tag);
    return list ? *list : std::vector<GameObject*>{};
}

GameObject* Engine::find(std::string_view name) const {
    const std::vector<GameObject*>* list = indexed(nameIndex_, nameCache_, name);
    return list && !list->empty() ? list->front() : nullptr;
}

std::vector<GameObject*> Engine::allObjects() const {
    std::vector<GameObject*> out;
    out.reserve(objects_.size());
    for (auto& o : objects_)
        if (o && !o->destroyed_) out.push_back(o.get());
    return out;
}

// ---------------------------------------------------------------- components by type

const std::vector<void*>& Engine::componentsOf(std::size_t slot, ComponentCast cast, bool activeOnly) const {
    if (slot >= typed_.size()) typed_.resize(slot + 1);
    std::unique_ptr<TypedComponents>& t = typed_[slot];
    if (!t) {
        // The first question about this type: one walk, then components join as they are added.
        t = std::make_unique<TypedComponents>();
        t->cast = cast;
        for (auto& o : objects_)
            if (o && !o->destroyed_)
                for (auto& c : o->components_)
                    if (void* p = cast(c.get())) t->entries.push_back({c.get(), p});
    }
    // Each type keeps two filtered lists, one of active objects and one of all. foundAt starts at
    // the largest 64-bit value, so the first question finds it different from changes_ and fills
    // the list; later ones reuse it until changes_ moves.
    const std::size_t k = activeOnly ? 1 : 0;
    std::vector<void*>& out = t->found[k];
    if (t->foundAt[k] != changes_) {
        out.clear();
        for (const TypedComponents::Entry& e : t->entries) {
            const GameObject& o = *e.component->owner_;
            if (!o.destroyed_ && (!activeOnly || o.activeInHierarchy_)) out.push_back(e.asType);
        }
        t->foundAt[k] = changes_;
    }
    return out;
}

// Types nobody has asked about have no entry list and are skipped; their first question collects
// everything at once. The cast needs a fully constructed component.
void Engine::indexComponent(Component& c) {
    ++changes_;
    const std::uint64_t id = c.owner_->id_;
    for (auto& t : typed_) {
        if (!t) continue;
        void* p = t->cast(&c);
        if (!p) continue;
        auto& v = t->entries;
        // Mostly added to the newest object; an older object's comes after its earlier ones.
        auto at = v.empty() || v.back().component->owner_->id_ <= id
                      ? v.end()
                      : std::upper_bound(v.begin(), v.end(), id,
                                         [](std::uint64_t i, const TypedComponents::Entry& e) {
                                             return i < e.component->owner_->id_;
                                         });
        v.insert(at, {&c, p});
    }
}

void Engine::dropFreedFromIndexes() {
    if (!freedSinceSweep_) return;
    freedSinceSweep_ = false;
    for (auto& t : typed_) {
        if (!t) continue;
        auto& v = t->entries;
        v.erase(
            std::remove_if(v.begin(), v.end(),
                           [](const TypedComponents::Entry& e) { return e.component->owner_->destroyed_; }),
            v.end());
    }
}

// Ends the object's life but leaves its memory in place, so pointers held by running loops stay
// readable until purgeDestroyed(). The object counts as live during onHidden() and onDestroy(),
// and its tokens expire after both.
void Engine::destroyNow(GameObject& o) {
    if (o.destroyed_) return;
    // Children first, last one first, so a parent's callbacks still see an intact parent chain
    // above them. Each child leaves from the back of the list, so a subtree of any width goes
    // in linear time. A child's callbacks may destroy its siblings: the list is read afresh.
    while (!o.children_.empty()) {
        GameObject* child = o.children_.back();
        destroyNow(*child);
        // The child has normally taken itself out of the list already. One that was destroyed
        // earlier returns at once without doing so, and without this removal the loop would not
        // end.
        if (!o.children_.empty() && o.children_.back() == child) o.children_.pop_back();
    }
    if (o.activeInHierarchy_) {
        // Cleared before the callbacks, because hiddenCallbacks() runs only while the object is
        // inactive.
        o.activeInHierarchy_ = false;
        onDeactivated(o);
    }
    for (auto& c : o.components_) {
        // A component whose onCreate() has not run has nothing to undo, so it gets no onDestroy().
        if (c->created_) c->onDestroy();
    }
    o.destroyed_ = true;
    ++changes_;
    freedSinceSweep_ = true;
    for (auto& c : o.components_)
        c->expire();
    o.expire();
    if (o.parent_ && !o.parent_->destroyed_) {
        auto& sib = o.parent_->children_;
        auto found = std::find(sib.rbegin(), sib.rend(), &o);
        if (found != sib.rend()) sib.erase(std::next(found).base());
    }
    --liveObjects_;
    needsPurge_ = true;
}

// The lists hold bare pointers, and the checks read destroyed_ through them, so every list is
// swept before objects_ frees the memory.
void Engine::purgeDestroyed() {
    if (!needsPurge_) return;
    needsPurge_ = false;
    auto deadComp = [](Component* c) { return c && c->owner_->destroyed_; };
    for (auto& list : hookLists_)
        list.erase(std::remove_if(list.begin(), list.end(), [&](Component* c) { return !c || deadComp(c); }),
                   list.end());
    pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(), deadComp),
                        pendingStart_.end());
    pendingCreate_.erase(std::remove_if(pendingCreate_.begin(), pendingCreate_.end(), deadComp),
                         pendingCreate_.end());
    // A destruction request can outlive its object when a scene load frees it first.
    pendingDestroy_.erase(std::remove_if(pendingDestroy_.begin(), pendingDestroy_.end(),
                                         [](GameObject* o) { return o->destroyed_; }),
                          pendingDestroy_.end());
    // Calls without an owner have no life to follow and are kept until they run.
    delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(),
                                  [](const Delayed& d) { return d.owner && d.ownerToken.expired(); }),
                   delayed_.end());
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                   [](const std::unique_ptr<RoutineSlot>& r) {
                                       return !r || r->ownerToken.expired() || r->routine.done();
                                   }),
                    routines_.end());
    dropFreedFromIndexes(); // before the objects go: the entries point into them
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                  [](const std::unique_ptr<GameObject>& o) { return !o || o->destroyed_; }),
                   objects_.end());
}

// ---------------------------------------------------------------- templates and scenes

void Engine::registerTemplate(std::string name, TemplateBuilder builder) {
    templates_[std::move(name)] = std::move(builder);
}

GameObject* Engine::instantiate(std::string_view name, Vec3 position, Quat rotation) {
    auto it = templates_.find(name);
    if (it == templates_.end()) return nullptr;
    // Builders may instantiate other templates. The saved flag keeps creation waiting until the
    // outermost build is done: inside a scene build it is restored to true and the flush below is
    // skipped. The pose is set before the flush, so onCreate() sees the final position.
    bool wasBuilding = building_;
    building_ = true;
    GameObject& o = it->second(*this);
    o.setPosition(position);
    o.setRotation(rotation);
    building_ = wasBuilding;
    if (!building_) {
        // Objects made while building were registered as shown but their creation waited.
        flushCreated();
    }
    return &o;
}

void Engine::registerScene(std::string name, SceneBuilder builder) {
    scenes_[std::move(name)] = std::move(builder);
}

bool Engine::hasScene(std::string_view name) const {
    return scenes_.find(name) != scenes_.end();
}

void Engine::loadScene(std::string_view name) {
    if (!hasScene(name)) {
        assert(false && "scene not registered");
        // An unknown name leaves an earlier request of the same frame standing.
        log_.write(std::string("scene not found: ") + std::string(name));
        return;
    }
    pendingScene_ = std::string(name);
    pendingSceneIsSet_ = true;
}

void Engine::loadSceneNow(std::string_view name) {
    // An outstanding request is dropped, or the end of the next frame would replace the scene just
    // loaded.
    pendingSceneIsSet_ = false;
    pendingScene_.clear();
    doLoadScene(std::string(name));
}

// Replaces the scene in strict order: systems let go, old objects are destroyed and freed, the new
// ones are built, then created, and only then are systems and listeners told. onStart() has not
// run by that time; it comes with the next frame. An unknown name leaves the current scene
// untouched.
void Engine::doLoadScene(const std::string& name) {
    auto it = scenes_.find(name);
    if (it == scenes_.end()) {
        log_.write("scene not found: " + name);
        return;
    }
    for (auto* s : systems_)
        s->sceneUnloading();
    // The old scene goes with its pending calls and routines; persistent trees stay.
    std::vector<GameObject*> roots;
    // The roots are gathered first because destruction callbacks may create objects, and a growing
    // objects_ would break a walk over it.
    for (auto& o : objects_)
        if (o && !o->destroyed_ && !o->parent_ && !o->persistent_) roots.push_back(o.get());
    for (auto* r : roots)
        destroyNow(*r);
    timedDestroy_.erase(std::remove_if(timedDestroy_.begin(), timedDestroy_.end(),
                                       [](const TimedDestroy& t) { return !t.obj; }),
                        timedDestroy_.end());
    purgeDestroyed();

    sceneName_ = name;
    levelLoadTime_ = time_;
    building_ = true;
    SceneBuilder builder = it->second; // a builder may register scenes; keep our own copy
    builder(*this);
    building_ = false;
    // Objects shown during the build get their creation callbacks now, in creation order. This
    // also picks up objects that were hidden when their scripts were added and shown later in
    // the build; anything still hidden is created when first shown.
    pendingCreate_.clear();
    for (auto& o : objects_) {
        if (!o || o->destroyed_ || !o->activeInHierarchy_) continue;
        for (auto& c : o->components_)
            if (!c->created_) pendingCreate_.push_back(c.get());
    }
    flushCreated();
    for (auto* s : systems_)
        s->sceneLoaded(sceneName_);
    for (auto& cb : sceneChanged_)
        cb(sceneName_, time_);
}

// The engine holds bare pointers to its systems, so one that goes before the engine has to be
// removed first.
void Engine::removeSystem(EngineSystem& s) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), &s), systems_.end());
}

// ---------------------------------------------------------------- delayed calls and routines

void Component::invoke(std::string_view name, float delay, std::function<void()> fn) {
    Engine& e = engine();
    // The due time is fixed at the call, in scaled game time, and the rising sequence number
    // settles the order of calls due at the same moment.
    e.delayed_.push_back(
        {this, lifeToken(), std::string(name), e.time_ + delay, e.delayedSeq_++, std::move(fn)});
}

void Component::cancelInvoke(std::string_view name) {
    auto& d = engine().delayed_;
    d.erase(std::remove_if(d.begin(), d.end(),
                           [&](const Engine::Delayed& x) { return x.owner == this && x.name == name; }),
            d.end());
}

void Component::cancelInvoke() {
    auto& d = engine().delayed_;
    d.erase(std::remove_if(d.begin(), d.end(), [&](const Engine::Delayed& x) { return x.owner == this; }),
            d.end());
}

bool Component::isInvoking(std::string_view name) const {
    for (auto& x : engine().delayed_)
        if (x.owner == this && x.name == name) return true;
    return false;
}

void Component::startRoutine(Routine routine) {
    if (!routine.handle) return;
    Engine& e = engine();
    auto slot =
        std::make_unique<Engine::RoutineSlot>(Engine::RoutineSlot{this, lifeToken(), std::move(routine)});
    // The waits read the engine from the promise, so it must be set before the first resume.
    slot->routine.handle.promise().engine = &e;
    slot->routine.handle.resume(); // runs at once, up to its first wait
    // A routine that finished in its first stretch, or whose owner went meanwhile, is not kept;
    // its slot is freed here.
    if (!slot->routine.done() && !slot->ownerToken.expired()) e.routines_.push_back(std::move(slot));
}

// Slots are only cut loose here and freed by the next purge. A routine may stop its own
// component's routines, and its frame must not be freed while it is running.
void Component::stopRoutines() {
    for (auto& r : engine().routines_)
        if (r && r->owner == this) r->owner = nullptr, r->ownerToken.reset();
    engine().needsPurge_ = true;
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    // A wait begun in frame 10 ends in frame 11, even while the time scale is 0.
    p.wakeFrame = p.engine->frameCount_ + 1;
}

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    // A negative wakeFrame tells runRoutines() to go by time. A wait of 0 seconds begun in an
    // update callback is thus over in the same frame's routine pass, unlike NextFrame.
    p.wakeFrame = -1;
    p.wakeAt = p.engine->time_ + secs;
}

void Engine::runDelayed() {
    // Calls scheduled while this batch runs wait for the next frame, even with no delay.
    const std::uint64_t seqLimit = delayedSeq_;
    // Each round searches again for the earliest call, since the one just run may have cancelled
    // others. Calls 7, 8 and 9, due at 2.0, 1.9 and 1.9, run as 8, 9, 7.
    for (;;) {
        std::size_t best = delayed_.size();
        for (std::size_t i = 0; i < delayed_.size(); ++i) {
            const Delayed& d = delayed_[i];
            if (d.seq >= seqLimit || d.due > time_ + kTimeSlack) continue;
            if (d.owner && d.ownerToken.expired()) continue;
            if (best == delayed_.size() || d.due < delayed_[best].due ||
                (d.due == delayed_[best].due && d.seq < delayed_[best].seq))
                best = i;
        }
        if (best == delayed_.size()) break;
        // The function is moved out and its entry erased before it runs, because it may itself add
        // or cancel calls and so shift the list.
        std::function<void()> fn = std::move(delayed_[best].fn);
        delayed_.erase(delayed_.begin() + static_cast<std::ptrdiff_t>(best));
        fn();
        flushCreated();
    }
}

void Engine::runRoutines() {
    // Routines started during this pass join behind n and wait for the next frame. The list may
    // grow meanwhile, but each slot is allocated separately, so the pointer taken below stays
    // valid.
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineSlot* slot = routines_[i].get();
        if (!slot || slot->ownerToken.expired() || slot->routine.done()) continue;
        auto& p = slot->routine.handle.promise();
        // The slack works as for delayed calls: a wake time of 1.0 counts as reached at 0.9999995.
        bool due = p.wakeFrame >= 0 ? frameCount_ >= p.wakeFrame : time_ + kTimeSlack >= p.wakeAt;
        if (!due) continue;
        slot->routine.handle.resume();
        if (slot->routine.done()) needsPurge_ = true;
        flushCreated();
    }
}

// ---------------------------------------------------------------- the frame

void Engine::runStarts() {
    // Starting may enable further components; they start in this same pass.
    for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i];
        if (!c || c->started_) continue;
        if (!c->isActiveAndEnabled()) continue; // queued again when shown
        c->started_ = true;
        // Only started components join the per-frame lists: a hidden level's thousands of
        // objects never start and so cost the frame nothing.
        for (auto& list : hookLists_)
            list.push_back(c);
        c->onStart();
        flushCreated();
    }
    // Entries that are still shown but could not start stay queued; hidden ones are dropped, as
    // notifyShown() queues them again.
    pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(),
                                       [](Component* c) { return !c || c->started_ || !c->shownNotified_; }),
                        pendingStart_.end());
}

// Objects destroyed by a callback stay in memory until the end of the frame, so the list's
// pointers hold. An entry no longer wanted is set to null and removed after the loop, which keeps
// the positions steady while walking.
void Engine::dispatch(Hook h) {
    auto& list = hookLists_[static_cast<int>(h)];
    const std::size_t n = list.size();
    bool dropped = false;
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c || !c->started_ || !c->isActiveAndEnabled()) continue;
        switch (h) {
        case Hook::Update:
            c->onUpdate();
            break;
        case Hook::PhysicsStep:
            c->onPhysicsStep();
            break;
        case Hook::LateUpdate:
            c->onLateUpdate();
            break;
        case Hook::IK:
            c->onIK();
            break;
        case Hook::Count:
            break;
        }
        if (c->skipped(h)) {
            list[i] = nullptr;
            dropped = true;
        }
    }
    if (dropped) list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    flushCreated();
}

void Engine::physicsStep() {
    // While this is set, deltaTime() returns the fixed step, so component code can use the same
    // call in physics and update callbacks.
    inPhysics_ = true;
    dispatch(Hook::PhysicsStep);
    for (auto* s : systems_)
        s->physicsStep(kFixedDeltaTime);
    // System callbacks, such as triggers, may have added components; they are created before the
    // next step.
    flushCreated();
    inPhysics_ = false;
    ++physicsSteps_;
}

void Engine::endOfFrame() {
    // Due requests join the ordinary queue, and the same test then removes them from the timed
    // list along with those whose object is gone.
    for (auto& t : timedDestroy_)
        if (t.obj && t.due <= time_ + kTimeSlack) pendingDestroy_.push_back(t.obj.get());
    timedDestroy_.erase(
        std::remove_if(timedDestroy_.begin(), timedDestroy_.end(),
                       [&](const TimedDestroy& t) { return !t.obj || t.due <= time_ + kTimeSlack; }),
        timedDestroy_.end());
    // Walked by index because onDestroy() may ask for more destruction; those objects go in this
    // same pass.
    for (std::size_t i = 0; i < pendingDestroy_.size(); ++i)
        destroyNow(*pendingDestroy_[i]);
    pendingDestroy_.clear();
    purgeDestroyed();
    if (pendingSceneIsSet_) {
        // The request is taken and cleared before loading, so a scene that asks for another while
        // it loads has its request kept for the end of the next frame.
        std::string next = std::move(pendingScene_);
        pendingScene_.clear();
        pendingSceneIsSet_ = false;
        doLoadScene(next);
    }
}

void Engine::frame(float realDt) {
    if (realDt < 0) realDt = 0;
    ++frameCount_;
    unscaledDt_ = realDt;
    // With a time scale of 0 game time stands still and no physics step falls due, yet updates,
    // animation and drawing still run.
    deltaTime_ = realDt * timeScale_;
    time_ += deltaTime_;
    frameClock_ += realDt;

    // Creation comes before starting because it is what queues newly shown components for their
    // start.
    flushCreated();
    runStarts();

    physicsAccumulator_ += deltaTime_;
    int steps = 0;
    // A frame of 1/30 s runs two steps. One of 0.2 s owes twelve: five run and the other seven are
    // dropped.
    while (physicsAccumulator_ + kTimeSlack >= kFixedDeltaTime) {
        if (steps == kMaxPhysicsStepsPerFrame) {
            // Too far behind (a long stall): drop the backlog rather than spiral.
            physicsAccumulator_ = 0;
            break;
        }
        physicsAccumulator_ -= kFixedDeltaTime;
        physicsStep();
        ++steps;
    }
    // The slack can let a step run a hair early and leave a tiny negative remainder, which is
    // cleared here.
    if (physicsAccumulator_ < 0) physicsAccumulator_ = 0;

    input_.publish();
    dispatch(Hook::Update);
    runDelayed();
    runRoutines();
    for (auto* s : systems_)
        s->animationPass(deltaTime_);
    dispatch(Hook::IK);
    dispatch(Hook::LateUpdate);
    for (auto* s : systems_)
        s->draw();
    endOfFrame();
}

void Engine::runFrames(int n, float realDt) {
    for (int i = 0; i < n; ++i)
        frame(realDt);
}

void Engine::runSeconds(float seconds, float realDt) {
    // Rounded to the nearest whole frame: 1.01 s at 1/60 s is 60.6 and runs 61 frames. realDt must
    // be above zero, as it is the divisor.
    int n = static_cast<int>(std::lround(seconds / realDt));
    runFrames(n, realDt);
}

} // namespace ht
