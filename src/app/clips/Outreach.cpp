/*
 * Registers the credits, apps and support clips with the runtime, each class under its own name,
 * so that a symbol linked to that name can be made as that class.
 */
#include "clips/Outreach.h"

#include "clips/SupportClips.h"
#include "clips/mcApps.h"
#include "ui/CreditsScreen.h"
#include "ui/RadioButton.h"

namespace vostrel::app {

namespace {
// The factory captures nothing and makes a new object per call, so it can be kept and used after
// this function returns.
template <typename T>
void link(runtime::Runtime& rt, const char* name) {
  rt.registerClass(name, [] { return std::make_shared<T>(); });
}
}  // namespace

void registerOutreachClasses(runtime::Runtime& rt) {
  link<CreditsScreen>(rt, "CreditsScreen");
  link<mcAppWithMask>(rt, "mcAppWithMask");
  link<mcApps>(rt, "mcApps");
  link<AppIcon>(rt, "AppIcon");
  link<mcIcon>(rt, "mcIcon");
  link<RadioButton>(rt, "RadioButton");
  link<mcPaypal>(rt, "mcPaypal");
  link<mcBankDetails>(rt, "mcBankDetails");
  link<mcYouTube>(rt, "mcYouTube");
  link<islamicApps>(rt, "islamicApps");
  link<kelvoApps>(rt, "kelvoApps");
  link<mcDownloadPart2HindiVostrel>(rt, "mcDownloadPart2HindiVostrel");
}

}  // namespace vostrel::app
