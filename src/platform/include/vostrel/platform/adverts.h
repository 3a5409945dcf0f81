// Adverts and the play services the advert network needs on Android. One of the
// host's services: services.h gathers them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "vostrel/platform/service_status.h"

namespace vostrel::platform {

enum class AdNetwork { AdMob };

enum class BannerSize { Standard, Adaptive };  // Adaptive: the width of the screen
enum class BannerVertical { Top, Bottom };
enum class BannerHorizontal { Left, Centre, Right };

struct BannerOptions {
  std::string unitId;
  BannerSize size = BannerSize::Adaptive;
  BannerVertical vertical = BannerVertical::Bottom;
  BannerHorizontal horizontal = BannerHorizontal::Centre;
};

// An error notice of the advert network: its numeric code and a text form.
struct AdError {
  int code = 0;
  std::string message;
};

struct BannerListener {
  std::function<void()> onLoaded;  // also on every later refresh
  std::function<void(const AdError&)> onFailedToLoad;
  std::function<void()> onOpened;  // the user opened the advert
};

struct InterstitialListener {
  std::function<void()> onLoaded;
  std::function<void(const AdError&)> onFailedToLoad;
  std::function<void()> onOpened;     // it covers the app
  std::function<void()> onDismissed;  // control is back with the app; it must be loaded again
  std::function<void(const AdError&)> onFailedToShow;
};

// How every advert request is tagged. For an audience of children: treated
// as child-directed and limited to the content rating for all ages ("G").
struct AdRequestOptions {
  bool childDirected = false;
  std::string maxContentRating;  // empty: the network's default
};

// One banner and one interstitial at most. Every load sends a new default
// advert request with no options. Unset listener members are not called.
class AdService {
 public:
  virtual ~AdService() = default;

  virtual bool isSupported() const = 0;
  virtual bool supportsNetwork(AdNetwork network) const = 0;
  virtual ServiceStatus setUp(AdNetwork network) = 0;
  // Error notices of the service itself, carrying a text.
  virtual void setErrorHandler(std::function<void(const std::string&)> handler) = 0;
  // Starts initialisation; adverts may be created and loaded without waiting
  // for onComplete (which may be empty).
  virtual ServiceStatus initialise(std::function<void()> onComplete) = 0;
  // Tags every request made from now on. A service that cannot tag its
  // requests says so, and the caller must then not load adverts it needs
  // tagged.
  virtual ServiceStatus setRequestOptions(const AdRequestOptions& options) {
    (void)options;
    return ServiceStatus::failure("request options not supported");
  }

  virtual void setBannerListener(BannerListener listener) = 0;
  virtual ServiceStatus createBanner(const BannerOptions& options) = 0;
  virtual ServiceStatus loadBanner() = 0;
  virtual ServiceStatus showBanner() = 0;
  virtual ServiceStatus hideBanner() = 0;
  virtual ServiceStatus removeBanner() = 0;

  virtual bool supportsInterstitials() const = 0;
  virtual void setInterstitialListener(InterstitialListener listener) = 0;
  virtual ServiceStatus createInterstitial(const std::string& unitId) = 0;
  virtual ServiceStatus loadInterstitial() = 0;
  // Fails when there is no interstitial.
  virtual ServiceResult<bool> isInterstitialLoaded() const = 0;
  // Fails when there is no interstitial, it is not loaded or it cannot be
  // shown now; a failure found later arrives as onFailedToShow.
  virtual ServiceStatus showInterstitial() = 0;
};

// Availability of the device's play services, which the advert network needs
// on Android.
enum class PlayServicesCode {
  Success,
  ServiceMissing,
  ServiceUpdating,
  UpdateRequired,
  ServiceDisabled,
  ServiceInvalid,
};

// "success", "service missing", ... for log lines.
constexpr std::string_view playServicesCodeName(PlayServicesCode code) {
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
  return "unknown";
}

class PlayServices {
 public:
  virtual ~PlayServices() = default;
  virtual PlayServicesCode availability() = 0;
  // Whether the user can fix the problem, e.g. by installing or updating.
  virtual bool isUserResolvable(PlayServicesCode code) const = 0;
  // Shows the platform's own dialog for the problem; does not wait for it.
  virtual void showErrorDialog(PlayServicesCode code) = 0;
};

}  // namespace vostrel::platform
