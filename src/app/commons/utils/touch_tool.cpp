/*
 * Turns the stage's pointer events into the tool's own, each carrying a position and a press
 * number. A press raises the counter, and later moves and releases reuse it, which ties them to
 * that press and, when dots are on, to its dot in the shared list.
 */
#include "commons/utils/touch_tool.h"

#include <algorithm>

#include "commons/models/config.h"

namespace vostrel::app {

using runtime::Event;

TouchTool::TouchTool(runtime::Container* parent) : l_parent(parent) {}

// Needs a runtime: without one it returns with nothing registered. A second call would add a
// second set of listeners, and each press would then count twice.
void TouchTool::InitTouchMode() {
  runtime::Runtime* rt = runtime();
  if (!rt) return;
  auto& stage = rt->stage();
  stageListeners_.push_back(stage.on(
      runtime::events::kPress, [this](Event& e) { onPress(e); }, this));
  stageListeners_.push_back(stage.on(
      runtime::events::kMove, [this](Event& e) { onMove(e); }, this));
  stageListeners_.push_back(stage.on(
      runtime::events::kRelease, [this](Event& e) { onRelease(e); }, this));
}

TouchParams TouchTool::paramsOf(const Event& e, int z) const {
  // The tool sits untransformed at the root's origin: local = stage units.
  double lx = e.stageX, ly = e.stageY;
  stageMatrix().inverted().apply(e.stageX, e.stageY, lx, ly);
  return TouchParams{lx, ly, z};
}

void TouchTool::onPress(Event& e) {
  ++touchCTR;
  TouchParams p = paramsOf(e, touchCTR);
  // A listener may destroy the tool during the dispatch; this reference keeps its members valid
  // for the check that follows.
  auto keep = self();
  dispatchEvent(TouchToolEvent::make(TouchToolEvent::TOUCH_DOWN, p));
  if (destroyed() || !Config::SYSTEM_SHOW_BLOBS || !l_parent) return;
  format::ShapeDef dot;
  dot.type = format::ShapeType::Ellipse;
  // Centred on the origin, so the position set below is the dot's middle.
  dot.box = {-10, -10, 20, 20};
  // The colours repeat every seven presses: press 1 takes index 1, press 7 index 0.
  dot.fill = format::Colour{aColours[p.z % 7], 1.0};
  auto blob = runtime::Graphic::makeShape(dot);
  blob->setAlpha(0.5);
  blob->setPosition(p.x, p.y);
  blob->setMouseEnabled(false);
  l_parent->addChild(blob);
  aBlobs.emplace_back(p.z, blob);
}

void TouchTool::onMove(Event& e) {
  // Before the first press the number is 0, which matches no dot.
  TouchParams p = paramsOf(e, touchCTR);
  auto keep = self();
  dispatchEvent(TouchToolEvent::make(TouchToolEvent::TOUCH_MOVE, p));
  if (destroyed() || !Config::SYSTEM_SHOW_BLOBS) return;
  for (auto& [id, blob] : aBlobs)
    if (id == p.z) {
      blob->setPosition(p.x, p.y);
      break;
    }
}

void TouchTool::onRelease(Event& e) {
  TouchParams p = paramsOf(e, touchCTR);
  auto keep = self();
  dispatchEvent(TouchToolEvent::make(
      e.pointerCancelled ? TouchToolEvent::TOUCH_CANCEL : TouchToolEvent::TOUCH_UP, p));
  if (destroyed() || !Config::SYSTEM_SHOW_BLOBS) return;
  auto it = std::find_if(aBlobs.begin(), aBlobs.end(), [&](auto& b) { return b.first == p.z; });
  if (it != aBlobs.end()) {
    // Detach before erasing, since the erase invalidates the iterator.
    if (auto* par = it->second->parent()) par->removeChild(it->second.get());
    aBlobs.erase(it);
  }
}

}  // namespace vostrel::app
