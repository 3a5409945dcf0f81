#include "ui/credits_screen.h"

#include "brimlet.h"
#include "constants.h"
#include "named_children.h"
#include "ui/parent_gate.h"
#include "utils/rate_application.h"
#include "utils/share_coding.h"
#include "vostrel/platform/services.h"

namespace vostrel::app {

using runtime::Event;
namespace ev = runtime::events;

void CreditsScreen::onConstruct() {
  requireChildren(*this, kChildren);
  // Transparent until shown, so that the first-frame picture is of the app
  // beneath and not of this screen.
  setAlpha(0);
  if (auto* mail = getChildByName("btnMail"))
    mail->on(
        ev::kClick, [this](Event&) { mailHandler(); }, this);
  for (const char* name : {"mcHead", "pic1", "pic2", "nameCredit", "mcBg"})
    if (auto* closer = getChildByName(name))
      closer->on(
          ev::kClick, [this](Event&) { closeHandler(); }, this);
  addFrameScript(1, [this] { frame1(); });
}

void CreditsScreen::frame1() {
  stop();
  runtime::Runtime& rt = *runtime();
  // Where the platform has no rating service (a browser, the desktop) the
  // control is hidden rather than left to do nothing.
  if (auto* rate = getChildByName("btnRateUs")) {
    platform::RatingService* rating = rt.services().rating;
    rate->setVisible(rating && rating->isSupported());
  }
  rootClip = Brimlet::getInstance();
  if (auto* snap = rt.snapshotter()) {
    // The whole stage: the root fills it untransformed from (0, 0).
    myBitmapData =
        snap->snapshot(rt.drawList(), kSnapshotWidth, kSnapshotHeight, kSnapshotBackground);
  }
  if (!myBitmapData) {
    // No way to draw on this host: share a plain white picture.
    auto blank = std::make_shared<runtime::Bitmap>();
    blank->width = kSnapshotWidth;
    blank->height = kSnapshotHeight;
    blank->pixels.assign(static_cast<size_t>(kSnapshotWidth) * kSnapshotHeight,
                         0xFF000000u | kSnapshotBackground);
    myBitmapData = std::move(blank);
  }
  rt.setTimeout(this, kArmDelayMs, [this] { addListeners(); });
}

void CreditsScreen::showHandler() {
  runtime()->tweenFromTo(this, runtime::TweenProp::Alpha, 0, 1, kFadeMs, runtime::Ease::ElasticIn);
}

// Cancelling the tweens also ends a fade-in that showHandler still has running, which would
// otherwise pull the same alpha back towards 1.
void CreditsScreen::closeHandler() {
  if (removed_) return;
  // A further close while fading out starts the fade again.
  runtime()->cancelTweensOf(this);
  runtime()->tween(this, {{runtime::TweenProp::Alpha, 0}}, kFadeMs, runtime::Ease::ElasticIn,
                   [this] { removeOnce(); });
}

void CreditsScreen::removeOnce() {
  if (removed_) return;
  removed_ = true;
  // The shared entry is cleared only while it still points to this screen, so another screen's
  // entry is kept.
  auto open = Brimlet::creditWindow.lock();
  if (open.get() == this) Brimlet::creditWindow.reset();
  destroy();
}

void CreditsScreen::addListeners() {
  if (auto* debug = getChildByName("txtDebug")) debug->setVisible(false);
  auto arm = [this](const char* name, void (CreditsScreen::*handler)()) {
    if (auto* b = getChildByName(name))
      b->on(
          ev::kTap, [this, handler](Event&) { (this->*handler)(); }, this);
  };
  arm("btnShareToFriends", &CreditsScreen::shareGenericMessageWithImage);
  arm("btnRateUs", &CreditsScreen::rateUsHandler);
  arm("btnSendFeedback", &CreditsScreen::sendFeedbackHandler);
  arm("btnOurWork", &CreditsScreen::ourWorkHandler);
  // Set even when a named button was absent and skipped: it marks that this step has run.
  armed_ = true;
}

// Each action leaves the app, so the children's profile asks an adult first.

void CreditsScreen::rateUsHandler() {
  ParentGate::guard(this, [] { RateApplication::showRateUs(); });
}

void CreditsScreen::sendFeedbackHandler() {
  ParentGate::guard(this, [] {
    std::string platform = ShareCoding::platform();
    ShareCoding::showEmailComposer(ShareCoding::mailSubject(platform),
                                   ShareCoding::mailBody(platform));
  });
}

void CreditsScreen::ourWorkHandler() {
  ParentGate::guard(this, [this] {
    const platform::Services& s = runtime()->services();
    // With no identity service the platform counts as not iOS, and FB_APPS_URL is opened.
    bool ios = s.identity && s.identity->name() == platform::kPlatformIos;
    if (s.browser)
      (void)s.browser->open(ios ? Constants::FB_APPS_URL_IOS : Constants::FB_APPS_URL, "_blank");
  });
}

// The picture is read when the action runs, not at the tap. Passing this as origin matters because
// the lambda holds a bare pointer: the gate drops the action if the screen is destroyed while the
// check is open.
void CreditsScreen::shareGenericMessageWithImage() {
  ParentGate::guard(this, [this] { ShareCoding::shareGenericMessageWithImage(myBitmapData); });
}

void CreditsScreen::mailHandler() {
  ParentGate::guard(this, [this] {
    if (auto* browser = runtime()->services().browser)
      (void)browser->open("mailto:" + Constants::strEmail, "_blank");
  });
}

}  // namespace vostrel::app
