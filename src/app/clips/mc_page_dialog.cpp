/*
 * Reads a page number from the text field and sends the sibling mcCon clip to it. The first
 * frame's script wires the keys and buttons and stores mcCon's frame count, which is shown as the
 * maximum and later limits what goHandler accepts. Closing hides the dialog and leaves it in
 * place.
 */
#include "clips/mc_page_dialog.h"

#include "brimlet.h"
#include "named_children.h"

namespace vostrel::app {

using runtime::Event;

void mcPageDialog::onConstruct() {
  requireChildren(*this, kChildren);
  addFrameScript(1, [this] { frame1(); });
}

void mcPageDialog::frame1() {
  if (auto* field = child<runtime::TextField>("txtPage")) {
    field->setRestrict("0-9");
    // By keyboard: Return is go, Escape closes.
    field->on(
        runtime::events::kEnter, [this](Event& e) { goHandler(e); }, this);
    field->on(
        runtime::events::kCancel, [this](Event& e) { closeHandler(e); }, this);
  }
  // Without mcCon the total is 0, and goHandler then turns down every number.
  runtime::MovieClip* con = parent() ? parent()->clip("mcCon") : nullptr;
  totalFrame = con ? con->totalFrames() : 0;
  if (auto* max = child<runtime::TextField>("txtMax")) max->setText(std::to_string(totalFrame));
  if (auto* go = getChildByName("btnGo"))
    go->on(
        runtime::events::kTap, [this](Event& e) { goHandler(e); }, this);
  if (auto* bg = getChildByName("mcPopBg"))
    bg->on(
        runtime::events::kTap, [this](Event& e) { closeHandler(e); }, this);
}

void mcPageDialog::goHandler(Event&) {
  auto* field = child<runtime::TextField>("txtPage");
  std::string text = field ? field->text() : "";
  // Digits only; a run too long for a page number is simply out of range.
  long page = 0;
  size_t digits = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      page = -1;
      break;
    }
    if (page == 0 && c == '0') continue;  // leading zeros
    // Nine significant digits fit a 32-bit long. Leading zeros are not counted, so "007" gives 7.
    if (++digits > 9) {
      page = -1;
      break;
    }
    page = page * 10 + (c - '0');
  }
  // Empty text leaves page at 0 and bad text sets -1; both end here with the dialog still open.
  if (page < 1 || page > totalFrame) return;
  runtime::MovieClip* con = parent() ? parent()->clip("mcCon") : nullptr;
  if (!con) return;
  setVisible(false);
  con->gotoAndStop(static_cast<int>(page));
  if (auto* root = Brimlet::getInstance()) root->manageNP();
}

void mcPageDialog::closeHandler(Event&) { setVisible(false); }

}  // namespace vostrel::app
