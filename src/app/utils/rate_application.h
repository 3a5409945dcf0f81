// The rating prompt: configures the platform's app-rating service once per
// launch (which app, after how many launches, how long to wait when the user
// asks to be reminded) and counts the launch. Failures go to the developer
// log only.
#pragma once

#include <string>

namespace vostrel::app {

class Brimlet;

class RateApplication {
 public:
  static constexpr int kLaunchesUntilPrompt = 5;
  static constexpr int kTimeBeforeReminding = 7;

  explicit RateApplication(Brimlet& root);

  // Opens the rating dialog now, when the service is there.
  static void showRateUs();

  std::string APPID;
  std::string ANDROID_ID;
};

}  // namespace vostrel::app
