/*
 * Prepares one full-screen advert through the platform's service, shows it on request and loads
 * the next when it is dismissed. The constructor checks support, sets the listener, creates the
 * unit and starts the first load, in that order. If a step before that fails, ready_ stays false
 * and both loading and showing do nothing.
 */
#include "utils/AdManager.h"

#include "Brimlet.h"
#include "Constants.h"

namespace vostrel::app {

namespace {
const std::string kSampleInterstitial = "ca-app-pub-3940256099942544/1033173712";
}

AdManager::AdManager(Brimlet& root) : root_(root) {
  runtime::Runtime* rt = root_.runtime();
  auto* ads = rt ? rt->services().ads : nullptr;
  if (!ads || !ads->isSupported()) {
    traceText("AdMob not supported on this platform");
    return;
  }
  if (!ads->supportsNetwork(runtime::AdNetwork::AdMob) || !ads->setUp(runtime::AdNetwork::AdMob)) {
    traceText("AdMob network not supported");
    return;
  }
  (void)ads->initialise({});
  // The callbacks hold this manager by bare pointer, so it must outlive their use. They are set
  // before the first load so that its outcome is reported.
  runtime::InterstitialListener l;
  l.onLoaded = [this] { traceText("interstitial loaded"); };
  l.onFailedToLoad = [this](const runtime::AdError& e) {
    traceText("interstitial failed to load: " + std::to_string(e.code));
  };
  l.onDismissed = [this] { loadInterstitial(); };
  l.onFailedToShow = [this](const runtime::AdError& e) {
    traceText("interstitial failed to show: " + std::to_string(e.code));
  };
  ads->setInterstitialListener(std::move(l));
  // A missing identity service counts as Android. The platform matters only when isLive is true,
  // as the sample unit is used on both.
  bool android = !rt->services().identity || rt->services().identity->name() != "iOS";
  std::string unit = !Constants::isLive ? kSampleInterstitial
                     : android          ? Constants::InterstitialIDAndroid
                                        : Constants::InterstitialIDiOS;
  ready_ = ads->supportsInterstitials() && ads->createInterstitial(unit).ok;
  loadInterstitial();
}

void AdManager::loadInterstitial() {
  runtime::Runtime* rt = root_.runtime();
  auto* ads = rt ? rt->services().ads : nullptr;
  if (ready_ && ads) (void)ads->loadInterstitial();
}

void AdManager::showInterstitial() {
  runtime::Runtime* rt = root_.runtime();
  auto* ads = rt ? rt->services().ads : nullptr;
  if (!ready_ || !ads) return;
  auto loaded = ads->isInterstitialLoaded();
  // The query itself can fail, so ok() is tested before the value is read. An advert that is not
  // loaded yet is skipped, not waited for.
  if (loaded.ok() && *loaded.value) {
    auto st = ads->showInterstitial();
    if (!st) traceText("interstitial not shown: " + st.message);
  }
}

void AdManager::traceText(const std::string& line) {
  runtime::Runtime* rt = root_.runtime();
  if (!rt) return;
  rt->log().add("status " + line);
  // The log gets the line even when there is no txtStatus. In the field the first line stands
  // alone and later ones follow a line break.
  if (auto* status = root_.child<runtime::TextField>("txtStatus"))
    status->setText(status->text().empty() ? line : status->text() + "\n" + line);
}

}  // namespace vostrel::app
