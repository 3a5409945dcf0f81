// The advertising manager: loads the banner and the full-screen advert
// through the platform's advertising service and shows the full-screen one
// when the advert pacing asks for it. Every failure is a line in the status
// console, never a message to the user.
#pragma once

#include <string>

namespace vostrel::app {

class Brimlet;

class AdManager {
 public:
  explicit AdManager(Brimlet& root);
  void showInterstitial();
  void traceText(const std::string& line);

 private:
  void loadInterstitial();
  Brimlet& root_;
  bool ready_ = false;
};

}  // namespace vostrel::app
