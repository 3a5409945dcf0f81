// Where the child is and how a host's back key and keyboard move them: the
// places a browser's history keeps, dialogs closed before anything else,
// and the keys that stand for the reader's buttons.
#include <algorithm>

#include "brimlet.h"
#include "clips/mc_page_dialog.h"
#include "clips/support_clips.h"
#include "constants.h"
#include "named_children.h"
#include "ui/parent_gate.h"
#include "vostrel/app/app.h"

namespace vostrel::app {

namespace {
// A tap on a button as a finger's would end: its tap and click, at its centre.
void tapButton(runtime::DisplayObject* o) {
  auto keep = o->self();
  double x = 0, y = 0;
  o->stageCentre(x, y);
  for (const char* type : {runtime::events::kTap, runtime::events::kClick}) {
    if (o->destroyed()) return;
    runtime::Event e(type, true, false);
    e.stageX = x;
    e.stageY = y;
    o->dispatchEvent(e);
  }
}
}  // namespace

int Brimlet::place() const {
  if (currentLabel() != "main") return 0;
  runtime::MovieClip* con = book();
  return con ? con->currentFrame() : 0;
}

bool Brimlet::goToPlace(int place) {
  if (place == 0) {
    if (currentLabel() == "main") {
      stopAllSound();
      gotoAndStop("play");
    }
    return true;
  }
  if (place < 1) return false;
  if (currentLabel() != "main") {
    // The reader opens there once its controls are wired, as continuing
    // does (a page beyond the book leaves it on the contents).
    pending_ = ResumeState{place, LOOPING};
    gotoAndStop("main");
    return true;
  }
  runtime::MovieClip* con = book();
  if (!con || place > con->totalFrames()) return false;
  if (con->currentFrame() != place) {
    stopAllSound();
    con->gotoAndStop(place);
    manageNP();
  }
  return true;
}

bool Brimlet::closeTopDialog() {
  if (ParentGate::cancelOpen()) return true;
  // Screens opened over the app are the root's children above the book,
  // each with its own close button.
  const auto& kids = children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    auto* screen = dynamic_cast<runtime::Container*>(it->get());
    if (!screen || !runtime::shownOnStage(screen)) continue;
    if (auto* dialog = dynamic_cast<mcPageDialog*>(screen)) {
      runtime::Event e(runtime::events::kCancel, true, false);
      dialog->closeHandler(e);
      return true;
    }
    if (screen->name() == "mcCon") break;
    runtime::DisplayObject* closer = screen->getChildByName("btnClose");
    if (!closer && screen == Brimlet::creditWindow.lock().get())
      closer = screen->getChildByName("mcBg");  // the credits close on a tap anywhere
    if (closer && runtime::shownOnStage(closer)) {
      tapButton(closer);
      return true;
    }
  }
  if (runtime::MovieClip* con = book()) {
    if (auto* form = dynamic_cast<mcPaypal*>(con->getChildByName("mcPopup"));
        form && runtime::shownOnStage(form)) {
      form->closeHandler();
      return true;
    }
    if (auto* bank = dynamic_cast<mcBankDetails*>(con->getChildByName("mcPopup2"));
        bank && runtime::shownOnStage(bank)) {
      bank->closeHandler();
      return true;
    }
  }
  return false;
}

int currentPlace(runtime::Runtime&) {
  Brimlet* root = Brimlet::getInstance();
  return root ? root->place() : -1;
}

bool closeDialog(runtime::Runtime&) {
  Brimlet* root = Brimlet::getInstance();
  return root && root->closeTopDialog();
}

bool goToPlace(runtime::Runtime&, int place) {
  Brimlet* root = Brimlet::getInstance();
  return root && root->goToPlace(place);
}

runtime::DrawList nearbyPages(runtime::Runtime& rt) {
  runtime::DrawList list;
  Brimlet* root = Brimlet::getInstance();
  runtime::MovieClip* con = root && root->place() >= 1 ? root->clip("mcCon") : nullptr;
  if (con == nullptr) return list;
  for (const int page : {con->currentFrame() + 1, con->currentFrame() - 1}) {
    if (page < 1 || page > con->totalFrames()) continue;
    runtime::DrawList one = rt.previewFrame(*con, page);
    list.stageWidth = one.stageWidth;
    list.stageHeight = one.stageHeight;
    list.items.insert(list.items.end(), one.items.begin(), one.items.end());
  }
  return list;
}

namespace {
// The instructions of the clips placed on `clip`'s frame `frame` and, in
// them, on their first frames.
void instructionsOn(const format::Library& lib, const format::ClipDef& clip, int frame, int depth,
                    std::vector<std::string>& out) {
  constexpr int kMaxDepth = 16;  // a library's clips nest a few levels
  if (depth > kMaxDepth) return;
  for (const format::Placement& p : clip.children) {
    if (frame < p.from || frame > p.to) continue;
    const format::SymbolDef* sd = lib.find(p.symbol);
    if (sd == nullptr || sd->kind != format::SymbolKind::Clip) continue;
    if (auto it = sd->clip.data.find("instruction");
        it != sd->clip.data.end() && lib.contains(it->second) &&
        std::find(out.begin(), out.end(), it->second) == out.end())
      out.push_back(it->second);
    instructionsOn(lib, sd->clip, 1, depth + 1, out);
  }
}
}  // namespace

std::vector<std::string> nearbyPageSounds(runtime::Runtime& rt) {
  std::vector<std::string> sounds;
  Brimlet* root = Brimlet::getInstance();
  runtime::MovieClip* con = root && root->place() >= 1 ? root->clip("mcCon") : nullptr;
  if (con == nullptr || con->symbol() == nullptr || !Constants::practiceInstructions) return sounds;
  for (const int page : {con->currentFrame() + 1, con->currentFrame() - 1})
    if (page >= 1 && page <= con->totalFrames())
      instructionsOn(rt.library(), con->def(), page, 0, sounds);
  return sounds;
}

bool pressKey(runtime::Runtime& rt, Key key) {
  switch (key) {
    case Key::PrevPage:
      return rt.tapIfReachable(runtime::findPath(rt.root(), "btnPrev"));
    case Key::NextPage:
      return rt.tapIfReachable(runtime::findPath(rt.root(), "btnNext"));
    case Key::PlayPause:
      // Pause while something is read; on the title, play opens the book.
      return rt.tapIfReachable(runtime::findPath(rt.root(), "btnPause")) ||
             rt.tapIfReachable(runtime::findPath(rt.root(), "btnPlay"));
    case Key::Close:
      return closeDialog(rt);
    case Key::Confirm: {
      if (rt.focusedField()) return rt.submit();
      auto* dialog = dynamic_cast<mcPageDialog*>(runtime::findPath(rt.root(), "mcPageDialog"));
      if (dialog && runtime::shownOnStage(dialog)) {
        runtime::Event e(runtime::events::kEnter, true, false);
        dialog->goHandler(e);
        return true;
      }
      return false;
    }
  }
  return false;
}

}  // namespace vostrel::app
