// Adverts, rating, sharing, the credits screen, the more-apps strip and the
// support page, on the real compiled book with the fake platform.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "brimlet.h"
#include "clips/mc_apps.h"
#include "clips/support_clips.h"
#include "constants.h"
#include "ui/credits_screen.h"
#include "utils/ad_manager.h"
#include "utils/rate_application.h"
#include "utils/share_coding.h"
#include "vostrel/app/app.h"
#include "vostrel/fakes/fakes.h"

using namespace vostrel;
using app::AdManager;
using app::Brimlet;
using app::Constants;

namespace {

// Text ten units wide per byte, so that layout widths are known.
class TenPerByte : public runtime::Renderer {
 public:
  // The TextDef is ignored, so font and size play no part: a 12-byte label measures 120 by 20. The
  // count is of UTF-8 bytes, not letters, so a two-byte Arabic letter is 20 wide. The strip layout
  // test computes its expected widths from this rule.
  runtime::TextSize measureText(const format::TextDef&, const std::string& text) override {
    return {10.0 * static_cast<double>(text.size()), 20};
  }
};

// A new picture on every call, and a count of the calls.
class CountingSnapshotter : public runtime::Snapshotter {
 public:
  // Only the size of the bitmap is filled in. What matters to the tests is that each call returns
  // a separate object, so comparing pointers shows whether the credits screen reused its picture
  // or asked for another.
  std::shared_ptr<const runtime::Bitmap> snapshot(const runtime::DrawList&, int w, int h,
                                                  std::uint32_t background) override {
    ++calls;
    lastBackground = background;
    auto b = std::make_shared<runtime::Bitmap>();
    b->width = w;
    b->height = h;
    return b;
  }
  int calls = 0;
  std::uint32_t lastBackground = 0;
};

// Calling SetUp again inside a test starts over with a new runtime and an empty log, which the
// table tests do for each case. The renderer and the snapshotter are members of the fixture and
// are not remade, so the snapshot count would carry on across such a restart. Settings on the
// fakes go between SetUp and boot(), because most of the behaviour under test runs during boot.
class Outreach : public vostrel::testing::AppFixture {
 protected:
  // The runtime has to exist before the test's own renderer and snapshotter can be attached to it.
  void SetUp() override {
    makeRuntime();
    rt->attach(
        {.renderer = &renderer, .snapshotter = &snapshots, .services = &platform->services()});
  }
  // These flags are static and outlive a test, and some tests turn them off. GoogleTest runs
  // TearDown even after a fatal assertion, so the next test in the process starts from true
  // whatever happened here.
  void TearDown() override {
    Constants::isLive = true;
    Constants::isTopAlign = true;
    Constants::isGooglePlayStore = true;
  }
  // Needs a booted book. It passes through the reader first, then jumps to the last frame and runs
  // the clock on by 100 ms before the test looks at the page.
  void supportPage() {
    enterReader();
    book()->gotoAndStop(lastPage());
    rt->advance(100);
  }
  // Records of one kind ("status", "devlog", "open", ...), without the kind.
  std::vector<std::string> records(const std::string& kind) {
    std::vector<std::string> out;
    // rfind with position 0 is a prefix test. The space belongs to the prefix, so "ad" does not
    // pick up kinds that merely start with those letters. For the kind "open", the line "open
    // mailto:x _blank" yields "mailto:x _blank". Log order is kept, so back() is the latest
    // record.
    for (const auto& l : rt->log().all())
      if (l.rfind(kind + " ", 0) == 0) out.push_back(l.substr(kind.size() + 1));
    return out;
  }
  // Compares whole lines with the kind included, unlike records(), which strips it.
  bool logged(const std::string& line) {
    const auto& all = rt->log().all();
    return std::find(all.begin(), all.end(), line) != all.end();
  }
  // creditWindow is a weak reference, so this gives null when no screen is alive. The raw pointer
  // returned does not keep the screen alive; fetch it again after anything that may have closed
  // the screen.
  app::CreditsScreen* credits() {
    return dynamic_cast<app::CreditsScreen*>(Brimlet::creditWindow.lock().get());
  }

