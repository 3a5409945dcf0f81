// The rating prompt: counts this launch with the platform's rating service.
#pragma once

namespace vostrel::app {

class Brimlet;

class RateApplication {
 public:
  explicit RateApplication(Brimlet& root);
};

}  // namespace vostrel::app
