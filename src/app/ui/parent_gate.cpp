/*
 * Holds an action back until an adult types the number shown in Hindi words and keeps a button
 * pressed for kHoldMs. guard() or guardAlways() stores the action in a new gate; a press starts a
 * timer, an early release cancels it, and held() judges the answer when it runs out. A right
 * answer closes the gate and then runs the action, a wrong one brings a new number, and cancelling
 * drops the action. open_ keeps it to one gate at a time.
 */
#include "ui/parent_gate.h"

#include <array>

#include "brimlet.h"
#include "constants.h"
#include "named_children.h"
#include "utils/utils.h"

namespace vostrel::app {

using runtime::Event;
namespace ev = runtime::events;

namespace {
// 21 to 99 as they are said and written in Hindi.
constexpr std::array<const char*, 79> kWords = {
    "इक्कीस",   "बाईस",   "तेईस",     "चौबीस",  "पच्चीस",  "छब्बीस",  "सत्ताईस", "अट्ठाईस",  "उनतीस",
    "तीस",     "इकतीस",  "बत्तीस",   "तैंतीस",   "चौंतीस",  "पैंतीस",   "छत्तीस",  "सैंतीस",    "अड़तीस",
    "उनतालीस", "चालीस",  "इकतालीस", "बयालीस", "तैंतालीस", "चवालीस", "पैंतालीस", "छियालीस", "सैंतालीस",
    "अड़तालीस", "उनचास",  "पचास",    "इक्यावन", "बावन",   "तिरेपन",  "चौवन",   "पचपन",    "छप्पन",
    "सत्तावन",  "अट्ठावन", "उनसठ",    "साठ",    "इकसठ",   "बासठ",   "तिरसठ",  "चौंसठ",    "पैंसठ",
    "छियासठ",  "सड़सठ",   "अड़सठ",    "उनहत्तर", "सत्तर",   "इकहत्तर", "बहत्तर",  "तिहत्तर",  "चौहत्तर",
    "पचहत्तर",  "छिहत्तर", "सतहत्तर",  "अठहत्तर", "उन्यासी", "अस्सी",   "इक्यासी", "बयासी",   "तिरासी",
    "चौरासी",  "पचासी",  "छियासी",  "सत्तासी", "अट्ठासी", "नवासी",  "नब्बे",    "इक्यानवे",  "बानवे",
    "तिरानवे",  "चौरानवे", "पचानवे",   "छियानवे", "सत्तानवे", "अट्ठानवे", "निन्यानवे"};
// The index is the number less kLowest, so a word too many or too few would shift or overrun the
// table; here it stops the build instead.
static_assert(kWords.size() == ParentGate::kHighest - ParentGate::kLowest + 1);
}  // namespace

// 25 is at index 4, "पच्चीस". A number outside the range gives an empty string.
std::string ParentGate::hindiWords(int number) {
  if (number < kLowest || number > kHighest) return {};
  return kWords[static_cast<size_t>(number - kLowest)];
}

bool ParentGate::isOpen() {
  auto gate = open_.lock();
  return gate && !gate->destroyed();
}

// 0 means no open gate; it lies outside the range of numbers asked.
int ParentGate::openNumber() {
  auto gate = std::dynamic_pointer_cast<ParentGate>(open_.lock());
  return gate && !gate->destroyed() ? gate->number_ : 0;
}

bool ParentGate::cancelOpen() {
  auto gate = std::dynamic_pointer_cast<ParentGate>(open_.lock());
  if (!gate || gate->destroyed()) return false;
  gate->runtime()->devlog("adult check cancelled");
  gate->close();
  return true;
}

// Outside family mode the action runs at once, before this returns. guardAlways() asks whatever
// the mode.
void ParentGate::guard(runtime::DisplayObject* origin, std::function<void()> action) {
  if (!action) return;
  if (!Constants::familyMode) {
    action();
    return;
  }
  guardAlways(origin, std::move(action));
}

void ParentGate::guardAlways(runtime::DisplayObject* origin, std::function<void()> action) {
  if (!action) return;
  Brimlet* root = Brimlet::getInstance();
  runtime::Runtime* rt = root ? root->runtime() : nullptr;
  // A request made while a gate is open is dropped, not queued: its action never runs.
  if (!rt || isOpen()) return;
  auto gate = std::dynamic_pointer_cast<ParentGate>(rt->create("ParentGate"));
  if (!gate) {
    // Without the check nothing may leave the app.
    rt->fault("the library has no ParentGate of the adult check's class");
    return;
  }
  if (origin) {
    gate->origin_ = origin->self();
    // An expired origin_ alone could not tell an origin that has gone from one that was never
    // given.
    gate->hasOrigin_ = true;
  }
  gate->action_ = std::move(action);
  open_ = gate;
  rt->devlog("adult check open");
  rt->addAndStart(root, gate);
}

void ParentGate::onConstruct() {
  requireChildren(*this, kChildren);
  addFrameScript(1, [this] { frame1(); });
}

void ParentGate::newNumber() {
  number_ = Utils::randomRange(*runtime(), kLowest, kHighest);
  if (auto* words = child<runtime::TextField>("txtWords")) words->setText(hindiWords(number_));
  if (auto* answer = child<runtime::TextField>("txtAnswer")) {
    answer->setRestrict("0-9");
    answer->setText("");
    // Ready for typing: on a phone its numeric keyboard opens.
    runtime()->focus(answer);
  }
}

void ParentGate::note(const std::string& text) {
  if (auto* n = child<runtime::TextField>("txtNote")) n->setText(text);
}

void ParentGate::frame1() {
  stop();
  newNumber();
  note("");
  fill(0);
  // A note of a failed try goes once the adult types again.
  if (auto* answer = getChildByName("txtAnswer"))
    answer->on(
        ev::kChange, [this](Event&) { note(""); }, this);
  if (auto* hold = getChildByName("btnHold"))
    hold->on(
        ev::kPress, [this](Event&) { holdStart(); }, this);
  // A release anywhere over the panel ends the hold.
  on(
      ev::kRelease, [this](Event&) { holdEnd(); }, this);
  if (auto* cancel = getChildByName("btnCancel"))
    cancel->on(
        ev::kTap,
        [this](Event&) {
          runtime()->devlog("adult check cancelled");
          close();
        },
        this);
  // Moves the bar only while the button is held; the judgement itself comes from the timer in
  // holdStart().
  runtime()->onTick(
      this,
      [this] {
        if (holding_) fill((runtime()->now() - holdStartMs_) / kHoldMs);
      },
      [this] { return holding_; });
}

void ParentGate::holdStart() {
  // A second press during a hold does not restart the time.
  if (holding_) return;
  auto* answer = child<runtime::TextField>("txtAnswer");
  if (answer && answer->text().empty()) {
    // Nothing to check yet: say so, and give the field the typing again.
    runtime()->devlog("adult check: no number typed");
    note(kNoNumberNote);
    runtime()->focus(answer);
    return;
  }
  note("");
  holding_ = true;
  holdStartMs_ = runtime()->now();
  holdTimer_ = runtime()->setTimeout(this, kHoldMs, [this] { held(); });
}

// A release after held() has judged finds holding_ off and changes nothing.
void ParentGate::holdEnd() {
  if (!holding_) return;
  // Let go too soon: the adult may try again.
  holding_ = false;
  runtime()->cancelTimer(holdTimer_);
  fill(0);
}

void ParentGate::held() {
  holding_ = false;
  auto* answer = child<runtime::TextField>("txtAnswer");
  // Compared as text, so "025" is not 25, and a field emptied during the hold is wrong.
  bool right = answer && answer->text() == std::to_string(number_);
  runtime::Runtime* rt = runtime();
  if (!right) {
    // Said plainly, with a new number to type: the action stays closed.
    rt->devlog("adult check failed");
    fill(0);
    newNumber();
    note(kWrongNote);
    return;
  }
  rt->devlog("adult check passed");
  // Taken out before close(), which clears action_ and destroys the gate. The action then runs
  // from locals alone, with no gate open, and is skipped if the object that asked has since been
  // destroyed.
  auto action = std::move(action_);
  auto origin = origin_.lock();
  bool originGone = hasOrigin_ && (!origin || origin->destroyed());
  close();
  if (!originGone && action) action();
}

void ParentGate::close() {
  holding_ = false;
  action_ = nullptr;
  if (!destroyed()) destroy();
}

void ParentGate::fill(double part) {
  auto* hold = child<runtime::Container>("btnHold");
  runtime::DisplayObject* bar = hold ? hold->getChildByName("mcFill") : nullptr;
  if (!bar) return;
  // Kept within 0 and 1, as a tick may come a little after the full time: 1.02 shows as a full
  // bar.
  bar->setScaleX(part < 0 ? 0 : part > 1 ? 1 : part);
}

}  // namespace vostrel::app
