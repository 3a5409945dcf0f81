/*
 * Answers the platform service calls from settings held in memory and writes what was asked into
 * an event log. Calls usually check support and scripted failures first, then change state, then
 * record, so a refused call leaves both state and log as they were. Answers that come later are
 * closures passed through Notifier::deliver, which runs them on the spot or leaves them in a
 * NoticeQueue until pump(). Many of these closures capture `this` and read the listener and
 * settings when they run, so a fake must outlive its undelivered notices. File and picture loads
 * share one path check and one size-limited reader.
 */
#include "vostrel/fakes/fakes.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "vostrel/format/limits.h"
#include "vostrel/runtime/url.h"

namespace vostrel::fakes {

using platform::AdError;
using platform::ServiceResult;
using platform::ServiceStatus;
using runtime::EventLog;

namespace {

// A fake may be built without a log; its calls then behave the same and simply leave no trace.
void record(EventLog* log, std::string line) {
  if (log != nullptr) log->add(std::move(line));
}

// Calls an optional callback with a copy, so that the callback may replace
// the listener it came from.
template <typename F, typename... Args>
void call(const F& callback, Args&&... args) {
  // An unset callback is skipped, so a listener may fill in only the notices it cares about.
  if (!callback) return;
  // If the callback sets a new listener, the stored function is destroyed while it is still
  // running. The copy keeps the running one and its captures alive until it returns.
  F copy = callback;
  copy(std::forward<Args>(args)...);
}

// The file below `base` that `relative` names, or why it may not be read.
struct Resolved {
  std::filesystem::path path;
  platform::LoadStatus status = platform::LoadStatus::Ok;
  std::string message;
};

// The textual checks come first and need no file system; only then are links resolved and the
// result compared with the base. A missing file passes here, because weakly_canonical accepts a
// path whose tail does not exist, and is refused later by readFile.
Resolved resolveInside(const std::filesystem::path& base, const std::string& relative) {
  namespace fs = std::filesystem;
  const fs::path rel(relative);
  if (relative.empty()) return {{}, platform::LoadStatus::IoError, "empty path"};
  // The system calls stop at a NUL, so "a.png\0x" would read "a.png".
  if (relative.find('\0') != std::string::npos) {
    return {{}, platform::LoadStatus::SecurityError, "path holds a NUL: " + relative};
  }
  if (relative.find('\\') != std::string::npos) {
    return {{}, platform::LoadStatus::SecurityError, "path holds a backslash: " + relative};
  }
  // is_absolute() alone is not enough on Windows, where "C:x" has a root name and "\x" or "/x" a
  // root directory without being absolute. Appending such a path with `/` could discard the base.
  if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) {
    return {{}, platform::LoadStatus::SecurityError, "absolute path: " + relative};
  }
  // Compared part by part, so a name such as "a..b" is accepted, while "a/../b" is refused even
  // though it would stay inside.
  for (const fs::path& part : rel) {
    if (part == "..") {
      return {{}, platform::LoadStatus::SecurityError, "path leaves base: " + relative};
    }
  }
  std::error_code ec;
  // The base is resolved too, since otherwise a base that is itself reached through a link would
  // never match the resolved file path.
  const fs::path root = fs::weakly_canonical(base, ec);
  if (ec) return {{}, platform::LoadStatus::IoError, "bad base folder"};
  const fs::path full = fs::weakly_canonical(root / rel, ec);
  if (ec) return {{}, platform::LoadStatus::IoError, "cannot resolve: " + relative};
  // A link inside the folder may still point elsewhere.
  const fs::path inside = full.lexically_relative(root);
  // The comparison works on whole path parts: with root "/srv/app", the path "/srv/app2/x" becomes
  // "../app2/x" and is refused, where a plain prefix test would let it through. An empty result
  // means that no relative path exists, as between two drives.
  if (inside.empty() || *inside.begin() == "..") {
    return {{}, platform::LoadStatus::SecurityError, "path leaves base: " + relative};
  }
  return {full, platform::LoadStatus::Ok, {}};
}

// The file's bytes; nothing when it is not a readable file, or (with
// `tooLarge` set to why) when it is larger than its kind may be.
std::optional<std::string> readFile(const std::filesystem::path& path, format::AssetKind kind,
                                    std::optional<std::string>& tooLarge) {
  std::error_code ec;
  // The error_code overloads report a missing file as a plain false instead of throwing. Folders
  // and devices are turned away here as well.
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  // The assignment is intended: it hands the reason to the caller and tests it in one step.
  // Checking the size before opening keeps an oversized file out of memory.
  if ((tooLarge = format::assetSizeProblem(kind, size))) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // Only the input stream is tested. For an empty file the insertion sets failbit on `bytes`, not
  // on `in`, so the result is an empty string rather than nothing.
  if (in.bad()) return std::nullopt;
  return bytes.str();
}

// Width and height from a PNG file's header chunk.
std::optional<std::pair<int, int>> pngSize(const std::string& bytes) {
  static constexpr std::array<unsigned char, 8> kSignature{0x89, 'P',  'N',  'G',
                                                           '\r', '\n', 0x1A, '\n'};
  // 24 bytes reach to the end of the height: 8 of signature, 4 of chunk length, 4 of chunk type, 4
  // of width and 4 of height. Every index used below is under 24.
  if (bytes.size() < 24) return std::nullopt;
  for (std::size_t i = 0; i < kSignature.size(); ++i) {
    // A plain char may be signed, in which case 0x89 would read as a negative number and never
    // match without the cast.
    if (static_cast<unsigned char>(bytes[i]) != kSignature[i]) return std::nullopt;
  }
  if (bytes.compare(12, 4, "IHDR") != 0) return std::nullopt;
  // Reads four bytes, highest first, as PNG stores its numbers: 00 00 01 40 gives 1 * 256 + 64 =
  // 320. The cast stops bytes from 0x80 up from being sign-extended over the higher bits.
  auto be32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  const std::uint32_t w = be32(16);
  const std::uint32_t h = be32(20);
  constexpr std::uint32_t kMaxSide = 8192;
  // The limit makes the conversion to int exact and bounds the bitmap built from these numbers to
  // 8192 * 8192 = 67,108,864 pixels, whatever the header claims.
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return std::nullopt;
  return std::pair<int, int>(static_cast<int>(w), static_cast<int>(h));
}

const char* verticalName(platform::BannerVertical v) {
  return v == platform::BannerVertical::Top ? "top" : "bottom";
}

const char* horizontalName(platform::BannerHorizontal h) {
  switch (h) {
    case platform::BannerHorizontal::Left:
      return "left";
    case platform::BannerHorizontal::Centre:
      return "centre";
    case platform::BannerHorizontal::Right:
      return "right";
  }
  // Reached only by a value outside the enumeration; the switch has no default, which lets
  // compilers warn when a new enumerator is not handled.
  return "centre";
}

const char* ratingPlatformName(platform::RatingPlatform p) {
  switch (p) {
    case platform::RatingPlatform::None:
      return "none";
    case platform::RatingPlatform::Ios:
      return "ios";
    case platform::RatingPlatform::Android:
      return "android";
  }
  return "none";
}

}  // namespace

