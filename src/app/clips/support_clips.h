// The clips of the support page: the donation form, the bank details and the
// four links to the maker's pages outside the app.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "settings_values.h"
#include "vostrel/runtime/runtime.h"
#include "vostrel/runtime/url.h"

namespace vostrel::app {

class RadioGroup;

// The donation form: six amounts in the radio group "colorGrp"; submit sends
// a GET request to the payment service and hides the form.
class mcPaypal : public runtime::MovieClip {
 public:
  static inline const std::vector<std::string> kChildren = {"rb1", "rb2", "rb3",    "rb4",
                                                            "rb5", "rb6", "submit", "btnClose"};
  // The payment service's endpoint, the maker's donation button there, the
  // currency and the amount the form starts at: publisher's settings.
  static inline const std::string PAYPAL_URL{settings::donationEndpoint};
  static inline const std::string HOSTED_BUTTON_ID{settings::donationButtonId};
  static inline const std::string CURRENCY{settings::currency};
  static inline const std::string DEFAULT_AMOUNT{settings::defaultAmount};

  mcPaypal();
  ~mcPaypal() override;
  void onConstruct() override;

  // The query of the request for an amount, in the order sent.
  static std::vector<runtime::QueryVariable> requestVariables(const std::string& amount);

  std::string strDonate;
  RadioGroup* rbGrp() const { return group_.get(); }

  void clickHandler();
  void submitHandler();
  void closeHandler();

 private:
  void frame1();
  std::unique_ptr<RadioGroup> group_;
};

// The bank details: a tap anywhere on them hides them.
class mcBankDetails : public runtime::MovieClip {
 public:
  void onConstruct() override;
  void closeHandler();
};

// A clip holding one control that opens a page of the maker in a new browser
// window. Which control, which input and which page are the subclass's.
class LinkClip : public runtime::MovieClip {
 public:
  void onConstruct() override;

 protected:
  virtual const char* control() const = 0;
  virtual const char* input() const { return runtime::events::kClick; }
  virtual std::string link() const = 0;
  virtual void armed() {}
  std::string platform() const;
  void open();
};

class mcYouTube : public LinkClip {
 protected:
  const char* control() const override { return kChildren[0].c_str(); }

 public:
  static inline const std::vector<std::string> kChildren = {"btnYoutube"};
  std::string link() const override;
};

class islamicApps : public LinkClip {
 protected:
  const char* control() const override { return kChildren[0].c_str(); }

 public:
  static inline const std::vector<std::string> kChildren = {"btnIslamicApps"};
  std::string link() const override;
};

// Hidden on iOS.
class kelvoApps : public LinkClip {
 protected:
  const char* control() const override { return kChildren[0].c_str(); }
  std::string link() const override;
  void armed() override;

 public:
  static inline const std::vector<std::string> kChildren = {"btnKelvoApps"};
};

class mcDownloadPart2HindiVostrel : public LinkClip {
 protected:
  const char* control() const override { return kChildren[0].c_str(); }
  const char* input() const override { return runtime::events::kTap; }
  std::string link() const override;

 public:
  static inline const std::vector<std::string> kChildren = {"btnDownload"};
};

}  // namespace vostrel::app
