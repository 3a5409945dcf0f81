// The platform services of a desktop machine. Keep-awake, identity, network
// reachability, links and packaged files are real; adverts, play services,
// the rating prompt and the share sheet do not exist on a desktop and say so.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vostrel/platform/services.h"
#include "vostrel/sdl/state_file.h"

namespace vostrel::runtime {
class EventLog;
}

namespace vostrel::player {

// Results the platform produces later, delivered by the main loop between
// frames on the one UI thread.
class TaskQueue {
 public:
  void post(std::function<void()> task) { tasks_.push_back(std::move(task)); }
  // Runs the tasks posted before this call; returns how many ran.
  size_t run();
  bool empty() const { return tasks_.empty(); }

 private:
  std::deque<std::function<void()>> tasks_;
};

class DesktopKeepAwake : public platform::KeepAwake {
 public:
  void request() override;
};

class DesktopIdentity : public platform::PlatformIdentity {
 public:
  std::string name() const override;
};

// Reachable when an interface other than loopback is up and running with an
// IPv4 or IPv6 address.
class DesktopNetwork : public platform::NetworkInfo {
 public:
  bool isSupported() const override { return true; }
  bool isReachable() override;
};

// Whether a link may be handed to the system browser: http, https and
// mailto addresses only, in printable ASCII without spaces; a mail link may
// carry only the to, cc, bcc, subject and body headers (no attachments).
bool isOpenableLink(std::string_view url);

class DesktopBrowser : public platform::Browser {
 public:
  // `opener` hands a checked link to the system (SDL_OpenURL by default);
  // refusals are written to `log` as developer-log lines.
  explicit DesktopBrowser(runtime::EventLog* log,
                          std::function<bool(const std::string&)> opener = {});
  platform::ServiceStatus open(const std::string& url, const std::string& window) override;
  platform::ServiceStatus openRequest(const std::string& url, platform::HttpMethod method,
                                      const std::vector<platform::QueryVariable>& variables,
                                      const std::string& window) override;

 private:
  platform::ServiceStatus refuse(const std::string& why);
  runtime::EventLog* log_;
  std::function<bool(const std::string&)> opener_;
};

class UnsupportedAds : public platform::AdService {
 public:
  bool isSupported() const override { return false; }
  bool supportsNetwork(platform::AdNetwork) const override { return false; }
  platform::ServiceStatus setUp(platform::AdNetwork) override { return no(); }
  void setErrorHandler(std::function<void(const std::string&)>) override {}
  platform::ServiceStatus initialise(std::function<void()>) override { return no(); }
  void setBannerListener(platform::BannerListener) override {}
  platform::ServiceStatus createBanner(const platform::BannerOptions&) override { return no(); }
  platform::ServiceStatus loadBanner() override { return no(); }
  platform::ServiceStatus showBanner() override { return no(); }
  platform::ServiceStatus hideBanner() override { return no(); }
  platform::ServiceStatus removeBanner() override { return no(); }
  bool supportsInterstitials() const override { return false; }
  void setInterstitialListener(platform::InterstitialListener) override {}
  platform::ServiceStatus createInterstitial(const std::string&) override { return no(); }
  platform::ServiceStatus loadInterstitial() override { return no(); }
  platform::ServiceResult<bool> isInterstitialLoaded() const override {
    return platform::ServiceResult<bool>::failure("adverts are not supported on a desktop");
  }
  platform::ServiceStatus showInterstitial() override { return no(); }

 private:
  static platform::ServiceStatus no() {
    return platform::ServiceStatus::failure("adverts are not supported on a desktop");
  }
};

class UnsupportedRating : public platform::RatingService {
 public:
  bool isSupported() const override { return false; }
  platform::ServiceResult<platform::InstallerStore> installerStore() override {
    return platform::ServiceResult<platform::InstallerStore>::failure(kWhy);
  }
  void setListener(platform::RatingListener) override {}
  platform::ServiceStatus setApplicationId(const std::string&, platform::RatingPlatform) override {
    return no();
  }
  platform::ServiceStatus findApplicationId() override { return no(); }
  platform::ServiceStatus setLaunchesUntilPrompt(int) override { return no(); }
  platform::ServiceStatus setTimeBeforeReminding(int) override { return no(); }
  platform::ServiceStatus applicationLaunched() override { return no(); }
  platform::ServiceStatus showRateDialog() override { return no(); }

 private:
  static constexpr const char* kWhy = "the rating prompt is not supported on a desktop";
  static platform::ServiceStatus no() { return platform::ServiceStatus::failure(kWhy); }
};

class UnsupportedShare : public platform::ShareService {
 public:
  bool isSupported() const override { return false; }
  platform::ServiceStatus share(const platform::ShareRequest&) override { return no(); }
  platform::ServiceStatus mail(const platform::MailMessage&) override { return no(); }

 private:
  static platform::ServiceStatus no() {
    return platform::ServiceStatus::failure("sharing is not supported on a desktop");
  }
};

// Files of the install (assets) folder, read through SDL_RWops; the answer
// arrives through the task queue.
class DesktopFiles : public platform::FileLoader {
 public:
  // A file refused for its size is also named in `log`'s developer lines.
  DesktopFiles(std::filesystem::path base, TaskQueue* queue, runtime::EventLog* log = nullptr)
      : base_(std::move(base)), queue_(queue), log_(log) {}
  void loadText(const std::string& relativePath,
                std::function<void(const platform::TextLoad&)> done) override;

 private:
  std::filesystem::path base_;
  TaskQueue* queue_;
  runtime::EventLog* log_;
};

// PNG pictures of the install folder, decoded by cairo. Remote sources are
// not fetched.
class DesktopImages : public platform::ImageLoader {
 public:
  // A file refused for its size is also named in `log`'s developer lines.
  DesktopImages(std::filesystem::path base, TaskQueue* queue, runtime::EventLog* log = nullptr)
      : base_(std::move(base)), queue_(queue), log_(log) {}
  void load(const std::string& source,
            std::function<void(const platform::ImageLoad&)> done) override;

 private:
  std::filesystem::path base_;
  TaskQueue* queue_;
  runtime::EventLog* log_;
};

// The day by the system clock in the local time zone.
class DesktopCalendar : public platform::Calendar {
 public:
  std::int64_t today() const override;
};

// One of each, wired into a Services value. Play services and the native
// core do not exist on a desktop and stay null.
class DesktopPlatform {
 public:
  DesktopPlatform(runtime::EventLog* log, const std::filesystem::path& installDir);
  DesktopPlatform(const DesktopPlatform&) = delete;
  DesktopPlatform& operator=(const DesktopPlatform&) = delete;
  const platform::Services& services() const { return services_; }
  TaskQueue& tasks() { return tasks_; }

 private:
  TaskQueue tasks_;
  DesktopKeepAwake keepAwake_;
  DesktopIdentity identity_;
  DesktopNetwork network_;
  DesktopBrowser browser_;
  UnsupportedAds ads_;
  UnsupportedRating rating_;
  UnsupportedShare share_;
  DesktopFiles files_;
  DesktopImages images_;
  StateFile state_;
  StateFile progress_;
  DesktopCalendar calendar_;
  platform::Services services_;
};

}  // namespace vostrel::player
