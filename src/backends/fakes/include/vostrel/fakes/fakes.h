// Scriptable stand-ins for the platform services, for tests and the headless
// driver. Requests to the outside world are written as record lines into an
// EventLog; queries (reachability, identity) are only counted. Each fake has
// setters that choose how the "platform" answers.
//
// Delivery of later notices (advert loaded, file read, ...): a fake built
// without a NoticeQueue calls the callback from inside the call that caused
// it. With a queue the notice waits until NoticeQueue::pump(), unless the
// queue is set to deliver at once, which is its default too.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vostrel/runtime/log.h"
#include "vostrel/runtime/services.h"

namespace vostrel::fakes {

class NoticeQueue {
 public:
  enum class Delivery { Immediate, Queued };

  void setDelivery(Delivery delivery) { delivery_ = delivery; }
  Delivery delivery() const { return delivery_; }

  // Runs the notice now (Immediate) or keeps it for pump() (Queued).
  void post(std::function<void()> notice);
  // Delivers the notices queued before this call, oldest first; one posted
  // while pumping waits for the next pump. Returns how many were delivered.
  std::size_t pump();
  std::size_t pending() const { return queue_.size(); }

 private:
  Delivery delivery_ = Delivery::Immediate;
  std::vector<std::function<void()>> queue_;
};

// Base of the fakes that deliver notices later.
class Notifier {
 public:
  explicit Notifier(NoticeQueue* queue) : queue_(queue) {}

 protected:
  void deliver(std::function<void()> notice);

 private:
  NoticeQueue* queue_;
};

// ---------------------------------------------------------------------------

enum class NetworkMode { Reachable, Unreachable, Unsupported };

class FakeNetwork : public runtime::NetworkInfo {
 public:
  void setMode(NetworkMode mode) { mode_ = mode; }
  bool isSupported() const override { return mode_ != NetworkMode::Unsupported; }
  // False when unsupported.
  bool isReachable() override;
  int queries() const { return queries_; }

 private:
  NetworkMode mode_ = NetworkMode::Reachable;
  int queries_ = 0;
};

// Records "awake" for each request.
class FakeKeepAwake : public runtime::KeepAwake {
 public:
  explicit FakeKeepAwake(runtime::EventLog* log) : log_(log) {}
  void request() override;
  int requests() const { return requests_; }

 private:
  runtime::EventLog* log_;
  int requests_ = 0;
};

class FakeIdentity : public runtime::PlatformIdentity {
 public:
  void setName(std::string name) { name_ = std::move(name); }
  std::string name() const override { return name_; }

 private:
  std::string name_{runtime::kPlatformAndroid};
};

// Records "native init" for each successful initialisation.
class FakeNativeCore : public runtime::NativeCore {
 public:
  explicit FakeNativeCore(runtime::EventLog* log) : log_(log) {}
  void setSupported(bool supported) { supported_ = supported; }
  // A non-empty message makes initialise() fail with it.
  void setInitialiseError(std::string message) { error_ = std::move(message); }
  bool isSupported() const override { return supported_; }
  runtime::ServiceStatus initialise() override;
  int initialisations() const { return initialisations_; }

 private:
  runtime::EventLog* log_;
  bool supported_ = true;
  std::string error_;
  int initialisations_ = 0;
};

// Records "open URL WINDOW"; a request "open GET URL?QUERY WINDOW", or
// "open POST URL WINDOW QUERY". A failed opening records nothing.
class FakeBrowser : public runtime::Browser {
 public:
  explicit FakeBrowser(runtime::EventLog* log) : log_(log) {}
  // A non-empty message makes every opening fail with it.
  void setOpenError(std::string message) { error_ = std::move(message); }
  runtime::ServiceStatus open(const std::string& url, const std::string& window) override;
  runtime::ServiceStatus openRequest(const std::string& url, runtime::HttpMethod method,
                                     const std::vector<runtime::QueryVariable>& variables,
                                     const std::string& window) override;

