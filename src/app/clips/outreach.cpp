/*
 * Registers one factory per outreach class, keyed by symbol name, so that the runtime can build
 * the matching C++ object.
 */
#include "clips/outreach.h"

#include "clips/mc_apps.h"
#include "clips/support_clips.h"
#include "ui/credits_screen.h"
#include "ui/radio_button.h"

namespace vostrel::app {

namespace {
// Each call of the stored factory makes a new T. The name is a lookup key and has to match the
// library's class name exactly, so renaming a C++ class must leave its string alone.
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
