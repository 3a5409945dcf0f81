// Build-time settings and the names of the app's own events. Nothing changes
// them at run time and nothing is stored between runs.
//
// Values marked OPERATOR belong to whoever publishes the app: their own
// advertising account, store listings, pages and contact address. The values
// here are invented placeholders of the right form, to be filled in.
#pragma once

#include <string>

namespace vostrel::app {

struct Constants {
  // The stage, in units; every screen is laid out on it.
  static constexpr double STAGE_WIDTH = 750;
  static constexpr double STAGE_HEIGHT = 1334;

  // true: the advert units below; false: the advertising service's sample units.
  static inline bool isLive = true;
  // true: the banner sits at the top of the screen; false: at the bottom.
  static inline bool isTopAlign = true;
  // true: the support page hides its two donation buttons.
  static inline bool isGooglePlayStore = true;

  // Advert units, "ca-app-pub-" + 16 digits + "/" + 10 digits. OPERATOR.
  static inline const std::string bannerIDAndroid = "ca-app-pub-0000000000000000/1000000001";
  static inline const std::string bannerIDiOS = "ca-app-pub-0000000000000000/1000000002";
  static inline const std::string InterstitialIDAndroid = "ca-app-pub-0000000000000000/1000000003";
  static inline const std::string InterstitialIDiOS = "ca-app-pub-0000000000000000/1000000004";

  // Store identity. OPERATOR.
  static inline const std::string ANDROID_ID = "com.example.vostrel.arabic1";
  static inline const std::string APPID = "";

  // Texts shown or sent.
  static inline const std::string strAppName = "Basic Vostrel in Arabic Part 1";
  static inline const std::string strDescription =
      "Learn Quran Online with Tajweed with Arabic Explanation by Arab Quran Teacher."
      "Get it at ";

  // Addresses. OPERATOR.
  static inline const std::string strEmail = "contact@example.com";
  static inline const std::string strApplicationURL =
      "https://play.google.com/store/apps/details?id=com.example.vostrel.arabic1";
  static inline const std::string strApplicationURL_IOS = "https://apps.apple.com/app/" + APPID;
  static inline const std::string FB_APPS_URL = "https://www.facebook.com/example.vostrel";
  static inline const std::string FB_APPS_URL_IOS = "https://www.facebook.com/example.vostrel.ios";
  static inline const std::string strYouTube =
      "https://www.youtube.com/channel/"
      "UC0000000000000000000000?view_as=subscriber&sub_confirmation=1";
  static inline const std::string strMoreApps =
      "https://play.google.com/store/apps/developer?id=Example+Vostrel";
  static inline const std::string strMoreApps_IOS = "https://apps.apple.com/developer/id0000000000";
  static inline const std::string strMoreApps2 = "https://goo.gl/example0";
  static inline const std::string APP_DOWNLOAD_URL =
      "https://play.google.com/store/apps/details?id=com.example.vostrel.arabic2";

  // Events: bubbling, cancelable, no data.
  static inline const std::string GO_TO_CREDITS = "GO_TO_CREDITS";
  static inline const std::string SPIN_FRONT = "SPIN_FRONT";
  static inline const std::string HIDE_DIM = "HIDE_DIM";
  static inline const std::string CARD_FADE_OUT = "CARD_FADE_OUT";
};

}  // namespace vostrel::app
