/*
 * Runs the book from its root clip: the title, the reader, swipes, sounds, the kept page and the
 * child's progress. classLoad readies the static values, then onConstruct sets ROOT, through which
 * the static routines reach the running tree. The frame scripts of the title and the reader do
 * their setup and leave most of the button wiring to a call 40 ms later. Page turns end in
 * manageNP, which brings buttons, number, kept page and stars into line with the book. The page
 * and the choices are written at once, the progress after a delay.
 */
#include "brimlet.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "clips/mc_chars_forms.h"
#include "commons/utils/touch_tool.h"
#include "constants.h"
#include "named_children.h"
#include "tracing/tracing_screen.h"
#include "ui/credits_screen.h"
#include "ui/parent_gate.h"
#include "ui/parents_page.h"
#include "ui/praise.h"
#include "ui/quiz.h"
#include "utils/ad_manager.h"
#include "utils/rate_application.h"
#include "vostrel/platform/services.h"

namespace vostrel::app {

using runtime::Event;
using runtime::MovieClip;
namespace ev = runtime::events;

namespace {
// Shared values are reached through the root; without one (between runs in
// tests) the static routines do nothing.
runtime::Runtime* rtOf(Brimlet* b) { return b ? b->runtime() : nullptr; }

int wholeOf(double v) { return static_cast<int>(std::trunc(v)); }
}  // namespace

Brimlet::Brimlet() = default;

Brimlet::~Brimlet() {
  // Another root may have taken the place by now, and must not be cleared with this one.
  if (ROOT == this) ROOT = nullptr;
}

// Must run before the root is made: it clears ROOT, which onConstruct then sets. Only parts added
// by now are reset.
void Brimlet::classLoad(runtime::Runtime& rt) {
  LOOPING = true;
  FRAME_STR = "_1";
  GAME_LABEL = "_1_2";
  SndChannel = std::make_shared<runtime::SoundChannel>();
  creditWindow.reset();
  quizWindow.reset();
  // The first showFullScreen raises this to 0, and 0 % 5 is 0, so calls 1, 6 and 11 are among
  // those that may show an advert.
  addCounter = -1;
  adTime = rt.getTimer();
  ROOT = nullptr;
  stoppingAll_ = false;
  for (BookPart* part : parts_) part->reset();
  Praise::reset();
}

// Only the address is kept, so the part must outlive its place in the list; a part already there
// is not added again.
void Brimlet::addPart(BookPart& part) {
  if (std::find(parts_.begin(), parts_.end(), &part) == parts_.end()) parts_.push_back(&part);
}

ReadingChoices Brimlet::keptChoices() {
  ReadingChoices c;
  for (const BookPart* part : parts_) part->keepChoices(c);
  return c;
}

void Brimlet::onConstruct() {
  runtime::Runtime& rt = *runtime();
  requireChildren(*this, kChildren);
  addFrameScript(1, [this] { frame1(); });
  addFrameScript(2, [this] { frame2(); });
  addFrameScript(12, [this] { frame12(); });
  ROOT = this;
  // Read before the listeners below exist, so that taking up the kept progress does not schedule a
  // write of it.
  if (Constants::resume) readProgress();
  // Every change of the progress is a moment of activity, and is kept.
  keepProgress_ = progress_.onChange([this] {
    noteActivity();
    scheduleProgressWrite();
  });
  // The app runs the same whether or not the native core starts.
  if (auto* core = rt.services().nativeCore; core && core->isSupported()) (void)core->initialise();
  adManager_ = std::make_unique<AdManager>(*this);
  rate_ = std::make_unique<RateApplication>(*this);
  // The match game draws its letters from these item numbers.
  arrArabic.clear();
  for (int i = 1; i <= 17; ++i) arrArabic.push_back(i);
  on(
      Constants::GO_TO_CREDITS, [this](Event& e) { gotoCreditsHandler(e); }, this);
  // One listener for the whole run: whatever earns a star, it shows at once.
  showStars_ = progress_.onChange([this] { showStars(); });
  // Show-all scaling is how every host fits the stage, so nothing is set here.
  if (auto* awake = rt.services().keepAwake) awake->request();
}

MovieClip* Brimlet::book() const { return clip("mcCon"); }

// ---- frames

void Brimlet::frame1() {
  hasTouchOrigin_ = false;
  _objTouchOrigin = {};
  _iMouseStartX = _iMouseStartY = _iMouseCurrX = _iMouseCurrY = i_diffX = i_diffY = 0;
  initTouchMode();
  runtime()->setSingleTouch(true);
  if (auto* awake = runtime()->services().keepAwake) awake->request();
}

void Brimlet::frame2() {
  stop();
  stopAllSound();
  // continueAt_ is settled further down before this fires, and the continue button wired there
  // relies on it.
  runtime()->setTimeout(this, 40, [this] { delayCall0(); });
  if (auto* status = dynamic_cast<runtime::TextField*>(namedChild(*this, "txtStatus")))
    status->setVisible(false);
  if (auto* blank = namedChild(*this, "btnBlank"))
    blank->on(
        ev::kTap,
        [this](Event&) {
          if (auto* status = child<runtime::TextField>("txtStatus"))
            status->setVisible(!status->visible());
        },
        this);
  // The continue button shows only where there is a page to continue at.
  continueAt_ = Constants::resume ? readState() : std::nullopt;
  // Page 0 stands for none kept. These two go back out when the choices are next written, so they
  // start from what the store held.
  keptPage_ = continueAt_ ? continueAt_->page : 0;
  keptLooping_ = continueAt_ ? continueAt_->looping : true;
  if (auto* cont = dynamic_cast<runtime::Container*>(namedChild(*this, "btnContinue"))) {
    cont->setVisible(continueAt_.has_value());
    if (continueAt_)
      if (auto* page = dynamic_cast<runtime::TextField*>(namedChild(*cont, "txtPage")))
        page->setText(getPageNumber(continueAt_->page, 0));
  }
}

void Brimlet::delayCall0() {
  if (auto* play = namedChild(*this, "btnPlay"))
    play->on(
        ev::kTap, [this](Event&) { gotoAndStop("main"); }, this);
  if (auto* cont = namedChild(*this, "btnContinue"))
    cont->on(
        ev::kTap, [this](Event& e) { continueHandler(e); }, this);
  // The parents' door, as on the contents: the page opens over the title.
  if (auto* parents = getChildByName("btnParents"))
    parents->on(
        ev::kTap, [parents](Event&) { ParentsPage::open(parents); }, this);
}

// The book does not exist yet on the title, so the page waits in pending_ until delayCall1 takes
// it.
void Brimlet::continueHandler(Event&) {
  if (!continueAt_) return;
  pending_ = continueAt_;
  gotoAndStop("main");
}

std::optional<std::string> Brimlet::readKeptText() {
  runtime::Runtime& rt = *runtime();
  platform::StateStore* store = rt.services().state;
  if (!store) {
    rt.devlog("state: this platform keeps no state");
    return std::nullopt;
  }
  auto text = store->read(kMaxStateBytes);
  if (!text) {
    rt.devlog("state: none read: " + text.message);
    return std::nullopt;
  }
  return *text.value;
}

// Besides returning the page it puts the kept choices in force, so calling it changes the parts
// and the tree. The choices do not decide the result: it is nullopt when no text could be read or
// the page is refused.
std::optional<ResumeState> Brimlet::readState() {
  runtime::Runtime& rt = *runtime();
  auto text = readKeptText();
  if (!text) return std::nullopt;
  // The parents' choices are read apart from the page: a page that does not
  // pass leaves them standing.
  std::string why;
  ReadingChoices choices = parseChoices(*text, keptChoices(), why);
  if (!why.empty()) rt.devlog("state: choices: " + why);
  for (BookPart* part : parts_) part->takeChoices(choices, &rt);
  // The book's page count, from the library: the book itself exists only on the reader.
  int pages = 0;
  if (const auto* def = rt.library().find("mcCon")) pages = def->clip.totalFrames;
  auto state = parseResumeState(*text, pages, why);
  if (!state) rt.devlog("state: ignored: " + why);
  return state;
}

// Page 1 is the contents and does not replace a kept page: after page 7, going back to the
// contents writes 7 again. Page and choices share one text, so a change to either writes both.
void Brimlet::keepState(int page, bool looping) {
  if (!Constants::resume) return;
  if (page > 1) keptPage_ = page;
  keptLooping_ = looping;
  if (keptPage_ == 0) return;  // nothing read yet but the contents
  runtime::Runtime& rt = *runtime();
  platform::StateStore* store = rt.services().state;
  if (!store) return;
  if (auto status = store->write(formatKeptState(ResumeState{keptPage_, looping}, keptChoices()));
      !status)
    rt.devlog("state: not kept: " + status.message);
}

// The choices are kept even when no page has been read; the page state is then passed on empty.
void Brimlet::choicesChanged() {
  if (!Constants::resume) return;
  runtime::Runtime& rt = *runtime();
  platform::StateStore* store = rt.services().state;
  if (!store) return;
  std::optional<ResumeState> state;
  if (keptPage_ > 0) state = ResumeState{keptPage_, keptLooping_};
  if (auto status = store->write(formatKeptState(state, keptChoices())); !status)
    rt.devlog("state: not kept: " + status.message);
}

// ---- progress

void Brimlet::readProgress() {
  runtime::Runtime& rt = *runtime();
  platform::StateStore* store = rt.services().progress;
  if (!store) return;
  auto text = store->read(kMaxProgressBytes);
  if (!text) {
    rt.devlog("progress: none read: " + text.message);
    return;
  }
  std::string why;
  auto kept = parseProgress(*text.value, why);
  if (!kept) {
    // Left as it is until the child's next change replaces it.
    rt.devlog("progress: ignored: " + why);
    return;
  }
  progress_.adopt(*kept);
}

// The time since the last activity counts as active, but at most kActiveGapMs of it, so a long
// absence adds only that much. The first call has nothing to measure from and just sets the mark,
// and a clock that has not moved adds nothing.
void Brimlet::noteActivity() {
  runtime::Runtime* rt = runtime();
  if (!rt) return;
  if (auto* calendar = rt->services().calendar) progress_.setToday(calendar->today());
  const double now = rt->now();
  const bool counted = lastActivity_ && now > *lastActivity_;
  if (counted) progress_.addActiveMs(std::min(now - *lastActivity_, kActiveGapMs));
  lastActivity_ = now;
  if (counted) scheduleProgressWrite();
}

// Changes close together share one write: while one is pending no other is set, and writeProgress
// formats the progress as it stands when it runs.
void Brimlet::scheduleProgressWrite() {
  if (!Constants::resume || progressWritePending_ || !runtime()) return;
  if (!runtime()->services().progress) return;
  progressWritePending_ = true;
  runtime()->setTimeout(this, kProgressWriteDelayMs, [this] { writeProgress(); });
}

void Brimlet::writeProgress() {
  // Cleared before any return, or no later change could schedule a write. A failed write is not
  // tried again until the next one is scheduled.
  progressWritePending_ = false;
  runtime::Runtime& rt = *runtime();
  platform::StateStore* store = rt.services().progress;
  if (!store) return;
  if (auto status = store->write(progress_.format()); !status)
    rt.devlog("progress: not kept: " + status.message);
}

void Brimlet::frame12() {
  stop();
  runtime()->setSingleTouch(true);
  runtime()->setTimeout(this, 40, [this] { delayCall1(); });
}

// ---- shared routines

void Brimlet::stopAllSound() {
  // The steps down to the channel need no root, so they happen between runs too; the rest needs
  // the running tree.
  ++stopCount_;
  for (BookPart* part : parts_) part->stopped();
  if (SndChannel) SndChannel->stop();
  Brimlet* root = ROOT;
  runtime::Runtime* rt = rtOf(root);
  if (!rt) return;
  rt->sound().stopAll();
  if (root->currentFrame() <= 3) return;
  // The pause button, the book and the alphabet clip are the reader's own;
  // the page's recitation clips stand on some pages only.
  // Everything is silent already: the alphabet clip, rewound below, need not
  // stop all sounds a second time on its way to rest.
  const bool wasStopping = stoppingAll_;
  stoppingAll_ = true;
  // Puts the flag back on every way out, the return without a book included. The earlier value is
  // restored rather than false, so that a call made inside another does not end the outer one's
  // flag.
  struct Restore {
    bool v;
    ~Restore() { stoppingAll_ = v; }
  } restore{wasStopping};
  if (auto* pause = namedChild(*root, "btnPause")) pause->setVisible(false);
  root->noteActivity();
  MovieClip* con = namedClip(*root, "mcCon");
  if (!con) return;
  if (auto* s1 = con->clip("mcSound1")) s1->gotoAndStop(1);
  if (auto* s2 = con->clip("mcSound2")) s2->gotoAndStop(1);
  if (auto* alif = namedClip(*root, "mcAlifBaTaSnd")) alif->gotoAndStop(1);
}

// Answers true unless a supported service says otherwise: no root, no service and an unsupported
// one all count as reachable. A false answer also plays the notice clip where there is one, so
// asking can have a visible effect.
bool Brimlet::isNetworkReachable() {
  Brimlet* root = ROOT;
  runtime::Runtime* rt = rtOf(root);
  if (!rt) return true;
  bool reachable = true;
  if (auto* net = rt->services().network; net && net->isSupported()) reachable = net->isReachable();
  if (!reachable)
    if (auto* notice = namedClip(*root, "mcNet")) notice->gotoAndPlay(2);
  return reachable;
}

bool Brimlet::mayPlayVoice() { return Constants::playOffline || isNetworkReachable(); }

// Every fifth call goes on, and then only when enough whole minutes have passed since adTime. With
// 95000 ms gone, seconds is 95 and minutes 1: enough for a spacing of 1, not of 10. Too early
// leaves adTime alone, and the next chance is five calls on.
void Brimlet::showFullScreen() {
  Brimlet* root = ROOT;
  runtime::Runtime* rt = rtOf(root);
  ++addCounter;
  if (addCounter % 5 != 0 || !rt) return;
  std::uint32_t now = rt->getTimer();
  std::uint32_t seconds = (now - adTime) / 1000;
  std::uint32_t minutes = seconds / 60;
  // The children's profile leaves ten minutes between full-screen adverts.
  std::uint32_t spacing = Constants::familyMode ? 10 : 1;
  if (minutes >= spacing) {
    adTime = now;
    if (root->adManager_) root->adManager_->showInterstitial();
  }
}

void Brimlet::showPauseButton() {
  if (Brimlet* root = ROOT)
    if (auto* pause = namedChild(*root, "btnPause")) pause->setVisible(true);
}

void Brimlet::gotoCreditsHandler(Event&) {
  auto open = creditWindow.lock();
  if (open && !open->destroyed()) {
    runtime()->devlog("window is not nulls");
    return;
  }
  auto screen = std::dynamic_pointer_cast<CreditsScreen>(runtime()->create("CreditsScreen"));
  if (!screen) {
    runtime()->fault("the library has no CreditsScreen of the credits class");
    return;
  }
  // Set before the add, so that anything run by it finds the window open.
  creditWindow = screen;
  runtime()->addAndStart(this, screen);
  screen->showHandler();
  stopAllSound();
}

bool Brimlet::quizOpen() {
  auto open = quizWindow.lock();
  return open && !open->destroyed();
}

// Chapter 3 asks for the symbol Quiz3. A chapter without one is only logged; a symbol of another
// class is a fault.
void Brimlet::openQuiz(int chapter) {
  if (quizOpen()) return;
  const std::string symbol = "Quiz" + std::to_string(chapter);
  if (!runtime()->library().contains(symbol)) {
    runtime()->devlog("quiz: chapter " + std::to_string(chapter) + " has none");
    return;
  }
  auto screen = std::dynamic_pointer_cast<QuizScreen>(runtime()->create(symbol));
  if (!screen) {
    runtime()->fault("symbol '" + symbol + "' is not of the quiz class");
    return;
  }
  screen->setName("mcQuiz");
  quizWindow = screen;
  runtime()->addAndStart(this, screen);
}

// Runs on a change of progress and from manageNP, since the page star depends on the page in view.
// The walk keeps its own stack of bare pointers, so nothing it calls may remove clips.
void Brimlet::showStars() {
  if (destroyed()) return;
  std::vector<runtime::DisplayObject*> todo{this};
  while (!todo.empty()) {
    runtime::DisplayObject* o = todo.back();
    todo.pop_back();
    // The two kinds that show stars are tested before Container, so the walk ends at them and does
    // not search their children.
    if (auto* b = dynamic_cast<QuizButton*>(o)) {
      b->showStar(progress_.hasStar(StarKind::Quiz, b->chapter()));
    } else if (auto* forms = dynamic_cast<mcCharsForms*>(o)) {
      forms->showTraceStars();
    } else if (auto* c = dynamic_cast<runtime::Container*>(o)) {
      for (const auto& child : c->children()) todo.push_back(child.get());
    }
  }
  if (auto* star = getChildByName("mcPageStar")) {
    MovieClip* con = book();
    star->setVisible(con && progress_.hasStar(StarKind::Page, con->currentFrame()));
  }
}

// ---- reader controls

void Brimlet::delayCall1() {
  auto wire = [this](const char* name, void (Brimlet::*handler)(Event&)) {
    if (auto* o = namedChild(*this, name))
      o->on(
          ev::kTap, [this, handler](Event& e) { (this->*handler)(e); }, this);
  };
  if (auto* pause = namedChild(*this, "btnPause")) pause->setVisible(false);
  wire("btnPause", &Brimlet::stopAllHandler);
  wire("btnBack", &Brimlet::backHandler);
  if (auto* prev = namedChild(*this, "btnPrev")) prev->setVisible(false);
  wire("btnPrev", &Brimlet::prevHandler);
  wire("btnNext", &Brimlet::nextHandler);
  if (MovieClip* con = book()) {
    runtime()->tweenFromTo(con, runtime::TweenProp::Alpha, 0, 1, 1000, runtime::Ease::Linear);
    if (auto* page = dynamic_cast<runtime::TextField*>(namedChild(*this, "txtPage")))
      page->setText(getPageNumber(con->currentFrame(), con->totalFrames()));
  }
  wire("btnPage", &Brimlet::openPagePopup);
  wire("mcLoop", &Brimlet::loopHandler);
  // Continuing: the page and the loop switch as they were kept.
  if (auto state = std::exchange(pending_, std::nullopt)) {
    // The exchange emptied pending_, so entering the reader later by the play button does not jump
    // to this page again.
    MovieClip* con = book();
    if (con && state->page <= con->totalFrames()) con->gotoAndStop(state->page);
    if (auto* loop = namedClip(*this, "mcLoop")) loop->gotoAndStop(state->looping ? 1 : 2);
    manageNP();
  }
}

// mcHeadSnd is rewound here but not by stopAllSound. The rewinds come first, so that a sound one
// of them might start is stopped too.
void Brimlet::stopAllHandler(Event&) {
  if (auto* pause = namedChild(*this, "btnPause")) pause->setVisible(false);
  if (MovieClip* con = book())
    for (const char* n : {"mcSound1", "mcSound2", "mcHeadSnd"})
      if (auto* c = con->clip(n)) c->gotoAndStop(1);
  stopAllSound();
}

// Goes back one level: from a page to the contents, and from the contents to the title. Sounds
// stop first, while the reader's clips are still there to rewind.
void Brimlet::backHandler(Event&) {
  stopAllSound();
  MovieClip* con = book();
  if (con && con->currentFrame() > 1) {
    con->gotoAndStop(1);
    manageNP();
  } else {
    gotoAndStop("play");
  }
}

void Brimlet::prevHandler(Event&) {
  showFullScreen();
  if (MovieClip* con = book()) con->gotoAndStop(con->currentFrame() - 1);
  manageNP();
}

void Brimlet::nextHandler(Event&) {
  showFullScreen();
  if (MovieClip* con = book()) con->gotoAndStop(con->currentFrame() + 1);
  manageNP();
}

void Brimlet::openPagePopup(Event&) {
  auto* dialog = dynamic_cast<runtime::Container*>(namedChild(*this, "mcPageDialog"));
  if (!dialog) return;
  dialog->setVisible(!dialog->visible());
  // Open, it offers its field for typing with the old number selected, so
  // that what is typed replaces it.
  if (dialog->visible())
    if (auto* field = dynamic_cast<runtime::TextField*>(dialog->getChildByName("txtPage"))) {
      field->selectAll();
      runtime()->focus(field);
    }
}

void Brimlet::loopHandler(Event&) {
  auto* loop = namedClip(*this, "mcLoop");
  if (!loop) return;
  // From frame 1 (on) the switch plays to frame 2 (off), from 2 back to 1.
  bool willLoop = loop->currentFrame() != 1;
  // willLoop is read before this, since playing moves the switch off the frame it is judged by.
  loop->play();
  if (MovieClip* con = book()) keepState(con->currentFrame(), willLoop);
}

void Brimlet::manageNP() {
  MovieClip* con = book();
  if (!con) return;
  auto* prev = namedChild(*this, "btnPrev");
  auto* next = namedChild(*this, "btnNext");
  bool first = con->currentFrame() == 1;
  bool last = con->currentFrame() == con->totalFrames();
  if (prev) prev->setVisible(!first);
  // In a book of 20 pages this hides the button on page 20 only; a book of one page keeps it,
  // being first as well as last.
  if (next) next->setVisible(first || !last);
  if (auto* page = dynamic_cast<runtime::TextField*>(namedChild(*this, "txtPage")))
    page->setText(getPageNumber(con->currentFrame(), con->totalFrames()));
  keepState(con->currentFrame(), LOOPING);
  showStars();
}

// Pads to two digits: 7 gives 07, 12 stays 12.
std::string Brimlet::getPageNumber(int page, int) {
  return page < 10 ? "0" + std::to_string(page) : std::to_string(page);
}

// ---- swipes

void Brimlet::initTouchMode() {
  // Frame 1 can run again, and a second tool beside a live one would report each press twice.
  if (_touchTool && !_touchTool->destroyed()) return;
  _touchTool = std::make_shared<TouchTool>(this);
  _touchTool->on(
      TouchToolEvent::TOUCH_DOWN, [this](Event& e) { touchDown(e); }, this);
  _touchTool->on(
      TouchToolEvent::TOUCH_UP, [this](Event& e) { touchUp(e); }, this);
  // Two fingers are a pinch: the press they broke off turns no page.
  _touchTool->on(
      TouchToolEvent::TOUCH_CANCEL, [this](Event&) { hasTouchOrigin_ = false; }, this);
  addChild(_touchTool);
  _touchTool->InitTouchMode();
}

void Brimlet::touchDown(Event& e) {
  const TouchParams* p = TouchToolEvent::params(e);
  if (!p) return;
  hasTouchOrigin_ = true;
  _objTouchOrigin = *p;
  _iMouseStartX = wholeOf(p->x);
  _iMouseStartY = wholeOf(p->y);
}

void Brimlet::touchUp(Event& e) {
  const TouchParams* p = TouchToolEvent::params(e);
  if (!hasTouchOrigin_ || !p) return;
  _iMouseCurrX = wholeOf(p->x);
  _iMouseCurrY = wholeOf(p->y);
  // From (200, 300) to (350, 340) the differences are 150 and 40: mostly sideways, over 100 and to
  // the right, so gotoLeft runs. A move of exactly 100, or one as tall as it is wide, turns
  // nothing.
  i_diffX = std::abs(_iMouseStartX - _iMouseCurrX);
  i_diffY = std::abs(_iMouseStartY - _iMouseCurrY);
  if (i_diffY < i_diffX) {
    if (_iMouseStartX < _iMouseCurrX && i_diffX > 100)
      gotoLeft();
    else if (_iMouseStartX > _iMouseCurrX && i_diffX > 100)
      gotoRight();
  }
  hasTouchOrigin_ = false;
  _iMouseStartX = _iMouseStartY = 0;
}

// Reached by a swipe to the right, it turns forward, as suits a book that runs from right to left.
// Nothing turns off the reader or under an open gate, quiz, tracing screen or parents' page. On
// the last page the swipe still counts for showFullScreen.
void Brimlet::gotoLeft() {
  MovieClip* con = book();
  if (currentLabel() != "main" || !con || ParentGate::isOpen() || quizOpen() ||
      TracingScreen::isOpen() || ParentsPage::isOpen())
    return;
  showFullScreen();
  if (con->currentFrame() < con->totalFrames()) {
    con->gotoAndStop(con->currentFrame() + 1);
    manageNP();
  }
}

// The mirror of gotoLeft, one page back; on page 1 it returns before showFullScreen counts the
// swipe.
void Brimlet::gotoRight() {
  MovieClip* con = book();
  if (currentLabel() != "main" || !con || con->currentFrame() <= 1 || ParentGate::isOpen() ||
      quizOpen() || TracingScreen::isOpen() || ParentsPage::isOpen())
    return;
  showFullScreen();
  con->gotoAndStop(con->currentFrame() - 1);
  manageNP();
}

}  // namespace vostrel::app
