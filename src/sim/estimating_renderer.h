// The stage renderer of driver builds without cairo (the wasm driver under
// node, which has no text engine): text sizes are estimated from the number
// of characters, and no picture is drawn.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vostrel/runtime/renderer.h"

namespace vostrel::sim {

class EstimatingRenderer : public runtime::Renderer, public runtime::Snapshotter {
 public:
  explicit EstimatingRenderer(std::string /*libraryDir*/) {}

  // The runtime's estimate (vostrel/runtime/text_estimate.h).
  runtime::TextSize measureText(const format::TextDef& style, const std::string& text) override;

  // A picture of the background colour alone.
  std::shared_ptr<const runtime::Bitmap> snapshot(const runtime::DrawList& list, int width,
                                                  int height, std::uint32_t background) override;

  const std::vector<std::string>& errors() const { return errors_; }

 private:
  std::vector<std::string> errors_;
};

}  // namespace vostrel::sim
