// Links the outreach classes (credits screen, more-apps strip, support page
// clips) to their symbols.
#pragma once

#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

void registerOutreachClasses(runtime::Runtime& rt);

}  // namespace vostrel::app
