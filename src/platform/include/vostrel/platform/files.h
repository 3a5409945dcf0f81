// Packaged files and pictures. One of the host's services: services.h gathers
// them.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "vostrel/platform/renderer.h"
#include "vostrel/platform/service_status.h"

namespace vostrel::platform {

enum class LoadStatus { Ok, IoError, SecurityError };

struct TextLoad {
  LoadStatus status = LoadStatus::Ok;
  std::string text;     // the file's text without a leading UTF-8 byte order mark
  std::string message;  // why it failed
};

struct ImageLoad {
  LoadStatus status = LoadStatus::Ok;
  std::shared_ptr<const Bitmap> image;  // set when Ok
  std::string message;
};

class FileLoader {
 public:
  virtual ~FileLoader() = default;
  // Reads a file of the app's install directory, given relative to it. A
  // path that would leave the directory fails with SecurityError.
  virtual void loadText(const std::string& relativePath,
                        std::function<void(const TextLoad&)> done) = 0;
};

class ImageLoader {
 public:
  virtual ~ImageLoader() = default;
  // Loads and decodes a picture from a source link.
  virtual void load(const std::string& source, std::function<void(const ImageLoad&)> done) = 0;
};

}  // namespace vostrel::platform
