/*
 * Turns play services results and installer stores into short fixed texts. The views point at
 * string literals, so they stay valid for the whole run.
 */
#include "vostrel/runtime/services.h"

namespace vostrel::runtime {

std::string_view playServicesCodeName(PlayServicesCode code) {
  switch (code) {
    case PlayServicesCode::Success:
      return "success";
    case PlayServicesCode::ServiceMissing:
      return "service missing";
    case PlayServicesCode::ServiceUpdating:
      return "service updating";
    case PlayServicesCode::UpdateRequired:
      return "update required";
    case PlayServicesCode::ServiceDisabled:
      return "service disabled";
    case PlayServicesCode::ServiceInvalid:
      return "service invalid";
  }
  // The switch has no default, so a value outside its cases, such as one cast from a raw number,
  // ends up here.
  return "unknown";
}

std::string_view installerStoreName(InstallerStore store) {
  switch (store) {
    case InstallerStore::AppleAppStore:
      return "Apple App Store";
    case InstallerStore::GooglePlay:
      return "Google Play";
    case InstallerStore::AmazonAppstore:
      return "Amazon Appstore";
    case InstallerStore::Other:
      return "other";
  }
  return "other";
}

}  // namespace vostrel::runtime