// ---------------------------------------------------------------------------

void NoticeQueue::post(std::function<void()> notice) {
  // Only new notices are affected by the mode. Those already queued stay until pump(), so after a
  // switch to Immediate a new notice can overtake older ones.
  if (delivery_ == Delivery::Immediate) {
    notice();
    return;
  }
  queue_.push_back(std::move(notice));
}

std::size_t NoticeQueue::pump() {
  std::vector<std::function<void()>> batch;
  // Taking the whole queue first keeps the loop valid when a notice posts another one. With A and
  // B queued and A posting C, this call runs A and B and returns 2, and C is left for the next
  // call.
  batch.swap(queue_);
  for (auto& notice : batch) notice();
  return batch.size();
}

void Notifier::deliver(std::function<void()> notice) {
  // Having no queue amounts to immediate delivery, so the callback may run before the service call
  // that caused it has returned.
  if (queue_ != nullptr) {
    queue_->post(std::move(notice));
  } else {
    notice();
  }
}

// ---------------------------------------------------------------------------

bool FakeNetwork::isReachable() {
  // Counted before the mode is looked at, so a query made while unsupported counts too.
  ++queries_;
  return mode_ == NetworkMode::Reachable;
}

void FakeKeepAwake::request() {
  ++requests_;
  record(log_, "awake");
}

