/*
 * Takes adverts from set-up to display, with the advertising service holding the adverts
 * themselves. The constructor works through its checks in order, then asks for the banner and,
 * where supported, the interstitial; what happens next arrives through the static handlers
 * registered with the service. A loaded banner is shown at once, while a loaded interstitial waits
 * for showInterstitialBanner, and its dismissal requests the next. The two static flags record
 * what was created, and each outcome that is reported goes through traceText.
 */
#include "utils/ad_manager.h"

#include "brimlet.h"
#include "constants.h"

namespace vostrel::app {

using platform::AdError;
using platform::AdNetwork;

namespace {
// The advert network's published sample units, for test builds.
const char* const kSampleBannerAndroid = "ca-app-pub-3940256099942544/6300978111";
const char* const kSampleBannerIos = "ca-app-pub-3940256099942544/2934735716";
const char* const kSampleInterstitialAndroid = "ca-app-pub-3940256099942544/1033173712";
const char* const kSampleInterstitialIos = "ca-app-pub-3940256099942544/4411468910";
// The network's content rating for all ages.
const char* const kAllAgesRating = "G";

runtime::Runtime* runtimeOfRoot() {
  Brimlet* root = Brimlet::getInstance();
  return root ? root->runtime() : nullptr;
}

// The last lines of `text` that fit in `limit` bytes, cut at a line's
// start; a last line longer than the limit keeps its end, cut at a
// character's start.
std::string lastLines(const std::string& text, std::size_t limit) {
  // Past this line the text is longer than the limit, so start is at least 1 and text[start - 1]
  // exists.
  if (text.size() <= limit) return text;
  std::size_t start = text.size() - limit;
  // A cut just after a line break already begins a line. Otherwise the partial line is dropped:
  // "ab\ncd\nef\n" with limit 5 starts at index 4, inside "cd", finds the break at 5 and returns
  // "ef\n".
  if (text[start - 1] != '\n') {
    std::size_t lineEnd = text.find('\n', start);
    // A break that is the text's final byte does not count, since cutting after it would leave
    // nothing.
    if (lineEnd != std::string::npos && lineEnd + 1 < text.size()) {
      start = lineEnd + 1;
    } else {
      // UTF-8 continuation bytes have the form 10xxxxxx; skipping them keeps the result from
      // starting in the middle of a character.
      while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        ++start;
    }
  }
  return text.substr(start);
}

void setTitlesVisible(bool visible) {
  if (Brimlet* root = Brimlet::getInstance())
    if (auto* titles = root->getChildByName("mcTitles")) titles->setVisible(visible);
}
}  // namespace

// Looked up afresh on each call, so the static handlers need no stored pointer; null without a
// root, a runtime or an advertising service.
platform::AdService* AdManager::service() {
  runtime::Runtime* rt = runtimeOfRoot();
  return rt ? rt->services().ads : nullptr;
}

std::string AdManager::platformName() {
  runtime::Runtime* rt = runtimeOfRoot();
  auto* identity = rt ? rt->services().identity : nullptr;
  return identity ? identity->name() : std::string();
}

// An empty platform name, which platformName gives when there is no identity service, selects the
// iOS units.
std::string AdManager::unitId(Advert advert, bool live, const std::string& platform) {
  bool android = platform == platform::kPlatformAndroid;
  if (advert == Advert::Banner) {
    if (live) return android ? Constants::bannerIDAndroid : Constants::bannerIDiOS;
    return android ? kSampleBannerAndroid : kSampleBannerIos;
  }
  if (live) return android ? Constants::InterstitialIDAndroid : Constants::InterstitialIDiOS;
  return android ? kSampleInterstitialAndroid : kSampleInterstitialIos;
}

AdManager::AdManager(Brimlet&) {
  // The flags are static and outlive any one manager, so they are cleared first; each early return
  // below then leaves both false.
  adView = false;
  interstitial = false;
  platform::AdService* ads = service();
  // A device without an advertising service shows no adverts, and says so.
  if (!ads || !ads->isSupported()) {
    traceText("Adverts not supported");
    return;
  }
  // Missing play services are offered the platform's fix where it has one;
  // the adverts are tried either way.
  runtime::Runtime* rt = runtimeOfRoot();
  // rt needs no check here: a non-null ads can only have come from a runtime.
  if (auto* play = rt->services().playServices) {
    platform::PlayServicesCode code = play->availability();
    if (code != platform::PlayServicesCode::Success) {
      if (play->isUserResolvable(code))
        play->showErrorDialog(code);
      else
        traceText("Google Play Services aren't available on this device");
    }
  }
  if (!ads->supportsNetwork(AdNetwork::AdMob)) {
    traceText("No platform supported on the current device");
    return;
  }
  // Adverts load without waiting for the initialisation to finish.
  if (auto status = ads->setUp(AdNetwork::AdMob); !status) {
    errorHandler(status.message);
    return;
  }
  // Registered before the first request, so that errors the service raises later reach the console
  // too.
  ads->setErrorHandler([](const std::string& text) { errorHandler(text); });
  // For children every request must be tagged, before the first one goes out;
  // a service that cannot tag them shows no adverts at all.
  if (Constants::familyMode) {
    if (auto status = ads->setRequestOptions({true, kAllAgesRating}); !status) {
      traceText("Adverts off: requests cannot be tagged as child-directed: " + status.message);
      return;
    }
  }
  // Unlike a failed set-up, a failed initialisation is only reported, and the adverts are still
  // requested.
  if (auto status = ads->initialise({}); !status) errorHandler(status.message);
  bannnerAds();
  if (ads->supportsInterstitials()) interstitialAds();
  // The status console's last line tells that both kinds were asked for.
  traceText("all 3 banners code");
}

// Uses the service unchecked, so it may run only after the constructor's checks have passed; the
// same holds for interstitialAds and initInterstitialAd.
void AdManager::bannnerAds() {
  platform::AdService* ads = service();
  platform::BannerOptions options;
  options.unitId = unitId(Advert::Banner, Constants::isLive, platformName());
  options.size = platform::BannerSize::Adaptive;
  options.vertical =
      Constants::isTopAlign ? platform::BannerVertical::Top : platform::BannerVertical::Bottom;
  options.horizontal = platform::BannerHorizontal::Centre;
  // The listener is in place before the banner is created and loaded, so no early result is
  // missed. Its lambdas capture nothing and call static handlers, so they do not depend on this
  // object's lifetime.
  platform::BannerListener listener;
  listener.onLoaded = [] { loadedBannerHandler(); };
  listener.onFailedToLoad = [](const AdError& e) { errorBannerHandler(e); };
  listener.onOpened = [] { openedBannerHandler(); };
  ads->setBannerListener(std::move(listener));
  if (auto status = ads->createBanner(options); !status) {
    errorHandler(status.message);
    return;
  }
  // Set on creation, not on loading: the flag stays true even if the load fails.
  adView = true;
  if (auto status = ads->loadBanner(); !status) errorHandler(status.message);
}

void AdManager::interstitialAds() {
  platform::AdService* ads = service();
  platform::InterstitialListener listener;
  listener.onLoaded = [] { loadedInterstitialHandler(); };
  listener.onFailedToLoad = [](const AdError& e) { errorInterstitialHandler(e); };
  listener.onDismissed = [] { dismissedInterstitialHandler(); };
  listener.onFailedToShow = [](const AdError& e) { failedToShowHandler(e); };
  ads->setInterstitialListener(std::move(listener));
  initInterstitialAd();
  // The flag carries the result of initInterstitialAd; when creation failed, the error is already
  // reported and there is nothing to load.
  if (!interstitial) return;
  if (auto status = ads->loadInterstitial(); !status) errorHandler(status.message);
}

void AdManager::initInterstitialAd() {
  platform::AdService* ads = service();
  std::string unit = unitId(Advert::Interstitial, Constants::isLive, platformName());
  if (auto status = ads->createInterstitial(unit); !status) {
    errorHandler(status.message);
    return;
  }
  interstitial = true;
}

void AdManager::showInterstitialBanner() {
  platform::AdService* ads = service();
  if (!ads || !ads->isSupported()) return;
  if (!interstitial) {
    traceText("showInterstitialBanner:there is no interstitial");
    return;
  }
  // Three outcomes: the query itself fails and its message is traced, the answer is false and the
  // call ends silently, or it is true and the advert is shown.
  auto loaded = ads->isInterstitialLoaded();
  if (!loaded) {
    traceText("showInterstitialBanner:" + loaded.message);
    return;
  }
  if (!*loaded.value) return;  // not loaded yet: nothing to show, nothing to say
  if (auto status = ads->showInterstitial(); !status)
    traceText("showInterstitialBanner:" + status.message);
}

// The log entry is written even when the root has no txtStatus field. A non-null runtime implies a
// non-null root, so root is used without a check.
void AdManager::traceText(const std::string& text) {
  Brimlet* root = Brimlet::getInstance();
  runtime::Runtime* rt = runtimeOfRoot();
  if (!rt) return;
  rt->log().add("status " + text);
  // The limit applies after the new line is appended, so the oldest lines give way first. With
  // 4090 bytes shown and 20 added, at least the first 14 go, and the cut then moves on to the next
  // line start.
  if (auto* status = root->child<runtime::TextField>("txtStatus"))
    status->setText(lastLines(status->text() + text + "\n", kConsoleLimit));
}

void AdManager::errorHandler(const std::string& text) { traceText("errorHandler:" + text); }

// The banner becomes visible only here, once its content has arrived.
void AdManager::loadedBannerHandler() {
  if (auto* ads = service()) (void)ads->showBanner();
}

// Makes the titles visible again in case openedBannerHandler had hidden them.
void AdManager::errorBannerHandler(const AdError& error) {
  traceText("errorBannerHandler:" + std::to_string(error.code) + "," + error.message);
  setTitlesVisible(true);
}

void AdManager::openedBannerHandler() { setTitlesVisible(false); }

void AdManager::loadedInterstitialHandler() {
  traceText("interstitial loaded and ready to be displayed.");
}

void AdManager::errorInterstitialHandler(const AdError& error) {
  traceText("errorInterstitialHandler" + std::to_string(error.code) + "," + error.message);
}

void AdManager::dismissedInterstitialHandler() {
  traceText("Control has returned to your application,dismissedInterstitialHandler.");
  // Requests the next interstitial straight away, so that one can be ready by the next
  // showInterstitialBanner.
  if (auto* ads = service())
    if (auto status = ads->loadInterstitial(); !status) errorHandler(status.message);
}

void AdManager::failedToShowHandler(const AdError& error) {
  traceText("showInterstitialBanner:" + std::to_string(error.code) + "," + error.message);
}

}  // namespace vostrel::app
