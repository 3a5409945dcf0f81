/*
 * Frame 1 scripts wire up the clips of the support page by attaching tap or click listeners. In
 * the form, a radio choice updates strDonate, which submitting later puts into the request
 * variables. A link clip asks its subclass for the address only when its control is used. Both
 * ways out to the browser are handed to ParentGate::guard as callbacks.
 */
#include "clips/support_clips.h"

#include "constants.h"
#include "named_children.h"
#include "ui/parent_gate.h"
#include "ui/radio_button.h"
#include "vostrel/platform/services.h"

namespace vostrel::app {

using runtime::Event;
namespace ev = runtime::events;

// ---- donation form

mcPaypal::mcPaypal() = default;
// Defined here because unique_ptr needs the complete RadioGroup type to delete it.
mcPaypal::~mcPaypal() = default;

void mcPaypal::onConstruct() {
  requireChildren(*this, kChildren);
  addFrameScript(1, [this] { frame1(); });
}

void mcPaypal::frame1() {
  stop();
  strDonate = DEFAULT_AMOUNT;
  group_ = std::make_unique<RadioGroup>("colorGrp");
  for (int i = 1; i <= 6; ++i)
    group_->addRadioButton(child<RadioButton>("rb" + std::to_string(i)), this);
  group_->onClick = [this](RadioGroup&) { clickHandler(); };
  if (auto* submit = getChildByName("submit"))
    submit->on(
        ev::kClick, [this](Event&) { submitHandler(); }, this);
  if (auto* close = getChildByName("btnClose"))
    close->on(
        ev::kTap, [this](Event&) { closeHandler(); }, this);
}

void mcPaypal::clickHandler() {
  // With nothing selected strDonate keeps its last value, which is DEFAULT_AMOUNT after frame 1.
  if (RadioButton* chosen = group_ ? group_->selection() : nullptr) strDonate = chosen->value();
}

std::vector<runtime::QueryVariable> mcPaypal::requestVariables(const std::string& amount) {
  return {{"cmd", "_s-xclick"},
          {"hosted_button_id", HOSTED_BUTTON_ID},
          {"on0", "Donate amount"},
          {"os0", amount},
          {"currency_code", CURRENCY}};
}

void mcPaypal::submitHandler() {
  // The amount is read when the callback runs, not when submit is clicked. Without a browser
  // service the form stays visible.
  ParentGate::guard(this, [this] {
    platform::Browser* browser = runtime()->services().browser;
    if (!browser) return;
    // The browser encodes the values: the amounts hold a space.
    auto status = browser->openRequest(PAYPAL_URL, platform::HttpMethod::Get,
                                       requestVariables(strDonate), "_top");
    if (!status) return;  // the form stays up
    setVisible(false);
  });
}

void mcPaypal::closeHandler() { setVisible(false); }

// ---- bank details

void mcBankDetails::onConstruct() {
  addFrameScript(1, [this] {
    stop();
    runtime()->setSingleTouch(true);
    on(
        ev::kTap, [this](Event&) { closeHandler(); }, this);
  });
}

void mcBankDetails::closeHandler() { setVisible(false); }

// ---- links

void LinkClip::onConstruct() {
  requireChildren(*this, {control()});
  addFrameScript(1, [this] {
    stop();
    if (auto* c = getChildByName(control()))
      c->on(
          input(), [this](Event&) { open(); }, this);
    // Runs last, so a subclass can adjust the finished clip, as kelvoApps does by hiding itself.
    armed();
  });
}

std::string LinkClip::platform() const {
  auto* identity = runtime()->services().identity;
  return identity ? identity->name() : std::string();
}

void LinkClip::open() {
  ParentGate::guard(this, [this] {
    // The result is dropped: unlike the form, a link clip looks the same whether or not the page
    // opened.
    if (auto* browser = runtime()->services().browser) (void)browser->open(link(), "_blank");
  });
}

std::string mcYouTube::link() const { return Constants::strYouTube; }

std::string islamicApps::link() const {
  // Every platform name other than Android's gets the iOS address.
  return platform() == platform::kPlatformAndroid ? Constants::strMoreApps
                                                  : Constants::strMoreApps_IOS;
}

std::string kelvoApps::link() const { return Constants::strMoreApps2; }

void kelvoApps::armed() {
  if (platform() == platform::kPlatformIos) setVisible(false);
}

std::string mcDownloadPart2HindiVostrel::link() const { return Constants::APP_DOWNLOAD_URL; }

}  // namespace vostrel::app