ServiceStatus FakeNativeCore::initialise() {
  if (!supported_) return ServiceStatus::failure("native core not supported");
  if (!error_.empty()) return ServiceStatus::failure(error_);
  ++initialisations_;
  record(log_, "native init");
  return ServiceStatus::success();
}

ServiceStatus FakeBrowser::open(const std::string& url, const std::string& window) {
  if (!error_.empty()) return ServiceStatus::failure(error_);
  record(log_, "open " + url + " " + window);
  return ServiceStatus::success();
}

ServiceStatus FakeBrowser::openRequest(const std::string& url, platform::HttpMethod method,
                                       const std::vector<platform::QueryVariable>& variables,
                                       const std::string& window) {
  if (!error_.empty()) return ServiceStatus::failure(error_);
  // The variables become part of the URL for GET, but are written after the window for POST, which
  // keeps the two kinds apart in the log.
  if (method == platform::HttpMethod::Get) {
    record(log_, "open GET " + runtime::appendQuery(url, variables) + " " + window);
  } else {
    record(log_, "open POST " + url + " " + window + " " + runtime::encodeQuery(variables));
  }
  return ServiceStatus::success();
}

// ---------------------------------------------------------------------------

bool FakeAdService::supportsNetwork(platform::AdNetwork) const {
  // The network asked about makes no difference; the two switches decide for all of them.
  return supported_ && networkSupported_;
}

ServiceStatus FakeAdService::setUp(platform::AdNetwork network) {
  if (!supported_) return ServiceStatus::failure("adverts not supported");
  if (!supportsNetwork(network)) return ServiceStatus::failure("advert network not supported");
  // Stays set from here on. Since ready() tests supported_ again, switching support off later
  // still makes the calls guarded by it fail.
  setUp_ = true;
  return ServiceStatus::success();
}

void FakeAdService::setErrorHandler(std::function<void(const std::string&)> handler) {
  errorHandler_ = std::move(handler);
}

ServiceStatus FakeAdService::initialise(std::function<void()> onComplete) {
  if (auto status = ready(); !status) return status;
  initialised_ = true;
  // Goes straight to deliver() and not through startLoad(), so setHoldLoads() does not hold back
  // this notice.
  if (onComplete) deliver(std::move(onComplete));
  return ServiceStatus::success();
}

ServiceStatus FakeAdService::setRequestOptions(const platform::AdRequestOptions& options) {
  if (auto status = ready(); !status) return status;
  requestOptions_ = options;
  // The tags bring their own leading space, so they can be appended directly: a child-directed
  // request rated G gives "ad request child-directed rating G", and one with neither gives "ad
  // request untagged".
  record(log_, "ad request" + (requestTags().empty() ? std::string(" untagged") : requestTags()));
  return ServiceStatus::success();
}

std::string FakeAdService::requestTags() const {
  std::string tags;
  if (requestOptions_.childDirected) tags += " child-directed";
  if (!requestOptions_.maxContentRating.empty())
    tags += " rating " + requestOptions_.maxContentRating;
  return tags;
}

void FakeAdService::raiseError(const std::string& message) {
  // The handler is looked up on delivery, so one set between this call and the pump is the one
  // that gets the message.
  deliver([this, message] { call(errorHandler_, message); });
}

ServiceStatus FakeAdService::ready() const {
  if (!supported_) return ServiceStatus::failure("adverts not supported");
  if (!setUp_) return ServiceStatus::failure("advertising service not set up");
  return ServiceStatus::success();
}

void FakeAdService::startLoad(std::function<void()> complete) {
  // Decided when the load starts. Turning holding off later does not free the loads already held;
  // that takes releaseLoads().
  if (holdLoads_) {
    held_.push_back(std::move(complete));
  } else {
    deliver(std::move(complete));
  }
}

std::size_t FakeAdService::releaseLoads() {
  std::vector<std::function<void()>> batch;
  // A listener may start another load from its callback. With holding still on, that load lands in
  // the emptied held_ and is neither completed nor counted by this call.
  batch.swap(held_);
  // Released loads still pass through the notice queue, so with queued delivery they complete at
  // the next pump. Moving the closures out leaves the batch's size, and so the returned count,
  // unchanged.
  for (auto& complete : batch) deliver(std::move(complete));
  return batch.size();
}

void FakeAdService::setBannerListener(platform::BannerListener listener) {
  bannerListener_ = std::move(listener);
}

