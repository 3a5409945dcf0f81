// The system services the app talks to, as small abstract interfaces: device
// state, links, adverts, rating, sharing and loading packaged files. A host
// backend implements them for a real device; the fakes implement them for
// tests and the headless driver. The runtime carries them to the app without
// knowing them (platform.h); only the app and the backends include this.
//
// Everything runs on the one UI thread. A call returns at once; a result that
// the platform produces later (an advert that has loaded, a file that has been
// read) is delivered by the host calling the registered callback later on the
// same thread, in turn with frames, timers and input. Callers must not assume
// a callback runs after the call returns: a backend may also call it from
// inside the call. Failures come back as values, never as exceptions.
#pragma once

#include "vostrel/platform/adverts.h"
#include "vostrel/platform/browser.h"
#include "vostrel/platform/calendar.h"
#include "vostrel/platform/device.h"
#include "vostrel/platform/files.h"
#include "vostrel/platform/rating.h"
#include "vostrel/platform/service_status.h"
#include "vostrel/platform/sharing.h"
#include "vostrel/platform/state_store.h"

namespace vostrel::platform {

// The services of one host, not owned. A null member means the platform does
// not have that service.
struct Services {
  NativeCore* nativeCore = nullptr;
  KeepAwake* keepAwake = nullptr;
  NetworkInfo* network = nullptr;
  PlatformIdentity* identity = nullptr;
  Browser* browser = nullptr;
  AdService* ads = nullptr;
  PlayServices* playServices = nullptr;
  RatingService* rating = nullptr;
  ShareService* share = nullptr;
  FileLoader* files = nullptr;
  ImageLoader* images = nullptr;
  StateStore* state = nullptr;
  // What the child has done, kept apart from `state` so that neither can
  // crowd out or spoil the other.
  StateStore* progress = nullptr;
  Calendar* calendar = nullptr;
};

}  // namespace vostrel::platform