 private:
  runtime::EventLog* log_;
  std::string error_;
};

// ---------------------------------------------------------------------------

// By default: supported with the AdMob network and interstitials, every load
// succeeds at once, and a shown interstitial is opened and dismissed at once.
// Records: "ad banner create VERTICAL HORIZONTAL SIZE" (e.g. "bottom centre
// adaptive"), "ad banner load UNIT", "ad banner show", "ad banner hide",
// "ad banner remove", "ad interstitial load UNIT", "ad interstitial shown";
// "ad request child-directed rating G" when requests are tagged, and every
// later load record then ends in the same tags.
class FakeAdService : public runtime::AdService, private Notifier {
 public:
  enum class ShowFailure {
    None,
    Refused,  // showInterstitial() returns a failure
    Later,    // showInterstitial() succeeds, then onFailedToShow arrives
  };

  explicit FakeAdService(runtime::EventLog* log, NoticeQueue* queue = nullptr)
      : Notifier(queue), log_(log) {}

  void setSupported(bool supported) { supported_ = supported; }
  void setNetworkSupported(bool supported) { networkSupported_ = supported; }
  void setInterstitialsSupported(bool supported) { interstitialsSupported_ = supported; }
  // Whether loads that complete from now on fail, with loadError().
  void setBannerLoadFails(bool fails) { bannerLoadFails_ = fails; }
  void setInterstitialLoadFails(bool fails) { interstitialLoadFails_ = fails; }
  void setShowFailure(ShowFailure failure) { showFailure_ = failure; }
  // The error of failing loads and of ShowFailure::Later; {3, "No fill"} by default.
  void setLoadError(runtime::AdError error) { loadError_ = std::move(error); }
  const runtime::AdError& loadError() const { return loadError_; }
  // Off: a shown interstitial stays open until dismissInterstitial().
  void setAutoDismiss(bool autoDismiss) { autoDismiss_ = autoDismiss; }
  // On: loads stay pending until releaseLoads(), which completes them (with
  // the failure settings of that moment) and returns how many there were.
  void setHoldLoads(bool hold) { holdLoads_ = hold; }
  std::size_t releaseLoads();

  // What the user or the network does.
  void dismissInterstitial();  // closes a shown interstitial
  void openBanner();           // taps a loaded banner
  void raiseError(const std::string& message);

  // Inspection.
  bool isSetUp() const { return setUp_; }
  bool isInitialised() const { return initialised_; }
  const std::optional<runtime::BannerOptions>& banner() const { return banner_; }
  bool isBannerLoaded() const { return bannerLoaded_; }
  bool isBannerVisible() const { return bannerVisible_; }
  bool hasInterstitial() const { return interstitial_ != Interstitial::None; }
  bool isInterstitialShowing() const { return interstitial_ == Interstitial::Showing; }
  int interstitialsShown() const { return interstitialsShown_; }

  // AdService.
  bool isSupported() const override { return supported_; }
  bool supportsNetwork(runtime::AdNetwork network) const override;
  runtime::ServiceStatus setUp(runtime::AdNetwork network) override;
  void setErrorHandler(std::function<void(const std::string&)> handler) override;
  runtime::ServiceStatus initialise(std::function<void()> onComplete) override;
  runtime::ServiceStatus setRequestOptions(const runtime::AdRequestOptions& options) override;
  const runtime::AdRequestOptions& requestOptions() const { return requestOptions_; }
  void setBannerListener(runtime::BannerListener listener) override;
  runtime::ServiceStatus createBanner(const runtime::BannerOptions& options) override;
  runtime::ServiceStatus loadBanner() override;
  runtime::ServiceStatus showBanner() override;
  runtime::ServiceStatus hideBanner() override;
  runtime::ServiceStatus removeBanner() override;
  bool supportsInterstitials() const override;
  void setInterstitialListener(runtime::InterstitialListener listener) override;
  runtime::ServiceStatus createInterstitial(const std::string& unitId) override;
  runtime::ServiceStatus loadInterstitial() override;
  runtime::ServiceResult<bool> isInterstitialLoaded() const override;
  runtime::ServiceStatus showInterstitial() override;

 private:
  enum class Interstitial { None, Idle, Loading, Loaded, Showing };

  runtime::ServiceStatus ready() const;
  std::string requestTags() const;
  void startLoad(std::function<void()> complete);
  void completeBannerLoad();
  void completeInterstitialLoad();
  void finishDismissal();

