// The player's window-independent parts: options, assets, links, the
// letterbox transform, keys that stand for taps, and typing into a field.
#include "player.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "input.h"
#include "options.h"
#include "runtime/test_library.h"
#include "self_test.h"
#include "support/lookup.h"
#include "vostrel/runtime/log.h"
#include "vostrel/sdl/assets.h"
#include "vostrel/sdl/desktop_services.h"

using namespace vostrel;
using namespace vostrel::player;
namespace fs = std::filesystem;

namespace {

// Exercises the player's helpers without opening a window: each is called directly with made-up
// arguments, folders, key codes or clock times, and its answer compared with a table or a fixed
// value. Tests that need files share TempDir, which gives each test its own folder; those that
// need a stage share PlayerKeys, which starts a small runtime from JSON. Time is passed in by
// hand, through the runtime's advance or the self-test's step, so nothing waits for a real clock.
// Queued file loads deliver nothing until the test runs the queue.
TEST(PlayerOptions, ParsesTheTestFlagsAndRejectsBadValues) {
  Options o;
  EXPECT_EQ(parseArguments(
                {"--assets", "lib", "--size", "600x900", "--test-shot", "s.png", "--test-click",
                 "375", "830.5", "--test-after", "200", "--test-pages", "3", "--verbose"},
                o),
            "");
  EXPECT_TRUE(o.verbose);
  EXPECT_FALSE(Options().verbose);  // quiet unless asked
  EXPECT_EQ(o.assets, "lib");
  EXPECT_EQ(o.width, 600);
  EXPECT_EQ(o.height, 900);
  ASSERT_EQ(o.testClicks.size(), 1u);
  EXPECT_DOUBLE_EQ(o.testClicks[0].y, 830.5);
  EXPECT_DOUBLE_EQ(o.testAfterMs, 200);
  EXPECT_EQ(o.testPages, 3);

  struct Case {
    std::vector<std::string> args;
    std::string error;  // a part of the message
  };
  // Rows with several flags are arranged so that one fault is left to report: the -1 comes with
  // --test-shot, as a --test flag without it is an error of its own. That error has its own row,
  // where both click values are good.
  const Case cases[] = {
      {{"--size", "450"}, "--size"},
      {{"--size", "0x800"}, "--size"},
      {{"--size", "450x800.5"}, "--size"},
      {{"--test-after", "-1", "--test-shot", "s"}, "--test-after"},
      {{"--test-shot", "s", "--test-click", "1"}, "needs 2 values"},
      {{"--test-shot", "s", "--test-click", "a", "b"}, "--test-click"},
      {{"--test-click", "1", "2"}, "need --test-shot"},
      {{"--assets"}, "needs a value"},
      {{"--frobnicate"}, "unknown argument '--frobnicate'"},
  };
  for (const Case& c : cases) {
    Options bad;
    std::string why = parseArguments(c.args, bad);
    EXPECT_NE(why.find(c.error), std::string::npos) << c.args[0] << ": " << why;
  }
}

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so that different tests run side by side do not delete
    // each other's files.
    dir = fs::temp_directory_path() /
          ("vostrel_player_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed never reached TearDown, so its leftovers are cleared before the folder
    // is made.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    // The stream is a temporary and closes at the end of this statement, so the text can be read
    // back as soon as write returns. Binary mode keeps the bytes exactly as given.
    std::ofstream(p, std::ios::binary) << text;
  }
  fs::path dir;
};

using PlayerAssets = TempDir;

