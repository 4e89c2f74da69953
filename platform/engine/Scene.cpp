/*
 * Carries objects and components from creation through waking, per-frame steps and deferred
 * removal. Activations are gathered into batches that first wake their members and then enable
 * them; enabling also queues the first Start, which the per-frame passes require. Destroying only
 * marks and queues the target, and a later flush, run outside dispatch, calls the closing
 * callbacks and frees it. Component callbacks go through Call, which logs exceptions and raises
 * the dispatch depth, so the raw pointers in a pass's snapshot stay valid. The component list and
 * the three step lists hold plain pointers, so they must be cleared before the owning shared
 * pointers go.
 */
#include "platform/engine/Scene.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

namespace companion {

Scene::Scene() = default;

Scene::~Scene() {
    // Set before any callback, so nothing that OnDisable or OnDestroy does can wake a component or
    // start a flush.
    tearingDown_ = true;
    DispatchScope scope(*this);
    // A copy, because callbacks may still attach components. Those are not in it and never woke,
    // so they are owed no OnDisable or OnDestroy.
    const std::vector<Component*> all = components_;
    for (Component* component : all) GoDormant(*component);
    for (Component* component : all) {
        if (component->awoken_) Call(*component, [](Component& c) { c.OnDestroy(); });
    }
}

SceneObject& Scene::CreateObject(std::string name, SceneObject* parent) {
    if (parent != nullptr && &parent->GetScene() != this) {
        throw std::invalid_argument("cannot create '" + name + "' under an object of another scene");
    }
    auto object = std::make_shared<SceneObject>(SceneObject::Key{}, *this, std::move(name));
    // Stays valid when objects_ grows, since the vector moves shared pointers and not the objects
    // themselves.
    SceneObject& created = *object;
    objects_.push_back(std::move(object));
    if (parent != nullptr) {
        created.parent_ = parent;
        parent->children_.push_back(&created);
        // A child made under an object that is going away goes with it.
        created.destroyPending_ = parent->destroyPending_.load();
    }
    return created;
}

// Marks the whole subtree but queues only its top; the flush walks the subtree again. Routines
// stop here, while OnDisable and OnDestroy wait for the flush. A child destroyed before its parent
// is queued as well as reached through the parent, and TearDown copes with the repeat.
void Scene::Destroy(SceneObject& object) {
    if (object.destroyPending_ || &object.GetScene() != this) return;
    std::vector<SceneObject*> subtree;
    CollectSubtree(object, subtree);
    for (SceneObject* member : subtree) {
        member->destroyPending_ = true;
        for (const auto& component : member->components_) {
            component->destroyPending_ = true;
            routines_.StopAll(*component);
        }
    }
    destroyedObjects_.push_back(object.weak_from_this());
}

void Scene::Destroy(Component& component) {
    // Repeated requests end here, so a component is queued at most once. One attached to no
    // object, or to another scene, is ignored.
    if (component.destroyPending_ || component.object_ == nullptr || &component.GetScene() != this) return;
    component.destroyPending_ = true;
    routines_.StopAll(component);
    destroyedComponents_.push_back(component.weak_from_this());
}

SceneObject* Scene::FindObject(std::string_view name) const {
    for (const auto& object : objects_) {
        if (!object->destroyPending_ && object->Name() == name) return object.get();
    }
    return nullptr;
}

// Unlike FindObject, this still lists objects marked as destroyed until the flush removes them.
std::vector<SceneObject*> Scene::RootObjects() const {
    std::vector<SceneObject*> roots;
    for (const auto& object : objects_) {
        if (object->parent_ == nullptr) roots.push_back(object.get());
    }
    return roots;
}

void Scene::Load() {
    if (loaded_) return;
    // Must come before Activate, because both the wake test and the enable test require loaded_.
    loaded_ = true;
    // The list is passed by value, so an Awake that attaches components can grow components_
    // without disturbing the loop.
    Activate(components_);
}

AnimationHookHandle Scene::AddAnimationHook(std::function<void()> hook) {
    if (!hook) throw std::invalid_argument("an animation hook needs a function");
    // Ids are not reused, so a handle whose hook is already gone removes nothing.
    const std::uint64_t id = nextHookId_++;
    animationHooks_.push_back(Hook{id, std::make_shared<std::function<void()>>(std::move(hook))});
    return AnimationHookHandle{id};
}

void Scene::RemoveAnimationHook(AnimationHookHandle handle) {
    std::erase_if(animationHooks_, [&](const Hook& hook) { return hook.id == handle.id; });
}

template <class Step>
void Scene::ForEachRunning(Step step, bool Component::*none, std::vector<Component*>& candidates) {
    DispatchScope scope(*this);
    // A component that keeps the empty default is called once, which sets its flag, and is dropped
    // from the list on the next pass.
    std::erase_if(candidates, [none](const Component* c) { return c->*none; });
    // A copy: steps may add components, which join from the next step on.
    std::vector<Component*> own;
    // A pass started from inside another must not overwrite the shared buffer the outer one is
    // iterating, so it fills its own.
    const bool reuse = !stepSnapshotInUse_;
    std::vector<Component*>& snapshot = reuse ? stepSnapshot_ : own;
    snapshot.assign(candidates.begin(), candidates.end());
    if (reuse) stepSnapshotInUse_ = true;
    // Hands the shared buffer back on scope exit, even by exception, but only if this pass took
    // it; a nested pass must leave the outer claim alone.
    struct Release {
        bool& inUse;
        bool reused;
        ~Release() {
            if (reused) inUse = false;
        }
    } release{stepSnapshotInUse_, reuse};
    for (Component* component : snapshot) {
        // Tested again for each component, since an earlier one in this pass may have disabled or
        // destroyed it.
        if (component->*none || !ShouldRun(*component)) continue;
        // A component destroyed by an earlier step of this pass is still in the snapshot; the
        // destroyed ones are only removed at the end of the frame, so the pointer stays valid.
        Call(*component, step);
    }
}

// The started_ test holds back a component enabled in mid-frame until RunPendingStarts has called
// its Start.
bool Scene::ShouldRun(const Component& component) const {
    return component.live_ && component.started_ && !component.destroyPending_;
}

// Does not look at enabled_: a disabled component on an active object still gets Awake, and only
// OnEnable waits.
bool Scene::CanWake(const Component& component) const {
    return loaded_ && !tearingDown_ && !component.awoken_ && !component.destroyPending_ &&
           component.object_->ActiveInHierarchy();
}

void Scene::RunPendingStarts() {
    DispatchScope scope(*this);
    // Components enabled by a Start also start before the frame goes on.
    while (!pendingStarts_.empty()) {
        std::vector<std::weak_ptr<Component>> batch;
        // Swapping leaves pendingStarts_ empty, so a Start that enables others queues them for the
        // next round and not into the list being walked.
        batch.swap(pendingStarts_);
        for (const auto& weak : batch) {
            const std::shared_ptr<Component> component = weak.lock();
            // A component switched off before its Start is dropped here, and Activate queues it
            // again when it is next enabled. One switched off and on again may be queued twice;
            // the second entry is skipped because started_ is already set.
            if (!component || !component->live_ || component->started_ || component->destroyPending_) continue;
            component->started_ = true;
            Call(*component, [](Component& c) { c.Start(); });
        }
    }
}

void Scene::RunFixedUpdate() {
    ForEachRunning([](Component& c) { c.FixedUpdate(); }, &Component::noFixedUpdate_, fixedUpdaters_);
}

void Scene::RunUpdate() {
    ForEachRunning([](Component& c) { c.Update(); }, &Component::noUpdate_, updaters_);
}

void Scene::RunLateUpdate() {
    ForEachRunning([](Component& c) { c.LateUpdate(); }, &Component::noLateUpdate_, lateUpdaters_);
}

void Scene::RunAnimationHooks() {
    DispatchScope scope(*this);
    // The ids of the hooks as the frame begins, so a hook may add or remove hooks; removed ones do
    // not run again in this frame, added ones run from the next.
    std::vector<std::uint64_t> own;
    const bool reuse = !hookSnapshotInUse_;
    std::vector<std::uint64_t>& snapshot = reuse ? hookSnapshot_ : own;
    snapshot.clear();
    for (const Hook& hook : animationHooks_) snapshot.push_back(hook.id);
    if (reuse) hookSnapshotInUse_ = true;
    struct Release {
        bool& inUse;
        bool reused;
        ~Release() {
            if (reused) inUse = false;
        }
    } release{hookSnapshotInUse_, reuse};
    for (const std::uint64_t id : snapshot) {
        // Looked up by id each time, because an earlier hook may have shifted or reallocated the
        // list.
        const auto found = std::find_if(animationHooks_.begin(), animationHooks_.end(),
                                        [id](const Hook& current) { return current.id == id; });
        if (found == animationHooks_.end()) continue;
        // The list may change under the running hook; the shared pointer keeps it alive.
        const std::shared_ptr<std::function<void()>> run = found->run;
        // Hooks belong to no component and so cannot go through Call; catching here lets the
        // remaining hooks run after one throws.
        try {
            (*run)();
        } catch (...) {
            Log::UnhandledError(std::current_exception());
        }
    }
}

void Scene::DispatchPause(bool paused) {
    DispatchScope scope(*this);
    const std::vector<Component*> snapshot = components_;
    for (Component* component : snapshot) {
        // Awake is enough: disabled components are told too, unlike in the frame steps. Focus and
        // quit use the same test.
        if (component->awoken_ && !component->destroyPending_) {
            Call(*component, [paused](Component& c) { c.OnApplicationPause(paused); });
        }
    }
}

void Scene::DispatchFocus(bool focused) {
    DispatchScope scope(*this);
    const std::vector<Component*> snapshot = components_;
    for (Component* component : snapshot) {
        if (component->awoken_ && !component->destroyPending_) {
            Call(*component, [focused](Component& c) { c.OnApplicationFocus(focused); });
        }
    }
}

void Scene::DispatchQuit() {
    DispatchScope scope(*this);
    const std::vector<Component*> snapshot = components_;
    for (Component* component : snapshot) {
        if (component->awoken_ && !component->destroyPending_) {
            Call(*component, [](Component& c) { c.OnApplicationQuit(); });
        }
    }
}

void Scene::ComponentAttached(Component& component) {
    components_.push_back(&component);
    // Joins all three step lists without knowing which steps it overrides; ForEachRunning drops it
    // from those it does not.
    for (auto* steps : {&fixedUpdaters_, &updaters_, &lateUpdaters_}) steps->push_back(&component);
    if (component.object_->destroyPending_) {
        component.destroyPending_ = true;
        return;
    }
    // Otherwise it stays asleep until Load or an activation of its object reaches it.
    if (loaded_ && !tearingDown_ && component.object_->ActiveInHierarchy()) Activate({&component});
}

// Depth first, each object before its children, so parents' components are also reached before
// those of their children.
void Scene::CollectSubtree(SceneObject& root, std::vector<SceneObject*>& objects) {
    objects.push_back(&root);
    for (SceneObject* child : root.children_) CollectSubtree(*child, objects);
}

void Scene::ActivationChanged(SceneObject& root, bool active) {
    // Nothing needs doing before Load, which looks at the active flags itself.
    if (!loaded_ || tearingDown_) return;
    std::vector<SceneObject*> subtree;
    CollectSubtree(root, subtree);
    std::vector<Component*> reached;
    // Pointers are gathered before any callback runs, since callbacks may change the hierarchy.
    // Children switched off by their own flag are gathered too; Activate passes over them.
    for (SceneObject* object : subtree) {
        for (const auto& component : object->components_) reached.push_back(component.get());
    }
    if (active) {
        Activate(std::move(reached));
        return;
    }
    DispatchScope scope(*this);
    for (Component* component : reached) GoDormant(*component);
}

void Scene::EnabledChanged(Component& component) {
    if (!loaded_ || tearingDown_) return;
    if (component.enabled_) {
        Activate({&component});
        return;
    }
    DispatchScope scope(*this);
    GoDormant(component);
}

void Scene::Activate(std::vector<Component*> components) {
    // During the waking phase a nested activation only adds to the current batch and returns. If
    // A's Awake adds B, the order is A.Awake, B.Awake, A.OnEnable, B.OnEnable. Once waking is
    // over, a nested call runs a complete batch of its own.
    if (batch_ != nullptr && batch_->waking) {
        batch_->members.insert(batch_->members.end(), components.begin(), components.end());
        return;
    }
    DispatchScope scope(*this);
    ActivationBatch batch{std::move(components)};
    ActivationBatch* const outer = std::exchange(batch_, &batch);
    // Components are enabled in the order they woke (or, if already awake, were reached).
    std::vector<Component*> enableOrder;
    std::unordered_set<const Component*> ordered;
    // By index: wake-ups may append to the batch.
    for (std::size_t i = 0; i < batch.members.size(); ++i) {
        // Refers to the component, not to the vector slot, so it survives members reallocating
        // during Awake.
        Component& component = *batch.members[i];
        if (CanWake(component)) {
            // Set before the call, so a component that reaches itself again from its own Awake is
            // not woken twice.
            component.awoken_ = true;
            component.inAwake_ = true;
            Call(component, [](Component& c) { c.Awake(); });
            component.inAwake_ = false;
        }
        // The set keeps out repeats, as a component may be appended to the batch more than once.
        if (component.awoken_ && ordered.insert(&component).second) enableOrder.push_back(&component);
    }
    batch.waking = false;
    for (Component* member : enableOrder) {
        Component& component = *member;
        // Checked just before each OnEnable, because an Awake or an earlier OnEnable may have
        // disabled, destroyed or already enabled this component.
        const bool ready = loaded_ && !tearingDown_ && component.awoken_ && !component.live_ && component.enabled_ &&
                           !component.destroyPending_ && component.object_->ActiveInHierarchy();
        if (!ready) continue;
        // Set before OnEnable, so a component that disables itself there is seen as live and gets
        // its OnDisable.
        component.live_ = true;
        if (!component.started_) pendingStarts_.push_back(component.weak_from_this());
        Call(component, [](Component& c) { c.OnEnable(); });
    }
    batch_ = outer;
}

void Scene::GoDormant(Component& component) {
    // Routines stop even before OnEnable ran (one started in Awake, say).
    routines_.StopAll(component);
    if (!component.live_) return;
    // Cleared before the call, so going dormant again from within OnDisable does not run it twice.
    // Later calls, such as TearDown's on a disabled component, only stop routines.
    component.live_ = false;
    Call(component, [](Component& c) { c.OnDisable(); });
}

void Scene::FlushDestroyed() {
    if (dispatchDepth_ > 0 || flushing_ || tearingDown_) return;
    flushing_ = true;
    // OnDisable and OnDestroy may destroy more; those go in the next round.
    while (!destroyedObjects_.empty() || !destroyedComponents_.empty()) {
        std::vector<SceneObject*> objects;
        // The queue is emptied before TearDown, so anything destroyed by its callbacks lands in a
        // fresh queue and gets another round.
        for (const auto& weak : std::exchange(destroyedObjects_, {})) {
            if (const auto object = weak.lock()) CollectSubtree(*object, objects);
        }
        std::vector<Component*> components;
        for (const auto& weak : std::exchange(destroyedComponents_, {})) {
            if (const auto component = weak.lock()) components.push_back(component.get());
        }
        TearDown(std::move(objects), std::move(components));
    }
    flushing_ = false;
}

// Works in strict order: all dying components go dormant, those that woke get OnDestroy, and only
// then is anything unlinked and freed. Callbacks can therefore still reach the other dying
// components.
void Scene::TearDown(std::vector<SceneObject*> objects, std::vector<Component*> components) {
    std::unordered_set<const SceneObject*> dyingObjects(objects.begin(), objects.end());
    std::vector<Component*> dying;
    // A component may be destroyed both by itself and with its object; listing it once gives it a
    // single OnDestroy.
    std::unordered_set<const Component*> seen;
    for (SceneObject* object : objects) {
        for (const auto& component : object->components_) {
            if (seen.insert(component.get()).second) dying.push_back(component.get());
        }
    }
    for (Component* component : components) {
        if (seen.insert(component).second) dying.push_back(component);
    }
    {
        DispatchScope scope(*this);
        for (Component* component : dying) GoDormant(*component);
        for (Component* component : dying) {
            if (component->awoken_) Call(*component, [](Component& c) { c.OnDestroy(); });
        }
    }
    // Components removed on their own; their objects stay.
    for (Component* component : components) {
        // These go with their object below.
        if (dyingObjects.contains(component->object_)) continue;
        Release(*component);
    }
    if (objects.empty()) return;
    for (SceneObject* object : objects) {
        SceneObject* parent = object->parent_;
        // Only the link from a surviving parent needs cutting. With A over B over C and B
        // destroyed, B leaves A's children, while the link from B to C disappears with B.
        if (parent != nullptr && !dyingObjects.contains(parent)) std::erase(parent->children_, object);
        // Including components added while the object was dying, which never woke.
        const auto onObject = [&](const Component* c) { return c->object_ == object; };
        std::erase_if(components_, onObject);
        for (auto* steps : {&fixedUpdaters_, &updaters_, &lateUpdaters_}) std::erase_if(*steps, onObject);
    }
    // Drops the scene's ownership last, after the plain pointers are gone. An object still held
    // through a shared pointer elsewhere outlives this.
    std::erase_if(objects_, [&](const std::shared_ptr<SceneObject>& o) { return dyingObjects.contains(o.get()); });
}

void Scene::Release(Component& component) {
    std::erase(components_, &component);
    for (auto* steps : {&fixedUpdaters_, &updaters_, &lateUpdaters_}) std::erase(*steps, &component);
    // Fetched before the erase, which may free the component; from there on only its address is
    // compared.
    SceneObject& object = *component.object_;
    std::erase_if(object.components_, [&](const std::shared_ptr<Component>& c) { return c.get() == &component; });
}

}  // namespace companion
