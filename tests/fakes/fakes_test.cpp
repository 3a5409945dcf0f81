/*
 * Exercises the platform fakes by themselves: adverts, Play services, browser, rating, sharing,
 * file and image loading, and a few small ones. Many tests follow one path: configure a fake, call
 * it as the app would, then compare three outputs, namely the result returned, the notices sent to
 * listeners and the lines written to a shared EventLog. AdProbe supplies the listeners for the
 * advert tests and TempDir the real files for the loaders. Notices arrive inside the call that
 * causes them unless a test holds loads or queues delivery, so listeners have to be attached
 * before the first load.
 */
#include "vostrel/fakes/fakes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vostrel::fakes {
namespace {

namespace fs = std::filesystem;
using platform::AdError;
using platform::LoadStatus;
using runtime::EventLog;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A fresh folder below the system's temporary folder, removed afterwards.
class TempDir {
 public:
  // The name joins a clock reading with a counter shared by the whole process, so two folders made
  // within the same clock tick still get different paths.
  TempDir() {
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = fs::temp_directory_path() /
            ("vostrel-fakes-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    fs::create_directories(path_);
  }
  // Uses the overload that reports through an error code: a removal that fails is ignored, where
  // the throwing overload would end the process from inside a destructor.
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  // Creates the parent folders first, so a test can write "logo/a.png" straight away. Binary mode
  // keeps line ends inside the bytes unchanged, and the temporary stream closes at the end of the
  // statement, so the file is complete before a loader opens it.
  void write(const fs::path& relative, const std::string& bytes) const {
    fs::create_directories((path_ / relative).parent_path());
    std::ofstream(path_ / relative, std::ios::binary) << bytes;
  }

 private:
  fs::path path_;
};

// Taking moves a read mark and removes nothing, which is why all() still lists a, b and c after
// three takes.
TEST(EventLog, TakeReturnsOnlyRecordsSinceThePreviousTake) {
  EventLog log;
  EXPECT_THAT(log.takeSinceLast(), IsEmpty());
  log.add("a");
  log.add("b");
  EXPECT_THAT(log.takeSinceLast(), ElementsAre("a", "b"));
  EXPECT_THAT(log.takeSinceLast(), IsEmpty());
  log.add("c");
  EXPECT_THAT(log.takeSinceLast(), ElementsAre("c"));
  EXPECT_THAT(log.all(), ElementsAre("a", "b", "c"));
  log.clear();
  // Clearing has to reset the read mark as well. A mark left at 3 would skip "d", now the first
  // record, and the take would come back empty.
  log.add("d");
  EXPECT_THAT(log.takeSinceLast(), ElementsAre("d"));
}

// Wires an ad fake the way the app does and counts the notices.
struct AdProbe {
  int bannerLoaded = 0, bannerFailed = 0;
  int loaded = 0, failed = 0, opened = 0, dismissed = 0, showFailed = 0;
  // Shared by the three failure handlers, so it holds the code of the latest failure of any kind,
  // and 0 while there has been none.
  int lastCode = 0;
  // Read when a dismissal arrives, not when the listeners are attached. Switched off, it leaves
  // the service with no interstitial loaded after the first one closes.
  bool reloadOnDismiss = true;

  // The handlers keep the probe's address, and the dismissal handler also keeps the service's, so
  // neither may move or go away while notices can still arrive.
  void attach(FakeAdService& ads) {
    ads.setBannerListener({
        .onLoaded = [this] { ++bannerLoaded; },
        .onFailedToLoad =
            [this](const AdError& e) {
              ++bannerFailed;
              lastCode = e.code;
            },
        .onOpened = {},
    });
    ads.setInterstitialListener({
        .onLoaded = [this] { ++loaded; },
        .onFailedToLoad =
            [this](const AdError& e) {
              ++failed;
              lastCode = e.code;
            },
        .onOpened = [this] { ++opened; },
        .onDismissed =
            [this, &ads] {
              ++dismissed;
              if (reloadOnDismiss) {
                // Asks for the next load from inside the dismissal notice, so the fake must accept
                // a load while it is still delivering. A failed assertion leaves only this
                // handler, not the test.
                ASSERT_TRUE(ads.loadInterstitial().ok);
              }
            },
        .onFailedToShow =
            [this](const AdError& e) {
              ++showFailed;
              lastCode = e.code;
            },
    });
  }