TEST_F(PlayerAssets, FindsTheLibraryByOptionBesideTheExecutableOrFromTheEnvironment) {
  write(dir / "build/content/app.json", "{}");
  write(dir / "other/library/app.json", "{}");
  fs::path exe = dir / "build/src/player/vostrel";

  // The executable itself is never created; its path is enough. From build/src/player the search
  // has to climb to build to find content.
  EXPECT_EQ(findAssets("", exe, nullptr).dir, fs::canonical(dir / "build/content"));
  // The option wins although this executable has a library of its own nearby, as the check above
  // shows. It may name the folder that holds library, not just the library itself.
  EXPECT_EQ(findAssets((dir / "other").string(), exe, nullptr).dir, dir / "other/library");
  fs::path elsewhere = dir / "bin/vostrel";
  EXPECT_EQ(findAssets("", elsewhere, (dir / "other").c_str()).dir, dir / "other/library");

  // An installed layout: bin/vostrel and share/vostrel/content.
  write(dir / "usr/share/vostrel/content/app.json", "{}");
  EXPECT_EQ(findAssets("", dir / "usr/bin/vostrel", nullptr).dir,
            fs::canonical(dir / "usr/share/vostrel/content"));

  AssetsChoice none = findAssets("", elsewhere, nullptr);
  EXPECT_NE(none.error.find("VOSTREL_ASSETS"), std::string::npos);
  // A wrong option is an error and not a reason to search on: the same executable finds
  // build/content when no option is given.
  AssetsChoice empty = findAssets((dir / "build").string(), exe, nullptr);
  EXPECT_NE(empty.error.find("holds no library"), std::string::npos);
}

TEST_F(PlayerAssets, LoadsEveryJsonFileAndNamesTheFileOfAnError) {
  write(dir / "a.json", R"({"frameRate": 60, "symbols": {"Dot": {"kind": "shape",
      "box": [0, 0, 10, 10]}}})");
  write(dir / "b.json", R"({"symbols": {"Dot2": {"kind": "shape",
      "box": [0, 0, 5, 5]}}})");
  write(dir / "notes.txt", "not a library");
  format::LoadResult ok = loadLibrary(dir);
  ASSERT_TRUE(ok.ok()) << ok.errors[0].str();
  EXPECT_TRUE(ok.library->find("Dot") && ok.library->find("Dot2"));

  // One broken file fails the whole load, although a.json and b.json are still good.
  write(dir / "c.json", "{ broken");
  format::LoadResult bad = loadLibrary(dir);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.errors[0].file, "c.json");
}

// With the build's index beside it the player reads no symbol until it is
// needed; an index of other files is passed over, and the library read in full.
TEST_F(PlayerAssets, ReadsTheLibraryThroughItsIndexWhenItMatches) {
  write(dir / "a.json", R"({"frameRate": 60, "symbols": {"Dot": {"kind": "shape",
      "box": [0, 0, 10, 10]}}})");
  std::string why;
  ASSERT_TRUE(format::writeLibraryIndex(dir.string(), &why)) << why;
  format::LoadResult indexed = loadLibrary(dir);
  ASSERT_TRUE(indexed.ok()) << indexed.errors[0].str();
  EXPECT_NE(indexed.library->lazy, nullptr);
  // Has to come before find, which is what makes a lazy library read a symbol.
  EXPECT_TRUE(indexed.library->symbols.empty());
  EXPECT_NE(indexed.library->find("Dot"), nullptr);

  // The index is left as it was, so it now describes a file that has changed. Trusting it would
  // offer Dot and miss Dot3.
  write(dir / "a.json", R"({"frameRate": 60, "symbols": {"Dot3": {"kind": "shape",
      "box": [0, 0, 10, 10]}}})");
  format::LoadResult full = loadLibrary(dir);
  ASSERT_TRUE(full.ok()) << full.errors[0].str();
  EXPECT_EQ(full.library->lazy, nullptr);
  EXPECT_NE(full.library->find("Dot3"), nullptr);
}

TEST(PlayerAssetPaths, StayInsideTheFolder) {
  EXPECT_EQ(insideFolder("/base", "art/x.svg"), fs::path("/base/art/x.svg"));
  // Going up is allowed as long as the path ends inside, and the result comes back with the ..
  // worked out.
  EXPECT_EQ(insideFolder("/base", "art/../x.svg"), fs::path("/base/x.svg"));
  // The empty path and the dot name the folder itself and no file in it. art/../../x goes down one
  // and up two, so it ends above /base.
  for (const char* bad : {"", ".", "../x", "art/../../x", "/etc/passwd"})
    EXPECT_FALSE(insideFolder("/base", bad)) << bad;
}

