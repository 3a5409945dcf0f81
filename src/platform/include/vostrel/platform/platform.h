// Everything a host hands the runtime, in one call (Runtime::attach). None of
// it is owned by the runtime; each must outlive the runtime or be replaced by
// a later attach. Any member may be null: without a renderer no text is
// measured, without a snapshotter there are no pictures of the screen, without
// a sound backend everything plays silently, without a clock the host calls
// Runtime::advance itself, and without services the app finds a platform that
// has none.
#pragma once

#include "vostrel/platform/clock.h"
#include "vostrel/platform/renderer.h"
#include "vostrel/platform/sound.h"

namespace vostrel::platform {

// The services the app asks for (vostrel/platform/services.h). The runtime
// only passes them on; it never calls them.
struct Services;

struct Platform {
  Renderer* renderer = nullptr;
  Snapshotter* snapshotter = nullptr;
  SoundBackend* sound = nullptr;
  Clock* clock = nullptr;
  const Services* services = nullptr;
};

}  // namespace vostrel::platform
