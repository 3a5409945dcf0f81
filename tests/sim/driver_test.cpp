/*
 * Feeds short scripts to a Driver and checks the exit status together with the exact text written
 * to the output and error streams. Most tests start from the demo library's options and go through
 * one of the two run() helpers, which turn a script string into an Outcome. One helper builds a
 * new Driver per script; the other reuses the caller's Driver, so a test can inspect or change the
 * runtime between scripts. The last three tests skip scripts and call the recording sound, the
 * number formatter and the argument parser directly.
 */
#include "driver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "vostrel/png/png.h"

namespace vostrel::sim {
namespace {

namespace fs = std::filesystem;

// Comes from a macro the build must define, so the content paths made from it do not depend on the
// directory the tests are started in.
const std::string kSource = VOSTREL_SOURCE_DIR;

Options demoOptions() {
  Options o;
  o.assets = kSource + "/content/demo/library";
  o.root = "DemoRoot";
  return o;
}

struct Outcome {
  // Overwritten by the result of runScript.
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the script on a driver the caller keeps, so changes made to its runtime between two calls
// are still there for the second; the tap test relies on this.
Outcome run(Driver& driver, const std::string& script) {
  std::istringstream in(script);
  std::ostringstream out, err;
  Outcome r;
  r.status = driver.runScript(in, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// The driver lives for this one call, so nothing carries over from one script to the next.
Outcome run(const Options& options, const std::string& script) {
  Driver driver(options);
  return run(driver, script);
}

// The path is fixed by `name` and is not removed afterwards, so whatever an earlier run left is
// deleted first. Two tests using the same name would wipe each other's files.
fs::path freshDir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("vostrel_sim_test_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(DriverErrors, StopTheScriptNamingTheLineWithStatusTwo) {
  struct Case {
    const char* script;
    const char* out;    // what was printed before the script stopped
    const char* error;  // the stderr line
  };
  // Blank lines and notes count towards the line number: in the first case "fly away" is the
  // fourth line. Its output holds a single "root frame=1" because the last line is not reached.
  const Case cases[] = {
      {"get root frame\n\n# note\nfly away\nget root frame\n", "root frame=1\n",
       "line 4: unknown command 'fly'\n"},
      {"get no.such name\n", "", "line 1: no object at path 'no.such'\n"},
      {"tap btnHello.none\n", "", "line 1: no object at path 'btnHello.none'\n"},
      {"expect #99 visible true\n", "", "line 1: no object at path '#99'\n"},
      // Child numbers that are not whole numbers, or do not fit one.
      {"get root.#zz x\n", "", "line 1: no object at path 'root.#zz'\n"},
      {"get #1x x\n", "", "line 1: no object at path '#1x'\n"},
      {"get #99999999999999999999 x\n", "", "line 1: no object at path '#99999999999999999999'\n"},
      {"get txtCaption frame\n", "",
       "line 1: bad argument: frame needs a clip, 'txtCaption' is a text field\n"},
      {"get btnHello text\n", "",
       "line 1: bad argument: text needs a text field, 'btnHello' is a clip\n"},
      {"get root colour\n", "", "line 1: bad argument: unknown property 'colour'\n"},
      {"wait soon\n", "", "line 1: bad argument: 'soon' is not a number\n"},
      {"drag 1 2 3 4\n", "", "line 1: bad argument: drag needs 5 numbers\n"},
      {"type txtCaption 12\n", "", "line 1: bad argument: 'txtCaption' is not an input field\n"},
      {"set network maybe\n", "",
       "line 1: bad argument: bad value 'maybe' for network (expected on, off or unsupported)\n"},
      {"get Brimlet LOOPING\n", "",
       "line 1: Brimlet: the app is not running (started with --root)\n"},
  };
  for (const Case& c : cases) {
    // Adds the script to any failure message below, since all cases share the same three checks.
    SCOPED_TRACE(c.script);
    Outcome r = run(demoOptions(), c.script);
    EXPECT_EQ(r.status, kExitError);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.error);
  }
}

TEST(DriverExpect, FailureIsReportedAndTheScriptGoesOn) {
  Outcome r = run(demoOptions(),
                  "expect root frame 2\n"
                  "expect root label intro\n"
                  "expect txtCaption text\n"
                  "expect nowhere exists true\n"
                  "expect nowhere exists false\n"
                  "get root frame\n");
  EXPECT_EQ(r.status, kExitExpectFailed);
  EXPECT_EQ(r.out,
            "FAIL line 1: root frame is 1, expected 2\n"
            "FAIL line 3: txtCaption text is हुरूफ़-ए-मुफ़रदात, expected \n"
            "FAIL line 4: nowhere exists is false, expected true\n"
            "root frame=1\n");
  EXPECT_EQ(r.err, "");
}

// The failed expectation on the first line alone would give kExitExpectFailed; the unknown command
// after it takes precedence in the status.
TEST(DriverExpect, AnErrorAfterAFailureStillGivesTwo) {
  Outcome r = run(demoOptions(), "expect root frame 2\nbogus\n");
  EXPECT_EQ(r.status, kExitError);
}

TEST(DriverLibrary, EveryLoadErrorIsPrintedWithFileSymbolAndField) {
  fs::path dir = freshDir("badlib");
  // The stream is a temporary that closes at the end of this statement, so the file is fully
  // written before the driver loads it. It holds two faults in one symbol, a label at frame 5 of a
  // 2-frame clip and a child whose symbol is not defined, to show that loading does not stop at
  // the first.
  std::ofstream(dir / "broken.json") << R"({"symbols": {
      "A": {"kind": "clip", "frames": 2, "labels": {"late": 5},
            "children": [{"symbol": "Missing"}]}}})";
  Options o;
  o.assets = dir.string();
  o.root = "A";
  Outcome r = run(o, "get root frame\n");
  EXPECT_EQ(r.status, kExitError);
  EXPECT_EQ(r.out, "");
  // Only the start of each message is looked for, which leaves the wording after the field name
  // and the order of the two errors open.
  EXPECT_NE(r.err.find("broken.json: symbol 'A': field 'labels.late': "), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("broken.json: symbol 'A': field 'children[0].symbol': "), std::string::npos)
      << r.err;
}

// The scripts are empty, so the errors come from starting up rather than from a command, and the
// message carries no "line N:" prefix.
TEST(DriverStart, RootAndAssetsMustBeUsable) {
  Options noAssets = demoOptions();
  noAssets.assets.clear();
  EXPECT_EQ(run(noAssets, "").status, kExitError);

  Options badRoot = demoOptions();
  badRoot.root = "helloBg";  // a shape, not a clip
  Outcome r = run(badRoot, "");
  EXPECT_EQ(r.status, kExitError);
  EXPECT_EQ(r.err, "the library has no clip symbol 'helloBg' to start\n");
}

TEST(DriverDirective, LeadingLineOverridesOptionsWithPathsFromTheSourceTree) {
  Options o;
  // A folder that cannot be loaded, so the first run succeeds only if the directive's --assets
  // replaces it.
  o.assets = "/nonexistent";
  o.scriptPath = kSource + "/tests/scenarios/any.sim";
  Outcome r = run(o, "#! --assets content/demo/library --root DemoRoot\nget root symbol\n");
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(r.out, "root symbol=DemoRoot\n");

  // The exact error text also shows that the directive is checked before the library is loaded:
  // the unusable assets folder is still set here, yet only the directive is reported.
  Outcome script = run(o, "#! --script other.sim\n");
  EXPECT_EQ(script.status, kExitError);
  EXPECT_EQ(script.err, "line 1: --script is not allowed here\n");

  Outcome unknown = run(o, "#! --colour red\n");
  EXPECT_EQ(unknown.err, "line 1: unknown option --colour\n");
}

TEST(DriverTap, GoesToWhateverLiesOnTopOfTheCentre) {
  Driver driver(demoOptions());
  // An empty script is run first so that there is a runtime to listen to before the tap; it must
  // succeed before the pointer is dereferenced below.
  ASSERT_EQ(run(driver, "").status, kExitOk);
  runtime::Runtime& rt = *driver.runtime();
  runtime::DisplayObject* tapped = nullptr;
  // Listening on the stage catches the tap wherever it lands. The listener stays in place for the
  // second tap too.
  rt.stage().on(runtime::events::kTap, [&](runtime::Event& e) { tapped = e.target; });
  runtime::DisplayObject* button = runtime::findPath(rt.root(), "btnHello");
  ASSERT_NE(button, nullptr);

  ASSERT_EQ(run(driver, "tap btnHello\n").status, kExitOk);
  ASSERT_NE(tapped, nullptr);
  bool inButton = false;
  // The target may be something nested inside the button, so its chain of parents is walked up in
  // search of the button.
  for (runtime::DisplayObject* o = tapped; o; o = o->parent()) inButton |= o == button;
  EXPECT_TRUE(inButton);

  // A container laid over the whole stage takes the tap instead.
  format::ShapeDef cover;
  cover.box = {0, 0, 750, 1334};
  auto layer = std::make_shared<runtime::Container>();
  layer->addChild(runtime::Graphic::makeShape(cover));
  // Added last, so it lies above the button.
  rt.root()->addChild(layer);
  // Cleared so that a second tap reaching nothing shows up as null, not as the first tap's target.
  tapped = nullptr;
  ASSERT_EQ(run(driver, "tap btnHello\n").status, kExitOk);
  // The target is the container itself, although the area that was hit belongs to the shape inside
  // it.
  EXPECT_EQ(tapped, layer.get());
}

TEST(DriverShot, WritesTheStageAsAPngOfStageSize) {
  fs::path dir = freshDir("shot");
  std::string file = (dir / "stage.png").string();
  Outcome r = run(demoOptions(), "shot " + file + "\n");
  ASSERT_EQ(r.status, kExitOk) << r.err;
  runtime::Bitmap png;
  std::string why;
  // Must stop the test on failure, since the pixel checks below index into the picture.
  ASSERT_TRUE(png::readPng(file, png, &why)) << why;
  EXPECT_EQ(png.width, kShotWidth);
  EXPECT_EQ(png.height, kShotHeight);
  // The demo's top band is drawn in its colour, the field below in the backdrop's.
  EXPECT_EQ(png.pixels[50 * png.width + 10], 0xFF1F6F8Bu);
  // Pixels are stored row by row, so this index is column 10 of row 1200.
  EXPECT_EQ(png.pixels[1200 * png.width + 10], 0xFFFFF8E7u);

  Outcome bad = run(demoOptions(), "shot " + (dir / "no" / "such" / "x.png").string() + "\n");
  EXPECT_EQ(bad.status, kExitError);
  // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
  EXPECT_EQ(bad.err.rfind("line 1: cannot write", 0), 0u) << bad.err;
  EXPECT_NE(bad.err.find("the folder '" + (dir / "no" / "such").string() + "' does not exist"),
            std::string::npos)
      << bad.err;
  // A file standing where the folder should be.
  std::ofstream(dir / "plain") << "x";
  bad = run(demoOptions(), "shot " + (dir / "plain" / "x.png").string() + "\n");
  EXPECT_NE(bad.err.find("'" + (dir / "plain").string() + "' is not a folder"), std::string::npos)
      << bad.err;
}

// Started at 100 with 400 of its 1000 ms already passed, `late` has 600 left and ends at 700: it
// still plays at 699 and no longer at 700. `fromStart` would last until 1100, so at 700 only
// stop() ends it.
TEST(RecordingSound, EndsOnceTheRestOfTheRecordingHasPassed) {
  double now = 100;
  // The clock reads `now` by reference, so assigning to it moves time without waiting.
  RecordingSound sound([&] { return now; });
  format::SoundDef def;
  def.durationMs = 1000;
  runtime::SoundHandle fromStart = sound.start("a", def, 0);
  runtime::SoundHandle late = sound.start("b", def, 400);
  EXPECT_NE(fromStart, late);
  now = 699;
  EXPECT_TRUE(sound.isPlaying(late));
  now = 700;
  EXPECT_FALSE(sound.isPlaying(late));
  EXPECT_TRUE(sound.isPlaying(fromStart));
  sound.stop(fromStart);
  EXPECT_FALSE(sound.isPlaying(fromStart));
  // A handle that was not handed out counts as not playing.
  EXPECT_FALSE(sound.isPlaying(999));
}

TEST(FormatNumber, UpToThreeDecimalsWithoutTrailingZeros) {
  const std::pair<double, const char*> cases[] = {
      {1, "1"},         {0.5, "0.5"},   {12.33333, "12.333"}, {1334, "1334"},
      {-3.25, "-3.25"}, {-0.0001, "0"}, {0.9996, "1"},        {375.1004, "375.1"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(formatNumber(v), text) << v;
}

// An empty return value means success; otherwise it is the message to show. Both "--name value"
// and "--name=value" are accepted.
TEST(ParseArguments, ReadsOptionsAndRejectsBadOnes) {
  Options o;
  EXPECT_EQ(parseArguments({"--assets", "lib", "--seed", "42", "--network=off", "--platform", "iOS",
                            "--root", "R"},
                           o),
            "");
  EXPECT_EQ(o.assets, "lib");
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.root, "R");
  // Network and platform both land in `fakes` as name and value pairs, in the order given. The
  // size is asserted first because the next line indexes the list.
  ASSERT_EQ(o.fakes.size(), 2u);
  EXPECT_EQ(o.fakes[0], std::make_pair(std::string("network"), std::string("off")));

  const std::pair<std::vector<std::string>, const char*> bad[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--seed", "-1"}, "bad value '-1' for --seed (expected a whole number)"},
      {{"--assets"}, "option --assets needs a value"},
      {{"--installer", "steam"},
       "bad value 'steam' for installer (expected apple, google, amazon or other)"},
      {{"stray"}, "unexpected argument 'stray'"},
  };
  for (const auto& [args, why] : bad) {
    // Fresh for each case, so values stored before an error was found cannot affect the next one.
    Options b;
    EXPECT_EQ(parseArguments(args, b), why);
  }
}

}  // namespace
}  // namespace vostrel::sim
