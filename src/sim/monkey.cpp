#include "monkey.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <deque>
#include <exception>
#include <functional>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifdef VOSTREL_HAVE_APP
#include "vostrel/app/app.h"
#endif
#include "memory_measure.h"

namespace vostrel::sim {

namespace {

using runtime::Container;
using runtime::DisplayObject;
using runtime::MovieClip;
using runtime::Runtime;

constexpr double kStageWidth = kShotWidth;
constexpr double kStageHeight = kShotHeight;
// Timers of the screens (40, 50 and 200 ms) settle well within this.
constexpr double kSettleMs = 1000;
// The reader wires its controls (and hides the pause button) 40 ms after it
// is entered; until then the controls show as the artwork draws them.
constexpr double kReaderWiringMs = 50;
constexpr const char* kCreditsSymbol = "CreditsScreen";
constexpr int kPausePage = 44;  // its frame action keeps the pause button as it is
// Events shown before the failing one in a failure report.
constexpr size_t kRecentEvents = 6;
// The memory is sampled every so many events of a block; the block's figure
// is the samples' median. One reading at the block's end swings by several
// MB between runs of the same seed (what happens to be allocated at that
// instant), which is no measure of growth.
constexpr std::uint64_t kMemorySampleEvents = 1000;
constexpr double kMinuteMs = 60 * 1000;
// Longer than the adult check's hold (three seconds).
constexpr double kAdultHoldMs = 3100;

// Bytes as MB with one decimal.
std::string megabytes(std::uint64_t bytes) {
  return formatNumber(std::round(static_cast<double>(bytes) / (1024.0 * 1024.0) * 10) / 10);
}

bool takesInput(const DisplayObject& o) {
  if (auto* c = dynamic_cast<const MovieClip*>(&o); c && c->isButton()) return true;
  for (const char* type : {runtime::events::kTap, runtime::events::kClick, runtime::events::kPress,
                           runtime::events::kRelease})
    if (o.hasListener(type)) return true;
  return false;
}

// Visible objects of the tree, in drawing order.
void collectVisible(DisplayObject* o, std::vector<DisplayObject*>& out) {
  if (!o->visible() || o->destroyed()) return;
  out.push_back(o);
  if (auto* c = dynamic_cast<Container*>(o))
    for (const auto& ch : c->children()) collectVisible(ch.get(), out);
}

template <typename F>
void forEachOnStage(DisplayObject* o, const F& f) {
  if (o->destroyed()) return;
  f(*o);
  if (auto* c = runtime::asContainer(o))
    for (const auto& ch : c->children()) forEachOnStage(ch.get(), f);
}

struct Counts {
  int timers = 0, tweens = 0, tickListeners = 0, voices = 0;
  bool operator==(const Counts&) const = default;
  std::string str() const {
    return "timers " + std::to_string(timers) + ", tweens " + std::to_string(tweens) +
           ", tick listeners " + std::to_string(tickListeners) + ", channels " +
           std::to_string(voices);
  }
};

Counts liveCounts(const Runtime& rt) {
  runtime::RuntimeCounts c = rt.counts();
  return {c.timers, c.tweens, c.tickListeners, c.voices};
}

// Figures of one block of events.
struct Block {
  std::uint64_t first = 0;  // index of the event before the block
  std::clock_t cpuStart = 0;
  std::chrono::steady_clock::time_point wallStart;
  std::vector<std::uint64_t> memory;  // samples taken during the block
  void start(std::uint64_t before) {
    first = before;
    cpuStart = std::clock();
    wallStart = std::chrono::steady_clock::now();
    memory.clear();
  }
  // The median of the samples with the reading at the block's end.
  std::uint64_t typicalMemory(std::uint64_t atEnd) {
    memory.push_back(atEnd);
    auto middle = memory.begin() + static_cast<std::ptrdiff_t>(memory.size() / 2);
    std::nth_element(memory.begin(), middle, memory.end());
    return *middle;
  }
};

class Monkey {
 public:
  Monkey(const Options& options, const MonkeyOptions& m, std::ostream& out, std::ostream& err)
      : options_(options), m_(m), out_(out), err_(err), rng_(m.seed), driver_(options) {}

  int run();