ServiceStatus FakeAdService::createBanner(const platform::BannerOptions& options) {
  if (auto status = ready(); !status) return status;
  // A second create replaces the banner, and the new one starts unloaded and hidden, whatever the
  // state of the previous one.
  banner_ = options;
  bannerLoaded_ = false;
  bannerVisible_ = false;
  record(log_, std::string("ad banner create ") + verticalName(options.vertical) + " " +
                   horizontalName(options.horizontal) + " " +
                   (options.size == platform::BannerSize::Adaptive ? "adaptive" : "standard"));
  return ServiceStatus::success();
}

ServiceStatus FakeAdService::loadBanner() {
  if (!banner_) return ServiceStatus::failure("no banner");
  record(log_, "ad banner load " + banner_->unitId + requestTags());
  // The outcome is not chosen here: completeBannerLoad() reads the failure switch and the error
  // when it runs.
  startLoad([this] { completeBannerLoad(); });
  return ServiceStatus::success();
}

void FakeAdService::completeBannerLoad() {
  if (!banner_) return;  // removed while loading
  if (bannerLoadFails_) {
    // A failed reload also clears the mark left by an earlier successful load. The state is set
    // before the callback so that a listener which asks or loads again sees the new one.
    bannerLoaded_ = false;
    call(bannerListener_.onFailedToLoad, loadError_);
  } else {
    bannerLoaded_ = true;
    call(bannerListener_.onLoaded);
  }
}

ServiceStatus FakeAdService::showBanner() {
  if (!banner_) return ServiceStatus::failure("no banner");
  // Visibility is kept apart from loading, so a banner may be shown first and loaded afterwards.
  bannerVisible_ = true;
  record(log_, "ad banner show");
  return ServiceStatus::success();
}

ServiceStatus FakeAdService::hideBanner() {
  if (!banner_) return ServiceStatus::failure("no banner");
  bannerVisible_ = false;
  record(log_, "ad banner hide");
  return ServiceStatus::success();
}

ServiceStatus FakeAdService::removeBanner() {
  if (!banner_) return ServiceStatus::failure("no banner");
  banner_.reset();
  bannerLoaded_ = false;
  bannerVisible_ = false;
  record(log_, "ad banner remove");
  return ServiceStatus::success();
}

void FakeAdService::openBanner() {
  if (!banner_ || !bannerLoaded_) return;
  deliver([this] { call(bannerListener_.onOpened); });
}

bool FakeAdService::supportsInterstitials() const { return supported_ && interstitialsSupported_; }

void FakeAdService::setInterstitialListener(platform::InterstitialListener listener) {
  interstitialListener_ = std::move(listener);
}

ServiceStatus FakeAdService::createInterstitial(const std::string& unitId) {
  if (auto status = ready(); !status) return status;
  if (!interstitialsSupported_) return ServiceStatus::failure("interstitials not supported");
  interstitialUnit_ = unitId;
  // Not recorded in the log. A load still pending for the previous interstitial finds Idle when it
  // completes and is ignored.
  interstitial_ = Interstitial::Idle;
  return ServiceStatus::success();
}

ServiceStatus FakeAdService::loadInterstitial() {
  if (interstitial_ == Interstitial::None) return ServiceStatus::failure("no interstitial");
  if (interstitial_ == Interstitial::Showing) {
    return ServiceStatus::failure("interstitial is showing");
  }
  // Loading again is allowed from Loading and Loaded as well; a loaded interstitial then cannot be
  // shown until the new load completes.
  interstitial_ = Interstitial::Loading;
  record(log_, "ad interstitial load " + interstitialUnit_ + requestTags());
  startLoad([this] { completeInterstitialLoad(); });
  return ServiceStatus::success();
}

void FakeAdService::completeInterstitialLoad() {
  // Drops completions that no longer apply. Of two loads started back to back, the first
  // completion leaves the Loading state and the second does nothing, unless the listener has
  // started another load in between.
  if (interstitial_ != Interstitial::Loading) return;
  if (interstitialLoadFails_) {
    interstitial_ = Interstitial::Idle;
    call(interstitialListener_.onFailedToLoad, loadError_);
  } else {
    interstitial_ = Interstitial::Loaded;
    call(interstitialListener_.onLoaded);
  }
}