using PlayerFiles = TempDir;

TEST_F(PlayerFiles, TextArrivesLaterWithoutByteOrderMarkAndEscapesAreRefused) {
  write(dir / "data/note.txt", "\xEF\xBB\xBFhello");
  TaskQueue tasks;
  DesktopFiles files(dir, &tasks);
  std::vector<platform::TextLoad> got;
  auto keep = [&](const platform::TextLoad& r) { got.push_back(r); };
  files.loadText("data/note.txt", keep);
  files.loadText("../secret", keep);
  files.loadText("data/missing.txt", keep);
  EXPECT_TRUE(got.empty());  // delivered by the main loop, not inside the call
  // All three loads count as tasks: a refusal is queued like a success, so callers see one order
  // of events in either case.
  EXPECT_EQ(tasks.run(), 3u);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].status, platform::LoadStatus::Ok);
  EXPECT_EQ(got[0].text, "hello");
  EXPECT_EQ(got[1].status, platform::LoadStatus::SecurityError);
  EXPECT_EQ(got[2].status, platform::LoadStatus::IoError);
}

TEST(PlayerBrowser, OpensOnlyWebAndMailLinksAndLogsRefusals) {
  struct Case {
    const char* url;
    bool opens;
  };
  const Case cases[] = {
      {"https://example.org/a?b=c", true},
      {"HTTP://example.org", true},
      {"mailto:someone@example.org", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"http:/example.org", false},
      {"https://exa mple.org", false},
      {"https://example.org/\n--flag", false},
      {"mailto:", false},
      {"example.org", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isOpenableLink(c.url), c.opens) << c.url;

  runtime::EventLog log;
  std::vector<std::string> opened;
  DesktopBrowser browser(&log, [&](const std::string& u) {
    opened.push_back(u);
    return true;
  });
  // A GET request is turned into a plain address, with its variables in the query and the space in
  // them written as %20.
  EXPECT_TRUE(browser.openRequest("https://example.org/p", platform::HttpMethod::Get,
                                  {{"q", "a b"}}, "_blank"));
  EXPECT_FALSE(browser.open("ftp://example.org", "_blank"));
  // The address alone would be accepted; it is the method that is refused. The refusal is logged,
  // which with the ftp one makes the two lines expected below.
  EXPECT_FALSE(
      browser.openRequest("https://example.org", platform::HttpMethod::Post, {}, "_blank"));
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/p?q=a%20b"});
  ASSERT_EQ(log.all().size(), 2u);
  EXPECT_EQ(log.all()[0].rfind("devlog browser: refused", 0), 0u) << log.all()[0];
}

TEST(PlayerWindow, OpensAtTheDefaultSizeOrSmallerInProportion) {
  int w = 0, h = 0;
  defaultWindowSize(1920, 1080, w, h);
  // Compares the proportions in whole thousandths, since width and height are integers: 450 * 1000
  // / 800 is 562 after truncation. At a height of 800, a width of 449 would already give 561.
  EXPECT_EQ(w * 1000 / h, 450 * 1000 / 800);
  EXPECT_LE(h, 1080);
  defaultWindowSize(2560, 1600, w, h);
  EXPECT_EQ(w, 450);
  EXPECT_EQ(h, 800);
  defaultWindowSize(0, 0, w, h);  // unknown screen
  EXPECT_EQ(h, 800);
}

TEST(PlayerInput, PixelsMapThroughTheLetterbox) {
  // A window twice as wide as the stage's proportions: bars left and right.
  render::StageFit fit = render::fitStage(750, 1334, 1500, 1334);
  double x = 0, y = 0;
  pixelToStage(fit, fit.offsetX, 0, x, y);
  EXPECT_NEAR(x, 0, 1e-9);
  // The window is as tall as the stage, so the scale is 1 and the spare 750 pixels make two bars
  // of 375. The stage's centre is then at pixel 375 + 375 = 750 across and 667 down.
  pixelToStage(fit, fit.offsetX + 375 * fit.scale, 667 * fit.scale + fit.offsetY, x, y);
  EXPECT_NEAR(x, 375, 1e-9);
  EXPECT_NEAR(y, 667, 1e-9);
  // With a bar of 375 pixels and a scale of 1, pixel 0 comes out at -375; it is not clamped to the
  // stage's edge.
  pixelToStage(fit, 0, 0, x, y);  // in the left bar: off the stage
  EXPECT_LT(x, 0);
}

TEST(PlayerInput, KeysStandForTheirButtons) {
  EXPECT_STREQ(buttonOf(keyAction(SDLK_ESCAPE)), "btnBack");
  EXPECT_STREQ(buttonOf(keyAction(SDLK_AC_BACK)), "btnBack");
  EXPECT_STREQ(buttonOf(keyAction(SDLK_PAGEDOWN)), "btnNext");
  EXPECT_STREQ(buttonOf(keyAction(SDLK_LEFT)), "btnNext");  // right-to-left pages
  EXPECT_STREQ(buttonOf(keyAction(SDLK_RIGHT)), "btnPrev");
  EXPECT_STREQ(buttonOf(keyAction(SDLK_PAGEUP)), "btnPrev");
  EXPECT_STREQ(buttonOf(keyAction(SDLK_SPACE)), "btnPause");
  EXPECT_EQ(keyAction(SDLK_F11), KeyAction::FullScreen);
  EXPECT_EQ(keyAction(SDLK_RETURN), KeyAction::Submit);
  EXPECT_EQ(keyAction(SDLK_KP_ENTER), KeyAction::Submit);
  // An action without a button gives an empty string and not null; EXPECT_STREQ tells the two
  // apart.
  EXPECT_STREQ(buttonOf(KeyAction::Submit), "");
  EXPECT_STREQ(buttonOf(keyAction(SDLK_a)), "");
}

// A root with a button, a cover that can hide it, and an input field.
constexpr const char* kKeysLibrary = R"({"frameRate": 60, "symbols": {
  "Box": {"kind": "shape", "box": [0, 0, 100, 100], "fill": "#336699"},
  "Btn": {"kind": "clip", "button": true, "children": [{"symbol": "Box"}]},
  "Cover": {"kind": "clip", "children": [{"symbol": "Box"}]},
  "Field": {"kind": "text", "box": [0, 0, 200, 60], "text": "", "input": true,
            "restrict": "0-9", "maxChars": 3},
  "Root": {"kind": "clip", "children": [
    {"name": "btnNext", "symbol": "Btn", "x": 100, "y": 100},
    {"name": "cover", "symbol": "Cover", "x": 100, "y": 100, "visible": false},
    {"name": "txtPage", "symbol": "Field", "x": 300, "y": 500}]}}})";

class PlayerKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    rt = std::make_unique<runtime::Runtime>(vostrel::testing::makeLibrary(kKeysLibrary));
    // Fatal, because the next statement uses the root that start creates.
    ASSERT_NE(rt->start("Root"), nullptr);
    rt->root()->getChildByName("btnNext")->on(runtime::events::kTap,
                                              [this](runtime::Event&) { ++taps; });
  }
  runtime::DisplayObject* at(const char* name) { return rt->root()->getChildByName(name); }
  template <class T>
  T& get(const char* name) {
    return vostrel::testing::expectKind<T>(at(name), name);
  }
  std::unique_ptr<runtime::Runtime> rt;
  int taps = 0;
};

TEST_F(PlayerKeys, TapOnlyWhereTheTapCouldHappen) {
  EXPECT_TRUE(tapByKey(*rt, "btnNext"));
  EXPECT_EQ(taps, 1);

  // Cover and button are both placed at 100, 100 with a box of 100 x 100, so the cover lies over
  // the button's centre at 150, 150.
  at("cover")->setVisible(true);  // something lies over its centre
  EXPECT_FALSE(tapByKey(*rt, "btnNext"));
  // The cover goes away first, so that the next refusal can only be due to the button's own
  // visibility.
  at("cover")->setVisible(false);
  at("btnNext")->setVisible(false);
  EXPECT_FALSE(tapByKey(*rt, "btnNext"));
  EXPECT_FALSE(tapByKey(*rt, "btnMissing"));
  EXPECT_EQ(taps, 1);
}