 private:
  // Notes the state the checks compare with; before each step.
  void beforeStep();
  // Actions; each returns a description of what it did.
  std::string act();
  std::string tapAt(double x, double y);
  std::string tapObject(DisplayObject* o, const std::string& why);
  std::string drag(double x0, double y0, double x1, double y1, double ms, const char* what);
  std::string pageEntry();
  // An adult check is open: answered right or wrong, then the hold.
  std::string adultCheck(int number);
  std::string wait(double ms);
  std::string script(const std::string& line);

  // Prints the figures of the block that ends with event `last` and applies
  // the soak checks; an empty string when they hold.
  std::string endBlock(Block& block, std::uint64_t last);

  // Invariants; an empty string when all hold.
  std::string check(const std::string& event);
  std::string checkPause();
  bool onTitle() const { return root()->currentFrame() <= 3; }
  MovieClip* root() const { return driver_.runtime()->root(); }
  MovieClip* book() const;
  DisplayObject* child(const char* name) const { return root()->getChildByName(name); }

  double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::string num(double v) { return formatNumber(v); }

  Options options_;
  MonkeyOptions m_;
  std::ostream& out_;
  std::ostream& err_;
  std::mt19937_64 rng_;
  mutable Driver driver_;
  std::ostringstream scriptOut_;

