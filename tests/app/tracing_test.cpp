// The tracing page on the compiled book: every letter traced from its own
// stroke data, and what a wrong stroke, a missed dot and a swipe do.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "brimlet.h"
#include "tracing/tracing_screen.h"
#include "utils/progress.h"

using namespace vostrel;
using app::TracingScreen;
using app::tracing::Point;
using app::tracing::Polyline;

namespace {

class Tracing : public vostrel::testing::AppFixture {
 protected:
  void SetUp() override {
    makeRuntime();
    boot();
    enterReader();
    book()->gotoAndStop(formsPage());
    rt->advance(100);
  }
  // The page the letter forms stand on, from the book itself.
  int formsPage() {
    for (int f = 1; f <= book()->totalFrames(); ++f) {
      book()->gotoAndStop(f);
      if (book()->getChildByName("mcCharsForms")) return f;
    }
    ADD_FAILURE() << "no page holds the letter forms";
    return 1;
  }
  TracingScreen* screen() {
    for (const auto& c : rt->root()->children())
      if (auto* s = dynamic_cast<TracingScreen*>(c.get()); s && !s->destroyed()) return s;
    return nullptr;
  }
  // A finger along a polyline, a move every 16 ms and every 12 units or so.
  void trace(const Polyline& line) {
    rt->pointerDown(line.front().x, line.front().y);
    const double total = app::tracing::length(line);
    for (double at = 12; at < total; at += 12) {
      rt->advance(16);
      Point p = app::tracing::pointAlong(line, at);
      rt->pointerMove(p.x, p.y);
    }
    rt->pointerUp(line.back().x, line.back().y);
  }
  // The alphabet clip's voice of letter k started.
  bool spoke(int k) {
    auto* alphabet = rt->root()->clip("mcAlifBaTaSnd");
    const auto& def = alphabet->def();
    const int from = def.frameOf("_" + std::to_string(k));
    for (const auto& v : def.voices)
      if (v.from <= from && from <= v.to) return logged("sound start " + v.sound);
    return false;
  }
  void tapAt(Point p) {
    rt->pointerDown(p.x, p.y);
    rt->pointerUp(p.x, p.y);
  }
  bool logged(const std::string& line) {
    const auto& all = rt->log().all();
    if (std::find(all.begin(), all.end(), "devlog " + line) != all.end()) return true;
    return std::find(all.begin(), all.end(), line) != all.end();
  }
};

TEST_F(Tracing, EveryLetterIsTracedFromItsOwnDataToItsNameAndStar) {
  for (int k = 1; k <= 30; ++k) {
    SCOPED_TRACE("letter " + std::to_string(k));
    TracingScreen::open(k);
    rt->advance(50);
    TracingScreen* s = screen();
    ASSERT_NE(s, nullptr);
    const auto data = s->strokes();  // a copy: the page goes before the loop ends
    ASSERT_FALSE(data.strokes.empty());
    for (const Polyline& stroke : data.strokes) {
      trace(stroke);
      rt->advance(100);
    }
    for (Point d : data.dots) {
      tapAt(d);
      rt->advance(100);
    }
    EXPECT_TRUE(s->finished());
    EXPECT_TRUE(app::Brimlet::getInstance()->progress().hasStar(app::StarKind::Trace, k));
    EXPECT_TRUE(spoke(k)) << "the letter's name is spoken";
    EXPECT_TRUE(s->getChildByName("mcDone")->visible());
    tap("TracingScreen.btnClose");
    rt->advance(50);
    EXPECT_FALSE(TracingScreen::isOpen());
  }
  EXPECT_TRUE(rt->faults().empty()) << rt->faults().front();
}

TEST_F(Tracing, EachRowOfTheFormsOpensItsOwnLetter) {
  auto* forms = book()->clip("mcCharsForms");
  ASSERT_NE(forms, nullptr);
  tap("mcCon.mcCharsForms.btnNext");  // the second forms page: letters 3 and 4
  tap("mcCon.mcCharsForms.btnTrace2");
  rt->advance(50);
  ASSERT_NE(screen(), nullptr);
  EXPECT_EQ(screen()->letter(), 4);
  // One page at a time: another row does nothing while it is open.
  TracingScreen::open(2);
  rt->advance(50);
  EXPECT_EQ(screen()->letter(), 4);
}

// The row's control is a pill in a strip 60 tall; a child's finger has a
// target 88 tall: a touch just above or below the pill still opens it.
TEST_F(Tracing, TheRowsControlTakesAFingerBesideItsPill) {
  for (double dy : {-12.0, 71.0}) {
    auto* drawn = at("mcCon.mcCharsForms.btnTrace1.#1");  // the pill as drawn
    ASSERT_NE(drawn, nullptr);
    const format::Rect pill = drawn->stageBounds();
    ASSERT_LT(pill.h, 88);
    rt->pointerDown(pill.x + pill.w / 2, pill.y + dy);
    rt->pointerUp(pill.x + pill.w / 2, pill.y + dy);
    rt->advance(50);
    ASSERT_NE(screen(), nullptr) << "a touch " << dy << " units from the pill's top";
    tap("TracingScreen.btnClose");
    rt->advance(900);
    ASSERT_EQ(screen(), nullptr);
  }
}

TEST_F(Tracing, AWrongStrokeFadesAndTheHandShowsItAgain) {
  TracingScreen::open(10);  // ر, one stroke from its top
  rt->advance(50);
  TracingScreen* s = screen();
  ASSERT_NE(s, nullptr);
  const Polyline stroke = s->strokes().strokes.front();
  // Let the first demonstration run out: the hand rests hidden.
  rt->advance(10000);
  auto* hand = s->getChildByName("mcHand");
  ASSERT_NE(hand, nullptr);
  EXPECT_FALSE(hand->visible());
  trace(Polyline(stroke.rbegin(), stroke.rend()));
  EXPECT_TRUE(logged("trace 10 stroke 1 wrong-way"));
  EXPECT_EQ(s->done(), 0);
  rt->advance(100);
  EXPECT_TRUE(hand->visible()) << "the demonstration repeats";
  rt->advance(app::TracingScreen::kFadeMs + 100);
  // The wrong ink is gone; the right stroke then counts.
  trace(stroke);
  EXPECT_TRUE(logged("trace 10 stroke 1 traced"));
  EXPECT_TRUE(s->finished());
  EXPECT_TRUE(rt->faults().empty());
}

// A second finger breaks a stroke off: drawn all the way, it still does
// not count, and is neither judged wrong; the next stroke starts afresh.
TEST_F(Tracing, ASecondFingerBreaksTheStrokeOff) {
  TracingScreen::open(10);
  rt->advance(10000);
  TracingScreen* s = screen();
  ASSERT_NE(s, nullptr);
  const Polyline stroke = s->strokes().strokes.front();
  rt->touchDown(1, stroke.front().x, stroke.front().y);
  const double total = app::tracing::length(stroke);
  for (double at = 12; at < total; at += 12) {
    rt->advance(16);
    Point p = app::tracing::pointAlong(stroke, at);
    rt->touchMove(1, p.x, p.y);
  }
  rt->touchDown(2, 100, 100);
  rt->touchUp(1, stroke.back().x, stroke.back().y);
  rt->touchUp(2, 100, 100);
  EXPECT_EQ(s->done(), 0);
  EXPECT_FALSE(logged("trace 10 stroke 1 traced"));
  EXPECT_FALSE(logged("trace 10 stroke 1 wrong-way"));
  trace(stroke);
  EXPECT_TRUE(logged("trace 10 stroke 1 traced"));
}

TEST_F(Tracing, DotsAreTappedAfterTheStrokesAndAMissIsNoDot) {
  TracingScreen::open(2);  // ب: one stroke and the dot below
  rt->advance(50);
  TracingScreen* s = screen();
  ASSERT_NE(s, nullptr);
  const auto data = s->strokes();
  ASSERT_EQ(data.dots.size(), 1u);
  tapAt(data.dots.front());  // before the stroke: a touch, not a stroke
  EXPECT_EQ(s->done(), 0);
  trace(data.strokes.front());
  tapAt({data.dots.front().x + 150, data.dots.front().y});
  EXPECT_TRUE(logged("trace 2 dot 1 missed"));
  EXPECT_FALSE(s->finished());
  tapAt(data.dots.front());
  EXPECT_TRUE(s->finished());
  // The praise follows the letter's name, not over it.
  auto praised = [this] {
    for (const auto& l : rt->log().all())
      if (l.starts_with("sound start v_praise_")) return true;
    return false;
  };
  rt->advance(100);
  EXPECT_FALSE(praised());
  rt->advance(1000);
  EXPECT_TRUE(praised());
}

TEST_F(Tracing, ASwipeOnThePageDrawsAndTurnsNoPageOfTheBook) {
  const int page = book()->currentFrame();
  TracingScreen::open(1);
  rt->advance(50);
  drag(600, 600, 100, 620);
  rt->advance(100);
  EXPECT_EQ(book()->currentFrame(), page);
  EXPECT_TRUE(logged("trace 1 stroke 1 off-path"));
}

}  // namespace

