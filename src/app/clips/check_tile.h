// Read, then check: a tile whose caption is hidden (frame 1) until the child
// taps it. A tap reads its item once, ringed while it sounds, and shows the
// caption (frame 2), which stays for the rest of the page's visit. Its voice
// is named in its symbol's data ("sound").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

class CheckTile : public runtime::MovieClip {
 public:
  static inline const std::vector<std::string> kChildren = {"mcRing"};
  void onConstruct() override;
  bool revealed() const { return currentFrame() == 2; }

 private:
  void tapped();
  std::string sound_;
  std::shared_ptr<runtime::SoundChannel> channel_;
  runtime::TimerId ringOff_ = 0;
};

}  // namespace vostrel::app
