// Sharing the app with a picture of the screen, and the feedback e-mail,
// through the platform's share sheet and e-mail composer.
#pragma once

#include <memory>
#include <string>

#include "vostrel/runtime/renderer.h"

namespace vostrel::app {

class ShareCoding {
 public:
  // The store page named in the share text: Google Play for "Android", the
  // App Store for every other platform name.
  static std::string shareLink(const std::string& platform);
  // The text sent with the picture.
  static std::string shareText(const std::string& platform);
  // The feedback e-mail's subject and body on a platform.
  static std::string mailSubject(const std::string& platform);
  static std::string mailBody(const std::string& platform);
  // The platform identity the services report, empty without one.
  static std::string platform();

  // Opens the share sheet with the text, the picture and the link, anchored
  // at the centre of the stage with no arrow. Nothing without a share service.
  static void shareGenericMessageWithImage(std::shared_ptr<const runtime::Bitmap> image);
  // Opens the e-mail composer addressed to the maker; without a share service
  // opens a mail link to the same address instead.
  static void showEmailComposer(const std::string& subject, const std::string& body);
};

}  // namespace vostrel::app
