/*
 * Turns a clip's comma-separated frame list into stop scripts at construction.
 */
#include "clips/stop_clip.h"

#include <cstdlib>
#include <sstream>

namespace vostrel::app {

void StopClip::onConstruct() {
  auto it = def().data.find("stops");
  std::string list = it == def().data.end() ? "1" : it->second;
  std::stringstream ss(list);
  std::string item;
  while (std::getline(ss, item, ',')) {
    int f = std::atoi(item.c_str());
    // An entry such as "x" reads as 0 and is skipped.
    if (f >= 1 && f <= totalFrames()) addFrameScript(f, [this] { stop(); });
  }
}

}  // namespace vostrel::app