ServiceResult<bool> FakeAdService::isInterstitialLoaded() const {
  if (!supported_) return ServiceResult<bool>::failure("adverts not supported");
  if (interstitial_ == Interstitial::None) return ServiceResult<bool>::failure("no interstitial");
  return ServiceResult<bool>::success(interstitial_ == Interstitial::Loaded);
}

ServiceStatus FakeAdService::showInterstitial() {
  if (!supported_) return ServiceStatus::failure("adverts not supported");
  if (interstitial_ == Interstitial::None) return ServiceStatus::failure("no interstitial");
  if (interstitial_ != Interstitial::Loaded) {
    return ServiceStatus::failure("interstitial not loaded");
  }
  // Both failures leave the interstitial Loaded, uncounted and unrecorded, so a test can clear the
  // failure and show it without loading again.
  switch (showFailure_) {
    case ShowFailure::Refused:
      return ServiceStatus::failure("interstitial failed to show");
    case ShowFailure::Later:
      deliver([this] { call(interstitialListener_.onFailedToShow, loadError_); });
      return ServiceStatus::success();
    case ShowFailure::None:
      break;
  }
  // Must come before the notices: with immediate delivery they run inside this call, and
  // finishDismissal() does nothing unless the state is Showing.
  interstitial_ = Interstitial::Showing;
  ++interstitialsShown_;
  record(log_, "ad interstitial shown");
  deliver([this] { call(interstitialListener_.onOpened); });
  // Posted after onOpened, so the listener sees opening before dismissal in either mode. With
  // immediate delivery both are over when this call returns: isInterstitialShowing() is false
  // again although interstitialsShown() has gone up.
  if (autoDismiss_) deliver([this] { finishDismissal(); });
  return ServiceStatus::success();
}

void FakeAdService::dismissInterstitial() {
  if (interstitial_ != Interstitial::Showing) return;
  deliver([this] { finishDismissal(); });
}

void FakeAdService::finishDismissal() {
  // Tested again on delivery, because two dismissals may be queued while it is showing; only the
  // first one reaches the listener.
  if (interstitial_ != Interstitial::Showing) return;
  // Spent: it must be loaded again before it can be shown.
  interstitial_ = Interstitial::Idle;
  // Called after the state has become Idle, so the listener may call loadInterstitial() right
  // away; while Showing that call would be refused.
  call(interstitialListener_.onDismissed);
}

// ---------------------------------------------------------------------------

bool FakePlayServices::isUserResolvable(platform::PlayServicesCode code) const {
  // Only the code set by setResult() can be resolvable. Asking about a different code gives false,
  // and so does Success even when it was set as resolvable.
  return code != platform::PlayServicesCode::Success && code == code_ && userResolvable_;
}

void FakePlayServices::showErrorDialog(platform::PlayServicesCode code) {
  record(log_, "ad playservices dialog " + std::string(platform::playServicesCodeName(code)));
}

// ---------------------------------------------------------------------------

void FakeRating::setFailure(RatingCall call, std::string message) {
  if (message.empty()) {
    // Erasing keeps the map free of empty messages, so check() can treat the mere presence of an
    // entry as a failure.
    failures_.erase(call);
  } else {
    failures_[call] = std::move(message);
  }
}

void FakeRating::setFoundId(std::string id) {
  foundId_ = std::move(id);
  // A stored error takes precedence in findApplicationId(), so it has to go for the new identifier
  // to be reported. The later of this setter and setFindError() decides the answer.
  findError_.reset();
}

void FakeRating::setFindError(int code, std::string message) {
  findError_.emplace(code, std::move(message));
}

ServiceStatus FakeRating::check(RatingCall call) const {
  // Lack of support wins over a message scripted for the call. The calls that use this check run
  // it before changing or recording anything.
  if (!supported_) return ServiceStatus::failure("rating service not supported");
  if (auto it = failures_.find(call); it != failures_.end()) {
    return ServiceStatus::failure(it->second);
  }
  return ServiceStatus::success();
}

ServiceResult<platform::InstallerStore> FakeRating::installerStore() {
  if (auto status = check(RatingCall::InstallerStore); !status) {
    // The status is of another type than the result, so its message is carried over by hand.
    return ServiceResult<platform::InstallerStore>::failure(status.message);
  }
  return ServiceResult<platform::InstallerStore>::success(store_);
}

