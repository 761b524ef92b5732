#include "ipc/event_bus.h"

namespace journaling_app::ipc {

// The sink is called with the lock held so that held and new events keep their order; it only hands
// the event to the page's loop and must not call back into the bus.

void EventBus::set_sink(Listener sink) {
  std::lock_guard lock(mutex_);
  sink_ = std::move(sink);
}

bool EventBus::emit(const std::string& name, const util::Json& payload, bool hold) {
  std::lock_guard lock(mutex_);
  if (sink_ && listeners_.contains(name)) {
    sink_(name, payload);
    return true;
  }
  if (hold) {
    held_[name].push_back(payload);
    return true;
  }
  return sink_ != nullptr;  // nobody listens: dropped, as a broadcast to no one would be
}

void EventBus::listen(const std::string& name) {
  std::lock_guard lock(mutex_);
  ++listeners_[name];
  if (!sink_) return;
  if (auto it = held_.find(name); it != held_.end()) {
    for (const auto& payload : it->second) sink_(name, payload);
    held_.erase(it);
  }
}

void EventBus::unlisten(const std::string& name) {
  std::lock_guard lock(mutex_);
  if (auto it = listeners_.find(name); it != listeners_.end() && --it->second <= 0)
    listeners_.erase(it);
}

bool EventBus::is_listened(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return listeners_.contains(name);
}

}  // namespace journaling_app::ipc
