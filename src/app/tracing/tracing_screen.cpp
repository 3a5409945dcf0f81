/*
 * Takes the child through one letter, step by step. open() creates the page, and frame1() reads
 * the letter's strokes and dots, stacks the drawing layers and connects the touches. From then on
 * stroke_ and dot_ alone say where the child is: showStep() draws the current step and starts the
 * hand, press(), move() and release() collect the finger's points, and the judgement either
 * advances a counter and calls showStep() again or repeats the demonstration. When both counters
 * have run out, showStep() calls finish(), and begin() sets everything back for another try.
 */
#include "tracing/tracing_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "brimlet.h"
#include "named_children.h"
#include "ui/instruction.h"
#include "ui/praise.h"
#include "utils/progress.h"

namespace vostrel::app {

using runtime::Event;
using tracing::Point;
namespace ev = runtime::events;

namespace {

constexpr std::uint32_t kInkTeal = 0x0F766E;
constexpr std::uint32_t kGuideTeal = 0x14B8A6;
constexpr std::uint32_t kStartGreen = 0x16A34A;
constexpr std::uint32_t kWhite = 0xFFFFFF;
// Two full sine waves fit in this time, and only their upper halves shrink the hand: at 150 ms the
// scale is 0.88, at 450 ms it is back at 1, and at 750 ms it is 0.88 again.
constexpr double kDotDemoMs = 1200;

// Letter 7 gives "TraceLetter07". The buffer holds the 11 letters, the longest int and the closing
// zero.
std::string letterSymbol(int k) {
  char name[24];
  std::snprintf(name, sizeof name, "TraceLetter%02d", k);
  return name;
}

double dist(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A layer takes no touches, nor does what is drawn in it, so ink under the finger never becomes
// the target of an event.
std::shared_ptr<runtime::Container> layer() {
  auto c = std::make_shared<runtime::Container>();
  c->setMouseEnabled(false);
  c->setMouseChildren(false);
  return c;
}

}  // namespace

// The weak pointer alone is not enough: a destroyed page can still be held for a while, as
// finish() does with `keep`, and must already count as closed.
bool TracingScreen::isOpen() {
  auto s = open_.lock();
  return s && !s->destroyed();
}

void TracingScreen::open(int letter) {
  Brimlet* root = Brimlet::getInstance();
  runtime::Runtime* rt = root ? root->runtime() : nullptr;
  if (!rt || isOpen()) return;
  if (!rt->library().find(letterSymbol(letter))) {
    rt->fault("the library has no " + letterSymbol(letter) + " for the tracing page");
    return;
  }
  auto screen = std::dynamic_pointer_cast<TracingScreen>(rt->create("TracingScreen"));
  if (!screen) {
    rt->fault("the library has no TracingScreen of the tracing page's class");
    return;
  }
  // Set before the page is started, because frame1() builds the symbol's name from it.
  screen->letter_ = letter;
  open_ = screen;
  Brimlet::stopAllSound();
  rt->addAndStart(root, screen);
}

void TracingScreen::onConstruct() {
  requireChildren(*this, kChildren);
  // The set-up waits for the first frame: during construction letter_ is still 0, as open() fills
  // it in only after create() has returned.
  addFrameScript(1, [this] { frame1(); });
}

void TracingScreen::frame1() {
  stop();
  runtime::Runtime& rt = *runtime();
  const std::string symbol = letterSymbol(letter_);
  const format::SymbolDef* def = rt.library().find(symbol);
  auto letter = def ? rt.create(symbol) : nullptr;
  if (!letter) {
    rt.fault("the tracing page has no letter " + std::to_string(letter_));
    close();
    return;
  }
  // A key the symbol lacks reads as empty text. For the strokes this ends in the fault below,
  // since a letter without any stroke counts as malformed.
  auto field = [def](const char* key) {
    auto it = def->clip.data.find(key);
    return it == def->clip.data.end() ? std::string() : it->second;
  };
  std::string error;
  data_ = tracing::parseLetterStrokes(field("strokes"), field("dots"), error);
  if (!error.empty() || data_.strokes.empty()) {
    rt.fault(def->file + ": symbol '" + symbol + "': field '" +
             (error.empty() ? std::string("strokes: none") : error) + "'");
    close();
    return;
  }
  name_ = field("name");
  if (auto* holder = child<runtime::Container>("mcLetter")) rt.addAndStart(holder, letter);
  if (auto* title = child<runtime::TextField>("txtTitle")) title->setText("लिखो · " + name_);

  // Above the letter and below the finished panel: the guide, the ink, the
  // stroke being drawn, the start marker and the hand.
  auto* done = getChildByName("mcDone");
  // `at` moves up with each layer added. With mcDone at index 5 the layers take 5 to 8 and push
  // the panel to 9; the hand is then put at 9, which leaves the panel above everything at 10.
  int at = done ? childIndex(done) : numChildren();
  guide_ = layer();
  ink_ = layer();
  wet_ = layer();
  marker_ = layer();
  for (auto& l : {guide_, ink_, wet_, marker_}) addChildAt(l, at++);
  if (auto hand = rt.create("TraceHand")) {
    hand->setMouseEnabled(false);
    if (auto* c = dynamic_cast<runtime::Container*>(hand.get())) c->setMouseChildren(false);
    hand->setVisible(false);
    hand->setName("mcHand");
    hand_ = hand;
    rt.addAndStart(this, hand);
    setChildIndex(hand_.get(), at);
  }

  if (auto* close = getChildByName("btnClose"))
    close->on(
        ev::kTap, [this](Event&) { this->close(); }, this);
  if (auto* done = child<runtime::Container>("mcDone"))
    if (auto* again = done->getChildByName("btnAgain"))
      again->on(
          ev::kTap, [this](Event&) { begin(); }, this);
  // The page takes every touch: none reaches the book below (its swipes).
  auto pointer = [this](const char* type, void (TracingScreen::*fn)(double, double)) {
    // One wrapper serves press, move and release, so the rules about propagation, cancelled
    // pointers and controls hold alike for all three.
    on(
        type,
        [this, fn](Event& e) {
          e.stopPropagation();
          if (e.pointerCancelled) {
            // A second finger broke the stroke off: its ink goes, unjudged.
            if (drawing_) {
              // With this off, the later moves and the release of the broken stroke do nothing
              // until a new press.
              drawing_ = false;
              clearLayer(wet_.get());
            }
            return;
          }
          if (!onControl(e.target)) (this->*fn)(e.stageX, e.stageY);
        },
        this);
  };
  pointer(ev::kPress, &TracingScreen::press);
  pointer(ev::kMove, &TracingScreen::move);
  pointer(ev::kRelease, &TracingScreen::release);
  // The second function tells whether a demonstration is running, by the same -1 mark that
  // demoTick() sets when the hand is through.
  demoTick_ = rt.onTick(
      this, [this] { demoTick(); }, [this] { return demoStart_ >= 0; });
  // The hint, said for a child who cannot read it yet.
  sayInstruction(*this);
  // Last, because it clears and fills the layers and moves the hand, all of which must exist by
  // now.
  begin();
}

// Touches on the close button or the finished panel are not drawing. A hidden panel does not
// count, so mcDone leaves the letter free to trace until it is shown.
bool TracingScreen::onControl(runtime::DisplayObject* target) const {
  for (const char* name : {"btnClose", "mcDone"}) {
    auto* c = getChildByName(name);
    if (c && c->visible() && (c == target || c->isAncestorOf(target))) return true;
  }
  return false;
}

void TracingScreen::begin() {
  // Again before the praise came: it does not come over the new try.
  runtime()->cancelTimer(praiseTimer_);
  praiseTimer_ = 0;
  stroke_ = 0;
  dot_ = 0;
  // Must be off before showStep(), since demonstrate() and press() both do nothing on a finished
  // letter.
  finished_ = false;
  drawing_ = false;
  clearLayer(ink_.get());
  clearLayer(wet_.get());
  if (auto* done = getChildByName("mcDone")) done->setVisible(false);
  if (auto* hint = getChildByName("txtHint")) hint->setVisible(true);
  showStep();
}

// Chooses the step from the counters: strokes first, then dots, then the end. A letter of two
// strokes and one dot passes through here four times, the last time into finish(), which needs no
// hand.
void TracingScreen::showStep() {
  clearLayer(guide_.get());
  clearLayer(marker_.get());
  const int strokes = static_cast<int>(data_.strokes.size());
  if (stroke_ < strokes) {
    const tracing::Polyline& path = data_.strokes[static_cast<size_t>(stroke_)];
    const double total = tracing::length(path);
    // The guide leaves out the start, where the marker stands, and stops half a step before the
    // end so that no dot crowds it. With a step of 34, a path of 100 units gets dots at 34 and 68,
    // and one of 120 gets another at 102.
    for (double at = kGuideStep; at < total - kGuideStep / 2; at += kGuideStep)
      inkDot(guide_.get(), tracing::pointAlong(path, at), 6, kGuideTeal, 0.7);
    // White first and green over it: the larger white disc shows as a ring 6 units wide.
    inkDot(marker_.get(), path.front(), 30, kWhite, 1);
    inkDot(marker_.get(), path.front(), 24, kStartGreen, 1);
  } else if (dot_ < static_cast<int>(data_.dots.size())) {
    Point d = data_.dots[static_cast<size_t>(dot_)];
    inkDot(marker_.get(), d, 34, kStartGreen, 0.35);
    inkDot(marker_.get(), d, 12, kStartGreen, 1);
  } else {
    finish();
    return;
  }
  demonstrate();
}

// Starts the hand from the beginning even if it is already under way. The direct call to
// demoTick() places it at once instead of at the next tick.
void TracingScreen::demonstrate() {
  if (finished_ || !hand_) return;
  demoStart_ = runtime()->now();
  demoTick();
}

void TracingScreen::demoTick() {
  if (demoStart_ < 0 || !hand_) return;
  const double t = runtime()->now() - demoStart_;
  const int strokes = static_cast<int>(data_.strokes.size());
  Point at;
  bool over = false;
  double scale = 1;
  if (stroke_ < strokes) {
    const tracing::Polyline& path = data_.strokes[static_cast<size_t>(stroke_)];
    const double total = tracing::length(path);
    // Negative time is held at 0, so the hand rests on the start during the first pause. At 1500
    // ms it has moved for 1000 ms and stands 280 units along.
    const double along = std::max(0.0, t - kHandPauseMs) * kHandSpeed / 1000;
    at = tracing::pointAlong(path, along);
    // Over only after a second pause at the end. A path of 560 units takes 2000 ms, so the hand
    // goes after 500 + 2000 + 500 = 3000 ms.
    over = along >= total && t - kHandPauseMs - total * 1000 / kHandSpeed > kHandPauseMs;
  } else if (dot_ < static_cast<int>(data_.dots.size())) {
    at = data_.dots[static_cast<size_t>(dot_)];
    // two little presses on the dot
    scale = 1 - 0.12 * std::max(0.0, std::sin(t / kDotDemoMs * 4 * std::numbers::pi));
    over = t > kDotDemoMs;
  } else {
    over = true;
  }
  if (over) {
    demoStart_ = -1;
    hand_->setVisible(false);
    return;
  }
  hand_->setPosition(at.x, at.y);
  hand_->setScale(scale);
  hand_->setVisible(true);
}

// The child's touch ends the demonstration, so the hand is not in the way of the stroke.
void TracingScreen::press(double x, double y) {
  if (finished_) return;
  demoStart_ = -1;
  if (hand_) hand_->setVisible(false);
  drawing_ = true;
  // drawn_ holds at least this one point while drawing_ is set; move() and release() rely on it
  // when they read its front and back.
  drawn_.assign(1, Point{x, y});
  clearLayer(wet_.get());
  inkDot(wet_.get(), {x, y}, kInkWidth / 2, kInkTeal, 1);
}

void TracingScreen::move(double x, double y) {
  if (!drawing_) return;
  Point p{x, y};
  // Measured from the last point kept, not the last one reported, so a slow finger still gets
  // through: after steps of 1 unit in a line, the third is recorded.
  if (dist(p, drawn_.back()) < 3) return;
  inkSegment(drawn_.back(), p);
  drawn_.push_back(p);
}

void TracingScreen::release(double x, double y) {
  if (!drawing_) return;
  // Takes in the lifting point while drawing_ is still on; after the next line move() would refuse
  // it.
  move(x, y);
  drawing_ = false;
  double travel = 0;
  // The farthest distance from the start, not the gap between start and end. A loop 50 units
  // across that closes on itself has travelled 50 and is a stroke, not a tap.
  for (const Point& p : drawn_) travel = std::max(travel, dist(p, drawn_.front()));
  const bool tap = travel < kTapTravel;
  if (stroke_ < static_cast<int>(data_.strokes.size())) {
    if (tap) {
      // A touch is not a stroke: show again how this one goes.
      clearLayer(wet_.get());
      demonstrate();
      return;
    }
    auto m = tracing::matchStroke(data_.strokes[static_cast<size_t>(stroke_)], drawn_, kTolerance);
    if (m.verdict == tracing::Verdict::Traced)
      strokeTraced();
    else
      strokeRefused(m.verdict);
    return;
  }
  // dot_ is in range here: after the last dot finish() has set finished_, and press() then begins
  // no drawing.
  Point d = data_.dots[static_cast<size_t>(dot_)];
  clearLayer(wet_.get());
  // A drag that ends on the dot is no hit; the finger must also have stayed within the tap's
  // travel.
  if (tap && tracing::hitsDot(d, drawn_.back(), kDotRadius)) {
    dotTapped(d);
  } else {
    runtime()->devlog("trace " + std::to_string(letter_) + " dot " + std::to_string(dot_ + 1) +
                      " missed");
    demonstrate();
  }
}

// Moves the ink over piece by piece from the front, which keeps its stacking. Each addChild()
// takes the piece out of wet_, and that ends the loop.
void TracingScreen::strokeTraced() {
  runtime()->devlog("trace " + std::to_string(letter_) + " stroke " + std::to_string(stroke_ + 1) +
                    " traced");
  // The drawn stroke stays: its ink joins the letter's.
  while (wet_->numChildren() > 0) ink_->addChild(wet_->children().front());
  ++stroke_;
  showStep();
}

void TracingScreen::strokeRefused(tracing::Verdict v) {
  runtime()->devlog("trace " + std::to_string(letter_) + " stroke " + std::to_string(stroke_ + 1) +
                    " " + tracing::verdictName(v));
  // The wrong ink fades on a layer of its own while a new one takes the next try.
  auto fading = wet_;
  // Needed because the next press() clears wet_: on the old layer it would wipe out the fading ink
  // in mid-fade.
  wet_ = layer();
  // Directly above the fading layer, so new ink stays below the marker and the hand.
  addChildAt(wet_, childIndex(fading.get()) + 1);
  runtime()->tween(fading.get(), {{runtime::TweenProp::Alpha, 0}}, kFadeMs, runtime::Ease::Linear,
                   [fading] { fading->destroy(); });
  demonstrate();
}

void TracingScreen::dotTapped(Point p) {
  runtime()->devlog("trace " + std::to_string(letter_) + " dot " + std::to_string(dot_ + 1) +
                    " tapped");
  // Inked at the dot's own centre, wherever within the radius the tap fell.
  inkDot(ink_.get(), p, 18, kInkTeal, 1);
  ++dot_;
  showStep();
}

void TracingScreen::finish() {
  // Set first, so that neither a press nor a demonstration can start on the finished letter.
  finished_ = true;
  demoStart_ = -1;
  if (hand_) hand_->setVisible(false);
  if (auto* hint = getChildByName("txtHint")) hint->setVisible(false);
  runtime::Runtime& rt = *runtime();
  rt.devlog("trace " + std::to_string(letter_) + " done");
  // Holds the page through the calls below, so that destroyed() can still be asked should one of
  // them close it.
  auto keep = self();
  Brimlet* root = Brimlet::getInstance();
  if (root) {
    root->progress().letterTraced(letter_);
    root->progress().earnStar(StarKind::Trace, letter_);
    rt.devlog("trace " + std::to_string(letter_) + " star");
  }
  // The letter's name first, the voice of its segment of the alphabet clip
  // that reads every letter, said once: played through the clip it would
  // loop while the loop switch is on. The praise once the name is said.
  Brimlet::stopAllSound();
  // Stays 0 when no voice is found, and the praise then follows without a wait for the name.
  double nameMs = 0;
  if (auto* alphabet = root ? root->clip("mcAlifBaTaSnd") : nullptr) {
    const format::ClipDef& def = alphabet->def();
    // The clip labels its segments by number, "_7" for letter 7. The voice wanted is the one whose
    // range of frames holds that label, and a frame of 0 or less picks none.
    const int from = def.frameOf("_" + std::to_string(letter_));
    for (const format::VoiceDef& v : def.voices)
      if (from > 0 && v.from <= from && from <= v.to) {
        rt.sound().play(v.sound);
        if (const auto* s = rt.library().find(v.sound)) nameMs = s->sound.durationMs;
        break;
      }
  }
  if (destroyed()) return;
  auto* done = child<runtime::Container>("mcDone");
  if (!done) return;
  done->setVisible(true);
  // The panel is already up and its button works during the wait, which is why the timer is kept
  // for begin() to cancel.
  praiseTimer_ = rt.setTimeout(this, nameMs, [this] {
    // The burst over the panel's star.
    auto* d = child<runtime::Container>("mcDone");
    auto* star = d ? d->getChildByName("mcStar") : nullptr;
    if (star) Praise::play(*d, star->x(), star->y());
  });
}

void TracingScreen::close() {
  if (destroyed()) return;
  Brimlet::stopAllSound();
  destroy();
}

// Destroying a child also takes it out of the layer, so the count falls to 0.
void TracingScreen::clearLayer(runtime::Container* l) {
  if (!l) return;
  while (l->numChildren() > 0) l->childAt(l->numChildren() - 1)->destroy();
}

void TracingScreen::inkSegment(Point a, Point b) {
  // A capsule from a to b: the line's width with round ends, so that the
  // segments of a stroke join smoothly.
  const double len = dist(a, b);
  format::ShapeDef s;
  s.type = format::ShapeType::RoundRect;
  // The origin lies on point a, half a width in from the left end, so turning the shape swings it
  // about a. For a length of 40 the box runs from -14 to 54, and its round ends are centred on 0
  // and 40.
  s.box = {-kInkWidth / 2, -kInkWidth / 2, len + kInkWidth, kInkWidth};
  s.radius = kInkWidth / 2;
  s.fill = format::Colour{kInkTeal, 1.0};
  auto seg = runtime::Graphic::makeShape(s);
  seg->setMouseEnabled(false);
  seg->setPosition(a.x, a.y);
  // atan2 gives radians and the rotation is in degrees: a point straight below a gives 90.
  seg->setRotation(std::atan2(b.y - a.y, b.x - a.x) * 180 / std::numbers::pi);
  wet_->addChild(seg);
}

void TracingScreen::inkDot(runtime::Container* l, Point p, double r, std::uint32_t rgb,
                           double alpha) {
  format::ShapeDef s;
  s.type = format::ShapeType::Ellipse;
  // Centred on the origin, so that p is the middle of the dot and r its radius.
  s.box = {-r, -r, 2 * r, 2 * r};
  s.fill = format::Colour{rgb, alpha};
  auto dot = runtime::Graphic::makeShape(s);
  dot->setMouseEnabled(false);
  dot->setPosition(p.x, p.y);
  l->addChild(dot);
}

}  // namespace vostrel::app
