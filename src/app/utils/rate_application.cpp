/*
 * Sets up the rating service at launch and opens its dialog on demand. The constructor registers a
 * listener, chooses the application identifier by installer store, sets the two prompt limits and
 * finally counts the launch. For a store it does not recognise, the service looks the identifier
 * up and the listener sets it when the answer comes.
 */
#include "utils/rate_application.h"

#include "brimlet.h"
#include "constants.h"
#include "vostrel/platform/services.h"

namespace vostrel::app {

using platform::InstallerStore;
using platform::RatingPlatform;
using platform::ServiceStatus;

namespace {
runtime::Runtime* runtimeOfRoot() {
  Brimlet* root = Brimlet::getInstance();
  return root ? root->runtime() : nullptr;
}

void devlog(const std::string& line) {
  if (runtime::Runtime* rt = runtimeOfRoot()) rt->devlog(line);
}
}  // namespace

// Both identifiers are filled even in family mode, where the constructor returns before touching
// the service.
RateApplication::RateApplication(Brimlet& root)
    : APPID(Constants::APPID), ANDROID_ID(Constants::ANDROID_ID) {
  runtime::Runtime* rt = root.runtime();
  // Children are never asked to rate: the service is not even told of the
  // launch, so it has nothing to prompt on. The rate button still works.
  if (Constants::familyMode) {
    if (rt) rt->devlog("rating prompt off for children");
    return;
  }
  platform::RatingService* rating = rt ? rt->services().rating : nullptr;
  // Every step runs under one guard: the first failure skips the rest.
  auto run = [&]() -> ServiceStatus {
    if (!rating) return ServiceStatus::failure("no rating service");
    auto store = rating->installerStore();
    if (!store) return ServiceStatus::failure(store.message);
    platform::RatingListener listener;
    // May run after the constructor has returned, so it captures nothing and finds the runtime and
    // service again through the root.
    listener.onIdRetrieved = [](const std::string& id) {
      devlog(id);
      runtime::Runtime* now = runtimeOfRoot();
      if (auto* service = now ? now->services().rating : nullptr)
        if (auto status = service->setApplicationId(id, RatingPlatform::None); !status)
          devlog("ERROR 2::" + status.message);
    };
    listener.onIdError = [](int code, const std::string& text) {
      devlog("error: [" + std::to_string(code) + "] " + text);
    };
    // Must come before findApplicationId below, whose answer is delivered to this listener.
    rating->setListener(std::move(listener));
    ServiceStatus status;
    switch (*store.value) {
      case InstallerStore::AppleAppStore:
        status = rating->setApplicationId(APPID, RatingPlatform::Ios);
        break;
      case InstallerStore::GooglePlay:
      case InstallerStore::AmazonAppstore:
        status = rating->setApplicationId(ANDROID_ID, RatingPlatform::Android);
        break;
      // Success here means only that the search was accepted; the limits are set and the launch
      // counted without waiting for the identifier.
      case InstallerStore::Other:
        status = rating->findApplicationId();
        break;
    }
    if (!status) return status;
    if (status = rating->setLaunchesUntilPrompt(kLaunchesUntilPrompt); !status) return status;
    if (status = rating->setTimeBeforeReminding(kTimeBeforeReminding); !status) return status;
    // Counted last, so that the service already has both limits when it registers the launch.
    return rating->applicationLaunched();
  };
  // Without a runtime, run fails with "no rating service" and there is no log to write to, hence
  // the check on rt.
  if (ServiceStatus status = run(); !status && rt) rt->devlog("ERROR 2::" + status.message);
}

void RateApplication::showRateUs() {
  runtime::Runtime* rt = runtimeOfRoot();
  platform::RatingService* rating = rt ? rt->services().rating : nullptr;
  if (!rating || !rating->isSupported()) return;
  if (auto status = rating->showRateDialog(); !status)
    rt->devlog("ERROR showRateUs::" + status.message);
}

}  // namespace vostrel::app
