/*
 * Counts this launch with the rating service, and does nothing where the runtime or a supported
 * service is lacking.
 */
#include "utils/RateApplication.h"

#include "Brimlet.h"

namespace vostrel::app {

RateApplication::RateApplication(Brimlet& root) {
  runtime::Runtime* rt = root.runtime();
  auto* rating = rt ? rt->services().rating : nullptr;
  if (!rating || !rating->isSupported()) return;
  (void)rating->applicationLaunched();
}

}  // namespace vostrel::app