  runtime::EventLog* log_;
  bool supported_ = true;
  bool networkSupported_ = true;
  bool interstitialsSupported_ = true;
  bool bannerLoadFails_ = false;
  bool interstitialLoadFails_ = false;
  ShowFailure showFailure_ = ShowFailure::None;
  runtime::AdError loadError_{3, "No fill"};
  runtime::AdRequestOptions requestOptions_;
  bool autoDismiss_ = true;
  bool holdLoads_ = false;
  std::vector<std::function<void()>> held_;

  bool setUp_ = false;
  bool initialised_ = false;
  std::function<void(const std::string&)> errorHandler_;
  runtime::BannerListener bannerListener_;
  runtime::InterstitialListener interstitialListener_;
  std::optional<runtime::BannerOptions> banner_;
  bool bannerLoaded_ = false;
  bool bannerVisible_ = false;
  std::string interstitialUnit_;
  Interstitial interstitial_ = Interstitial::None;
  int interstitialsShown_ = 0;
};

// Success by default. Records "ad playservices dialog CODE" (e.g. "service
// missing") when the fix dialog is shown.
class FakePlayServices : public runtime::PlayServices {
 public:
  explicit FakePlayServices(runtime::EventLog* log) : log_(log) {}
  void setResult(runtime::PlayServicesCode code, bool userResolvable) {
    code_ = code;
    userResolvable_ = userResolvable;
  }
  runtime::PlayServicesCode availability() override { return code_; }
  bool isUserResolvable(runtime::PlayServicesCode code) const override;
  void showErrorDialog(runtime::PlayServicesCode code) override;

 private:
  runtime::EventLog* log_;
  runtime::PlayServicesCode code_ = runtime::PlayServicesCode::Success;
  bool userResolvable_ = false;
};

// ---------------------------------------------------------------------------

enum class RatingCall {
  InstallerStore,
  SetApplicationId,
  FindApplicationId,
  SetLaunchesUntilPrompt,
  SetTimeBeforeReminding,
  ApplicationLaunched,
  ShowRateDialog,
};

// Supported and installed from Google Play by default; a search for the
// identifier finds "fake.application.id". When not supported every call
// fails. Records: "rate id ID PLATFORM" (platform none, ios or android),
// "rate find", "rate launches N", "rate remind N", "rate launched",
// "rate dialog". A failed call records nothing.
class FakeRating : public runtime::RatingService, private Notifier {
 public:
  explicit FakeRating(runtime::EventLog* log, NoticeQueue* queue = nullptr)
      : Notifier(queue), log_(log) {}

  void setSupported(bool supported) { supported_ = supported; }
  void setInstallerStore(runtime::InstallerStore store) { store_ = store; }
  // A non-empty message makes that call fail with it; empty clears it.
  void setFailure(RatingCall call, std::string message);
  // How findApplicationId() is answered.
  void setFoundId(std::string id);
  void setFindError(int code, std::string message);

  const std::optional<std::string>& applicationId() const { return id_; }
  runtime::RatingPlatform applicationPlatform() const { return platform_; }
  int launches() const { return launches_; }

  bool isSupported() const override { return supported_; }
  runtime::ServiceResult<runtime::InstallerStore> installerStore() override;
  void setListener(runtime::RatingListener listener) override;
  runtime::ServiceStatus setApplicationId(const std::string& id,
                                          runtime::RatingPlatform platform) override;
  runtime::ServiceStatus findApplicationId() override;
  runtime::ServiceStatus setLaunchesUntilPrompt(int launches) override;
  runtime::ServiceStatus setTimeBeforeReminding(int interval) override;
  runtime::ServiceStatus applicationLaunched() override;
  runtime::ServiceStatus showRateDialog() override;

 private:
  runtime::ServiceStatus check(RatingCall call) const;

  runtime::EventLog* log_;
  bool supported_ = true;
  runtime::InstallerStore store_ = runtime::InstallerStore::GooglePlay;
  std::map<RatingCall, std::string> failures_;
  std::string foundId_ = "fake.application.id";
  std::optional<std::pair<int, std::string>> findError_;
  runtime::RatingListener listener_;
  std::optional<std::string> id_;
  runtime::RatingPlatform platform_ = runtime::RatingPlatform::None;
  int launches_ = 0;
};

// Supported by default. Records "share TEXT|LINK" and "mail TO SUBJECT";
// when not supported both calls fail and record nothing.
class FakeShare : public runtime::ShareService {
 public:
  explicit FakeShare(runtime::EventLog* log) : log_(log) {}
  void setSupported(bool supported) { supported_ = supported; }
  const std::optional<runtime::ShareRequest>& lastShare() const { return lastShare_; }
  const std::optional<runtime::MailMessage>& lastMail() const { return lastMail_; }

