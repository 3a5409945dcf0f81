// The share sheet and the e-mail composer. One of the host's services:
// services.h gathers them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vostrel/platform/renderer.h"
#include "vostrel/platform/service_status.h"

namespace vostrel::platform {

enum class ShareArrow { None, Up, Down, Left, Right, Any };

struct ShareRequest {
  std::string text;
  std::shared_ptr<const Bitmap> image;  // may be null
  std::string link;
  format::Rect anchor;  // stage units; a zero size rectangle is a point
  ShareArrow arrow = ShareArrow::None;
};

struct MailMessage {
  std::string subject;
  std::string body;
  std::string to;
  std::vector<std::string> cc;
  std::vector<std::string> bcc;
  std::vector<std::string> attachments;  // file paths
  bool html = false;                     // the body is HTML
};

class ShareService {
 public:
  virtual ~ShareService() = default;
  // Covers both the sheet and the composer.
  virtual bool isSupported() const = 0;
  virtual ServiceStatus share(const ShareRequest& request) = 0;
  virtual ServiceStatus mail(const MailMessage& message) = 0;
};

}  // namespace vostrel::platform
