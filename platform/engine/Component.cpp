/*
 * Reaches the scene, its time, input and routines through object_, and keeps the component's own
 * table of message handlers. The accessors throw while object_ is null; the enable and routine
 * calls test it themselves, so they can be made before attachment without throwing.
 */
#include "platform/engine/Component.h"

#include <stdexcept>

#include "platform/async/MainThread.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/log/Log.h"

namespace companion {

SceneObject& Component::GetObject() const {
    if (object_ == nullptr) throw std::logic_error("the component is not attached to a scene object yet");
    return *object_;
}

Transform& Component::GetTransform() const { return GetObject().GetTransform(); }
Scene& Component::GetScene() const { return GetObject().GetScene(); }
Time& Component::GetTime() const { return GetScene().GetTime(); }
Input& Component::GetInput() const { return GetScene().GetInput(); }
Screen& Component::GetScreen() const { return GetScene().GetScreen(); }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Before attachment only the flag is stored. Afterwards the scene hears of each real change,
    // since setting the same value again has already returned.
    if (object_ != nullptr) GetScene().EnabledChanged(*this);
}

// inAwake_ stands in for live_ so that a component can start routines from its own Awake. It
// replaces only that check: a component that is disabled or about to be destroyed is still
// refused.
bool Component::CanRunRoutines() const {
    return object_ != nullptr && object_->GetScene().IsLoaded() && enabled_ && !destroyPending_ &&
           object_->ActiveInHierarchy() && (live_ || inAwake_);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    COMPANION_ASSERT_MAIN_THREAD();
    if (!CanRunRoutines()) {
        const std::string name = object_ != nullptr ? object_->Name() : std::string("(unattached)");
        Log::Error("Routine not started on '" + name + "': its component is not active and enabled");
        return {};
    }
    return GetScene().Routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    if (object_ != nullptr) GetScene().Routines().Stop(*this, handle);
}

void Component::StopAllRoutines() {
    if (object_ != nullptr) GetScene().Routines().StopAll(*this);
}

bool Component::IsRoutineRunning(RoutineHandle handle) const {
    return object_ != nullptr && object_->GetScene().Routines().IsRunning(handle);
}

void Component::OnMessage(std::string name, std::function<void()> handler) {
    // This has to be tested before wrapping: the lambda below makes a non-empty MessageHandler
    // even around an empty function, so the other overload would accept it.
    if (!handler) throw std::invalid_argument("a message handler needs a function");
    OnMessage(std::move(name), MessageHandler([handler = std::move(handler)](const std::any&) { handler(); }));
}

void Component::OnMessage(std::string name, MessageHandler handler) {
    if (!handler) throw std::invalid_argument("a message handler needs a function");
    // Names stay unique: a second registration replaces the handler in place, and only a new name
    // adds an entry.
    for (auto& [registered, existing] : messageHandlers_) {
        if (registered == name) {
            existing = std::move(handler);
            return;
        }
    }
    messageHandlers_.emplace_back(std::move(name), std::move(handler));
}

// The pointer leads into messageHandlers_. Registering a new name can reallocate the vector and
// leave it dangling, and registering the same name changes the function behind it.
const Component::MessageHandler* Component::FindMessageHandler(std::string_view name) const {
    for (const auto& [registered, handler] : messageHandlers_) {
        if (registered == name) return &handler;
    }
    return nullptr;
}

}  // namespace companion
