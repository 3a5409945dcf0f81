// Listens to every pointer press, move and release on the stage and raises
// them again as its own events with the position and a press counter. For
// debugging it can draw a dot under the pointer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "commons/events/touch_tool_event.h"
#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

class TouchTool : public runtime::Container {
 public:
  explicit TouchTool(runtime::Container* parent);
  void InitTouchMode();

  runtime::Container* l_parent;
  int touchCTR = 0;
  std::vector<std::pair<int, runtime::ObjectPtr>> aBlobs;
  static constexpr std::array<std::uint32_t, 7> aColours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00,
                                                            0xFF00FF, 0x00FFFF, 0xFFFFFF};

 private:
  TouchParams paramsOf(const runtime::Event& e, int z) const;
  void onPress(runtime::Event& e);
  void onMove(runtime::Event& e);
  void onRelease(runtime::Event& e);
  std::vector<runtime::ListenerId> stageListeners_;
};

}  // namespace vostrel::app
