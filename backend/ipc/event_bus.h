#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "util/json.h"

namespace journaling_app::ipc {

// Events from the back end to the page. The page subscribes by name; events marked `hold` that are
// emitted before anyone listens are kept and delivered once, in order, to the first subscriber.
class EventBus {
 public:
  using Listener = std::function<void(const std::string& name, const util::Json& payload)>;

  // The transport that carries events to the page (the shell's web view); set once at start.
  void set_sink(Listener sink);

  // Returns false when the event could not be delivered or held.
  bool emit(const std::string& name, const util::Json& payload, bool hold = false);

  // The page started listening to `name`: held events of that name are delivered now, in order.
  void listen(const std::string& name);
  void unlisten(const std::string& name);
  bool is_listened(const std::string& name) const;

 private:
  mutable std::mutex mutex_;
  Listener sink_;
  std::map<std::string, int> listeners_;
  std::map<std::string, std::vector<util::Json>> held_;
};

}  // namespace journaling_app::ipc
