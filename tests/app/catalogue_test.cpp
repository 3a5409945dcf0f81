// The book's catalogue as the compiled library holds it, and the children the
// app's classes reach by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "brimlet.h"
#include "catalogue_values.h"
#include "clips/pads.h"
#include "vostrel/app/app.h"

using namespace vostrel;

namespace {

// A pad's entry written the way the book's table of pads reads:
// sets "container>clip ...", the test, the intro, controls "name:routine/test ...".
std::string describe(const app::PadConfig& c) {
  // A separator goes in only before the second and later entries, so one set gives
  // "btnCon1>mcSound1", two are parted by a single space, and an empty list gives an empty string.
  std::string sets, controls;
  for (const auto& s : c.sets) sets += (sets.empty() ? "" : " ") + s.container + ">" + s.target;
  // Both arrays are indexed by the integer value of an enum in PadConfig, so their order must
  // follow the enumerators. A new enumerator needs its word here as well, or the index runs past
  // the end.
  const char* tests[] = {"none", "network", "drag"};
  const char* routines[] = {"pause", "heading", "intro", "icon"};
  for (const auto& k : c.controls)
    controls += (controls.empty() ? "" : " ") + k.name + ":" +
                routines[static_cast<int>(k.routine)] + "/" + tests[static_cast<int>(k.test)];
  // Five parts joined by four bars, with the highlight between the intro and the controls. An
  // empty part keeps its bars, so a missing intro cannot be mistaken for a missing highlight.
  return sets + " | " + tests[static_cast<int>(c.test)] + " | " + c.intro + " | " + c.highlight +
         " | " + controls;
}

// Returns the first symbol in the library's own order whose class matches, or null when none does.
// The pointer goes into `lib`, so it must not outlive the library.
const format::SymbolDef* symbolOfClass(const format::Library& lib, const std::string& cls) {
  for (const auto& [name, sym] : lib.symbols)
    if (sym.className == cls) return &sym;
  return nullptr;
}

TEST(BookCatalogue, EveryPadOfTheBookWithItsSetsTestIntroAndControls) {
  // What the catalogue says of each pad, against what the compiled book holds
  // and the app reads back from it.
  std::map<std::string, std::string> pads;
  for (const auto& [name, entry] : app::kPadEntries) pads[std::string(name)] = entry;
  auto book = vostrel::testing::compiledBook();
  ASSERT_TRUE(book);
  std::set<std::string> registered(app::padClassNames().begin(), app::padClassNames().end());
  // Equal sizes here, together with the membership check of each pad below, make the two sets of
  // names equal. A class registered but absent from the catalogue shows up only in this count.
  EXPECT_EQ(registered.size(), pads.size());
  for (const auto& [pad, expected] : pads) {
    SCOPED_TRACE(pad);
    EXPECT_TRUE(registered.count(pad));
    const format::SymbolDef* sym = symbolOfClass(*book, pad);
    // A fatal check, because the next lines read through `sym`. It ends the whole test, so the
    // pads after this one are not looked at.
    ASSERT_NE(sym, nullptr) << "no page of the book uses the pad";
    std::vector<std::string> errors;
    app::PadConfig config = app::readPadConfig(sym->clip.data, errors);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(describe(config), expected);
  }
}

// What the page sources and the catalogue say of each recitation clip: its
// end-action class and its number of segments (one per item).
struct ExpectedClip {
  // Stays empty when neither catalogue table gives a class; the test reports that as a failure of
  // its own.
  std::string cls;
  size_t segments = 0;
  std::string source;
};

// The table of clips by name is searched first and wins over the end word the source declares.
// Only a clip missing from it is looked up by that word, and an unknown word gives an empty
// string.
std::string catalogueClass(const std::string& clip, const std::string& declared) {
  for (const auto& [name, cls] : app::kRecitationClips)
    if (name == clip) return std::string(cls);
  for (const auto& [word, cls] : app::kEndActions)
    if (word == declared) return std::string(cls);
  return {};
}

// Reads the .json files directly in the lessons folder, not in folders below it, and maps each
// clip name to what the book should hold for it.
std::map<std::string, ExpectedClip> clipsOfTheSources() {
  namespace fs = std::filesystem;
  std::map<std::string, ExpectedClip> clips;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(VOSTREL_SOURCE_DIR) / "content/lessons"))
    if (e.path().extension() == ".json") files.push_back(e.path());
  // A directory is listed in no fixed order. Sorting makes the result repeatable: if two files
  // name the same clip, the one later by path overwrites the earlier.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::ifstream in(file);
    // With exceptions off, text that does not parse gives a discarded value, which is not an
    // object. The file then fails the test and is skipped, and the remaining files are still read.
    const auto src = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
    EXPECT_TRUE(src.is_object()) << file;
    if (!src.is_object()) continue;
    // Works on a whole source or on one of its sets, since both carry the same three keys. A
    // missing "end" becomes an empty word, and missing "items" count as no segments.
    auto add = [&](const nlohmann::json& owner) {
      const std::string clip = owner.value("clip", "");
      const std::string end = owner.value("end", "");
      const auto items = owner.contains("items") ? owner["items"].size() : 0;
      clips[clip] = {catalogueClass(clip, end), items, file.filename().string()};
    };
    // The two places are not exclusive: a source with a clip at its top and a list of sets adds
    // all of them.
    if (src.contains("clip")) add(src);
    if (src.contains("sets"))
      for (const auto& set : src["sets"]) add(set);
  }
  return clips;
}

