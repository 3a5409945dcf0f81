// The app-rating prompt. One of the host's services: services.h gathers them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "vostrel/platform/service_status.h"

namespace vostrel::platform {

enum class InstallerStore { AppleAppStore, GooglePlay, AmazonAppstore, Other };
enum class RatingPlatform { None, Ios, Android };

// "Apple App Store", "Google Play", "Amazon Appstore", "other".
constexpr std::string_view installerStoreName(InstallerStore store) {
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

struct RatingListener {
  std::function<void(const std::string& applicationId)> onIdRetrieved;
  std::function<void(int code, const std::string& message)> onIdError;
};

// The launch count, dates and the user's answers live in the service.
class RatingService {
 public:
  virtual ~RatingService() = default;
  virtual bool isSupported() const = 0;
  // The store the app was installed from.
  virtual ServiceResult<InstallerStore> installerStore() = 0;
  virtual void setListener(RatingListener listener) = 0;
  virtual ServiceStatus setApplicationId(const std::string& id, RatingPlatform platform) = 0;
  // Asks the service to find the identifier itself; the answer arrives as
  // onIdRetrieved or onIdError.
  virtual ServiceStatus findApplicationId() = 0;
  virtual ServiceStatus setLaunchesUntilPrompt(int launches) = 0;
  // In the service's own unit (days).
  virtual ServiceStatus setTimeBeforeReminding(int interval) = 0;
  // Counts one launch; the service may show its prompt now.
  virtual ServiceStatus applicationLaunched() = 0;
  virtual ServiceStatus showRateDialog() = 0;
};

}  // namespace vostrel::platform