  bool isSupported() const override { return supported_; }
  runtime::ServiceStatus share(const runtime::ShareRequest& request) override;
  runtime::ServiceStatus mail(const runtime::MailMessage& message) override;

 private:
  runtime::EventLog* log_;
  bool supported_ = true;
  std::optional<runtime::ShareRequest> lastShare_;
  std::optional<runtime::MailMessage> lastMail_;
};

// ---------------------------------------------------------------------------

// Reads real files below a base folder. Absolute paths, paths with a ".."
// part, a backslash or a NUL and paths that resolve (through links) outside
// the folder fail with SecurityError; a missing or unreadable file with
// IoError, and so does a file larger than a catalogue may be, which is also
// named in a "devlog" record.
class FakeFileLoader : public runtime::FileLoader, private Notifier {
 public:
  explicit FakeFileLoader(std::filesystem::path base, NoticeQueue* queue = nullptr,
                          runtime::EventLog* log = nullptr)
      : Notifier(queue), base_(std::move(base)), log_(log) {}
  void setBase(std::filesystem::path base) { base_ = std::move(base); }
  void loadText(const std::string& relativePath,
                std::function<void(const runtime::TextLoad&)> done) override;

 private:
  std::filesystem::path base_;
  runtime::EventLog* log_;
};

// Pictures registered with addImage() are delivered as given. Other sources
// are files below the base folder (same rules as FakeFileLoader); a PNG file
// yields an opaque light grey bitmap of the size its header states, since
// the fake decodes no pixels. Anything else fails with IoError, and so does
// a file larger than a picture may be, which is also named in a "devlog"
// record.
class FakeImageLoader : public runtime::ImageLoader, private Notifier {
 public:
  explicit FakeImageLoader(std::filesystem::path base, NoticeQueue* queue = nullptr,
                           runtime::EventLog* log = nullptr)
      : Notifier(queue), base_(std::move(base)), log_(log) {}
  void setBase(std::filesystem::path base) { base_ = std::move(base); }
  void addImage(const std::string& source, std::shared_ptr<const runtime::Bitmap> image);
  // Decodes the pixels of a picture file (null: not a picture). Without one a
  // PNG yields the grey bitmap described above.
  using Decoder =
      std::function<std::shared_ptr<const runtime::Bitmap>(const std::filesystem::path& file)>;
  void setDecoder(Decoder decoder) { decoder_ = std::move(decoder); }
  void load(const std::string& source,
            std::function<void(const runtime::ImageLoad&)> done) override;

 private:
  std::filesystem::path base_;
  runtime::EventLog* log_;
  Decoder decoder_;
  std::map<std::string, std::shared_ptr<const runtime::Bitmap>> images_;
};

// ---------------------------------------------------------------------------

// One fake of each service, sharing one log and one notice queue. Files and
// images are read below `installDir`.
class FakePlatform {
 public:
  FakePlatform(runtime::EventLog* log, const std::filesystem::path& installDir);
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  // Every service present.
  runtime::Services services();

  NoticeQueue& notices() { return queue_; }
  std::size_t pump() { return queue_.pump(); }

  FakeNativeCore& nativeCore() { return nativeCore_; }
  FakeKeepAwake& keepAwake() { return keepAwake_; }
  FakeNetwork& network() { return network_; }
  FakeIdentity& identity() { return identity_; }
  FakeBrowser& browser() { return browser_; }
  FakeAdService& ads() { return ads_; }
  FakePlayServices& playServices() { return playServices_; }
  FakeRating& rating() { return rating_; }
  FakeShare& share() { return share_; }
  FakeFileLoader& files() { return files_; }
  FakeImageLoader& images() { return images_; }

 private:
  NoticeQueue queue_;
  FakeNativeCore nativeCore_;
  FakeKeepAwake keepAwake_;
  FakeNetwork network_;
  FakeIdentity identity_;
  FakeBrowser browser_;
  FakeAdService ads_;
  FakePlayServices playServices_;
  FakeRating rating_;
  FakeShare share_;
  FakeFileLoader files_;
  FakeImageLoader images_;
};

}  // namespace vostrel::fakes