TEST(BookCatalogue, EveryRecitationClipWithItsSegmentsAndEndActions) {
  const auto expected = clipsOfTheSources();
  // Without this an empty folder would let the loop over the clips pass with nothing compared.
  ASSERT_FALSE(expected.empty());
  auto book = vostrel::testing::compiledBook();
  ASSERT_TRUE(book);
  // Every class that marks a symbol as a recitation clip, gathered from both tables. The last loop
  // uses it to find such clips in the book without relying on their names.
  std::set<std::string> classes;
  for (const auto& [name, cls] : app::kEndActions) classes.insert(std::string(cls));
  for (const auto& [name, cls] : app::kRecitationClips) classes.insert(std::string(cls));
  for (const auto& [clip, want] : expected) {
    SCOPED_TRACE(clip + " of " + want.source);
    EXPECT_FALSE(want.cls.empty()) << "neither the catalogue nor the source gives its end actions";
    const format::SymbolDef* sym = book->find(clip);
    ASSERT_NE(sym, nullptr);
    EXPECT_EQ(sym->className, want.cls);
    EXPECT_EQ(sym->clip.endFrames.size(), want.segments);
    // Labels count from 1 and frameOf gives 0 for a label that is absent. With three segments,
    // "_1" to "_3" must have frames, and the check after the loop wants "_4" to have none.
    for (size_t k = 1; k <= want.segments; ++k)
      EXPECT_GT(sym->clip.frameOf("_" + std::to_string(k)), 0) << "_" << k;
    EXPECT_EQ(sym->clip.frameOf("_" + std::to_string(want.segments + 1)), 0);
  }
  // Every clip the catalogue lists fills from a source, and the book holds no
  // recitation clip beyond them.
  for (const auto& [name, cls] : app::kRecitationClips)
    EXPECT_TRUE(expected.count(std::string(name))) << name << " has no source";
  // The opposite direction: from the book back to the sources, so a clip left in the book after
  // its source was removed is caught.
  for (const auto& [name, sym] : book->symbols)
    if (classes.count(sym.className)) {
      EXPECT_TRUE(expected.count(name)) << name;
    }
}

class NamedChildren : public vostrel::testing::AppFixture {
 protected:
  // A runtime on a copy of the book changed by `edit`.
  void makeRuntimeOn(const std::function<void(format::Library&)>& edit) {
    // The edit is made on a copy, so the compiled book the other tests read stays as it was.
    auto lib = std::make_shared<format::Library>(*vostrel::testing::compiledBook());
    edit(*lib);
    library = lib;
    rt = std::make_unique<runtime::Runtime>(lib);
    // The platform is given the address of the runtime's log, so the runtime has to be made first.
    platform = std::make_unique<fakes::FakePlatform>(&rt->log(), VOSTREL_CONTENT_DIR);
    rt->attach({.services = &platform->services()});
    app::registerClasses(*rt);
  }
  // Call after makeRuntimeOn. The waits run on the runtime's own clock, and the faults are read
  // once the page has been shown for 100 ms.
  void visit(int page) {
    boot();
    enterReader();
    rt->advance(1100);
    book()->gotoAndStop(page);
    rt->advance(100);
  }
  // Both texts must stand in the same fault, in either order; two faults holding one each do not
  // count.
  bool faulted(const std::string& a, const std::string& b) {
    const auto& all = rt->faults();
    return std::any_of(all.begin(), all.end(), [&](const std::string& f) {
      return f.find(a) != std::string::npos && f.find(b) != std::string::npos;
    });
  }
  std::shared_ptr<const format::Library> library;
};

// Removes every placement of that name, whichever frames it covers. The closing assertion catches
// a misspelt child, which would otherwise leave the book unchanged; an unknown symbol makes at()
// throw.
void dropChild(format::Library& lib, const std::string& symbol, const std::string& child) {
  auto& kids = lib.symbols.at(symbol).clip.children;
  auto before = kids.size();
  kids.erase(std::remove_if(kids.begin(), kids.end(),
                            [&](const format::Placement& p) { return p.name == child; }),
             kids.end());
  ASSERT_LT(kids.size(), before) << symbol << " places no " << child;
}

