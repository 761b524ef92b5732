/*
 * One static fake stands behind both C functions: performing a call records it and hands out
 * copies of the set texts, and freeing counts what comes back. A test resets the fake, sets an
 * answer, runs the client and compares the two counters.
 */
#include "fake_bridge.h"

#include <cstdlib>
#include <cstring>

#include "bridge_api/ck_bridge.h"

namespace journaling_app::cloudkit::testing {

namespace {

FakeBridge& instance() {
  static FakeBridge fake;
  return fake;
}

// Call with the mutex held, as it changes the counter without locking. The copy comes from malloc
// to match std::free in ck_bridge_free.
char* hand_out(const std::string& text) {
  ++instance().handed_out;
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

std::mutex& FakeBridge::mutex() {
  static std::mutex m;
  return m;
}

FakeBridge& FakeBridge::get() {
  return instance();
}

FakeBridge& FakeBridge::reset() {
  std::lock_guard lock(mutex());
  instance() = FakeBridge{};
  return instance();
}

}  // namespace journaling_app::cloudkit::testing

using journaling_app::cloudkit::testing::FakeBridge;

char* ck_bridge_perform(const char* operation, const char* payloadJSON, char** errorOut) {
  std::lock_guard lock(FakeBridge::mutex());
  FakeBridge& fake = FakeBridge::get();
  fake.calls.push_back({operation, payloadJSON});
  if (fake.error) *errorOut = journaling_app::cloudkit::testing::hand_out(*fake.error);
  return fake.result ? journaling_app::cloudkit::testing::hand_out(*fake.result) : nullptr;
}

void ck_bridge_free(char* text) {
  // A null is not counted, because no text was handed out for it.
  if (text == nullptr) return;
  std::lock_guard lock(FakeBridge::mutex());
  ++FakeBridge::get().freed;
  std::free(text);
}
