/*
 * Chooses the share and feedback texts by platform name and hands them to the platform's services.
 * The string getters depend only on the name passed in, while the two actions find the runtime
 * through the root on each call and do nothing without one. The results of the service calls are
 * dropped, so a caller learns nothing of a failure.
 */
#include "utils/share_coding.h"

#include "brimlet.h"
#include "constants.h"
#include "vostrel/platform/services.h"

namespace vostrel::app {

namespace {
runtime::Runtime* runtimeOfRoot() {
  Brimlet* root = Brimlet::getInstance();
  return root ? root->runtime() : nullptr;
}

std::string platformName(runtime::Runtime* rt) {
  auto* identity = rt ? rt->services().identity : nullptr;
  return identity ? identity->name() : std::string();
}
}  // namespace

std::string ShareCoding::shareLink(const std::string& platform) {
  return platform == platform::kPlatformAndroid ? Constants::strApplicationURL
                                                : Constants::strApplicationURL_IOS;
}

std::string ShareCoding::shareText(const std::string& platform) {
  // Each platform's text names its own store and links to it.
  return platform == platform::kPlatformAndroid ? Constants::strShareTextAndroid
                                                : Constants::strShareTextIOS;
}

std::string ShareCoding::mailSubject(const std::string& platform) {
  return platform == platform::kPlatformAndroid ? Constants::strMailSubjectAndroid
                                                : Constants::strMailSubjectIOS;
}

std::string ShareCoding::mailBody(const std::string& platform) {
  return platform == platform::kPlatformAndroid ? Constants::strMailBodyAndroid
                                                : Constants::strMailBodyIOS;
}

// Callers can pass this to the getters above; an empty name selects the iOS strings.
std::string ShareCoding::platform() { return platformName(runtimeOfRoot()); }

void ShareCoding::shareGenericMessageWithImage(std::shared_ptr<const runtime::Bitmap> image) {
  runtime::Runtime* rt = runtimeOfRoot();
  platform::ShareService* share = rt ? rt->services().share : nullptr;
  if (!share || !share->isSupported()) return;
  // Read once, so that the text and the link name the same store.
  std::string platform = platformName(rt);
  platform::ShareRequest request;
  request.text = shareText(platform);
  request.image = std::move(image);
  request.link = shareLink(platform);
  // The zero width and height make the anchor a single point.
  request.anchor = {Constants::STAGE_WIDTH / 2, Constants::STAGE_HEIGHT / 2, 0, 0};
  request.arrow = platform::ShareArrow::None;
  (void)share->share(request);
}

void ShareCoding::showEmailComposer(const std::string& subject, const std::string& body) {
  runtime::Runtime* rt = runtimeOfRoot();
  if (!rt) return;
  platform::ShareService* share = rt->services().share;
  // A service that is present but unsupported is treated like a missing one and falls through to
  // the browser.
  if (share && share->isSupported()) {
    platform::MailMessage message;
    message.subject = subject;
    message.body = body;
    message.to = Constants::strEmail;
    // The body is handed over as HTML, so characters such as < and & in it count as markup.
    message.html = true;
    (void)share->mail(message);
    // Returns whatever mail reported: the browser is a substitute for a missing composer, not a
    // retry after a failed one.
    return;
  }
  // This link carries the address alone; subject and body are used only by the composer.
  if (auto* browser = rt->services().browser)
    (void)browser->open("mailto:" + Constants::strEmail, "_blank");
}

}  // namespace vostrel::app
