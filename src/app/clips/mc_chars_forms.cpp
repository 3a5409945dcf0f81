/*
 * Wires the controls of a small book nested in a page, and of a picture with one button. The
 * nested clip's current frame is the only record of the page: turn() moves it, then the arrows and
 * stars are worked out from it again. Where there are tracing rows, frame and row together give a
 * letter's number, for opening its tracing page and for its star alike.
 */
#include "clips/mc_chars_forms.h"

#include "brimlet.h"
#include "named_children.h"
#include "tracing/tracing_screen.h"
#include "utils/progress.h"

namespace vostrel::app {

using runtime::Event;
namespace ev = runtime::events;

namespace {

void silenceAndShowPause() {
  Brimlet::stopAllSound();
  Brimlet::showPauseButton();
}

// The picture's button silences the page, then says what the picture shows
// (its clip's data "say"), where the library gives a voice for it.
void sayPicture(runtime::MovieClip& owner) {
  // Silencing comes first, so that the voice started below is not cut off by it.
  silenceAndShowPause();
  auto it = owner.def().data.find("say");
  if (it == owner.def().data.end() || !Brimlet::mayPlayVoice()) return;
  Brimlet::SndChannel = owner.runtime()->sound().play(it->second);
}

}  // namespace

void mcCharsForms::onConstruct() {
  requireChildren(*this, kChildren);
  addFrameScript(1, [this] { appear(); });
}

void mcCharsForms::appear() {
  stop();
  Brimlet::stopAllSound();
  if (auto* f = forms()) f->gotoAndStop(1);
  if (auto* b = getChildByName("btnMufradaat"))
    b->on(
        ev::kTap, [this](Event&) { sayPicture(*this); }, this);
  if (auto* prev = getChildByName("btnPrev")) {
    // The forms clip was just put on frame 1, so nothing lies behind it; manageNP() brings the
    // control back after a turn.
    prev->setVisible(false);
    prev->on(
        ev::kTap, [this](Event&) { turn(-1); }, this);
  }
  if (auto* next = getChildByName("btnNext"))
    next->on(
        ev::kTap, [this](Event&) { turn(+1); }, this);
  // With tracing, each row's "लिखो" control opens its letter's tracing page.
  const int rows = traceRows();
  for (int row = 1; row <= rows; ++row)
    getChildByName("btnTrace" + std::to_string(row))
        ->on(
            ev::kTap,
            [this, row, rows](Event&) {
              // The frame is read at the tap, since turning changes it under the same controls.
              // With 4 rows, row 2 of frame 3 is letter (3 - 1) * 4 + 2 = 10.
              auto* f = forms();
              if (f) TracingScreen::open((f->currentFrame() - 1) * rows + row);
            },
            this);
  showTraceStars();
}

int mcCharsForms::traceRows() const {
  // Counts up from btnTrace1 and stops at the first missing number, so the names must run without
  // a gap. No such control gives 0, and the loops over rows then do nothing.
  int rows = 0;
  while (getChildByName("btnTrace" + std::to_string(rows + 1))) ++rows;
  return rows;
}

void mcCharsForms::showTraceStars() {
  Brimlet* root = Brimlet::getInstance();
  auto* f = forms();
  if (!root || !f) return;
  const int rows = traceRows();
  for (int row = 1; row <= rows; ++row) {
    auto* control = child<runtime::Container>("btnTrace" + std::to_string(row));
    auto* star = control ? control->getChildByName("mcStar") : nullptr;
    if (!star) continue;
    const int letter = (f->currentFrame() - 1) * rows + row;
    // Set both ways, because the same star stood for another letter on the page before.
    star->setVisible(root->progress().hasStar(StarKind::Trace, letter));
  }
}

void mcCharsForms::turn(int by) {
  // Holds the clip in memory through the next call, so that destroyed() can still be asked if it
  // was removed meanwhile.
  auto keep = self();
  Brimlet::showFullScreen();
  if (destroyed()) return;
  if (auto* f = forms()) f->gotoAndStop(f->currentFrame() + by);
  manageNP();
  showTraceStars();
  Brimlet::stopAllSound();
}

void mcCharsForms::manageNP() {
  auto* f = forms();
  if (!f) return;
  bool first = f->currentFrame() == 1;
  bool last = f->currentFrame() == f->totalFrames();
  if (auto* prev = getChildByName("btnPrev")) prev->setVisible(!first);
  if (auto* next = getChildByName("btnNext")) next->setVisible(!last);
}

void mcForms::onConstruct() {
  requireChildren(*this, kChildren);
  addFrameScript(1, [this] {
    stop();
    if (auto* b = getChildByName("btnSaran"))
      b->on(
          ev::kTap, [this](Event&) { sayPicture(*this); }, this);
  });
}

}  // namespace vostrel::app