TEST_F(NamedChildren, TheShippedBookHasEveryChildOnEveryPage) {
  makeRuntime();
  EXPECT_EQ(app::checkNamedChildren(*vostrel::testing::compiledBook()), std::vector<std::string>{});
  boot();
  enterReader();
  rt->advance(1100);
  // Frames count from 1, so the last page is totalFrames() itself.
  for (int page = 1; page <= book()->totalFrames(); ++page) {
    book()->gotoAndStop(page);
    rt->advance(100);
  }
  EXPECT_EQ(rt->faults(), std::vector<std::string>{});
}

// Each case drops one child from a fresh copy, then looks for the same symbol and child in the
// build check's answer and in the faults raised while running. The page is the one visited to
// bring the fault out.
TEST_F(NamedChildren, AMissingOneIsAFaultWhenMadeAndAtBuild) {
  struct Case {
    const char* symbol;
    const char* child;
    int page;
  };
  for (const Case c :
       {Case{"mcHelp", "btnHelp", 1}, Case{"Brimlet", "mcAlifBaTaSnd", 1},
        Case{"mcCon", "btnPaypal", 58}, Case{"pad_p2", "btn21", 2}, Case{"pad_p15", "btnCon2", 15},
        Case{"mcGameContainer", "btn_takhtino11", 5}}) {
    SCOPED_TRACE(std::string(c.symbol) + " " + c.child);
    makeRuntimeOn([&](format::Library& lib) { dropChild(lib, c.symbol, c.child); });
    const std::string symbol = "'" + std::string(c.symbol) + "'",
                      child = "no child '" + std::string(c.child) + "'";
    auto atBuild = app::checkNamedChildren(*library);
    // Exactly one problem: a single dropped child must not be reported twice or bring others with
    // it.
    ASSERT_EQ(atBuild.size(), 1u);
    EXPECT_NE(atBuild[0].find(symbol), std::string::npos) << atBuild[0];
    EXPECT_NE(atBuild[0].find(child), std::string::npos) << atBuild[0];
    visit(c.page);
    EXPECT_TRUE(faulted(symbol, child)) << ::testing::PrintToString(rt->faults());
    // Ends this runtime before the next round builds its own; a plain assignment would construct
    // the new one while the old still existed.
    rt.reset();
  }
}

TEST_F(NamedChildren, PadDataThatDoesNotReadIsAFault) {
  struct Case {
    const char* field;
    const char* value;  // nullptr: removed
    const char* fault;
  };
  for (const Case c : {Case{"test", nullptr, "data 'test': missing"},
                       Case{"test", "always", "'always' is not network or drag"},
                       Case{"sets", "btnCon1", "'btnCon1' is not CONTAINER:CLIP"},
                       Case{"controls", "btn_takhtino11:pause", "is not NAME:"}}) {
    SCOPED_TRACE(c.fault);
    makeRuntimeOn([&](format::Library& lib) {
      // Wrapping the word in std::string compares the text and not two pointers. The "controls"
      // case changes pad_p4 and the rest pad_p15, and the page visited below is chosen by the same
      // test.
      auto& data =
          lib.symbols.at(c.field == std::string("controls") ? "pad_p4" : "pad_p15").clip.data;
      if (c.value)
        data[c.field] = c.value;
      else
        data.erase(c.field);
    });
    auto atBuild = app::checkNamedChildren(*library);
    // One matching problem is enough here; unlike the missing children, the number of problems is
    // not fixed.
    EXPECT_TRUE(std::any_of(atBuild.begin(), atBuild.end(), [&](const std::string& p) {
      return p.find(c.fault) != std::string::npos;
    })) << ::testing::PrintToString(atBuild);
    visit(c.field == std::string("controls") ? 4 : 15);
    EXPECT_TRUE(faulted("data '" + std::string(c.field) + "'", c.fault))
        << ::testing::PrintToString(rt->faults());
    rt.reset();
  }
}

// A page's recitation clips are the page's, not the pad's: the content
// validator checks them at build, the pad again when its page shows.
TEST_F(NamedChildren, APadWhosePageLacksTheClipOfASetIsAFault) {
  makeRuntimeOn([](format::Library& lib) {
    // Placements of mcSound2 that start on other frames are kept, so only page 15 loses its clip.
    auto& kids = lib.symbols.at("mcCon").clip.children;
    kids.erase(std::remove_if(
                   kids.begin(), kids.end(),
                   [](const format::Placement& p) { return p.name == "mcSound2" && p.from == 15; }),
               kids.end());
  });
  visit(15);
  EXPECT_TRUE(
      faulted("'pad_p15' (class m1312)", "page 15 holds no recitation clip for the set 'btnCon2'"))
      << ::testing::PrintToString(rt->faults());
}

