// Build-time settings and the names of the app's own events. Nothing changes
// them at run time and nothing is stored between runs.
//
// The values come from the publisher's settings file (content/settings.json),
// checked and compiled in by tools/settings.py; change them there.
#pragma once

#include <string>

#include "settings_values.h"

namespace vostrel::app {

struct Constants {
  // The stage, in units; every screen is laid out on it.
  static constexpr double STAGE_WIDTH = 750;
  static constexpr double STAGE_HEIGHT = 1334;

  // true: the advert units below; false: the advertising service's sample units.
  static inline bool isLive = settings::isLive;
  // true: the banner sits at the top of the screen; false: at the bottom.
  static inline bool isTopAlign = settings::isTopAlign;
  // true: the support page hides its two donation buttons.
  static inline bool isGooglePlayStore = settings::isGooglePlayStore;

  // The children's profile: adverts requested as child-directed and rated for
  // all ages, sparse interstitials, no rating prompt, and an adult check before
  // anything that leaves the app.
  static inline bool familyMode = settings::familyMode;
  // true: items play their bundled voices without asking for a network.
  static inline bool playOffline = settings::playOffline;
  // true: the last page read and the loop switch are remembered between runs.
  static inline bool resume = settings::resume;

  // Advert units, "ca-app-pub-" + 16 digits + "/" + 10 digits.
  static inline const std::string bannerIDAndroid{settings::bannerAndroid};
  static inline const std::string bannerIDiOS{settings::bannerIos};
  static inline const std::string InterstitialIDAndroid{settings::interstitialAndroid};
  static inline const std::string InterstitialIDiOS{settings::interstitialIos};

  // Store identity.
  static inline const std::string ANDROID_ID{settings::androidId};
  static inline const std::string APPID{settings::iosId};

  // Texts shown or sent.
  static inline const std::string strAppName{settings::appName};
  static inline const std::string strDescription{settings::description};
  // The whole share text on each platform, naming that platform's store.
  static inline const std::string strShareTextAndroid{settings::shareTextAndroid};
  static inline const std::string strShareTextIOS{settings::shareTextIos};
  static inline const std::string strMailSubjectAndroid{settings::mailSubjectAndroid};
  static inline const std::string strMailBodyAndroid{settings::mailBodyAndroid};
  static inline const std::string strMailSubjectIOS{settings::mailSubjectIos};
  static inline const std::string strMailBodyIOS{settings::mailBodyIos};

  // Addresses.
  static inline const std::string strEmail{settings::email};
  static inline const std::string strApplicationURL{settings::appUrlAndroid};
  static inline const std::string strApplicationURL_IOS{settings::appUrlIos};
  static inline const std::string FB_APPS_URL{settings::socialAndroid};
  static inline const std::string FB_APPS_URL_IOS{settings::socialIos};
  static inline const std::string strYouTube{settings::videoChannel};
  static inline const std::string strMoreApps{settings::developerAndroid};
  static inline const std::string strMoreApps_IOS{settings::developerIos};
  static inline const std::string strMoreApps2{settings::moreApps2};
  static inline const std::string APP_DOWNLOAD_URL{settings::appDownload};

  // How many values of this build are still invented placeholders.
  static constexpr int placeholderCount = settings::placeholderCount;

  // How many times a tapped item or row is read while the loop switch is on,
  // until the parents choose otherwise: 0 until stopped, or 3 or 5.
  static constexpr int READ_REPEATS = settings::readRepeats;

  // Practice: a spoken praise and a star burst when a child succeeds.
  static inline bool practicePraise = settings::practicePraise;
  // Practice: the game and the boards say what to do when they appear.
  static inline bool practiceInstructions = settings::practiceInstructions;

  // Events: bubbling, cancelable, no data.
  static inline const std::string GO_TO_CREDITS = "GO_TO_CREDITS";
  static inline const std::string SPIN_FRONT = "SPIN_FRONT";
  static inline const std::string HIDE_DIM = "HIDE_DIM";
  static inline const std::string CARD_FADE_OUT = "CARD_FADE_OUT";
};

}  // namespace vostrel::app
