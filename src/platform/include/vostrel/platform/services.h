// The system services the app talks to, as small abstract interfaces: device
// state, links, adverts, rating, sharing and loading packaged files. A host
// backend implements them for a real device; the fakes implement them for
// tests and the headless driver. The runtime carries them to the app without
// knowing them (platform.h); only the app and the backends include this.
//
// Everything runs on the one UI thread. A call returns at once; a result that
// the platform produces later (an advert that has loaded, a file that has been
// read) is delivered by the host calling the registered callback later on the
// same thread, in turn with frames, timers and input. Callers must not assume
// a callback runs after the call returns: a backend may also call it from
// inside the call. Failures come back as values, never as exceptions.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vostrel/format/library.h"
#include "vostrel/platform/query.h"
#include "vostrel/platform/renderer.h"

namespace vostrel::platform {

// Outcome of a call that can fail: ok, or a message saying why not.
struct ServiceStatus {
  bool ok = true;
  std::string message;

  static ServiceStatus success() { return {}; }
  static ServiceStatus failure(std::string why) { return {false, std::move(why)}; }
  explicit operator bool() const { return ok; }
};

// A value, or the message of the failure that prevented it.
template <typename T>
struct ServiceResult {
  std::optional<T> value;
  std::string message;

  static ServiceResult success(T v) { return {std::move(v), {}}; }
  static ServiceResult failure(std::string why) { return {std::nullopt, std::move(why)}; }
  bool ok() const { return value.has_value(); }
  explicit operator bool() const { return ok(); }
};

// ---------------------------------------------------------------------------
// Device state.

class NetworkInfo {
 public:
  virtual ~NetworkInfo() = default;
  virtual bool isSupported() const = 0;
  // Asks the system anew on every call. Meaningful only when supported.
  virtual bool isReachable() = 0;
};

class KeepAwake {
 public:
  virtual ~KeepAwake() = default;
  // Keeps the screen from dimming or locking while the app runs. Repeated
  // requests are harmless.
  virtual void request() = 0;
};

inline constexpr std::string_view kPlatformAndroid = "Android";
inline constexpr std::string_view kPlatformIos = "iOS";

class PlatformIdentity {
 public:
  virtual ~PlatformIdentity() = default;
  // The operating system's name: kPlatformAndroid, kPlatformIos or another.
  virtual std::string name() const = 0;
};

// The host's native-extension layer, initialised once at start-up where the
// platform has one.
class NativeCore {
 public:
  virtual ~NativeCore() = default;
  virtual bool isSupported() const = 0;
  virtual ServiceStatus initialise() = 0;
};

// ---------------------------------------------------------------------------
// Links.

enum class HttpMethod { Get, Post };

class Browser {
 public:
  virtual ~Browser() = default;
  // Opens a link (http, https, mailto, ...) in the named browser window, such
  // as "_blank" or "_top". The app stays where it is.
  virtual ServiceStatus open(const std::string& url, const std::string& window) = 0;
  // Opens a request. With Get the variables are sent as the query string of
  // the url (appendQuery); with Post as the request body.
  virtual ServiceStatus openRequest(const std::string& url, HttpMethod method,
                                    const std::vector<QueryVariable>& variables,
                                    const std::string& window) = 0;
};

// ---------------------------------------------------------------------------
// Adverts.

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

// ---------------------------------------------------------------------------
// Rating prompt.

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

// ---------------------------------------------------------------------------
// Share sheet and e-mail composer.

enum class ShareArrow { None, Up, Down, Left, Right, Any };

struct ShareRequest {
  std::string text;
  std::shared_ptr<const Bitmap> image;  // may be null
  std::string link;
  format::Rect anchor;  // stage units; a zero size rectangle is a point
  ShareArrow arrow = ShareArrow::None;
};

struct MailMessage {
  std::string subject;
  std::string body;
  std::string to;
  std::vector<std::string> cc;
  std::vector<std::string> bcc;
  std::vector<std::string> attachments;  // file paths
  bool html = false;                     // the body is HTML
};

class ShareService {
 public:
  virtual ~ShareService() = default;
  // Covers both the sheet and the composer.
  virtual bool isSupported() const = 0;
  virtual ServiceStatus share(const ShareRequest& request) = 0;
  virtual ServiceStatus mail(const MailMessage& message) = 0;
};

// ---------------------------------------------------------------------------
// Packaged files and pictures.

enum class LoadStatus { Ok, IoError, SecurityError };

struct TextLoad {
  LoadStatus status = LoadStatus::Ok;
  std::string text;     // the file's text without a leading UTF-8 byte order mark
  std::string message;  // why it failed
};

struct ImageLoad {
  LoadStatus status = LoadStatus::Ok;
  std::shared_ptr<const Bitmap> image;  // set when Ok
  std::string message;
};

class FileLoader {
 public:
  virtual ~FileLoader() = default;
  // Reads a file of the app's install directory, given relative to it. A
  // path that would leave the directory fails with SecurityError.
  virtual void loadText(const std::string& relativePath,
                        std::function<void(const TextLoad&)> done) = 0;
};

class ImageLoader {
 public:
  virtual ~ImageLoader() = default;
  // Loads and decodes a picture from a source link.
  virtual void load(const std::string& source, std::function<void(const ImageLoad&)> done) = 0;
};

// ---------------------------------------------------------------------------
// The app's own state kept between runs.

// A few bytes the app keeps between runs: on the desktop a file in the user's
// state folder, in a browser the page's local storage. What is read back is
// untrusted: it may be missing, cut short or written by anyone.
class StateStore {
 public:
  virtual ~StateStore() = default;
  // The stored text, or a failure when there is none or it cannot be read; a
  // text longer than maxBytes is refused without reading it all.
  virtual ServiceResult<std::string> read(std::size_t maxBytes) = 0;
  // Replaces the stored text as a whole: a reader never sees half of it.
  virtual ServiceStatus write(const std::string& text) = 0;
};

// ---------------------------------------------------------------------------

// The services of one host, not owned. A null member means the platform does
// not have that service.
struct Services {
  NativeCore* nativeCore = nullptr;
  KeepAwake* keepAwake = nullptr;
  NetworkInfo* network = nullptr;
  PlatformIdentity* identity = nullptr;
  Browser* browser = nullptr;
  AdService* ads = nullptr;
  PlayServices* playServices = nullptr;
  RatingService* rating = nullptr;
  ShareService* share = nullptr;
  FileLoader* files = nullptr;
  ImageLoader* images = nullptr;
  StateStore* state = nullptr;
};

}  // namespace vostrel::platform
