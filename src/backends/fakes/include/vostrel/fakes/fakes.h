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
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vostrel/platform/clock.h"
#include "vostrel/platform/services.h"
#include "vostrel/runtime/log.h"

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

class FakeNetwork : public platform::NetworkInfo {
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
class FakeKeepAwake : public platform::KeepAwake {
 public:
  explicit FakeKeepAwake(runtime::EventLog* log) : log_(log) {}
  void request() override;
  int requests() const { return requests_; }

 private:
  runtime::EventLog* log_;
  int requests_ = 0;
};

class FakeIdentity : public platform::PlatformIdentity {
 public:
  void setName(std::string name) { name_ = std::move(name); }
  std::string name() const override { return name_; }

 private:
  std::string name_{platform::kPlatformAndroid};
};

// Records "native init" for each successful initialisation.
class FakeNativeCore : public platform::NativeCore {
 public:
  explicit FakeNativeCore(runtime::EventLog* log) : log_(log) {}
  void setSupported(bool supported) { supported_ = supported; }
  // A non-empty message makes initialise() fail with it.
  void setInitialiseError(std::string message) { error_ = std::move(message); }
  bool isSupported() const override { return supported_; }
  platform::ServiceStatus initialise() override;

 private:
  runtime::EventLog* log_;
  bool supported_ = true;
  std::string error_;
  int initialisations_ = 0;
};

// Records "open URL WINDOW"; a request "open GET URL?QUERY WINDOW", or
// "open POST URL WINDOW QUERY". A failed opening records nothing.
class FakeBrowser : public platform::Browser {
 public:
  explicit FakeBrowser(runtime::EventLog* log) : log_(log) {}
  // A non-empty message makes every opening fail with it.
  void setOpenError(std::string message) { error_ = std::move(message); }
  platform::ServiceStatus open(const std::string& url, const std::string& window) override;
  platform::ServiceStatus openRequest(const std::string& url, platform::HttpMethod method,
                                      const std::vector<platform::QueryVariable>& variables,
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
class FakeAdService : public platform::AdService, private Notifier {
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
  void setLoadError(platform::AdError error) { loadError_ = std::move(error); }
  const platform::AdError& loadError() const { return loadError_; }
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
  const std::optional<platform::BannerOptions>& banner() const { return banner_; }
  bool isBannerLoaded() const { return bannerLoaded_; }
  bool isBannerVisible() const { return bannerVisible_; }
  bool hasInterstitial() const { return interstitial_ != Interstitial::None; }
  bool isInterstitialShowing() const { return interstitial_ == Interstitial::Showing; }
  int interstitialsShown() const { return interstitialsShown_; }

  // AdService.
  bool isSupported() const override { return supported_; }
  bool supportsNetwork(platform::AdNetwork network) const override;
  platform::ServiceStatus setUp(platform::AdNetwork network) override;
  void setErrorHandler(std::function<void(const std::string&)> handler) override;
  platform::ServiceStatus initialise(std::function<void()> onComplete) override;
  platform::ServiceStatus setRequestOptions(const platform::AdRequestOptions& options) override;
  const platform::AdRequestOptions& requestOptions() const { return requestOptions_; }
  void setBannerListener(platform::BannerListener listener) override;
  platform::ServiceStatus createBanner(const platform::BannerOptions& options) override;
  platform::ServiceStatus loadBanner() override;
  platform::ServiceStatus showBanner() override;
  platform::ServiceStatus hideBanner() override;
  platform::ServiceStatus removeBanner() override;
  bool supportsInterstitials() const override;
  void setInterstitialListener(platform::InterstitialListener listener) override;
  platform::ServiceStatus createInterstitial(const std::string& unitId) override;
  platform::ServiceStatus loadInterstitial() override;
  platform::ServiceResult<bool> isInterstitialLoaded() const override;
  platform::ServiceStatus showInterstitial() override;

 private:
  enum class Interstitial { None, Idle, Loading, Loaded, Showing };

  platform::ServiceStatus ready() const;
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
  platform::AdError loadError_{3, "No fill"};
  platform::AdRequestOptions requestOptions_;
  bool autoDismiss_ = true;
  bool holdLoads_ = false;
  std::vector<std::function<void()>> held_;

  bool setUp_ = false;
  bool initialised_ = false;
  std::function<void(const std::string&)> errorHandler_;
  platform::BannerListener bannerListener_;
  platform::InterstitialListener interstitialListener_;
  std::optional<platform::BannerOptions> banner_;
  bool bannerLoaded_ = false;
  bool bannerVisible_ = false;
  std::string interstitialUnit_;
  Interstitial interstitial_ = Interstitial::None;
  int interstitialsShown_ = 0;
};

// Success by default. Records "ad playservices dialog CODE" (e.g. "service
// missing") when the fix dialog is shown.
class FakePlayServices : public platform::PlayServices {
 public:
  explicit FakePlayServices(runtime::EventLog* log) : log_(log) {}
  void setResult(platform::PlayServicesCode code, bool userResolvable) {
    code_ = code;
    userResolvable_ = userResolvable;
  }
  platform::PlayServicesCode availability() override { return code_; }
  bool isUserResolvable(platform::PlayServicesCode code) const override;
  void showErrorDialog(platform::PlayServicesCode code) override;

 private:
  runtime::EventLog* log_;
  platform::PlayServicesCode code_ = platform::PlayServicesCode::Success;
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
class FakeRating : public platform::RatingService, private Notifier {
 public:
  explicit FakeRating(runtime::EventLog* log, NoticeQueue* queue = nullptr)
      : Notifier(queue), log_(log) {}

  void setSupported(bool supported) { supported_ = supported; }
  void setInstallerStore(platform::InstallerStore store) { store_ = store; }
  // A non-empty message makes that call fail with it; empty clears it.
  void setFailure(RatingCall call, std::string message);
  // How findApplicationId() is answered.
  void setFoundId(std::string id);
  void setFindError(int code, std::string message);

  const std::optional<std::string>& applicationId() const { return id_; }
  int launches() const { return launches_; }

  bool isSupported() const override { return supported_; }
  platform::ServiceResult<platform::InstallerStore> installerStore() override;
  void setListener(platform::RatingListener listener) override;
  platform::ServiceStatus setApplicationId(const std::string& id,
                                           platform::RatingPlatform platform) override;
  platform::ServiceStatus findApplicationId() override;
  platform::ServiceStatus setLaunchesUntilPrompt(int launches) override;
  platform::ServiceStatus setTimeBeforeReminding(int interval) override;
  platform::ServiceStatus applicationLaunched() override;
  platform::ServiceStatus showRateDialog() override;

 private:
  platform::ServiceStatus check(RatingCall call) const;

  runtime::EventLog* log_;
  bool supported_ = true;
  platform::InstallerStore store_ = platform::InstallerStore::GooglePlay;
  std::map<RatingCall, std::string> failures_;
  std::string foundId_ = "fake.application.id";
  std::optional<std::pair<int, std::string>> findError_;
  platform::RatingListener listener_;
  std::optional<std::string> id_;
  platform::RatingPlatform platform_ = platform::RatingPlatform::None;
  int launches_ = 0;
};

// Supported by default. Records "share TEXT|LINK" and "mail TO SUBJECT";
// when not supported both calls fail and record nothing.
class FakeShare : public platform::ShareService {
 public:
  explicit FakeShare(runtime::EventLog* log) : log_(log) {}
  void setSupported(bool supported) { supported_ = supported; }
  const std::optional<platform::ShareRequest>& lastShare() const { return lastShare_; }
  const std::optional<platform::MailMessage>& lastMail() const { return lastMail_; }

  bool isSupported() const override { return supported_; }
  platform::ServiceStatus share(const platform::ShareRequest& request) override;
  platform::ServiceStatus mail(const platform::MailMessage& message) override;

 private:
  runtime::EventLog* log_;
  bool supported_ = true;
  std::optional<platform::ShareRequest> lastShare_;
  std::optional<platform::MailMessage> lastMail_;
};

// ---------------------------------------------------------------------------

// Reads real files below a base folder. Absolute paths, paths with a ".."
// part, a backslash or a NUL and paths that resolve (through links) outside
// the folder fail with SecurityError; a missing or unreadable file with
// IoError, and so does a file larger than a catalogue may be, which is also
// named in a "devlog" record.
class FakeFileLoader : public platform::FileLoader, private Notifier {
 public:
  explicit FakeFileLoader(std::filesystem::path base, NoticeQueue* queue = nullptr,
                          runtime::EventLog* log = nullptr)
      : Notifier(queue), base_(std::move(base)), log_(log) {}
  void setBase(std::filesystem::path base) { base_ = std::move(base); }
  void loadText(const std::string& relativePath,
                std::function<void(const platform::TextLoad&)> done) override;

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
class FakeImageLoader : public platform::ImageLoader, private Notifier {
 public:
  explicit FakeImageLoader(std::filesystem::path base, NoticeQueue* queue = nullptr,
                           runtime::EventLog* log = nullptr)
      : Notifier(queue), base_(std::move(base)), log_(log) {}
  void setBase(std::filesystem::path base) { base_ = std::move(base); }
  void addImage(const std::string& source, std::shared_ptr<const platform::Bitmap> image);
  // Decodes the pixels of a picture file (null: not a picture). Without one a
  // PNG yields the grey bitmap described above.
  using Decoder =
      std::function<std::shared_ptr<const platform::Bitmap>(const std::filesystem::path& file)>;
  void setDecoder(Decoder decoder) { decoder_ = std::move(decoder); }
  void load(const std::string& source,
            std::function<void(const platform::ImageLoad&)> done) override;

 private:
  std::filesystem::path base_;
  runtime::EventLog* log_;
  Decoder decoder_;
  std::map<std::string, std::shared_ptr<const platform::Bitmap>> images_;
};

// ---------------------------------------------------------------------------

// A clock that moves only when told to.
class FakeClock : public platform::Clock {
 public:
  double nowMs() const override { return now_; }
  void set(double ms) { now_ = ms; }
  void advance(double ms) { now_ += ms; }

 private:
  double now_ = 0;
};

// The kept state in memory, empty at first. Records "NAME write TEXT", the
// name being "state" unless told otherwise.
class FakeStateStore : public platform::StateStore {
 public:
  explicit FakeStateStore(runtime::EventLog* log, std::string name = "state")
      : log_(log), name_(std::move(name)) {}
  // What a read finds: nothing (as on a first run) or this text.
  void setText(std::optional<std::string> text) { text_ = std::move(text); }
  const std::optional<std::string>& text() const { return text_; }
  // Writes fail with this message while it is not empty.
  void setWriteError(std::string message) { writeError_ = std::move(message); }

  platform::ServiceResult<std::string> read(std::size_t maxBytes) override;
  platform::ServiceStatus write(const std::string& text) override;

 private:
  runtime::EventLog* log_;
  std::string name_;
  std::optional<std::string> text_;
  std::string writeError_;
};

// A calendar on the day it is told, day 0 at first.
class FakeCalendar : public platform::Calendar {
 public:
  std::int64_t today() const override { return day_; }
  void setToday(std::int64_t day) { day_ = day; }

 private:
  std::int64_t day_ = 0;
};

// One fake of each service, sharing one log and one notice queue. Files and
// images are read below `installDir`.
class FakePlatform {
 public:
  FakePlatform(runtime::EventLog* log, const std::filesystem::path& installDir);
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  // Every service present.
  const platform::Services& services() const { return services_; }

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
  FakeStateStore& state() { return state_; }
  // The kept progress; records "progress write TEXT".
  FakeStateStore& progress() { return progress_; }
  FakeCalendar& calendar() { return calendar_; }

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
  FakeStateStore state_;
  FakeStateStore progress_;
  FakeCalendar calendar_;
  platform::Services services_;
};

}  // namespace vostrel::fakes
