#include "clips/reading_along.h"

#include <functional>
#include <memory>
#include <sstream>
#include <utility>

#include "brimlet.h"
#include "clips/mc_con.h"
#include "clips/mc_loop.h"
#include "constants.h"

namespace vostrel::app {

namespace {

struct Row {
  bool active = false;
  std::weak_ptr<runtime::DisplayObject> clip, indicator, control;
  std::vector<std::string> labels;
  size_t at = 0;
  // Changes with every start and stop, so that a breath timer of an earlier
  // row does nothing.
  unsigned generation = 0;
};

Row& row() {
  static Row r;
  return r;
}

runtime::MovieClip* clipOf(const std::weak_ptr<runtime::DisplayObject>& w) {
  auto p = w.lock();
  if (!p || p->destroyed()) return nullptr;
  return dynamic_cast<runtime::MovieClip*>(p.get());
}

// Starts item `from` of the row, or the first one after it that the clip has
// a segment for; false when none is left.
bool playFrom(size_t from) {
  Row& r = row();
  runtime::MovieClip* clip = clipOf(r.clip);
  if (!clip) return false;
  for (size_t k = from; k < r.labels.size(); ++k) {
    const std::string& label = r.labels[k];
    if (!clip->hasLabel(label)) continue;
    r.at = k;
    Brimlet::FRAME_STR = label;
    clip->gotoAndPlay(label);
    if (auto* ind = clipOf(r.indicator)) ind->gotoAndPlay(label);
    return true;
  }
  return false;
}

// The control of the row being read shows so on its frame 2.
void showReading(bool reading) {
  if (auto* c = clipOf(row().control)) c->gotoAndStop(reading ? 2 : 1);
}

void finish() {
  showReading(false);
  row().active = false;
}

std::string dataOf(const runtime::MovieClip& c, const char* key) {
  auto it = c.def().data.find(key);
  return it == c.def().data.end() ? std::string() : it->second;
}

}  // namespace

// ---- the repeat count

void ReadingAlong::reset() {
  repeats = Constants::READ_REPEATS;
  slow = false;
  slowAtStart = false;
  loopAtStart = true;
  rowControls = true;
  passes = 0;
  // Forgets the row of an earlier run without touching its objects.
  unsigned next = row().generation + 1;
  row() = Row{};
  row().generation = next;
}

ReadingChoices ReadingAlong::choices() { return {repeats, slowAtStart, rowControls, loopAtStart}; }

namespace {
void eachClip(runtime::DisplayObject& o, const std::function<void(runtime::DisplayObject&)>& f) {
  f(o);
  if (auto* c = dynamic_cast<runtime::Container*>(&o))
    for (const auto& child : c->children())
      if (child && !child->destroyed()) eachClip(*child, f);
}
}  // namespace

void ReadingAlong::apply(const ReadingChoices& c, runtime::Runtime* rt) {
  const bool slowChanged = c.slow != slowAtStart;
  const bool loopChanged = c.looping != loopAtStart;
  repeats = c.repeats;
  slowAtStart = c.slow;
  loopAtStart = c.looping;
  rowControls = c.rowControls;
  if (!rt || !rt->root()) return;
  // What stands now follows at once; a switch the parents did not change
  // keeps the state the child gave it.
  eachClip(*rt->root(), [&](runtime::DisplayObject& o) {
    if (dynamic_cast<RowPlay*>(&o)) o.setVisible(rowControls);
    if (auto* s = dynamic_cast<mcSlow*>(&o); s && slowChanged) s->gotoAndStop(slowAtStart ? 2 : 1);
    if (auto* l = dynamic_cast<mcLoop*>(&o); l && loopChanged) l->gotoAndStop(loopAtStart ? 1 : 2);
  });
}

bool ReadingAlong::anotherPass() {
  ++passes;
  return repeats <= 0 || passes < repeats;
}

void ReadingAlong::stopped() {
  passes = 0;
  RowRecital::cancel();
}

BookPart& ReadingAlong::part() {
  struct Part final : BookPart {
    void reset() override { ReadingAlong::reset(); }
    void stopped() override { ReadingAlong::stopped(); }
    void keepChoices(ReadingChoices& c) const override { c = ReadingAlong::choices(); }
    void takeChoices(const ReadingChoices& c, runtime::Runtime* rt) override {
      ReadingAlong::apply(c, rt);
    }
  };
  static Part part;
  return part;
}

// ---- the row being read

void RowRecital::start(runtime::MovieClip& clip, std::vector<std::string> labels,
                       runtime::MovieClip* indicator, runtime::MovieClip* control) {
  Row& r = row();
  r.clip = clip.self();
  r.indicator = indicator ? indicator->self() : std::weak_ptr<runtime::DisplayObject>();
  r.control = control ? control->self() : std::weak_ptr<runtime::DisplayObject>();
  r.labels = std::move(labels);
  ++r.generation;
  r.active = playFrom(0);
  showReading(r.active);
}

void RowRecital::cancel() {
  Row& r = row();
  if (r.active) finish();
  ++r.generation;
}

bool RowRecital::reading() { return row().active; }

bool RowRecital::takeEnd(runtime::MovieClip& clip) {
  Row& r = row();
  if (!r.active || clipOf(r.clip) != &clip) return false;
  if (playFrom(r.at + 1)) return true;
  // The row is done: it starts again after a breath while the loop switch is
  // on, until the set number of passes has been read.
  if (!Brimlet::LOOPING || !ReadingAlong::anotherPass()) {
    finish();
    return true;
  }
  unsigned gen = r.generation;
  if (clip.runtime())
    clip.runtime()->setTimeout(&clip, ReadingAlong::kRowBreathMs, [gen] {
      Row& now = row();
      if (!now.active || now.generation != gen) return;
      // Switched off during the breath: the row stays read.
      if (!Brimlet::LOOPING || !playFrom(0)) finish();
    });
  return true;
}

// ---- the row's play control

void RowPlay::onConstruct() {
  setVisible(ReadingAlong::rowControls);
  addFrameScript(1, [this] { stop(); });
  addFrameScript(2, [this] { stop(); });
  on(
      runtime::events::kTap, [this](runtime::Event&) { tapped(); }, this);
}

void RowPlay::tapped() {
  auto keep = self();
  mcCon* book = nullptr;
  for (runtime::DisplayObject* p = parent(); p && !book; p = p->parent())
    book = dynamic_cast<mcCon*>(p);
  // On a page that scrolls, a tap at the end of a drag is no tap.
  if (book && book->getDiff() > 5) return;
  Brimlet::stopAllSound();
  if (dataOf(*this, "network") != "no" && !Brimlet::mayPlayVoice()) return;
  if (destroyed() || !book) return;
  runtime::MovieClip* clip = book->clip(dataOf(*this, "target"));
  if (!clip) return;
  std::vector<std::string> labels;
  std::istringstream in(dataOf(*this, "labels"));
  for (std::string l; in >> l;) labels.push_back(l);
  runtime::MovieClip* indicator = nullptr;
  if (std::string name = dataOf(*this, "indicator"); !name.empty() && parent())
    indicator = parent()->clip(name);
  RowRecital::start(*clip, std::move(labels), indicator, this);
  if (RowRecital::reading()) Brimlet::showPauseButton();
}

// ---- the tortoise switch

void mcSlow::onConstruct() {
  addFrameScript(1, [this] {
    stop();
    if (!std::exchange(placed_, true) && ReadingAlong::slowAtStart) {
      gotoAndStop(2);
      return;
    }
    apply(false);
  });
  addFrameScript(2, [this] {
    stop();
    apply(true);
  });
  on(
      runtime::events::kTap, [this](runtime::Event&) { play(); }, this);
}

void mcSlow::apply(bool slow) {
  ReadingAlong::slow = slow;
  if (runtime()) runtime()->sound().setVariant(slow ? "slow" : "");
}

}  // namespace vostrel::app
