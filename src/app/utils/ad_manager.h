// The advertising manager: one banner over the app and one full-screen advert
// (interstitial) kept loaded for the advert pacing of the root. It shows
// nothing of its own: every outcome is one line on the root's status console.
#pragma once

#include <cstddef>
#include <string>

#include "vostrel/platform/services.h"

namespace vostrel::app {

class Brimlet;

class AdManager {
 public:
  enum class Advert { Banner, Interstitial };

  // Runs the whole set-up; the root makes exactly one, in its constructor.
  explicit AdManager(Brimlet& root);

  // Shows the interstitial when it has loaded.
  static void showInterstitialBanner();
  // The root's name for the call above.
  void showInterstitial() { showInterstitialBanner(); }
  // Appends `text` and a line break to the root's status console, which
  // keeps only its last lines, at most kConsoleLimit bytes: a child may
  // leave the app open all day, and each advert event adds a line.
  static void traceText(const std::string& text);
  static constexpr std::size_t kConsoleLimit = 4096;

  // The unit identifier of an advert: the live units of the settings, or
  // the network's published sample units when not live. Only the exact name
  // "Android" selects the Android unit.
  static std::string unitId(Advert advert, bool live, const std::string& platform);

  // Whether set-up reached the banner step, and the interstitial step.
  static bool hasInterstitial() { return interstitial; }

 private:
  static platform::AdService* service();
  static std::string platformName();

  void bannnerAds();
  void interstitialAds();
  void initInterstitialAd();

  static void errorHandler(const std::string& text);
  static void loadedBannerHandler();
  static void errorBannerHandler(const platform::AdError& error);
  static void openedBannerHandler();
  static void loadedInterstitialHandler();
  static void errorInterstitialHandler(const platform::AdError& error);
  static void dismissedInterstitialHandler();
  static void failedToShowHandler(const platform::AdError& error);

  // The banner view and the interstitial live in the advertising service;
  // these say whether they have been made.
  static inline bool adView = false;
  static inline bool interstitial = false;
};

}  // namespace vostrel::app