  // Brings a service to the state with both adverts created and their loads requested. Each advert
  // is created before it is loaded. The assertions return from this helper alone, so a test goes
  // on after a failure here, though it is marked as failed.
  static void setUp(FakeAdService& ads) {
    ASSERT_TRUE(ads.setUp(platform::AdNetwork::AdMob).ok);
    ASSERT_TRUE(ads.initialise({}).ok);
    ASSERT_TRUE(ads.createBanner({.unitId = "ca-app-pub-1/2",
                                  .size = platform::BannerSize::Adaptive,
                                  .vertical = platform::BannerVertical::Bottom,
                                  .horizontal = platform::BannerHorizontal::Centre})
                    .ok);
    ASSERT_TRUE(ads.loadBanner().ok);
    ASSERT_TRUE(ads.createInterstitial("ca-app-pub-1/3").ok);
    ASSERT_TRUE(ads.loadInterstitial().ok);
  }
};

TEST(FakeAdService, DefaultPathLoadsShowsDismissesAndReloadsAtOnce) {
  EventLog log;
  FakeAdService ads(&log);
  AdProbe probe;
  probe.attach(ads);
  AdProbe::setUp(ads);

  EXPECT_EQ(probe.bannerLoaded, 1);
  EXPECT_EQ(probe.loaded, 1);
  EXPECT_EQ(ads.isInterstitialLoaded().value, true);

  // With immediate delivery the opening, the dismissal and the reload all happen before this call
  // returns, so the counts below need no waiting: loaded goes from 1 after the setup to 2.
  ASSERT_TRUE(ads.showInterstitial().ok);
  EXPECT_EQ(probe.opened, 1);
  EXPECT_EQ(probe.dismissed, 1);
  EXPECT_EQ(probe.loaded, 2);  // the reload asked by the dismissal handler
  EXPECT_EQ(ads.isInterstitialLoaded().value, true);
  EXPECT_FALSE(ads.isInterstitialShowing());
  EXPECT_THAT(log.all(),
              ElementsAre("ad banner create bottom centre adaptive",
                          "ad banner load ca-app-pub-1/2", "ad interstitial load ca-app-pub-1/3",
                          "ad interstitial shown", "ad interstitial load ca-app-pub-1/3"));
}

TEST(FakeAdService, ShownInterstitialMustBeReloadedBeforeShowingAgain) {
  EventLog log;
  FakeAdService ads(&log);
  AdProbe probe;
  probe.reloadOnDismiss = false;
  probe.attach(ads);
  AdProbe::setUp(ads);
  // Keeps the advert on screen until dismissInterstitial() is called, which opens the gap in which
  // a second show can be tried.
  ads.setAutoDismiss(false);

  ASSERT_TRUE(ads.showInterstitial().ok);
  EXPECT_TRUE(ads.isInterstitialShowing());
  EXPECT_EQ(probe.dismissed, 0);
  EXPECT_FALSE(ads.showInterstitial().ok);  // still on screen

  ads.dismissInterstitial();
  EXPECT_EQ(probe.dismissed, 1);
  EXPECT_EQ(ads.isInterstitialLoaded().value, false);
  // Refused for a different reason than the attempt above: nothing is on screen now, but the one
  // loaded advert has been used up. Neither refusal raises the count of shown adverts.
  EXPECT_FALSE(ads.showInterstitial().ok);
  EXPECT_EQ(ads.interstitialsShown(), 1);
}

// Every block builds its own service and probe, so a failure configured in one cannot leak into
// the next.
TEST(FakeAdService, FailureModesFireTheirErrorNotices) {
  {
    FakeAdService ads(nullptr);
    ads.setBannerLoadFails(true);
    ads.setLoadError({2, "Network error"});
    AdProbe probe;
    probe.attach(ads);
    AdProbe::setUp(ads);
    EXPECT_EQ(probe.bannerFailed, 1);
    EXPECT_EQ(probe.bannerLoaded, 0);
    EXPECT_EQ(probe.lastCode, 2);
    EXPECT_FALSE(ads.isBannerLoaded());
    EXPECT_EQ(probe.loaded, 1);  // the interstitial is not affected
  }
  {
    EventLog log;
    FakeAdService ads(&log);
    // The load call itself still succeeds, as the assertions in AdProbe::setUp require; the
    // failure comes only through the notice. No error is configured here, so code 3 is the fake's
    // own default, unlike the 2 set in the block above.
    ads.setInterstitialLoadFails(true);
    AdProbe probe;
    probe.attach(ads);
    AdProbe::setUp(ads);
    EXPECT_EQ(probe.failed, 1);
    EXPECT_EQ(probe.lastCode, 3);
    EXPECT_EQ(ads.isInterstitialLoaded().value, false);
    const auto shown = ads.showInterstitial();
    EXPECT_FALSE(shown.ok);
    EXPECT_FALSE(shown.message.empty());
    EXPECT_EQ(probe.bannerLoaded, 1);
  }
  {
    EventLog log;
    FakeAdService ads(&log);
    // Refused makes the show call itself fail, with no opening and no log line. Later, used in the
    // next block, lets the call succeed and reports the failure through onFailedToShow instead.
    ads.setShowFailure(FakeAdService::ShowFailure::Refused);
    AdProbe probe;
    probe.attach(ads);
    AdProbe::setUp(ads);
    const auto shown = ads.showInterstitial();
    EXPECT_FALSE(shown.ok);
    EXPECT_EQ(shown.message, "interstitial failed to show");
    EXPECT_EQ(probe.opened, 0);
    for (const auto& line : log.all()) EXPECT_NE(line, "ad interstitial shown");
  }
  {
    FakeAdService ads(nullptr);
    ads.setShowFailure(FakeAdService::ShowFailure::Later);
    AdProbe probe;
    probe.attach(ads);
    AdProbe::setUp(ads);
    EXPECT_TRUE(ads.showInterstitial().ok);
    EXPECT_EQ(probe.showFailed, 1);
    EXPECT_EQ(probe.opened, 0);
  }
  {
    FakeAdService ads(nullptr);
    std::vector<std::string> errors;
    ads.setErrorHandler([&](const std::string& e) { errors.push_back(e); });
    ads.raiseError("bad app id");
    EXPECT_THAT(errors, ElementsAre("bad app id"));
  }
}

// A missing service and an unsupported network must look alike to the caller: each step is refused
// and nothing is logged. The loaded query has to answer with an error and a message, which differs
// from a plain "not loaded".
TEST(FakeAdService, WithoutServiceOrNetworkNothingCanBeCreated) {
  for (bool serviceMissing : {true, false}) {
    EventLog log;
    FakeAdService ads(&log);
    if (serviceMissing) {
      ads.setSupported(false);
    } else {
      ads.setNetworkSupported(false);
    }
    EXPECT_FALSE(ads.supportsNetwork(platform::AdNetwork::AdMob));
    EXPECT_FALSE(ads.setUp(platform::AdNetwork::AdMob).ok);
    EXPECT_FALSE(ads.createBanner({}).ok);
    EXPECT_FALSE(ads.createInterstitial("u").ok);
    const auto loaded = ads.isInterstitialLoaded();
    EXPECT_FALSE(loaded.ok());
    EXPECT_FALSE(loaded.message.empty());
    EXPECT_FALSE(ads.showInterstitial().ok);
    EXPECT_THAT(log.all(), IsEmpty());
  }
}

TEST(FakeAdService, HeldLoadsStayUnloadedUntilReleased) {
  FakeAdService ads(nullptr);
  // Set before the setup, because the loads are requested there. Requests are still accepted while
  // held, and the release reports 2, one for the banner and one for the interstitial.
  ads.setHoldLoads(true);
  AdProbe probe;
  probe.attach(ads);
  AdProbe::setUp(ads);
  EXPECT_EQ(ads.isInterstitialLoaded().value, false);
  EXPECT_FALSE(ads.showInterstitial().ok);
  EXPECT_EQ(ads.releaseLoads(), 2u);
  EXPECT_EQ(probe.bannerLoaded, 1);
  EXPECT_EQ(ads.isInterstitialLoaded().value, true);
}

TEST(FakePlatform, QueuedDeliveryWaitsForPump) {
  EventLog log;
  // Declared before the platform, so it is destroyed after it and the folder exists for the
  // platform's whole life.
  TempDir dir;
  FakePlatform platform(&log, dir.path());
  // Has to come before the setup; otherwise the load notices would be delivered inside it and the
  // first pump would find nothing.
  platform.notices().setDelivery(NoticeQueue::Delivery::Queued);
  FakeAdService& ads = platform.ads();
  AdProbe probe;
  probe.attach(ads);
  AdProbe::setUp(ads);
  EXPECT_EQ(probe.loaded, 0);
  EXPECT_EQ(platform.pump(), 2u);  // banner and interstitial loads
  EXPECT_EQ(probe.loaded, 1);

  ASSERT_TRUE(ads.showInterstitial().ok);
  EXPECT_EQ(probe.dismissed, 0);
  // A pump delivers just the notices that were waiting when it began. The dismissal handler queues
  // a new load notice during this one, and that is left for the next pump, so a handler that keeps
  // reloading cannot keep a single pump running.
  EXPECT_EQ(platform.pump(), 2u);  // opened, dismissed; the reload waits
  EXPECT_EQ(probe.dismissed, 1);
  EXPECT_EQ(probe.loaded, 1);
  EXPECT_EQ(platform.pump(), 1u);
  EXPECT_EQ(probe.loaded, 2);

  const platform::Services s = platform.services();
  EXPECT_EQ(s.ads, &ads);
  EXPECT_NE(s.network, nullptr);
  EXPECT_NE(s.images, nullptr);
}

// Asking for availability or whether the user can resolve it leaves no record; the single log line
// comes from the dialog call. Success counts as not resolvable, as there is nothing to resolve.
TEST(FakePlayServices, ShowsTheDialogOnlyWhenAsked) {
  EventLog log;
  FakePlayServices play(&log);
  EXPECT_EQ(play.availability(), platform::PlayServicesCode::Success);
  EXPECT_FALSE(play.isUserResolvable(platform::PlayServicesCode::Success));
  play.setResult(platform::PlayServicesCode::ServiceMissing, true);
  EXPECT_TRUE(play.isUserResolvable(play.availability()));
  play.showErrorDialog(play.availability());
  play.setResult(platform::PlayServicesCode::ServiceInvalid, false);
  EXPECT_FALSE(play.isUserResolvable(play.availability()));
  EXPECT_THAT(log.all(), ElementsAre("ad playservices dialog service missing"));
}

// Request parameters are joined to the address in the order given and percent-encoded, so "10 USD"
// is logged as 10%20USD. Once an opening error is set, both ways of opening fail and the log stays
// at two lines.
TEST(FakeBrowser, RecordsLinksAndRequestsAndNothingWhenOpeningFails) {
  EventLog log;
  FakeBrowser browser(&log);
  ASSERT_TRUE(browser.open("mailto:a@b.c", "_blank").ok);
  ASSERT_TRUE(browser
                  .openRequest("https://pay.example/cgi-bin/webscr", platform::HttpMethod::Get,
                               {{"cmd", "_s-xclick"}, {"os0", "10 USD"}}, "_top")
                  .ok);
  browser.setOpenError("no browser");
  EXPECT_EQ(browser.open("https://x", "_blank").message, "no browser");
  EXPECT_FALSE(browser.openRequest("https://x", platform::HttpMethod::Get, {}, "_top").ok);
  EXPECT_THAT(log.all(),
              ElementsAre("open mailto:a@b.c _blank",
                          "open GET https://pay.example/cgi-bin/webscr?cmd=_s-xclick&os0=10%20USD "
                          "_top"));
}

TEST(FakeRating, FailuresAndIdentifierNotices) {
  EventLog log;
  FakeRating rating(&log);
  std::vector<std::string> notices;
  rating.setListener({
      .onIdRetrieved = [&](const std::string& id) { notices.push_back("id " + id); },
      .onIdError =
          [&](int code, const std::string& m) {
            notices.push_back("error " + std::to_string(code) + " " + m);
          },
  });
  EXPECT_EQ(rating.installerStore().value, platform::InstallerStore::GooglePlay);
  ASSERT_TRUE(rating.findApplicationId().ok);
  // The call still returns ok after this; the error reaches the listener instead. Both lookups are
  // logged, hence the two "rate find" lines.
  rating.setFindError(7, "not found");
  ASSERT_TRUE(rating.findApplicationId().ok);
  EXPECT_THAT(notices, ElementsAre("id fake.application.id", "error 7 not found"));

  // Failures are set per call, so this affects the installer query alone, and the second
  // setFailure below withdraws it.
  rating.setFailure(RatingCall::InstallerStore, "no store");
  const auto store = rating.installerStore();
  EXPECT_FALSE(store.ok());
  EXPECT_EQ(store.message, "no store");
  rating.setFailure(RatingCall::InstallerStore, "");
  EXPECT_TRUE(rating.installerStore().ok());

  ASSERT_TRUE(rating.setApplicationId("", platform::RatingPlatform::Ios).ok);
  EXPECT_EQ(rating.applicationId(), "");
  // A launch refused for lack of support must not be counted, so launches() stays at 0.
  rating.setSupported(false);
  EXPECT_FALSE(rating.showRateDialog().ok);
  EXPECT_FALSE(rating.applicationLaunched().ok);
  EXPECT_EQ(rating.launches(), 0);
  EXPECT_THAT(log.all(), ElementsAre("rate find", "rate find", "rate id  ios"));
}

TEST(FakeShare, RecordsWhenSupportedOnly) {
  EventLog log;
  FakeShare share(&log);
  auto image = std::make_shared<platform::Bitmap>();
  ASSERT_TRUE(share
                  .share({.text = "Get it",
                          .image = image,
                          .link = "https://l",
                          .anchor = {375, 667, 0, 0},
                          .arrow = platform::ShareArrow::None})
                  .ok);
  platform::MailMessage mail;
  mail.subject = "App";
  mail.to = "me@x.y";
  ASSERT_TRUE(share.mail(mail).ok);
  // Compares pointers: the fake keeps the very bitmap it was handed, not a copy of its pixels.
  EXPECT_EQ(share.lastShare()->image, image);
  share.setSupported(false);
  EXPECT_FALSE(share.share({}).ok);
  EXPECT_FALSE(share.mail({}).ok);
  EXPECT_THAT(log.all(), ElementsAre("share Get it|https://l", "mail me@x.y App"));
}

TEST(FakeFileLoader, ReadsInsideBaseAndRefusesEscapes) {
  TempDir outer;
  outer.write("secret.txt", "outside");
  outer.write("app/self_advert/app_list.xml", "\xEF\xBB\xBF<root/>");
  outer.write("app/notes.txt", "plain");
  const fs::path base = outer.path() / "app";
  // Some systems or accounts do not allow symbolic links. The error code keeps that from throwing,
  // and the link check further down runs only if the link was made.
  std::error_code ec;
  fs::create_symlink(outer.path() / "secret.txt", base / "link.txt", ec);
  const bool haveLink = !ec;

  FakeFileLoader files(base);
  // Returns what the callback delivered, so the loader must call back before loadText returns. The
  // starting values make a callback that never ran visible: Ok fails the error checks and the
  // marker text fails the content checks.
  auto load = [&](const std::string& path) {
    platform::TextLoad got;
    got.status = LoadStatus::Ok;
    got.text = "<not called>";
    files.loadText(path, [&](const platform::TextLoad& r) { got = r; });
    return got;
  };

  const auto xml = load("self_advert/app_list.xml");
  EXPECT_EQ(xml.status, LoadStatus::Ok);
  EXPECT_EQ(xml.text, "<root/>");  // byte order mark dropped
  EXPECT_EQ(load("./notes.txt").text, "plain");
  EXPECT_EQ(load("missing.xml").status, LoadStatus::IoError);
  EXPECT_EQ(load("self_advert").status, LoadStatus::IoError);  // a folder

  // The third path would end inside the base folder and is refused all the same, while
  // "./notes.txt" above is accepted. Absolute paths are refused too, whether or not they name a
  // file the test wrote.
  const std::vector<std::string> escapes = {
      "../secret.txt", "self_advert/../../secret.txt", "self_advert/../notes.txt",
      (outer.path() / "secret.txt").string(), "/etc/hostname"};
  for (const std::string& path : escapes) {
    const auto r = load(path);
    EXPECT_EQ(r.status, LoadStatus::SecurityError) << path;
    EXPECT_TRUE(r.text.empty()) << path;
  }
  if (haveLink) {
    // The path text has nothing suspicious in it; only following the link shows that the target
    // lies outside the base, so checking the string is not enough.
    EXPECT_EQ(load("link.txt").status, LoadStatus::SecurityError);
  }
}

TEST(FakeImageLoader, SizesPngsFromTheirHeaderAndRefusesTheRest) {
  TempDir dir;
  // Signature, IHDR length and type, then width 120 and height 60.
  const std::string png("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x78\0\0\0\x3C\x08\x06\0\0\0", 29);
  // The explicit length of 29 is needed because the literal contains zero bytes, at which a plain
  // conversion would stop. The data ends with the header fields, so the size must come from them
  // without decoding a picture.
  dir.write("logo/a.png", png);
  dir.write("logo/b.png", "not a picture");
  FakeImageLoader images(dir.path());
  auto registered = std::make_shared<platform::Bitmap>();
  images.addImage("memory:icon", registered);

  // Starts from Ok so that a callback that never ran fails the error checks below. As with the
  // file loader, the answer must arrive before load() returns.
  auto load = [&](const std::string& source) {
    platform::ImageLoad got;
    got.status = LoadStatus::Ok;
    images.load(source, [&](const platform::ImageLoad& r) { got = r; });
    return got;
  };
  const auto a = load("logo/a.png");
  ASSERT_EQ(a.status, LoadStatus::Ok);
  ASSERT_NE(a.image, nullptr);
  EXPECT_EQ(a.image->width, 120);
  EXPECT_EQ(a.image->height, 60);
  EXPECT_EQ(a.image->pixels.size(), 120u * 60u);
  // A registered name is answered from memory with the same bitmap object, without looking for a
  // file.
  EXPECT_EQ(load("memory:icon").image, registered);
  EXPECT_EQ(load("logo/b.png").status, LoadStatus::IoError);
  EXPECT_EQ(load("logo/c.png").status, LoadStatus::IoError);
  // No file was written at this place, yet the answer is SecurityError and not IoError: leaving
  // the folder is judged before existence.
  EXPECT_EQ(load("../a.png").status, LoadStatus::SecurityError);
}

TEST(SimpleFakes, AnswerAsConfigured) {
  EventLog log;
  FakeNetwork net;
  EXPECT_TRUE(net.isReachable());
  net.setMode(NetworkMode::Unreachable);
  EXPECT_TRUE(net.isSupported());
  EXPECT_FALSE(net.isReachable());
  net.setMode(NetworkMode::Unsupported);
  EXPECT_FALSE(net.isSupported());
  // Only isReachable() counts as a query: it was called twice, and the two isSupported() calls add
  // nothing.
  EXPECT_EQ(net.queries(), 2);

  FakeNativeCore core(&log);
  EXPECT_TRUE(core.initialise().ok);
  // The failing call that follows leaves no record, so the log ends with one "native init" line
  // for two calls.
  core.setInitialiseError("boom");
  EXPECT_EQ(core.initialise().message, "boom");

  FakeKeepAwake awake(&log);
  awake.request();
  FakeIdentity identity;
  EXPECT_EQ(identity.name(), "Android");
  identity.setName("iOS");
  EXPECT_EQ(identity.name(), platform::kPlatformIos);
  EXPECT_THAT(log.all(), ElementsAre("native init", "awake"));
}

}  // namespace
}  // namespace vostrel::fakes
