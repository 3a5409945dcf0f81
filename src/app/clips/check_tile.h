// A tile that reads its item once when tapped, ringed (mcRing) while it
// sounds; its voice is named in its symbol's data ("sound"). The same class
// is the form cells' and voiced examples' SayTile. Read, then check: a
// CheckTile of two frames hides its caption (frame 1) until the tap shows it
// (frame 2) for the rest of the page's visit.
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
  bool revealed() const { return totalFrames() >= 2 && currentFrame() == 2; }

 private:
  void tapped();
  std::string sound_;
  std::shared_ptr<runtime::SoundChannel> channel_;
  runtime::TimerId ringOff_ = 0;
};

}  // namespace vostrel::app