void FakeRating::setListener(platform::RatingListener listener) { listener_ = std::move(listener); }

ServiceStatus FakeRating::setApplicationId(const std::string& id,
                                           platform::RatingPlatform platform) {
  if (auto status = check(RatingCall::SetApplicationId); !status) return status;
  id_ = id;
  platform_ = platform;
  record(log_, "rate id " + id + " " + ratingPlatformName(platform));
  return ServiceStatus::success();
}

ServiceStatus FakeRating::findApplicationId() {
  if (auto status = check(RatingCall::FindApplicationId); !status) return status;
  record(log_, "rate find");
  if (findError_) {
    // The answer is copied now, so changing it before the pump does not affect a search already
    // made, while the listener is the one in place on delivery. An error arrives only this way;
    // the call itself still returns success.
    deliver([this, error = *findError_] { call(listener_.onIdError, error.first, error.second); });
  } else {
    // The identifier found is only reported, not stored: applicationId() changes only through
    // setApplicationId().
    deliver([this, id = foundId_] { call(listener_.onIdRetrieved, id); });
  }
  return ServiceStatus::success();
}

ServiceStatus FakeRating::setLaunchesUntilPrompt(int launches) {
  if (auto status = check(RatingCall::SetLaunchesUntilPrompt); !status) return status;
  // The number is recorded but not kept. Counting launches up to it never brings up a dialog here;
  // launches_ merely counts applicationLaunched() calls.
  record(log_, "rate launches " + std::to_string(launches));
  return ServiceStatus::success();
}

ServiceStatus FakeRating::setTimeBeforeReminding(int interval) {
  if (auto status = check(RatingCall::SetTimeBeforeReminding); !status) return status;
  record(log_, "rate remind " + std::to_string(interval));
  return ServiceStatus::success();
}

ServiceStatus FakeRating::applicationLaunched() {
  if (auto status = check(RatingCall::ApplicationLaunched); !status) return status;
  ++launches_;
  record(log_, "rate launched");
  return ServiceStatus::success();
}

ServiceStatus FakeRating::showRateDialog() {
  if (auto status = check(RatingCall::ShowRateDialog); !status) return status;
  record(log_, "rate dialog");
  return ServiceStatus::success();
}

// ---------------------------------------------------------------------------

ServiceStatus FakeShare::share(const platform::ShareRequest& request) {
  if (!supported_) return ServiceStatus::failure("share service not supported");
  lastShare_ = request;
  // The bar is written even when the link is empty, so a text "hi" alone gives "share hi|".
  record(log_, "share " + request.text + "|" + request.link);
  return ServiceStatus::success();
}

ServiceStatus FakeShare::mail(const platform::MailMessage& message) {
  if (!supported_) return ServiceStatus::failure("share service not supported");
  lastMail_ = message;
  record(log_, "mail " + message.to + " " + message.subject);
  return ServiceStatus::success();
}

// ---------------------------------------------------------------------------

void FakeFileLoader::loadText(const std::string& relativePath,
                              std::function<void(const platform::TextLoad&)> done) {
  platform::TextLoad result;
  const Resolved where = resolveInside(base_, relativePath);
  // Each branch only fills in `result`; the single deliver() at the end makes sure the callback is
  // called once, for failures too.
  if (where.status != platform::LoadStatus::Ok) {
    result.status = where.status;
    result.message = where.message;
  } else if (std::optional<std::string> tooLarge;
             auto bytes = readFile(where.path, format::AssetKind::Catalogue, tooLarge)) {
    // Removes a UTF-8 byte order mark, so that the text starts with its first real character.
    if (bytes->starts_with("\xEF\xBB\xBF")) bytes->erase(0, 3);
    result.text = std::move(*bytes);
  } else {
    // `tooLarge` was declared in the condition above and is still in scope here. It is set only
    // when size was the reason, which then goes into both the message and the log.
    result.status = platform::LoadStatus::IoError;
    result.message = "cannot read: " + relativePath + (tooLarge ? " (" + *tooLarge + ")" : "");
    if (tooLarge) record(log_, "devlog " + relativePath + " " + *tooLarge + "; not read");
  }
  // The closure owns the callback and the result, so both outlive this call when the notice waits
  // in the queue. It does not use `this`.
  deliver([done = std::move(done), result = std::move(result)] { call(done, result); });
}

