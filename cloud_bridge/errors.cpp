/*
 * Turns each bridge failure into the fixed English text that fail() in the header wraps as an
 * Error; two of the texts vary, one with the operation's name and one with the payload limit.
 */
#include "cloud_bridge/errors.h"

#include "cloud_bridge/cloud_service.h"
#include "util/file.h"

namespace journaling_app::cloud_bridge {

std::string description(CloudKitBridgeError error, std::string_view operation) {
  // With no default branch, a compiler that warns about unhandled enumerators can point out a new
  // one that has no text yet.
  switch (error) {
    case CloudKitBridgeError::unsupportedOperation:
      return "Unsupported CloudKit operation: " + std::string(operation);
    case CloudKitBridgeError::invalidPayloadEncoding:
      return "Invalid payload encoding";
    case CloudKitBridgeError::invalidRecordPayload:
      return "Record missing payload data";
    case CloudKitBridgeError::timeout:
      return "Timed out waiting for CloudKit operation";
    case CloudKitBridgeError::unexpectedNilResult:
      return "CloudKit operation returned an unexpected result";
    case CloudKitBridgeError::notSignedIn:
      return "Not signed in to iCloud. Please sign in to use CloudKit sync.";
    case CloudKitBridgeError::restricted:
      return "CloudKit is not available. This may be because the app is not properly signed or "
             "iCloud is restricted on this device.";
    case CloudKitBridgeError::payloadTooLarge:
      return "Record payload " + util::larger_than(kMaxRecordPayloadBytes);
  }
  // Reached when the value matches no enumerator, for instance after a cast.
  return "Unknown bridge error";
}

}  // namespace journaling_app::cloud_bridge
