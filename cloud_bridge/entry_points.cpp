/*
 * Carries one request across a C boundary: it rejects null arguments, mends bad UTF-8, hands both
 * texts to the shared CloudKitBridge, and returns either a strdup'd answer or null with a strdup'd
 * message in errorOut.
 */
#include "bridge_api/ck_bridge.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "cloud_bridge/bridge.h"
#include "util/utf8.h"

using journaling_app::cloud_bridge::CloudKitBridge;

char* ck_bridge_perform(const char* operation, const char* payloadJSON, char** errorOut) {
  if (errorOut == nullptr) return nullptr;  // nowhere to say what went wrong
  try {
    if (operation == nullptr || payloadJSON == nullptr) {
      *errorOut = ::strdup(operation == nullptr ? "Missing operation name" : "Missing payload");
      return nullptr;
    }
    const std::string name = journaling_app::util::utf8_lossy(operation);
    // Read where the caller wrote it unless it must be mended: a write's payload is megabytes.
    const std::string_view given(payloadJSON);
    // Declared out here because the view passed to perform may point into it, so it has to live
    // until that call returns.
    std::string mended;
    if (!journaling_app::util::is_valid_utf8(given))
      mended = journaling_app::util::utf8_lossy(given);
    auto answer = CloudKitBridge::shared().perform(name, mended.empty() ? given : mended);
    if (!answer) {
      *errorOut = ::strdup(answer.error().message.c_str());
      return nullptr;
    }
    return ::strdup(answer->c_str());
  } catch (...) {
    *errorOut = ::strdup("Internal error in the cloud bridge");
    return nullptr;
  }
}

// Releases answers and error messages alike, since both come from strdup; null is accepted.
void ck_bridge_free(char* text) {
  std::free(text);
}