  TenPerByte renderer;
  CountingSnapshotter snapshots;
};

// ---- advertising manager

TEST_F(Outreach, AdvertSetUpBranches) {
  const std::string loaded = "interstitial loaded and ready to be displayed.";
  const std::string done = "all 3 banners code";
  // The lines are compared exactly and in order. Two cases stop the set-up early and lack the
  // closing line: adverts not supported, and no supported network. A fixable Play Services problem
  // opens a dialog and writes no status line for it, while an unfixable one writes a line; both
  // carry on to load adverts. The banner error has a colon after its handler's name and the
  // interstitial error has none.
  struct Case {
    const char* name;
    std::function<void(fakes::FakePlatform&)> setUp;
    std::vector<std::string> lines;
    bool dialog = false;
  } cases[] = {
      {"not supported", [](auto& p) { p.ads().setSupported(false); }, {"Adverts not supported"}},
      {"play services missing, not fixable",
       [](auto& p) {
         p.playServices().setResult(platform::PlayServicesCode::ServiceMissing, false);
       },
       {"Google Play Services aren't available on this device", loaded, done}},
      {"play services missing, fixable",
       [](auto& p) {
         p.playServices().setResult(platform::PlayServicesCode::ServiceMissing, true);
       },
       {loaded, done},
       true},
      {"no AdMob",
       [](auto& p) { p.ads().setNetworkSupported(false); },
       {"No platform supported on the current device"}},
      {"loads fine", [](auto&) {}, {loaded, done}},
      {"banner fails",
       [](auto& p) { p.ads().setBannerLoadFails(true); },
       {"errorBannerHandler:3,No fill", loaded, done}},
      {"interstitial fails",
       [](auto& p) { p.ads().setInterstitialLoadFails(true); },
       {"errorInterstitialHandler3,No fill", done}},
      {"no interstitials", [](auto& p) { p.ads().setInterstitialsSupported(false); }, {done}},
  };
  for (const auto& c : cases) {
    // A new runtime for each case keeps the previous case's status lines out of the exact
    // comparison. The fake is then configured before boot, since the advert set-up has already run
    // by the time boot returns.
    SetUp();
    c.setUp(*platform);
    boot();
    EXPECT_EQ(records("status"), c.lines) << c.name;
    // The text field on the stage must show the same lines as the log, each one ended by a
    // newline, the last included.
    std::string console;
    for (const auto& l : c.lines) console += l + "\n";
    EXPECT_EQ(get<runtime::TextField>("txtStatus").text(), console) << c.name;
    EXPECT_EQ(logged("ad playservices dialog service missing"), c.dialog) << c.name;
  }
}

TEST_F(Outreach, StatusConsoleKeepsItsLastLines) {
  // With the fakes left at their defaults, boot writes two status lines, the loaded one and the
  // closing one. They are the "+ 2" in the count of log records further down.
  boot();
  auto* console = &get<runtime::TextField>("txtStatus");
  for (int i = 0; i < 2000; ++i) AdManager::traceText("event " + std::to_string(i));
  const std::string kept = console->text();
  EXPECT_LE(kept.size(), AdManager::kConsoleLimit);
  // From "event 1000" on, a line takes 11 bytes with its newline. Dropping whole lines from the
  // front therefore leaves less than one line of room unused, and a margin of 20 bytes is enough
  // to tell trimming from clearing.
  EXPECT_GT(kept.size(), AdManager::kConsoleLimit - 20);  // about full, not emptied
  EXPECT_TRUE(kept.ends_with("event 1998\nevent 1999\n"));
  EXPECT_EQ(kept.rfind("event ", 0), 0u) << "starts with a whole line";
  // Every advert event is still recorded in full.
  EXPECT_EQ(records("status").size(), 2000u + 2);
  // A line longer than the console keeps its end, from a character's start.
  std::string arabic;
  while (arabic.size() < 3 * AdManager::kConsoleLimit) arabic += "\u0628";  // two bytes each
  // The newline takes one byte of the limit. With an even limit, the odd number of bytes left
  // would start on the second byte of a letter, so one more byte is dropped. That is why the
  // expected tail holds kConsoleLimit - 2 bytes of Arabic.
  AdManager::traceText("x" + arabic);
  EXPECT_EQ(console->text(), arabic.substr(arabic.size() - (AdManager::kConsoleLimit - 2)) + "\n");
}

TEST_F(Outreach, UnitIdentifiersAndBannerPlace) {
  using A = AdManager::Advert;
  // The platform name is matched exactly: "android" in lower case and "Windows" both fall through
  // to the iOS units. With live off, fixed identifiers replace the ones in Constants.
  struct Case {
    A advert;
    bool live;
    const char* platform;
    std::string unit;
  } cases[] = {
      {A::Banner, true, "Android", Constants::bannerIDAndroid},
      {A::Banner, true, "iOS", Constants::bannerIDiOS},
      {A::Banner, false, "Android", "ca-app-pub-3940256099942544/6300978111"},
      {A::Banner, false, "iOS", "ca-app-pub-3940256099942544/2934735716"},
      {A::Interstitial, true, "Android", Constants::InterstitialIDAndroid},
      {A::Interstitial, true, "android", Constants::InterstitialIDiOS},
      {A::Interstitial, false, "Android", "ca-app-pub-3940256099942544/1033173712"},
      {A::Interstitial, false, "Windows", "ca-app-pub-3940256099942544/4411468910"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AdManager::unitId(c.advert, c.live, c.platform), c.unit)
        << c.platform << " live=" << c.live;

  // The flags and the platform name are read while the adverts are set up, so they are changed
  // before boot. Turning isTopAlign off is what moves the banner to the bottom centre.
  Constants::isLive = false;
  Constants::isTopAlign = false;
  platform->identity().setName("iOS");
  boot();
  EXPECT_TRUE(logged("ad banner create bottom centre adaptive"));
  EXPECT_TRUE(logged("ad banner load ca-app-pub-3940256099942544/2934735716"));
  EXPECT_TRUE(logged("ad interstitial load ca-app-pub-3940256099942544/4411468910"));
}

TEST_F(Outreach, PacingShowsOnlyALoadedInterstitial) {
  // Held loads stay pending until releaseLoads, which lets the test reach a pacing point with no
  // interstitial ready.
  platform->ads().setHoldLoads(true);
  boot();
  enterReader();
  rt->advance(61000);
  // The clock and the counter are set to the same values here and in the second round below, where
  // an advert does appear. The pacing condition is thus met both times, and only the missing load
  // holds this one back.
  Brimlet::addCounter = 4;
  Brimlet::showFullScreen();  // a pacing point before the first load: silent
  EXPECT_EQ(platform->ads().interstitialsShown(), 0);
  EXPECT_EQ(records("status"), std::vector<std::string>{"all 3 banners code"});

  platform->ads().releaseLoads();
  rt->advance(61000);
  Brimlet::addCounter = 4;
  Brimlet::showFullScreen();
  EXPECT_EQ(platform->ads().interstitialsShown(), 1);
  // Dismissed at once by the fake: the line, then a new load at once.
  auto status = records("status");
  EXPECT_EQ(status.back(),
            "Control has returned to your application,dismissedInterstitialHandler.");
  // The dismissal alone asks for the next interstitial; the test makes no call for it. That
  // request is held too, which is why the failure set afterwards still applies once the loads are
  // released.
  EXPECT_EQ(records("ad").back(), "interstitial load " + Constants::InterstitialIDAndroid);

  // That load fails: nothing is shown again for the rest of the run.
  platform->ads().setInterstitialLoadFails(true);
  platform->ads().releaseLoads();
  // Goes to the manager directly, past the pacing in Brimlet. The last status line is still the
  // load error afterwards, so asking for an advert that failed to load adds no line.
  AdManager::showInterstitialBanner();
  EXPECT_EQ(platform->ads().interstitialsShown(), 1);
  EXPECT_EQ(records("status").back(), "errorInterstitialHandler3,No fill");
}

TEST_F(Outreach, ShowFailuresAreStatusLines) {
  platform->ads().setNetworkSupported(false);
  boot();
  AdManager::showInterstitialBanner();
  AdManager::showInterstitialBanner();
  auto status = records("status");
  // One line comes from boot and one from each of the two calls. The wording after the prefix is
  // left open; it only has to be there.
  ASSERT_EQ(status.size(), 3u);
  EXPECT_EQ(status[1].rfind("showInterstitialBanner:", 0), 0u);
  EXPECT_GT(status[1].size(), std::string("showInterstitialBanner:").size());

  SetUp();
  platform->ads().setShowFailure(fakes::FakeAdService::ShowFailure::Refused);
  boot();
  AdManager::showInterstitialBanner();
  EXPECT_EQ(records("status").back(), "showInterstitialBanner:interstitial failed to show");
  EXPECT_EQ(platform->ads().interstitialsShown(), 0);

  SetUp();
  platform->ads().setSupported(false);
  boot();
  // With adverts unsupported the call is silent, so the log still holds just the line from boot.
  AdManager::showInterstitialBanner();
  EXPECT_EQ(records("status"), std::vector<std::string>{"Adverts not supported"});
}

TEST_F(Outreach, FailedBannerShowsTitles) {
  platform->ads().setHoldLoads(true);
  platform->ads().setBannerLoadFails(true);
  boot();
  // The clip is put on the stage while the banner load is still held, so it is there, hidden, when
  // the failure arrives. Releasing the loads before adding it would leave the failure handler
  // nothing to show.
  auto titles = std::make_shared<runtime::MovieClip>();
  titles->setName("mcTitles");
  titles->setVisible(false);
  rt->root()->addChild(titles);
  platform->ads().releaseLoads();
  EXPECT_TRUE(titles->visible());
  EXPECT_FALSE(platform->ads().isBannerVisible());
}

// ---- rating prompt

TEST_F(Outreach, RatingSetUpByInstaller) {
  using IS = platform::InstallerStore;
  // Both Android stores use the configured identifier. The Apple case has an empty one, hence the
  // two spaces in "id  ios". An unknown installer first looks the identifier up, which adds
  // "find", and then uses what the lookup returned with the platform "none".
  struct Case {
    IS store;
    std::vector<std::string> rate;
  } cases[] = {
      {IS::GooglePlay,
       {"id " + Constants::ANDROID_ID + " android", "launches 5", "remind 7", "launched"}},
      {IS::AmazonAppstore,
       {"id " + Constants::ANDROID_ID + " android", "launches 5", "remind 7", "launched"}},
      {IS::AppleAppStore, {"id  ios", "launches 5", "remind 7", "launched"}},
      {IS::Other, {"find", "id fake.application.id none", "launches 5", "remind 7", "launched"}},
  };
  for (const auto& c : cases) {
    SetUp();
    platform->rating().setInstallerStore(c.store);
    boot();
    EXPECT_EQ(records("rate"), c.rate) << platform::installerStoreName(c.store);
  }
  // The log belongs to the last case alone, since SetUp renews it. That case is the unknown
  // installer, whose lookup result is written to the developer log.
  EXPECT_EQ(records("devlog"), std::vector<std::string>{"fake.application.id"});

  SetUp();
  platform->rating().setInstallerStore(IS::Other);
  // A failed lookup is logged with its code and leaves the identifier unset, but the launch is
  // still counted.
  platform->rating().setFindError(7, "no identifier");
  boot();
  EXPECT_EQ(records("devlog"), std::vector<std::string>{"error: [7] no identifier"});
  EXPECT_EQ(records("rate"),
            (std::vector<std::string>{"find", "launches 5", "remind 7", "launched"}));
}

TEST_F(Outreach, RatingGuardAndShowRateUs) {
  platform->rating().setFailure(fakes::RatingCall::InstallerStore, "store unknown");
  boot();
  EXPECT_EQ(records("devlog"), std::vector<std::string>{"ERROR 2::store unknown"});
  EXPECT_TRUE(records("rate").empty());  // the launch is not counted

  SetUp();
  // A failure part of the way through abandons the remaining steps. Counting the launch comes
  // after the reminder interval, so it does not happen.
  platform->rating().setFailure(fakes::RatingCall::SetTimeBeforeReminding, "bad interval");
  boot();
  EXPECT_EQ(records("devlog"), std::vector<std::string>{"ERROR 2::bad interval"});
  EXPECT_FALSE(logged("rate launched"));

  // There is no new SetUp here: the same runtime carries on, so the set-up error is still in the
  // log and the dialog error has to be the last entry.
  platform->rating().setFailure(fakes::RatingCall::ShowRateDialog, "dialog busy");
  app::RateApplication::showRateUs();
  EXPECT_EQ(records("devlog").back(), "ERROR showRateUs::dialog busy");
  platform->rating().setSupported(false);
  // Comparing the size of the whole log catches a record of any kind, not just a rating or
  // developer line.
  size_t before = rt->log().all().size();
  app::RateApplication::showRateUs();
  EXPECT_EQ(rt->log().all().size(), before);
}

// ---- sharing and the credits screen

TEST_F(Outreach, ShareText) {
  // The shipped texts are Hindi sentences about this book, each piece
  // apart from the next, naming the store of the link that ends them.
  const std::string android =
      "Basic Vostrel in Arabic Part 1: बच्चों के लिए अरबी पढ़ने की किताब, "
      "Google Play पर। " +
      Constants::strDescription + " यहाँ से लें: " + Constants::strApplicationURL;
  EXPECT_EQ(app::ShareCoding::shareText("Android"), android);
  EXPECT_TRUE(Constants::strDescription.starts_with("5 से 9 साल के बच्चे"));
  EXPECT_TRUE(Constants::strDescription.ends_with("।"));
  // Every other platform gets the iOS text, which names the App Store and
  // links there, not to the Android store.
  const std::string ios =
      "Basic Vostrel in Arabic Part 1: बच्चों के लिए अरबी पढ़ने की किताब, "
      "App Store पर। " +
      Constants::strDescription + " यहाँ से लें: " + Constants::strApplicationURL_IOS;
  for (const char* other : {"iOS", "Windows"}) {
    EXPECT_EQ(app::ShareCoding::shareLink(other), Constants::strApplicationURL_IOS) << other;
    EXPECT_EQ(app::ShareCoding::shareText(other), ios) << other;
  }
  EXPECT_EQ(app::ShareCoding::mailSubject("Android"), "Basic Vostrel in Arabic Part 1: सुझाव");
}

TEST_F(Outreach, CreditsOpenArmCloseOnce) {
  boot();
  enterReader();
  tap("mcHelp");
  auto* screen = credits();
  ASSERT_NE(screen, nullptr);
  // The picture for sharing is taken when the screen opens, not when a share button is pressed.
  // The count must therefore still be 1 after both shares below.
  EXPECT_EQ(snapshots.calls, 1);
  EXPECT_EQ(snapshots.lastBackground, 0xFFFFFFu);
  // A second request opens nothing (the help button itself lies under the screen now).
  rt->root()->dispatchEvent(runtime::Event(Constants::GO_TO_CREDITS, true, true));
  EXPECT_TRUE(logged("devlog window is not nulls"));
  // Counts the screens on the stage by type. credits() alone would not notice a second screen that
  // creditWindow does not refer to.
  int open = 0;
  for (const auto& c : rt->root()->children())
    open += dynamic_cast<app::CreditsScreen*>(c.get()) != nullptr;
  EXPECT_EQ(open, 1);

  // Within 200 ms only the click targets work.
  tap("CreditsScreen.btnShareToFriends");
  EXPECT_TRUE(records("share").empty());
  EXPECT_TRUE(at("CreditsScreen.txtDebug")->visible());
  // Mail is a plain click target and works at once, whereas the share tap just before it did
  // nothing. txtDebug is visible until the 200 ms are over, and its hiding marks the point from
  // which sharing works.
  tap("CreditsScreen.btnMail");
  EXPECT_EQ(records("open").back(), "mailto:" + Constants::strEmail + " _blank");
  rt->advance(200);
  EXPECT_FALSE(at("CreditsScreen.txtDebug")->visible());

  tap("CreditsScreen.btnShareToFriends");
  tap("CreditsScreen.btnShareToFriends");
  ASSERT_EQ(records("share").size(), 2u);
  const auto& shared = platform->share().lastShare();
  EXPECT_EQ(shared->image, screen->myBitmapData);  // the same picture both times
  EXPECT_EQ(shared->anchor.x, 375);
  EXPECT_EQ(shared->anchor.y, 667);
  EXPECT_EQ(snapshots.calls, 1);
  // Taken now because the screen is destroyed further down and its pointer must not be used after
  // that. It is compared with the picture of the reopened screen at the end.
  auto first = screen->myBitmapData;

  tap("CreditsScreen.btnRateUs");
  EXPECT_TRUE(logged("rate dialog"));
  tap("CreditsScreen.btnSendFeedback");
  EXPECT_EQ(platform->share().lastMail()->subject, Constants::strMailSubjectAndroid);
  EXPECT_EQ(platform->share().lastMail()->to, Constants::strEmail);
  tap("CreditsScreen.btnOurWork");
  EXPECT_EQ(records("open").back(), Constants::FB_APPS_URL + " _blank");

  // Close clicks during the fade-out restart it; the screen goes once.
  rt->advance(600);
  // The first click starts the fade and a second one comes 300 ms later. At 600 ms the screen is
  // still there, because the fade began again at 300; at 900 ms it is gone. Without the restart it
  // would already be missing at the first check.
  rt->pointerDown(20, 60);  // the backdrop around the panel
  rt->pointerUp(20, 60);
  rt->advance(300);
  tap("CreditsScreen.pic1");
  rt->advance(300);
  EXPECT_NE(credits(), nullptr);
  rt->advance(300);
  EXPECT_EQ(credits(), nullptr);
  // Closing also resets the shared value, besides letting the weak reference expire and taking the
  // clip off the stage.
  EXPECT_EQ(*app::sharedValue("creditWindow"), "none");
  EXPECT_EQ(at("CreditsScreen"), nullptr);

  tap("mcHelp");
  ASSERT_NE(credits(), nullptr);
  EXPECT_EQ(snapshots.calls, 2);
  EXPECT_NE(credits()->myBitmapData, first);
}

TEST_F(Outreach, EveryCloserClosesOnce) {
  boot();
  enterReader();
  // The rounds share one runtime. If a closer left something behind that blocked the next opening,
  // the null check after the help tap would fail in the following round.
  for (const char* closer : {"mcHead", "pic1", "pic2", "nameCredit", "mcBg"}) {
    tap("mcHelp");
    ASSERT_NE(credits(), nullptr) << closer;
    if (std::string(closer) == "mcBg") {
      rt->pointerDown(20, 60);  // the panel covers the backdrop's centre
      rt->pointerUp(20, 60);
    } else {
      tap(std::string("CreditsScreen.") + closer);
    }
    rt->advance(600);
    EXPECT_EQ(credits(), nullptr) << closer;
    EXPECT_EQ(at("CreditsScreen"), nullptr) << closer;
  }
}

TEST_F(Outreach, FeedbackAndSocialPageByPlatform) {
  // Without a share service, feedback falls back to a mailto address opened through the browser,
  // while sharing has no fallback and does nothing. Both settings are made before boot.
  platform->share().setSupported(false);
  platform->identity().setName("iOS");
  boot();
  enterReader();
  tap("mcHelp");
  // Waits out the 200 ms after which the buttons other than plain click targets respond.
  rt->advance(200);
  tap("CreditsScreen.btnSendFeedback");
  tap("CreditsScreen.btnShareToFriends");  // no share service: nothing
  tap("CreditsScreen.btnOurWork");
  EXPECT_EQ(records("open"), (std::vector<std::string>{"mailto:" + Constants::strEmail + " _blank",
                                                       Constants::FB_APPS_URL_IOS + " _blank"}));
  EXPECT_TRUE(records("share").empty());
}

// ---- more-apps catalogue

TEST(Catalogue, ParsesEntriesAndSkipsBadOnes) {
  // The text starts with a byte order mark, which the parser has to accept. CDATA lets the first
  // link carry a bare "&", which would not be well-formed XML outside it. The second and third
  // entries each lack one required field.
  const std::string text =
      "\xEF\xBB\xBF<root>\n"
      "  <app title=\"One\" type=\"free\" logo=\"self_advert/logo/one.png\">\n"
      "    <app_url><![CDATA[https://example.com/a?x=1&y=2]]></app_url></app>\n\n"
      "  <app title=\"No logo\" type=\"free\"><app_url><![CDATA[https://e.com]]></app_url></app>\n"
      "  <app title=\"No link\" type=\"free\" logo=\"self_advert/logo/x.png\"/>\n"
      "  <app title=\"Two\" type=\"paid\" logo=\"self_advert/logo/two.png\">"
      "<app_url>javascript:alert(1)</app_url></app>\n"
      "</root>";
  app::Catalogue c = app::parseCatalogue(text);
  // The total counts every app element, including the two left out, so it is 4 while the list
  // holds 2. The number of an entry is its place in the document counted from 1: the second kept
  // app is number 4. Its javascript link gets through parsing, because links are not judged at
  // this stage.
  EXPECT_EQ(c.totalObjects, 4);
  ASSERT_EQ(c.apps.size(), 2u);
  EXPECT_EQ(c.apps[0].title, "One");
  EXPECT_EQ(c.apps[0].appUrl, "https://example.com/a?x=1&y=2");
  EXPECT_EQ(c.apps[1].number, 4);
  EXPECT_EQ(c.apps[1].type, "paid");
  EXPECT_EQ(c.problems, (std::vector<std::string>{
                            "self_advert/app_list.xml: app 2: field 'logo' missing; left out",
                            "self_advert/app_list.xml: app 3: field 'app_url' missing; left out"}));

  // The app element is not closed before the root ends, so the text is not well formed. The result
  // is no apps and a single problem; nothing is salvaged from the part before the error.
  app::Catalogue broken = app::parseCatalogue("<root><app title=\"x\"></root>");
  EXPECT_TRUE(broken.apps.empty());
  ASSERT_EQ(broken.problems.size(), 1u);
  EXPECT_EQ(broken.problems[0].rfind("self_advert/app_list.xml: not readable XML", 0), 0u);
  EXPECT_EQ(app::parseCatalogue("<list/>").problems,
            std::vector<std::string>{"self_advert/app_list.xml: field 'root' missing"});
}

TEST(Catalogue, SafeLinksAndPaths) {
  // The scheme is compared without regard to case, only http and https pass, and a host must
  // follow. An "@" is refused in front of the host but accepted in a path or query. Letters
  // outside ASCII are accepted only in percent-encoded form, so "caf%C3%A9" passes and the raw
  // spelling does not.
  struct Link {
    const char* url;
    bool ok;
  } links[] = {{"https://play.google.com/store/apps/details?id=a", true},
               {"HTTP://example.com", true},
               {"javascript:alert(1)", false},
               {"file:///etc/passwd", false},
               {"market://details?id=a", false},
               {"https://", false},
               {"https://exa mple.com", false},
               {"", false},
               // Characters that disguise or break a link, wherever they stand.
               {"https://example.org/\u202Egpj.exe", false},  // right-to-left override
               {"https://example.org/\u2067x", false},        // right-to-left isolate
               {"https://example.org/\u200Fx", false},        // right-to-left mark
               {"https://example.org/\u061Cx", false},        // Arabic letter mark
               {"https://exa\tmple.com", false},
               {"https://example.com/\n", false},
               {"https://example.com/\x7F", false},
               {"https://example.com/\u0085", false},    // next line, a C1 control
               {"https://example.com/\xFF", false},      // not UTF-8
               {"https://example.com/\xC0\xAF", false},  // overlong '/'
               {"https://example.com\\@evil.com", false},
               // What stands before an '@' is a user name shown to disguise the host.
               {"https://good.example@evil.example/", false},
               {"https://user:pw@example.com", false},
               {"https://example.com/@name?a=b@c", true},
               // Other letters travel percent-encoded; raw, they could be look-alikes.
               {"https://ex\u0430mple.com", false},  // Cyrillic a
               {"https://example.com/caf\u00E9", false},
               {"https://example.com/caf%C3%A9", true},
               {"https://example.com/%E2%80%AE", true}};  // percent-encoded: shows as written
  for (const auto& l : links) EXPECT_EQ(app::isWebLink(l.url), l.ok) << l.url;
  // webLinkProblem gives the reason in words, and the catalogue puts the same words into its log
  // lines. The offending character is named by its code point, since printing it raw could disturb
  // the line.
  EXPECT_EQ(app::webLinkProblem("https://example.org/\u202Egpj.exe"),
            "holds the direction control U+202E");
  EXPECT_EQ(app::webLinkProblem("https://example.com/\x7F"), "holds the control character U+007F");
  EXPECT_EQ(app::webLinkProblem("https://good.example@evil.example/"),
            "names a user before its host ('@'), which hides where it leads");
  // Two dots matter only as a whole path step, so "a..b.png" passes. Backslashes, a drive letter,
  // a URL and an empty string are refused, whatever the platform running the test makes of them.
  struct Path {
    const char* path;
    bool ok;
  } paths[] = {{"self_advert/logo/a.png", true},
               {"a..b.png", true},
               {"/etc/passwd", false},
               {"../secret.png", false},
               {"self_advert/../../x.png", false},
               {"self_advert\\..\\x.png", false},
               {"C:/x.png", false},
               {"http://example.com/x.png", false},
               {"", false}};
  for (const auto& p : paths) EXPECT_EQ(app::insideInstallDir(p.path).has_value(), p.ok) << p.path;
}

TEST_F(Outreach, StripLaysOutThePackagedCatalogue) {
  boot();
  supportPage();
  auto* container = &get<runtime::Container>("mcCon.mcAppWithMask.mcApps.app_container");
  ASSERT_NE(container, nullptr);
  ASSERT_EQ(container->numChildren(), 8);
  EXPECT_EQ(static_cast<app::mcApps*>(at("mcCon.mcAppWithMask.mcApps"))->totalObjects, 8);
  // Items keep one gap, no less than 10; it is widened so that the strip's
  // window, where the row rests, ends between two items and cuts no title.
  auto* first = static_cast<app::AppIcon*>(container->childAt(0));
  // The first item stands at 0, so the second item's position less the first item's width is the
  // gap. The loop then checks that the same gap holds along the whole row.
  const double gap =
      container->childAt(1)->x() - first->child<runtime::TextField>("txtLabel")->style().box.w;
  EXPECT_GE(gap, 10.0);
  double x = 0;
  for (int i = 0; i < 8; ++i) {
    auto* item = static_cast<app::AppIcon*>(container->childAt(i));
    auto* label = item->child<runtime::TextField>("txtLabel");
    // A label takes 10 per byte plus 5, but an item is never narrower than its 120-unit icon. A
    // title of 20 bytes gives 205, and one of 11 bytes would give 115 and is raised to 120.
    double width = std::max(120.0, 10.0 * label->text().size() + 5);
    EXPECT_DOUBLE_EQ(item->x(), x) << label->text();
    // An item is cut when it starts inside the window and ends beyond it. Ending at exactly 750 is
    // allowed.
    EXPECT_FALSE(x < 750 && x + width > 750) << label->text() << " is cut by the window";
    EXPECT_DOUBLE_EQ(label->style().box.w, width) << label->text();
    // The icon is centred in its item: in one 205 wide it starts at 42.5.
    EXPECT_DOUBLE_EQ(item->getChildByName("mcIcons")->x(), (width - 120) / 2) << label->text();
    EXPECT_NEAR(item->getChildByName("mcBg")->stageBounds().w, width, 1e-6);
    EXPECT_EQ(item->app_type, "free");
    EXPECT_EQ(item->app_url.rfind("https://play.google.com/store/apps/", 0), 0u);
    ASSERT_NE(item->child<app::mcIcon>("mcIcons")->getChildByName("pic"), nullptr);
    x += width + gap;
  }
  auto* rowBg = at("mcCon.mcAppWithMask.mcApps.mcBg");
  // After the loop x lies one gap beyond the last item, and the backdrop must end with the item
  // itself.
  EXPECT_NEAR(rowBg->stageBounds().w, x - gap, 1e-6);
  EXPECT_TRUE(records("devlog").empty());
}

TEST(StripGap, WidenedOnlyWhenMoreItemsFollowThoseThatFit) {
  // Three items of 300: two fit, taking 610 with the least gap of 10. The spare 140 goes to the
  // one gap between them, so the second ends at 750. With four of 200, three fit in 620, and the
  // spare 130 is shared by two gaps. With {400, 400} one item fits and there is no inner gap to
  // widen, so the gap of 350 pushes the second to 750. For {745, 400} that would give 5, so 10 is
  // kept.
  struct Case {
    std::vector<double> widths;
    double gap;
  } cases[] = {
      {{300, 300, 300}, 10 + (750 - 610) / 1.0},  // two fit; the window ends before the third
      {{200, 200, 200, 200}, 10 + (750 - 620) / 2.0},
      {{370, 370, 100}, 10},  // two fill the window exactly
      {{200, 200}, 10},       // all fit: nothing is cut
      {{800, 200}, 10},       // the first is wider than the window
      {{400, 400}, 350},      // one fits: the next starts past the window
      {{745, 400}, 10},       // ... but never nearer than the least gap
      {{}, 10},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(app::mcApps::itemGap(c.widths, 750), c.gap);
}

TEST_F(Outreach, StripTapToleranceAndDrag) {
  boot();
  supportPage();
  auto* item = at("mcCon.mcAppWithMask.mcApps.app_container.#1");  // the one in the window
  ASSERT_NE(item, nullptr);
  const std::string url = static_cast<app::AppIcon*>(item)->app_url;
  double x, y;
  item->stageCentre(x, y);
  // The move is split into four steps of 16 ms, like a real drag, and the 2000 ms after the
  // release give the strip time to come to rest before its position is read again.
  auto gesture = [&](double dx) {
    rt->pointerDown(x, y);
    for (int i = 1; i <= 4; ++i) {
      rt->advance(16);
      rt->pointerMove(x + dx * i / 4, y);
    }
    rt->pointerUp(x + dx, y);
    rt->advance(2000);
  };
  // A release 60 units away still counts as a tap and one 101 units away does not, so the
  // tolerance lies between the two.
  gesture(-60);  // scrolls a little and still opens
  EXPECT_EQ(records("open"), std::vector<std::string>{url + " _blank"});
  // The last gesture scrolled the strip, so the item's centre has to be read afresh or the next
  // press could miss it.
  item->stageCentre(x, y);
  gesture(-101);  // a drag only
  EXPECT_EQ(records("open").size(), 1u);
  // Dragging the strip never turns the page.
  EXPECT_EQ(book()->currentFrame(), lastPage());
  gesture(300);
  EXPECT_EQ(book()->currentFrame(), lastPage());
  // A release off the items ends the drag and opens nothing.
  item->stageCentre(x, y);
  rt->pointerDown(x, y);
  rt->pointerMove(x + 20, y);
  // The release is far below the row and so does not land on an item. The mask must end its drag
  // all the same, or the strip would go on following the pointer.
  rt->pointerUp(x, 1000);
  EXPECT_FALSE(static_cast<app::mcAppWithMask*>(at("mcCon.mcAppWithMask"))->dragging());
  EXPECT_EQ(records("open").size(), 1u);
}

TEST_F(Outreach, UnsafeCatalogueEntries) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test processes running at the same time out of each other's
  // directory.
  fs::path dir = fs::temp_directory_path() / ("outreach_test_" + std::to_string(::getpid()));
  fs::create_directories(dir / "self_advert/logo");
  fs::copy_file(fs::path(VOSTREL_CONTENT_DIR) / "self_advert/logo/app1.png",
                dir / "self_advert/logo/ok.png", fs::copy_options::overwrite_existing);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // boot can read the file.
  std::ofstream(dir / "self_advert/app_list.xml")
      << "\xEF\xBB\xBF<root>"
         "<app title=\"Escapes\" type=\"free\" logo=\"../outside.png\">"
         "<app_url><![CDATA[javascript:steal()]]></app_url></app>"
         "<app title=\"Fine\" type=\"free\" logo=\"self_advert/logo/ok.png\">"
         "<app_url><![CDATA[https://example.com/fine]]></app_url></app>"
         "<app title=\"Lacks\" type=\"free\"/>"
         "<app title=\"Disguised\" type=\"free\" logo=\"self_advert/logo/ok.png\">"
         "<app_url><![CDATA[https://example.org/\u202Egpj.exe]]></app_url></app>"
         "</root>";
  // The catalogue and the icons come through two separate services, and both have to point at the
  // temporary directory before boot.
  platform->files().setBase(dir);
  platform->images().setBase(dir);
  boot();
  supportPage();
  auto* container = &get<runtime::Container>("mcCon.mcAppWithMask.mcApps.app_container");
  // Of the four entries only "Lacks" is dropped, for its missing logo. A bad logo path or a bad
  // link does not remove an entry: it keeps its place in the row.
  ASSERT_EQ(container->numChildren(), 3);
  auto* bad =
      &vostrel::testing::expectKind<runtime::MovieClip>(container->childAt(0), "the first icon");
  // The item whose logo path leaves the directory keeps its icon holder, but no picture is put
  // into it.
  EXPECT_EQ(bad->child<app::mcIcon>("mcIcons")->getChildByName("pic"), nullptr);
  EXPECT_NE(
      vostrel::testing::expectKind<runtime::MovieClip>(container->childAt(1), "the second icon")
          .child<app::mcIcon>("mcIcons")
          ->getChildByName("pic"),
      nullptr);
  tap("mcCon.mcAppWithMask.mcApps.app_container.#1");
  tap("mcCon.mcAppWithMask.mcApps.app_container.#2");
  tap("mcCon.mcAppWithMask.mcApps.app_container.#3");
  EXPECT_EQ(records("open"), std::vector<std::string>{"https://example.com/fine _blank"});
  // The missing field is reported first, as it is found while parsing. The numbers are places in
  // the document, so the third icon on the strip is reported as app 4.
  EXPECT_EQ(records("devlog"),
            (std::vector<std::string>{
                "self_advert/app_list.xml: app 3: field 'logo' missing; left out",
                "self_advert/app_list.xml: app 1: field 'logo' leaves the install directory; no "
                "icon: ../outside.png",
                "self_advert/app_list.xml: app 1: field 'app_url' is not an http or https "
                "address; not opened: javascript:steal()",
                // The line itself shows the link undisguised.
                "self_advert/app_list.xml: app 4: field 'app_url' holds the direction control "
                "U+202E; not opened: https://example.org/%E2%80%AEgpj.exe"}));
  fs::remove_all(dir);
}

TEST_F(Outreach, MissingCatalogueLeavesTheBackdrop) {
  // The container must still exist with nothing in it, and the failed read is reported by a single
  // line.
  platform->files().setBase(std::filesystem::temp_directory_path() / "no_such_install_dir");
  boot();
  supportPage();
  EXPECT_EQ(get<runtime::Container>("mcCon.mcAppWithMask.mcApps.app_container").numChildren(), 0);
  EXPECT_EQ(records("devlog"), std::vector<std::string>{"IO Error: Unable to load xml file."});
}

// ---- support page

TEST_F(Outreach, DonationRequest) {
  // With this flag on, the two payment buttons are hidden, so it has to be off before the page is
  // built.
  Constants::isGooglePlayStore = false;
  boot();
  supportPage();
  const std::string base =
      "GET https://www.paypal.com/cgi-bin/webscr?cmd=_s-xclick&hosted_button_id=VSTRL0DONATE1"
      "&on0=Donate%20amount&os0=";
  auto* form = at("mcCon.mcPopup");
  ASSERT_FALSE(form->visible());
  tap("mcCon.btnPaypal");
  ASSERT_TRUE(form->visible());
  tap("mcCon.mcPopup.submit");
  // The form starts with 10 USD selected, so it can be sent untouched. Sending also hides it, and
  // the target is _top, unlike the _blank of the other links on the page.
  EXPECT_EQ(records("open"), std::vector<std::string>{base + "10%20USD&currency_code=USD _top"});
  EXPECT_FALSE(form->visible());

  tap("mcCon.btnPaypal");
  // The amount picked here outlasts closing the form and the failed opening that follows. The last
  // submit sends 100 USD without rb5 being tapped again.
  tap("mcCon.mcPopup.rb5");
  tap("mcCon.mcPopup.btnClose");  // closing sends nothing
  EXPECT_FALSE(form->visible());
  EXPECT_EQ(records("open").size(), 1u);
  tap("mcCon.btnPaypal");
  platform->browser().setOpenError("offline");
  tap("mcCon.mcPopup.submit");
  EXPECT_TRUE(form->visible());  // a failed opening leaves the form up
  platform->browser().setOpenError("");
  tap("mcCon.mcPopup.submit");
  EXPECT_EQ(records("open").back(), base + "100%20USD&currency_code=USD _top");

  tap("mcCon.btnBankTransfer");
  EXPECT_TRUE(at("mcCon.mcPopup2")->visible());
  // The transfer pop-up has no close button in this test; a press and release at this point is
  // what dismisses it.
  rt->pointerDown(60, 80);
  rt->pointerUp(60, 80);
  EXPECT_FALSE(at("mcCon.mcPopup2")->visible());
}

TEST_F(Outreach, LinkClipsByPlatform) {
  // The two rules test for different names, which "Windows" brings out. Only "Android" gets the
  // first store link, and everything else gets the iOS one. Only "iOS" hides the kelvoApps clip,
  // so on Windows it is visible next to the iOS link.
  struct Case {
    const char* platform;
    std::string moreApps;
    bool kelvoVisible;
  } cases[] = {{"Android", Constants::strMoreApps, true},
               {"iOS", Constants::strMoreApps_IOS, false},
               {"Windows", Constants::strMoreApps_IOS, true}};
  for (const auto& c : cases) {
    SetUp();
    platform->identity().setName(c.platform);
    boot();
    supportPage();
    EXPECT_EQ(at("mcCon.kelvoApps")->visible(), c.kelvoVisible) << c.platform;
    tap("mcCon.islamicApps.btnIslamicApps");
    tap("mcCon.mcYouTube.btnYoutube");
    tap("mcCon.mcDownloadPart2HindiVostrel.btnDownload");
    std::vector<std::string> expected{c.moreApps + " _blank", Constants::strYouTube + " _blank",
                                      Constants::APP_DOWNLOAD_URL + " _blank"};
    // The extra link is tapped, and expected, only where its clip is visible. The exact comparison
    // after it also shows that no tap opened more than one address.
    if (c.kelvoVisible) {
      tap("mcCon.kelvoApps.btnKelvoApps");
      expected.push_back(Constants::strMoreApps2 + " _blank");
    }
    EXPECT_EQ(records("open"), expected) << c.platform;
    // With the store setting on, neither pop-up can be reached.
    EXPECT_FALSE(at("mcCon.btnPaypal")->visible());
    EXPECT_FALSE(at("mcCon.btnBankTransfer")->visible());
  }
}

}  // namespace