void FakeImageLoader::addImage(const std::string& source,
                               std::shared_ptr<const platform::Bitmap> image) {
  images_[source] = std::move(image);
}

void FakeImageLoader::load(const std::string& source,
                           std::function<void(const platform::ImageLoad&)> done) {
  platform::ImageLoad result;
  // Registered pictures are found before any path check, so their names need not be valid paths or
  // exist on disk.
  if (auto it = images_.find(source); it != images_.end()) {
    result.image = it->second;
  } else {
    const Resolved where = resolveInside(base_, source);
    // Declared ahead of the chain because each condition fills one in for the branches after it.
    std::optional<std::string> bytes;
    std::optional<std::string> tooLarge;
    std::optional<std::pair<int, int>> size;
    if (where.status != platform::LoadStatus::Ok) {
      result.status = where.status;
      result.message = where.message;
    } else if (!(bytes = readFile(where.path, format::AssetKind::Picture, tooLarge))) {
      result.status = platform::LoadStatus::IoError;
      result.message = "cannot read: " + source + (tooLarge ? " (" + *tooLarge + ")" : "");
      if (tooLarge) record(log_, "devlog " + source + " " + *tooLarge + "; not read");
    } else if (!(size = pngSize(*bytes))) {
      result.status = platform::LoadStatus::IoError;
      result.message = "not a picture: " + source;
    } else if (decoder_) {
      // The decoder gets the resolved path and not the bytes already read, so it opens the file
      // itself.
      result.image = decoder_(where.path);
      if (!result.image) {
        result.status = platform::LoadStatus::IoError;
        result.message = "cannot decode: " + source;
      }
    } else {
      auto bitmap = std::make_shared<platform::Bitmap>();
      bitmap->width = size->first;
      bitmap->height = size->second;
      // One value for each pixel, so 320 by 200 gives 64,000. Casting the width first makes the
      // multiplication run in size_t.
      bitmap->pixels.assign(static_cast<std::size_t>(size->first) * size->second, 0xFFD0D0D0);
      result.image = std::move(bitmap);
    }
  }
  deliver([done = std::move(done), result = std::move(result)] { call(done, result); });
}

// ---------------------------------------------------------------------------

platform::ServiceResult<std::string> FakeStateStore::read(std::size_t maxBytes) {
  if (!text_) return platform::ServiceResult<std::string>::failure("nothing stored");
  // The limit counts bytes, not characters, and is inclusive: a text of exactly maxBytes is
  // returned. A longer one is refused whole rather than cut.
  if (text_->size() > maxBytes)
    return platform::ServiceResult<std::string>::failure("longer than " + std::to_string(maxBytes) +
                                                         " bytes");
  return platform::ServiceResult<std::string>::success(*text_);
}

ServiceStatus FakeStateStore::write(const std::string& text) {
  // A failed write leaves the earlier text in place, so a later read still finds it.
  if (!writeError_.empty()) return ServiceStatus::failure(writeError_);
  text_ = text;
  record(log_, name_ + " write " + text);
  return ServiceStatus::success();
}

// queue_ is declared before the fakes that take its address, so it is constructed first and
// destroyed last. Notices still waiting at destruction are dropped without being run.
FakePlatform::FakePlatform(EventLog* log, const std::filesystem::path& installDir)
    : nativeCore_(log),
      keepAwake_(log),
      browser_(log),
      ads_(log, &queue_),
      playServices_(log),
      rating_(log, &queue_),
      share_(log),
      files_(installDir, &queue_, log),
      images_(installDir, &queue_, log),
      state_(log),
      progress_(log, "progress") {
  // The table holds plain pointers to this object's own members, so it is valid only as long as
  // the object lives, and a copy would point into the original.
  platform::Services& s = services_;
  s.nativeCore = &nativeCore_;
  s.state = &state_;
  s.progress = &progress_;
  s.calendar = &calendar_;
  s.keepAwake = &keepAwake_;
  s.network = &network_;
  s.identity = &identity_;
  s.browser = &browser_;
  s.ads = &ads_;
  s.playServices = &playServices_;
  s.rating = &rating_;
  s.share = &share_;
  s.files = &files_;
  s.images = &images_;
}

}  // namespace vostrel::fakes
