// The credits screen: an overlay over the whole app with the credits and five
// actions (share with a picture of the screen, rate, feedback, the maker's
// social page, a mail link). The root opens one at a time; the screen fades
// in, arms its tap buttons 200 ms after its first frame, and removes itself
// once after fading out.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

class CreditsScreen : public runtime::MovieClip {
 public:
  static inline const std::vector<std::string> kChildren = {
      "btnMail",    "btnShareToFriends", "btnRateUs", "btnSendFeedback",
      "btnOurWork", "txtDebug",          "mcHead",    "pic1",
      "pic2",       "nameCredit",        "mcBg"};
  static constexpr double kFadeMs = 500;
  static constexpr double kArmDelayMs = 200;
  static constexpr int kSnapshotWidth = 750;
  static constexpr int kSnapshotHeight = 1334;
  static constexpr std::uint32_t kSnapshotBackground = 0xFFFFFF;

  void onConstruct() override;

  void showHandler();
  void closeHandler();
  void addListeners();

  void rateUsHandler();
  void sendFeedbackHandler();
  void ourWorkHandler();
  void shareGenericMessageWithImage();
  void mailHandler();

  runtime::DisplayObject* rootClip = nullptr;
  std::shared_ptr<const runtime::Bitmap> myBitmapData;
  bool armed() const { return armed_; }

 private:
  void frame1();
  void removeOnce();
  bool armed_ = false;
  bool removed_ = false;
};

}  // namespace vostrel::app