  Counts titleBaseline_;
  bool wasOnTitle_ = true;
  double readerEnteredAt_ = 0;
  // Pause button state around the current action.
  bool pauseBefore_ = false;
  bool lastWasWait_ = false;
  bool tappedVisiblePause_ = false;
  bool singleTap_ = false;  // the action was one tap or one page entry
  int pageBefore_ = 0;      // the book's page before the action, 0 outside the reader
  double minuteStart_ = 0;  // clock time at the start of the event
  std::set<int> pagesSeen_;
  std::uint64_t titleReturns_ = 0;
  std::uint64_t creditsOpened_ = 0;
  std::uint64_t adultChecks_ = 0;       // checks answered (right or wrong) and held
  std::uint64_t parentsPageSteps_ = 0;  // steps with the parents' page open
  // The first full block's CPU time, and the memory and heap after it.
  double firstBlockCpu_ = 0;
  std::uint64_t warmMemory_ = 0;
  std::uint64_t warmHeap_ = 0;
  int blocks_ = 0;
};

MovieClip* Monkey::book() const {
  return root()->currentFrame() > 3 ? root()->clip("mcCon") : nullptr;
}

std::string Monkey::script(const std::string& line) {
  std::istringstream in(line + "\n");
  std::ostringstream err;
  int status = driver_.runScript(in, scriptOut_, err);
  scriptOut_.str("");
  if (status == kExitError) {
    std::string e = err.str();
    // Faults are reported by the fault check; only a bad line is the monkey's own error.
    if (e.rfind("line ", 0) == 0) return " (driver: " + e.substr(0, e.find('\n')) + ")";
  }
  return {};
}

std::string Monkey::tapAt(double x, double y) {
  Runtime* rt = driver_.runtime();
  DisplayObject* hit = rt->hitTest(x, y);
  DisplayObject* pause = book() ? child("btnPause") : nullptr;
  // Only the last tap of an action counts: a later one may show the button again.
  tappedVisiblePause_ =
      pause && pause->visible() && hit && (hit == pause || pause->isAncestorOf(hit));
  std::string name = hit ? hit->name() : "";
  rt->pointerDown(x, y);
  rt->pointerUp(x, y);
  return "tap " + num(x) + " " + num(y) + (name.empty() ? "" : " on " + name);
}

std::string Monkey::tapObject(DisplayObject* o, const std::string& why) {
  double cx = 0, cy = 0;
  o->stageCentre(cx, cy);
  std::string path;
  for (DisplayObject* p = o; p && p != root() && p->parent(); p = p->parent())
    path = p->name() + (path.empty() ? "" : "." + path);
  return tapAt(cx, cy) + " (" + why + " " + path + ")";
}

std::string Monkey::drag(double x0, double y0, double x1, double y1, double ms, const char* what) {
  Runtime* rt = driver_.runtime();
  double frame = 1000.0 / rt->frameRate();
  int steps = std::max(1, static_cast<int>(std::ceil(ms / frame)));
  rt->pointerDown(x0, y0);
  for (int i = 1; i <= steps; ++i) {
    rt->advance(ms / steps);
    double t = static_cast<double>(i) / steps;
    rt->pointerMove(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t);
  }
  rt->pointerUp(x1, y1);
  return std::string(what) + " " + num(x0) + " " + num(y0) + " " + num(x1) + " " + num(y1) + " " +
         num(ms);
}

std::string Monkey::pageEntry() {
  DisplayObject* dialog = book() ? child("mcPageDialog") : nullptr;
  if (!dialog) return "page entry: no dialog on this screen";
  if (!dialog->visible()) {
    DisplayObject* button = child("btnPage");
    if (!button || !button->visible()) return "page entry: no page button";
    return tapObject(button, "open the page dialog");
  }
  // Mostly pages of the book, sometimes anything made of digits.
  std::string digits;
  if (pick(4) != 0) {
    int page = 1 + pick(book()->totalFrames());
    digits = (pick(3) == 0 && page < 10 ? "0" : "") + std::to_string(page);
  } else {
    int n = pick(5);
    for (int i = 0; i < n; ++i) digits += static_cast<char>('0' + pick(10));
  }
  std::string e = "page entry '" + digits + "'";
  e += script("type mcPageDialog.txtPage " + digits);
  if (pick(8) != 0) e += script("tap mcPageDialog.btnGo");
  return e;
}

std::string Monkey::adultCheck(int number) {
  // Random taps never pass the check; half the time the monkey answers it as
  // an adult would, the other half with a wrong number, and holds.
  ++adultChecks_;
  const bool right = pick(2) == 0;
  const int answer = right ? number : (number == 99 ? 98 : number + 1);
  std::string e = std::string("adult check, ") + (right ? "right" : "wrong") + " answer " +
                  std::to_string(answer);
  e += script("type ParentGate.txtAnswer " + std::to_string(answer));
  Runtime* rt = driver_.runtime();
  DisplayObject* hold = runtime::findPath(root(), "ParentGate.btnHold");
  if (!hold) return e + ", no hold button";
  double x = 0, y = 0;
  hold->stageCentre(x, y);
  rt->pointerDown(x, y);
  rt->advance(kAdultHoldMs);
  rt->pointerUp(x, y);
  return e + ", held";
}

std::string Monkey::wait(double ms) {
  driver_.runtime()->advance(ms);
  lastWasWait_ = true;
  return "wait " + num(ms);
}

void Monkey::beforeStep() {
  DisplayObject* pause = book() ? child("btnPause") : nullptr;
  pauseBefore_ = pause && pause->visible();
  pageBefore_ = book() ? book()->currentFrame() : 0;
  lastWasWait_ = false;
  tappedVisiblePause_ = false;
  singleTap_ = false;
}

std::string Monkey::act() {
  enum Kind {
    kTapPoint,
    kTapInput,
    kTapAny,
    kDrag,
    kFling,
    kSwipe,
    kPage,
    kBurst,
    kWaitShort,
    kWaitMedium,
    kWaitLong,
    kNetwork
  };
  const int weights[] = {14, 34, 4, 4, 4, 8, 6, 4, 14, 6, m_.longWaitWeight, 1};
  std::discrete_distribution<int> kind(std::begin(weights), std::end(weights));

#ifdef VOSTREL_HAVE_APP
  if (auto open = app::sharedValue("adultCheck"); open && *open != "none" && pick(3) == 0)
    return adultCheck(std::stoi(*open));
#endif
  int k = kind(rng_);
  singleTap_ = k == kTapPoint || k == kTapInput || k == kTapAny || k == kPage;
  switch (k) {
    case kTapPoint:
      return tapAt(uniform(0, kStageWidth), uniform(0, kStageHeight));
    case kTapInput:
    case kTapAny: {
      std::vector<DisplayObject*> all;
      collectVisible(&driver_.runtime()->stage(), all);
      std::vector<DisplayObject*> inputs;
      for (DisplayObject* o : all)
        if (takesInput(*o)) inputs.push_back(o);
      auto& from = inputs.empty() ? all : inputs;
      if (from.empty()) return wait(16);
      return tapObject(from[pick(static_cast<int>(from.size()))],
                       inputs.empty() ? "object" : "input");
    }
    case kDrag:
      return drag(uniform(0, kStageWidth), uniform(0, kStageHeight), uniform(0, kStageWidth),
                  uniform(0, kStageHeight), uniform(50, 600), "drag");
    case kFling: {
      double x = uniform(0, kStageWidth), y = uniform(0, kStageHeight);
      return drag(x, y, x + uniform(-200, 200), y + uniform(-700, 700), uniform(16, 80), "fling");
    }
    case kSwipe: {
      double y = uniform(100, kStageHeight - 100);
      double x0 = uniform(150, kStageWidth - 150);
      double dx = (pick(2) ? 1 : -1) * uniform(110, 400);
      return drag(x0, y, std::clamp(x0 + dx, 0.0, kStageWidth), y + uniform(-60, 60),
                  uniform(60, 300), "swipe");
    }
    case kPage:
      return pageEntry();
    case kBurst: {
      // Taps in quick succession, landing during the transitions they start.
      std::string e = "burst:";
      int n = 2 + pick(3);
      for (int i = 0; i < n; ++i) {
        std::vector<DisplayObject*> all;
        collectVisible(&driver_.runtime()->stage(), all);
        std::vector<DisplayObject*> inputs;
        for (DisplayObject* o : all)
          if (takesInput(*o)) inputs.push_back(o);
        if (inputs.empty()) break;
        e += " " + tapObject(inputs[pick(static_cast<int>(inputs.size()))], "input") + ";";
        driver_.runtime()->advance(pick(3) * 16.0);
      }
      return e;
    }
    case kWaitShort:
      return wait(16);
    case kWaitMedium:
      return wait(uniform(0, 800));
    case kWaitLong:
      return wait(uniform(800, 5000));
    case kNetwork: {
      static const char* kModes[] = {"on", "off", "unsupported"};
      std::string mode = kModes[pick(4) == 0 ? 1 + pick(2) : 0];
      return "network " + mode + script("set network " + mode);
    }
  }
  return wait(16);
}

std::string Monkey::checkPause() {
  MovieClip* con = book();
  DisplayObject* pause = con ? child("btnPause") : nullptr;
  if (!pause) return {};
  Runtime* rt = driver_.runtime();
  bool visible = pause->visible();
  if (rt->now() - readerEnteredAt_ < kReaderWiringMs) return {};
  if (con->currentFrame() == kPausePage) return {};
  if (tappedVisiblePause_ && visible) return "the pause button stayed visible after a tap on it";
  // A loop's repeat shows it again (after a stop of all sound hid it): only a
  // voice that started during the wait may bring it.
  if (lastWasWait_ && visible && !pauseBefore_) {
    const auto& records = rt->log().all();
    bool repeated = std::any_of(records.begin(), records.end(), [](const std::string& r) {
      return r.rfind("voice start ", 0) == 0;
    });
    if (!repeated) return "the pause button appeared while the user did nothing";
  }
  // A page turn stops all audio, and with it hides the pause button.
  if (pageBefore_ != 0 && con->currentFrame() != pageBefore_ && singleTap_ && visible)
    return "the pause button stayed visible after turning from page " +
           std::to_string(pageBefore_) + " to page " + std::to_string(con->currentFrame());
  return {};
}

std::string Monkey::check(const std::string&) {
  Runtime* rt = driver_.runtime();
  if (!rt->faults().empty()) return "runtime fault: " + rt->faults().front();
  if (auto ran = rt->ownerCallbackCounts().ranOnDestroyed)
    return std::to_string(ran) + " callback(s) ran on a destroyed object";

  int credits = 0;
  for (const auto& ch : root()->children())
    if (!ch->destroyed() && ch->symbol() && ch->symbol()->name == kCreditsSymbol) ++credits;
#ifdef VOSTREL_HAVE_APP
  bool open = app::sharedValue("creditWindow").value_or("none") == "open";
  if (open && credits == 0) return "creditWindow is open but no credits screen is shown";
#endif
  if (credits > 1) return std::to_string(credits) + " credits screens are open";
  if (credits == 1) ++creditsOpened_;
#ifdef VOSTREL_HAVE_APP
  if (app::sharedValue("parentsPage").value_or("none") == "open") ++parentsPageSteps_;
#endif

  // Every voice belongs to a live clip on the stage.
  int clipsWithVoice = 0;
  forEachOnStage(&rt->stage(), [&](DisplayObject& o) {
    if (auto* c = runtime::asClip(&o); c && c->hasVoice()) ++clipsWithVoice;
  });
  if (rt->sound().voiceCount() > clipsWithVoice)
    return std::to_string(rt->sound().voiceCount()) + " voices sound but only " +
           std::to_string(clipsWithVoice) + " clips on the stage hold one";

  // Entered the reader during this action: its controls may not be wired yet
  // (a burst's later taps land within the wiring delay), so the pause checks
  // wait for the next action.
  if (!onTitle() && wasOnTitle_) readerEnteredAt_ = rt->now();
  if (std::string why = checkPause(); !why.empty()) return why;

  bool title = onTitle();
  if (title && !wasOnTitle_) {
    ++titleReturns_;
    rt->advance(kSettleMs);
    if (!rt->faults().empty()) return "runtime fault: " + rt->faults().front();
    // An adult check or the parents' page open over the title keeps timers
    // and listeners of its own; the title is compared once it is bare.
    const bool overlay =
        runtime::findPath(root(), "ParentGate") || runtime::findPath(root(), "ParentsPage");
    if (onTitle() && !overlay) {
      Counts now = liveCounts(*rt);
      if (!(now == titleBaseline_))
        return "back on the title screen with " + now.str() + "; the first title had " +
               titleBaseline_.str();
    }
  }
  wasOnTitle_ = onTitle();
  if (MovieClip* con = book()) pagesSeen_.insert(con->currentFrame());
  return {};
}

std::string Monkey::endBlock(Block& block, std::uint64_t last) {
  double cpu = static_cast<double>(std::clock() - block.cpuStart) / CLOCKS_PER_SEC;
  double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - block.wallStart).count();
  std::uint64_t atEnd = memoryBytes();
  std::uint64_t typical = block.typicalMemory(atEnd);
  std::uint64_t heap = heapBytes();
  ++blocks_;
  std::uint64_t events = last - block.first;
  out_ << "monkey: block " << blocks_ << ", events " << block.first + 1 << "-" << last << ": "
       << formatNumber(cpu) << " s cpu, " << formatNumber(wall) << " s wall, " << memoryMeasure()
       << " " << megabytes(atEnd) << " MB (median " << megabytes(typical) << " MB), ";
  if (heap) out_ << "heap " << megabytes(heap) << " MB, ";
  out_ << pagesSeen_.size() << " pages seen\n";
  out_.flush();
  if (blocks_ == 1) {
    firstBlockCpu_ = cpu;
    warmMemory_ = typical;
    warmHeap_ = heap;
    return {};
  }
  // A short last block says little about the cost per event.
  if (m_.maxBlockRatio > 0 && events == m_.blockEvents && firstBlockCpu_ > 0 &&
      cpu > m_.maxBlockRatio * firstBlockCpu_)
    return "block " + std::to_string(blocks_) + " took " + formatNumber(cpu) +
           " s of CPU time, more than " + formatNumber(m_.maxBlockRatio) + " times the first (" +
           formatNumber(firstBlockCpu_) + " s)";
  const double limit = m_.maxGrowthMb * 1024.0 * 1024.0;
  if (m_.maxGrowthMb > 0 && typical > warmMemory_ &&
      static_cast<double>(typical - warmMemory_) > limit)
    return std::string(memoryMeasure()) + " memory grew by " + megabytes(typical - warmMemory_) +
           " MB since the first block (medians of its samples), more than " +
           formatNumber(m_.maxGrowthMb) + " MB";
  // The heap never shrinks: past the first block it grows only when more is
  // in use at once than ever before, or when free memory is too cut up to
  // be used again.
  if (m_.maxGrowthMb > 0 && heap > warmHeap_ && static_cast<double>(heap - warmHeap_) > limit)
    return "the heap grew by " + megabytes(heap - warmHeap_) +
           " MB since the first block, more than " + formatNumber(m_.maxGrowthMb) + " MB";
  return {};
}

int Monkey::run() {
  std::istringstream none("");
  if (int status = driver_.runScript(none, out_, err_); status != kExitOk) return kExitError;
  Runtime* rt = driver_.runtime();
  if (!root()) {
    err_ << "monkey: no root clip\n";
    return kExitError;
  }
  rt->advance(kSettleMs);
  titleBaseline_ = liveCounts(*rt);
  wasOnTitle_ = onTitle();
  std::deque<std::string> recent;  // the events before the current one
  auto fail = [&](std::uint64_t i, const std::string& event, const std::string& why) {
    err_ << "monkey: FAIL seed " << m_.seed << " event " << i << " (" << event << "): " << why
         << "\n";
    for (size_t k = 0; k < recent.size(); ++k)
      err_ << "  event " << i - recent.size() + k << ": " << recent[k] << "\n";
    // The log holds only the records of the failing event: it is drained after each.
    for (const auto& record : rt->log().all()) err_ << "  record: " << record << "\n";
    return kExitExpectFailed;
  };
  if (std::string why = check("start"); !why.empty()) return fail(0, "start", why);

  using Clock = std::chrono::steady_clock;
  minuteStart_ = rt->now();
  Block block;
  block.start(0);
  // A simulated day starts once the app has been all through: every page and
  // screen seen once, so that what its caches hold is there from the start.
  const std::uint64_t warmup = m_.minutePerEvent ? m_.warmupEvents : 0;
  const std::uint64_t total = warmup + m_.events;
  for (std::uint64_t i = 1; i <= total; ++i) {
    const bool minute = m_.minutePerEvent && i > warmup;
    auto began = Clock::now();
    std::string event;
    std::string why;
    // One action and its checks; on a simulated day, then the rest of the
    // minute idle, checked as a step of its own.
    auto steps = [&] {
      beforeStep();
      event = act();
      why = check(event);
      if (why.empty() && minute) {
        beforeStep();
        double rest = std::max(0.0, kMinuteMs - (rt->now() - minuteStart_));
        event += "; " + wait(rest);
        why = check(event);
      }
      minuteStart_ = rt->now();
    };
#if defined(__cpp_exceptions)
    try {
      steps();
    } catch (const std::exception& e) {
      why = std::string("uncaught exception: ") + e.what();
    } catch (...) {
      why = "uncaught exception";
    }
#else
    // Built without exceptions (the web build): a throw ends the program.
    steps();
#endif
    double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    if (why.empty() && seconds > m_.stepLimitSeconds)
      why = "the step took " + formatNumber(seconds) + " s of wall time";
    if (!why.empty()) return fail(i, event, why);
    recent.push_back(std::move(event));
    if (recent.size() > kRecentEvents) recent.pop_front();
    // The records of the fake platform are only read by scripts: without
    // draining them a long run would keep every line it ever logged.
    rt->log().clear();
    if (i <= warmup) {
      if (i == warmup) {
        // The adult check and the parents' page, which random taps seldom
        // get to, are shown once too: what they first cost is the warm-up's.
        for (const char* overlay : {"ParentGate", "ParentsPage"})
          if (rt->library().find(overlay))
            if (auto o = rt->create(overlay)) {
              rt->addAndStart(root(), o);
              rt->advance(kSettleMs);
              o->destroy();
              rt->advance(kSettleMs);
            }
        out_ << "monkey: warm-up of " << warmup << " events, " << memoryMeasure() << " "
             << megabytes(memoryBytes()) << " MB, " << pagesSeen_.size() << " pages seen\n";
        block.start(i);
      }
      continue;
    }
    const std::uint64_t j = i - warmup;  // events since the warm-up
    if (m_.blockEvents > kMemorySampleEvents && j % kMemorySampleEvents == 0)
      block.memory.push_back(memoryBytes());
    if (m_.blockEvents && (j % m_.blockEvents == 0 || j == m_.events)) {
      if (std::string soak = endBlock(block, i); !soak.empty()) {
        err_ << "monkey: FAIL seed " << m_.seed << " after event " << i << ": " << soak << "\n";
        return kExitExpectFailed;
      }
      block.start(i);
    }
  }
  out_ << "monkey: seed " << m_.seed << ", " << m_.events << " events passed; " << pagesSeen_.size()
       << " pages seen, " << titleReturns_ << " returns to the title, " << creditsOpened_
       << " steps with the credits open, " << adultChecks_ << " adult checks answered, "
       << parentsPageSteps_ << " steps with the parents' page open, "
       << rt->ownerCallbackCounts().skippedDeadOwner << " callbacks of dead owners skipped\n";
  return kExitOk;
}

}  // namespace

int runMonkey(const Options& driverOptions, const MonkeyOptions& monkey, std::ostream& out,
              std::ostream& err) {
  Monkey m(driverOptions, monkey, out, err);
  return m.run();
}

}  // namespace vostrel::sim