TEST_F(NamedChildren, AClassTheAppLacksFailsTheBuildCheck) {
  // The symbol keeps its data and children and changes only its class. No page is visited: this
  // test is about the build check alone.
  makeRuntimeOn([](format::Library& lib) { lib.symbols.at("pad_p15").className = "m1312b"; });
  auto problems = app::checkNamedChildren(*library);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("'pad_p15': class 'm1312b' is not one of the app's classes"),
            std::string::npos)
      << problems[0];
}

// The controls that only silence the page: the first page's three under its
// drag guard, and the game page's beside the game.
class QuietControls : public vostrel::testing::AppFixture {
 protected:
  void SetUp() override {
    makeRuntime();
    boot();
    enterReader();
    rt->advance(1100);
  }
  runtime::DisplayObject* pause() { return at("btnPause"); }
};

TEST_F(QuietControls, FirstPageControlsStopAndShowPauseUnlessDragged) {
  tap("mcCon.clip.mcChaptersBtn.btn1");
  rt->advance(200);
  platform->network().setMode(fakes::NetworkMode::Unreachable);  // this page makes no network test
  // The controls stand below the letters: the page scrolled to its end.
  auto* content = at("mcCon.clip");
  format::Rect extent = content->localBounds();
  for (const char* name : {"btn21", "btn_takhtino", "btnMufradaat"}) {
    SCOPED_TRACE(name);
    // Puts the bottom edge of the content at 1334. With an extent from 0 to 2000 that gives y =
    // -666. It is repeated for each control because the drag below moves the page.
    content->setY(-(extent.y + extent.h - 1334));
    const std::string control = std::string("mcCon.clip.pad.") + name;
    // Starts a letter so that there is something to stop. The pause button is then hidden, so its
    // return can only come from the control.
    tap("mcCon.clip.pad.mcBtnCon.btn29");
    ASSERT_TRUE(book()->clip("mcSound1")->playing());
    pause()->setVisible(false);
    // The page moves 6 units under the finger: no tap, the letter reads on.
    double x, y;
    at(control)->stageCentre(x, y);
    rt->pointerDown(x, y);
    for (double dy : {8, 16}) {
      rt->advance(100);
      rt->pointerMove(x, y + dy);
    }
    rt->pointerUp(x, y + 16);
    EXPECT_TRUE(book()->clip("mcSound1")->playing());
    EXPECT_FALSE(pause()->visible());
    rt->advance(1500);
    // A tap: everything stops, the pause button shows, nothing starts.
    tap(control);
    EXPECT_EQ(book()->clip("mcSound1")->currentFrame(), 1);
    EXPECT_FALSE(book()->clip("mcSound1")->playing());
    EXPECT_TRUE(pause()->visible());
    // Frame 1 is mcNet at rest: the notice stays away although the network is unreachable.
    EXPECT_EQ(rt->root()->clip("mcNet")->currentFrame(), 1);
  }
}

// The first page's highlight follows the item read without covering it.
TEST_F(QuietControls, FirstPageItemTappedAgainStartsAgain) {
  tap("mcCon.clip.mcChaptersBtn.btn1");
  rt->advance(200);
  auto* sound = book()->clip("mcSound1");
  tap("mcCon.clip.pad.mcBtnCon.btn2");
  rt->advance(500);
  // The playhead must have moved past the label first, or the check after the second tap would
  // hold even if that tap did nothing.
  ASSERT_GT(sound->currentFrame(), sound->frameOfLabel("_2"));
  tap("mcCon.clip.pad.mcBtnCon.btn2");
  EXPECT_EQ(sound->currentFrame(), sound->frameOfLabel("_2"));
  EXPECT_TRUE(sound->playing());
}

TEST_F(QuietControls, GamePageControlStopsAndShowsPauseWhenTheNetworkIsThere) {
  book()->gotoAndStop(5);
  rt->advance(100);
  const std::string control = "mcCon.mcGameContainer.btn_takhtino11";
  tap(control);
  EXPECT_TRUE(pause()->visible());
  EXPECT_EQ(rt->log().takeSinceLast().back(), "stopall");
  // Hidden again for the second half, where the same tap without a network must leave it hidden
  // and move mcNet to frame 2.
  pause()->setVisible(false);
  platform->network().setMode(fakes::NetworkMode::Unreachable);
  tap(control);
  EXPECT_FALSE(pause()->visible());
  EXPECT_EQ(rt->root()->clip("mcNet")->currentFrame(), 2);
}

TEST_F(QuietControls, HelpButtonAsksForTheCreditsScreen) {
  // Checks the shared value the button leaves behind, not the screen itself.
  tap("mcHelp.btnHelp");
  EXPECT_EQ(app::sharedValue("creditWindow"), "open");
}

}  // namespace
