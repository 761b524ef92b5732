#pragma once

#include <string>

#include "util/result.h"

namespace journaling_app::cloud_bridge {

// The bridge's own failures; their descriptions are the texts that cross the entry point.
enum class CloudKitBridgeError {
  unsupportedOperation,
  invalidPayloadEncoding,
  invalidRecordPayload,
  timeout,
  unexpectedNilResult,
  notSignedIn,
  restricted,
  payloadTooLarge,
};

// `operation` completes the text of unsupportedOperation.
std::string description(CloudKitBridgeError error, std::string_view operation = {});

inline std::unexpected<Error> fail(CloudKitBridgeError error, std::string_view operation = {}) {
  return journaling_app::fail(description(error, operation));
}

}  // namespace journaling_app::cloud_bridge