// The loop sleeps until input only when the runtime has nothing scheduled.
TEST_F(PlayerKeys, SleepsUntilInputOnlyWhenNothingMovesByItself) {
  // Infinity stands for no wake-up at all, which is what allows the loop to sleep until input.
  EXPECT_TRUE(std::isinf(rt->nextWakeMs()));
  rt->setTimeout(nullptr, 100, [] {});
  EXPECT_DOUBLE_EQ(rt->nextWakeMs(), rt->now() + 100);
  // Moves past the timer's 100 ms, so it has fired and must no longer hold a wake-up.
  rt->advance(200);
  EXPECT_TRUE(std::isinf(rt->nextWakeMs()));
  rt->tween(at("btnNext"), {{runtime::TweenProp::X, 300}}, 100, runtime::Ease::Linear);
  // A running tween needs every frame, so the next wake-up is at most one frame away: 1000 / 60,
  // about 16.7 ms. The 1e-9 allows for rounding.
  EXPECT_LE(rt->nextWakeMs(), rt->now() + 1000 / rt->frameRate() + 1e-9);
}

// The self-test's steps and their times: wait, clicks, pages by key, wait,
// shot, done; without pages it shoots after the wait. Full-screen presses
// follow the pages, as far apart.
TEST(PlayerSelfTest, StepsInOrderAtTheirTimes) {
  struct Case {
    int clicks;
    int pages;
    int fullScreen;
    std::vector<std::pair<double, std::string>> want;  // time of each action
  };
  // The times follow from fixed gaps: 1000 ms to the first action, 800 after a click, 400 after a
  // page or F11 when another action follows, and 1500 before the shot. So one click and two pages
  // give 1000, 1800, 2200 and 3700; with no actions the shot comes at 1000 + 1500 = 2500.
  const Case cases[] = {
      {1, 0, 0, {{1000, "click"}, {2500, "shot"}}},
      {1, 2, 0, {{1000, "click"}, {1800, "page"}, {2200, "page"}, {3700, "shot"}}},
      {1, 1, 2, {{1000, "click"}, {1800, "page"}, {2200, "F11"}, {2600, "F11"}, {4100, "shot"}}},
      {1, 0, 1, {{1000, "click"}, {1800, "F11"}, {3300, "shot"}}},
      {3,
       1,
       0,
       {{1000, "click"}, {1800, "click"}, {2600, "click"}, {3400, "page"}, {4900, "shot"}}},
      {0, 0, 0, {{2500, "shot"}}},
  };
  for (const Case& c : cases) {
    Options o;
    o.testShot = "shot.png";
    o.testClicks.assign(static_cast<size_t>(c.clicks), StagePoint{10, 20});
    o.testPages = c.pages;
    o.testFullScreen = c.fullScreen;
    std::vector<std::pair<double, std::string>> got;
    // The test's own clock. The callbacks note it beside each action, so it has to be set before
    // step is called.
    double now = 0;
    SelfTest test(o,
                  {[&](const StagePoint& p) {
                     EXPECT_EQ(p.x, 10);
                     got.emplace_back(now, "click");
                   },
                   [&] { got.emplace_back(now, "page"); }, [&] { got.emplace_back(now, "shot"); },
                   [&] { got.emplace_back(now, "F11"); }});
    test.step(5000);  // nothing happens before the first frame
    EXPECT_TRUE(std::isinf(test.dueMs()));
    test.begin(0);
    // The limit ends the loop if the self-test never finishes; an infinite due time ends it as
    // well. The latest time in the table is 4900.
    while (!test.done() && now < 10000) {
      now = test.dueMs();
      test.step(now - 1);  // not yet due
      test.step(now);
    }
    EXPECT_EQ(got, c.want) << c.pages << " pages, " << c.fullScreen << " F11";
    // Once done, the self-test asks for no further wake-up, just as before begin.
    EXPECT_TRUE(std::isinf(test.dueMs()));
  }
}

}  // namespace
