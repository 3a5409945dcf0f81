/*
 * Runs the book's pages: onConstruct() reads the page lists from the clip's data and gives each
 * frame its script. On the contents page and on scrolling pages that script sets a short timer,
 * after which setClipScroll() hands the page's "clip" to a scroller that is made once and reused
 * for later pages. Press and move come from that clip, release from the stage, and a tick advances
 * the scroller. The scroller moves the page only through Content, which also carries the
 * recitation clips and the hint along.
 */
#include "clips/mc_con.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "brimlet.h"
#include "clips/pads.h"
#include "constants.h"
#include "named_children.h"
#include "ui/parents_page.h"

namespace vostrel::app {

using runtime::Event;
namespace ev = runtime::events;

namespace {
int wholeOf(double v) { return static_cast<int>(std::trunc(v)); }
}  // namespace

// The scroller moves whatever `clip` is on the current page; a page turn
// destroys that clip, and the adapter then reads and writes nothing. The
// page's recitation clips draw the ring of the item being read over the
// content, so they move with it.
struct mcCon::Content : runtime::ScrollContent {
  std::weak_ptr<runtime::DisplayObject> target;
  mcCon* book = nullptr;
  double position(bool vertical) const override {
    auto t = target.lock();
    if (!t || t->destroyed()) return 0;
    return vertical ? t->y() : t->x();
  }
  void setPosition(bool vertical, double v) override {
    auto t = target.lock();
    if (!t || t->destroyed()) return;
    if (vertical)
      t->setY(v);
    else
      t->setX(v);
    if (!vertical || !book) return;
    for (const char* name : {"mcSound1", "mcSound2"})
      if (auto* s = book->getChildByName(name)) s->setY(v);
    book->showMoreBelow(v);
  }
  double extent(bool vertical) const override {
    auto t = target.lock();
    if (!t || t->destroyed()) return 0;
    // The far edge counted from the clip's own origin, not the bare height: bounds that start at y
    // 20 and are 900 high give 920.
    format::Rect b = t->localBounds();
    return vertical ? b.y + b.h : b.x + b.w;
  }
};

// Both are defined here because the header only declares Content, and destroying the unique_ptr to
// it needs the full type.
mcCon::mcCon() = default;
mcCon::~mcCon() = default;

void mcCon::onConstruct() {
  requireChildren(*this, kChildren);
  // Reads a comma-separated list of frame numbers. A bad item is reported and skipped while the
  // rest are kept: "3,x,5" in a book of ten frames gives 3 and 5. A blank before a number is
  // accepted, one after it is not.
  auto pages = [this](const char* key, std::vector<int>& out) {
    auto it = def().data.find(key);
    if (it == def().data.end()) {
      runtime()->fault("symbol 'mcCon': data '" + std::string(key) + "' missing");
      return;
    }
    std::stringstream in(it->second);
    std::string item;
    while (std::getline(in, item, ',')) {
      char* end = nullptr;
      long f = std::strtol(item.c_str(), &end, 10);
      if (item.empty() || *end != '\0' || f < 1 || f > totalFrames()) {
        runtime()->fault("symbol 'mcCon': data '" + std::string(key) + "': '" + item +
                         "' is not a page of the book");
        continue;
      }
      out.push_back(static_cast<int>(f));
    }
  };
  pages("scrollingPages", scrollingPages_);
  pages("quietPages", quietPages_);
  addFrameScript(1, [this] { contentsPage(); });
  // Stops short of the last frame, which gets the support script; a book of one frame keeps just
  // its contents script.
  for (int f = 2; f < totalFrames(); ++f) addFrameScript(f, [this, f] { pageEntered(f); });
  if (totalFrames() > 1) addFrameScript(totalFrames(), [this] { supportPage(); });
}

void mcCon::contentsPage() {
  // Drops any press still held from the page before, which would otherwise make the new list
  // ignore its first press.
  _mouseOver = false;
  stY = 0;
  stop();
  Brimlet::stopAllSound();
  runtime()->setSingleTouch(true);
  if (auto* m = namedChild(*this, "mcMask")) m->setVisible(false);
  _x = _y = 0;
  if (auto* list = namedChild(*this, "clip")) {
    if (auto* chapters = dynamic_cast<runtime::Container*>(list))
      if (auto* buttons = dynamic_cast<runtime::Container*>(namedChild(*chapters, "mcChaptersBtn")))
        for (const auto& b : buttons->children()) {
          b->on(
              ev::kPress, [this](Event& e) { downHandler(e); }, this);
          b->on(
              ev::kRelease, [this](Event& e) { gotoChapter(e); }, this);
        }
  }
  if (auto* parents = getChildByName("btnParents"))
    parents->on(
        ev::kTap, [parents](Event&) { ParentsPage::open(parents); }, this);
  // The list is looked up again when the timer fires, and nothing happens if there is none by
  // then.
  runtime()->setTimeout(this, 50, [this] { setClipScroll(); });
}

void mcCon::showMoreBelow(double y) {
  auto* hint = getChildByName("mcMoreBelow");
  if (!hint) return;
  // Fades out over the last stretch before the end: nothing is left below.
  const double end = _scroller ? _scroller->minPosition() : 0;
  // The end is the lowest position, a negative number. With the end at -800, content at -740 gives
  // 60 / 120 = 0.5; from -680 upwards the hint is fully shown.
  double alpha = std::clamp((y - end) / kMoreBelowFade, 0.0, 1.0);
  // A glide ends a hair short of the end: that is the end, and the hint
  // goes rather than stay, unseen, over the page taking its taps.
  if (alpha < 1e-6) alpha = 0;
  hint->setAlpha(alpha);
  hint->setVisible(alpha > 0);
}

void mcCon::pageEntered(int frame) {
  stop();
  if (auto* root = Brimlet::getInstance()) root->progress().pageOpened(frame);
  if (hasRole(quietPages_, frame)) {
    runtime()->sound().stopAll();
  } else {
    Brimlet::stopAllSound();
  }
  if (auto* hint = getChildByName("mcMoreBelow")) {
    // Scrolling may have left the hint faded out and hidden, so it is put back on each arrival.
    hint->setAlpha(1);
    hint->setVisible(true);
    // A tap on the hint shows what it promises: the page glides down.
    if (hintWired_.lock().get() != hint) {
      // Remembered so that coming back to the same hint adds no second listener, while a new hint
      // object gets its own. Being weak, the reference does not keep an old page's hint alive.
      hintWired_ = hint->self();
      hint->on(
          ev::kTap, [this](Event&) { scrollOnDown(); }, this);
    }
  }
  if (hasRole(scrollingPages_, frame)) runtime()->setTimeout(this, 50, [this] { setClipScroll(); });
}

void mcCon::scrollOnDown() {
  if (!_scroller || !content_) return;
  const double range = -_scroller->minPosition();
  // Content that fits the window has no range; leaving here also keeps the divisions below from
  // dividing by zero.
  if (range <= 0) return;
  // Most of a screen further down, as far as the end at most.
  const double at = -content_->position(true) / range * 100;
  // Both figures are percentages of the range. On a stage 1000 high with a range of 1200 and
  // content at -300, `at` is 25 and `step` 50, so the target is 75 percent, or -900.
  const double step = Constants::STAGE_HEIGHT * 0.6 / range * 100;
  _scroller->setPositionPercent(std::min(100.0, at + step), runtime()->now());
}

bool mcCon::hasRole(const std::vector<int>& pages, int frame) const {
  return std::find(pages.begin(), pages.end(), frame) != pages.end();
}

void mcCon::supportPage() {
  if (auto* root = Brimlet::getInstance()) root->progress().pageOpened(totalFrames());
  runtime()->setSingleTouch(true);
  stop();
  Brimlet::stopAllSound();
  auto* paypal = namedChild(*this, "btnPaypal");
  auto* bank = namedChild(*this, "btnBankTransfer");
  if (paypal)
    paypal->on(
        ev::kTap,
        [this](Event&) {
          if (auto* p = getChildByName("mcPopup")) p->setVisible(true);
        },
        this);
  if (bank)
    bank->on(
        ev::kTap,
        [this](Event&) {
          if (auto* p = getChildByName("mcPopup2")) p->setVisible(true);
        },
        this);
  if (Constants::isGooglePlayStore) {
    if (paypal) paypal->setVisible(false);
    if (bank) bank->setVisible(false);
  }
}

// Notes the pointer's x but the list's own y, so gotoChapter() measures sideways movement by the
// finger and vertical movement by how far the list scrolled.
void mcCon::downHandler(Event& e) {
  _x = wholeOf(e.stageX);
  if (auto* c = content()) _y = wholeOf(c->y());
}

void mcCon::gotoChapter(Event& e) {
  auto* c = content();
  if (!c || !e.currentTarget || e.pointerCancelled) return;
  int dx = std::abs(_x - wholeOf(e.stageX));
  int dy = std::abs(_y - wholeOf(c->y()));
  // Tells a tap from a drag. A list that went from -340 to -420 has moved 80, so no chapter opens;
  // a move of 20 with the finger 30 aside opens it, and exactly 50 still counts as a tap.
  if (dx > 50 || dy > 50) return;
  // The frame label is derived from the button's name, so renaming a chapter button changes where
  // it leads.
  gotoAndStop(segmentLabel(e.currentTarget->name()));
  if (auto* root = Brimlet::getInstance()) root->manageNP();
}

int mcCon::getDiff() const {
  auto* c = content();
  if (!c) return 0;
  // Compares distances without their sign: content at -300 on the press and -340 now gives 40.
  return std::abs(stY - wholeOf(std::abs(c->y())));
}

void mcCon::setClipScroll() {
  auto* c = content();
  if (!c) return;
  setScroller(c);
  if (auto* m = getChildByName("mcMask")) c->setMask(m);
}

void mcCon::setScroller(runtime::DisplayObject* c) {
  runtime::Runtime& rt = *runtime();
  c->on(
      ev::kPress,
      [this](Event& e) {
        auto* cc = content();
        // A second press while one is held is ignored, so it cannot restart the drag or overwrite
        // stY; the stage's release clears the flag.
        if (_mouseOver || !cc || !_scroller) return;
        _scroller->begin(e.stageX, e.stageY, runtime()->now());
        _mouseOver = true;
        stY = wholeOf(std::abs(cc->y()));
      },
      this);
  c->on(
      ev::kMove,
      [this](Event& e) {
        if (_mouseOver && _scroller) _scroller->move(e.stageX, e.stageY, runtime()->now());
      },
      this);
  // One release listener on the stage for the life of this book; it goes
  // with the book, so a release after leaving the reader reaches nothing.
  if (!stageReleaseWired_) {
    stageReleaseWired_ = true;
    rt.stage().on(
        ev::kRelease,
        [this](Event&) {
          if (_scroller) _scroller->release(runtime()->now());
          _mouseOver = false;
        },
        this);
  }
  if (!_scroller) {
    _scroller = std::make_unique<runtime::Scroller>();
    content_ = std::make_unique<Content>();
    // A plain pointer is enough, as the book owns this adapter.
    content_->book = this;
  }
  if (!tickWired_) {
    tickWired_ = true;
    rt.onTick(
        this,
        [this] {
          if (_scroller) _scroller->update(runtime()->now());
        },
        [this] { return _scroller && (_scroller->animating() || _scroller->dragging()); });
  }
  // Retargeted before the scroller is configured and sent to the start, so that those calls work
  // on the new page's clip and not the last one's.
  content_->target = c->self();
  runtime::ScrollerConfig cfg;
  cfg.viewportWidth = Constants::STAGE_WIDTH;
  cfg.viewportHeight = Constants::STAGE_HEIGHT;
  cfg.vertical = true;
  cfg.ease = runtime::Ease::ExpoOut;
  cfg.durationSec = 0.5;
  cfg.holdArea = 10;
  cfg.stickyEdges = false;
  _scroller->configure(content_.get(), cfg, rt.now());
  _scroller->setPositionPercent(0, rt.now());
}

}  // namespace vostrel::app