namespace {

// A book whose letter 3 carries stroke data that does not read.
class TracingBadData : public vostrel::testing::AppFixture {
 protected:
  void SetUp() override {
    auto lib = std::make_shared<format::Library>(*vostrel::testing::compiledBook());
    lib->symbols.at("TraceLetter03").clip.data["strokes"] = "100,200 x,4";
    rt = std::make_unique<runtime::Runtime>(lib);
    platform = std::make_unique<fakes::FakePlatform>(&rt->log(), VOSTREL_CONTENT_DIR);
    rt->attach({.services = &platform->services()});
    app::registerClasses(*rt);
    boot();
    enterReader();
  }
  bool faulted(const std::string& a, const std::string& b) {
    return std::any_of(rt->faults().begin(), rt->faults().end(), [&](const std::string& f) {
      return f.find(a) != std::string::npos && f.find(b) != std::string::npos;
    });
  }
};

TEST_F(TracingBadData, ALetterWhoseStrokesDoNotReadIsAFaultAndOpensNoPage) {
  TracingScreen::open(3);
  rt->advance(50);
  EXPECT_TRUE(faulted("'TraceLetter03'", "strokes: stroke 1: 'x,4' is not a point x,y"))
      << ::testing::PrintToString(rt->faults());
  EXPECT_FALSE(TracingScreen::isOpen());
  // A letter the library lacks opens nothing either; the others still open.
  TracingScreen::open(31);
  EXPECT_TRUE(faulted("TraceLetter31", "tracing page"));
  EXPECT_FALSE(TracingScreen::isOpen());
  TracingScreen::open(2);
  rt->advance(50);
  EXPECT_TRUE(TracingScreen::isOpen());
}

}  // namespace
