// The browser host's entry points, called by site/host.js: start, one call
// per animation frame, pointer input, the text of an input field typed in
// the page's overlay, and a few questions the page's tests ask.
#include <emscripten.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vostrel/app/app.h"
#include "vostrel/format/library.h"
#include "vostrel/runtime/log.h"
#include "vostrel/runtime/runtime.h"
#include "vostrel/web/web_backend.h"

// clang-format off
EM_JS(void, vostrel_page_field, (int shown, double x, double y, double w, double h,
                                 const char* text, const char* restrict, int maxChars,
                                 double size, int selected), {
  Module.vostrelPage.field(shown, x, y, w, h, UTF8ToString(text), UTF8ToString(restrict),
                           maxChars, size, selected);
});
EM_JS(void, vostrel_page_targets, (const char* lines), {
  Module.vostrelPage.targets(UTF8ToString(lines));
});
// The app asked for a symbol beyond the library's first part before its
// rest came: the page hands the rest over now (vostrel_library_rest).
EM_JS(void, vostrel_page_library_rest, (), {
  Module.vostrelPage.libraryRest();
});
// clang-format on

namespace {

namespace rt = vostrel::runtime;
namespace web = vostrel::web;

struct Host {
  std::shared_ptr<const vostrel::format::Library> library;
  std::unique_ptr<rt::Runtime> runtime;
  std::unique_ptr<web::CanvasRenderer> renderer;
  std::unique_ptr<web::WebSound> sound;
  std::unique_ptr<web::WebPlatform> platform;
  vostrel::platform::Services services;
  web::Fit fit;
  int pixelW = 0, pixelH = 0;
  double clockMs = -1;  // page time already given to the runtime
  std::uint64_t drawnRevision = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t plannedRevision = std::numeric_limits<std::uint64_t>::max();
  size_t faultsShown = 0;
  std::string fieldShown;  // what the page's overlay was last told
  std::string answer;      // the last answer to a question, kept for the page
  // The stage's controls as the page's screen-reader buttons last got them.
  std::vector<rt::TapTarget> targets;
  std::string targetsShown;
  std::uint64_t targetsRevision = std::numeric_limits<std::uint64_t>::max();
  double targetsAtMs = 0;
  double approximateAtMs = -1;  // when a moving page was last shown from its picture
  // Until the library is whole (started from its first part, the title's
  // symbols), input waits here, in order, for the first frame after the
  // rest came: what it leads to may need the rest.
  bool waiting = false;
  std::vector<std::function<void()>> held;
};

Host* host = nullptr;

constexpr double kExactAfterMs = 100;

void say(const std::string& line) { vostrel_page_log(line.c_str()); }

// Places the page's text overlay over the focused field, in canvas pixels,
// or hides it; only changes are sent.
void syncOverlay() {
  rt::TextField* shown = host->runtime->focusedField();
  char key[256] = "none";
  double x = 0, y = 0, w = 0, h = 0, size = 0;
  if (shown) {
    vostrel::format::Rect b = shown->stageBounds();
    const double s = host->fit.scale;
    x = host->fit.offsetX + b.x * s;
    y = host->fit.offsetY + b.y * s;
    w = b.w * s;
    h = b.h * s;
    size = shown->style().size * s;
    std::snprintf(key, sizeof key, "%p %llu %.1f %.1f %.1f %.1f %d %s", static_cast<void*>(shown),
                  static_cast<unsigned long long>(host->runtime->focusChanges()), x, y, w, h,
                  shown->allSelected() ? 1 : 0, shown->text().c_str());
  }
  if (host->fieldShown == key) return;
  host->fieldShown = key;
  if (!shown) {
    vostrel_page_field(0, 0, 0, 0, 0, "", "", 0, 0, 0);
    return;
  }
  vostrel_page_field(1, x, y, w, h, shown->text().c_str(), shown->style().restrict.c_str(),
                     shown->style().maxChars, size, shown->allSelected() ? 1 : 0);
}

// Gives the page the stage's controls, one a line ("x y w h label" in
// canvas pixels), when they changed: its buttons for screen readers follow
// the page read, a dialog opened, the window resized.
void syncTargets() {
  host->targets = host->runtime->tapTargets();
  std::string lines;
  const web::Fit& f = host->fit;
  for (const auto& t : host->targets) {
    char box[96];
    std::snprintf(box, sizeof box, "%.1f %.1f %.1f %.1f ", f.offsetX + t.bounds.x * f.scale,
                  f.offsetY + t.bounds.y * f.scale, t.bounds.w * f.scale, t.bounds.h * f.scale);
    lines += box;
    // A label is one line: its own line breaks become blanks.
    for (char c : t.label) lines += (c == '\n' || c == '\r') ? ' ' : c;
    lines += '\n';
  }
  if (lines == host->targetsShown) return;
  host->targetsShown = lines;
  vostrel_page_targets(lines.c_str());
}

bool whole() { return vostrel::format::libraryComplete(*host->library); }

// Keeps `input` for when the library is whole; false when it is already
// (the caller then gives it at once).
bool holdUntilWhole(std::function<void()> input) {
  if (whole()) return false;
  host->held.push_back(std::move(input));
  return true;
}

void reportLogs() {
  for (const auto& line : host->runtime->log().takeSinceLast())
    if (line.rfind("devlog ", 0) == 0 || line.rfind("status ", 0) == 0) say(line);
  host->runtime->log().clear();
  const auto& faults = host->runtime->faults();
  for (; host->faultsShown < faults.size(); ++host->faultsShown)
    say("fault: " + faults[host->faultsShown]);
}

}  // namespace

extern "C" {

// Loads the library from the page's file system (written there by the page)
// and starts the app. Returns 1 on success; the reason otherwise goes to the
// page's log. With `indexOnly` the library is read only through its index,
// and 2 (nothing logged) says the index is missing or does not match: the
// page then writes what a full read checks for and calls again without it.
EMSCRIPTEN_KEEPALIVE int vostrel_start(const char* libraryDir, double seed, int indexOnly) {
  if (host) return 1;
  auto loaded =
      vostrel::format::loadLibraryDir(libraryDir, indexOnly ? vostrel::format::LoadMode::IndexOnly
                                                            : vostrel::format::LoadMode::Indexed);
  if (indexOnly && !loaded.ok()) return 2;
  if (!loaded.ok()) {
    for (const auto& e : loaded.errors) say(e.str());
    return 0;
  }
  if (!loaded.library->find(vostrel::app::kRootSymbol)) {
    say(std::string("the library has no symbol '") + vostrel::app::kRootSymbol + "'");
    return 0;
  }
  host = new Host;
  host->library = loaded.library;
  host->waiting = !whole();
  vostrel::format::whenRestWanted(*host->library, [] { vostrel_page_library_rest(); });
  host->runtime = std::make_unique<rt::Runtime>(host->library);
  host->sound = std::make_unique<web::WebSound>(host->runtime.get());
  host->renderer = std::make_unique<web::CanvasRenderer>();
  host->platform = std::make_unique<web::WebPlatform>(&host->runtime->log());
  host->services = host->platform->services();
  // The page's frames move time (vostrel_frame), so there is no clock.
  host->runtime->attach({.renderer = host->renderer.get(),
                         .snapshotter = host->renderer.get(),
                         .sound = host->sound.get(),
                         .services = &host->services});
  host->runtime->seed(static_cast<std::uint64_t>(seed));
  vostrel::app::registerClasses(*host->runtime);
  if (!vostrel::app::startApp(*host->runtime)) {
    say("cannot start the app");
    return 0;
  }
  reportLogs();
  return 1;
}

// The rest of a library started from its first part (`text`, and its own
// index when the page has it): the page fetched it once the first frame
// showed, or hands it over at once when the app asked for a symbol beyond
// the first part. 1 once the library is whole; 0 with the reason logged.
EMSCRIPTEN_KEEPALIVE int vostrel_library_rest(const char* text, int textLength, const char* index,
                                              int indexLength) {
  if (!host || textLength < 0 || indexLength < 0) return 0;
  std::string error;
  if (!vostrel::format::addLibraryRest(
          *host->library, text ? std::string(text, static_cast<size_t>(textLength)) : std::string(),
          index ? std::string_view(index, static_cast<size_t>(indexLength)) : std::string_view(),
          &error)) {
    say(error);
    return 0;
  }
  return 1;
}

// One animation frame at page time `nowMs`, into a canvas of the given pixel
// size; `force` redraws even when nothing changed (a resize, a font that
// arrived). Returns how long the page may sleep, in ms: 0 for the next
// frame, -1 until input.
EMSCRIPTEN_KEEPALIVE double vostrel_frame(double nowMs, int pixelW, int pixelH, int force) {
  if (!host) return -1;
  rt::Runtime& r = *host->runtime;
  if (host->waiting && whole()) {
    host->waiting = false;
    for (auto& input : std::exchange(host->held, {})) input();
  }
  host->platform->runTasks();
  if (host->clockMs < 0) host->clockMs = nowMs;
  if (nowMs > host->clockMs) {
    r.advance(nowMs - host->clockMs);
    host->clockMs = nowMs;
  }
  const bool resized = pixelW != host->pixelW || pixelH != host->pixelH;
  // A moving page shown from its picture is drawn exactly once it has held
  // still for kExactAfterMs, so that a finger pausing for a frame or two
  // does not cost a whole frame.
  const bool exactDue =
      host->approximateAtMs >= 0 && host->clockMs - host->approximateAtMs >= kExactAfterMs;
  if (resized || force || exactDue || r.revision() != host->drawnRevision) {
    rt::DrawList list = r.drawList();
    host->fit = web::fitStage(list.stageWidth, list.stageHeight, pixelW, pixelH);
    host->pixelW = pixelW;
    host->pixelH = pixelH;
    host->renderer->draw(list, host->fit, pixelW, pixelH, resized || force);
    host->drawnRevision = r.revision();
    host->approximateAtMs = host->renderer->showedMotionLayer() ? host->clockMs : -1;
  }
  const bool approximate = host->approximateAtMs >= 0;
  syncOverlay();
  reportLogs();
  const double wake = r.nextWakeMs();
  const double sleep = approximate           ? 0
                       : std::isfinite(wake) ? std::max(0.0, wake - host->clockMs)
                                             : -1;
  // Once a page has come to rest, the voices its taps can start are decoded
  // ahead, so the first tap sounds as soon as a later one (once the
  // library is whole: they are looked up in it).
  if (sleep != 0 && !host->waiting && r.revision() != host->plannedRevision) {
    host->plannedRevision = r.revision();
    r.prepareStageSounds();
  }
  // The page's screen-reader buttons follow a change once the stage has
  // come to rest, and twice a second while it moves (a voice read again and
  // again); never while it rests.
  if ((r.revision() != host->targetsRevision || resized) &&
      (sleep != 0 || host->clockMs - host->targetsAtMs >= 500)) {
    host->targetsRevision = r.revision();
    host->targetsAtMs = host->clockMs;
    syncTargets();
  }
  if (approximate) {
    const double rest = std::isfinite(wake) ? std::max(0.0, wake - host->clockMs) : -1;
    const double due = std::max(0.0, host->approximateAtMs + kExactAfterMs - host->clockMs);
    return rest < 0 ? due : std::min(rest, due);
  }
  return sleep;
}

// For the page's measures: whether a moving page is shown from a picture
// kept of it (1, as by default) or drawn whole each frame (0).
EMSCRIPTEN_KEEPALIVE void vostrel_motion_layers(int on) {
  if (host) host->renderer->setMotionLayers(on != 0);
}

// The page's word on a voice that was waiting for its file: 1 it sounds
// from now, 0 it never will (the page has logged why).
EMSCRIPTEN_KEEPALIVE void vostrel_sound_state(double handle, int sounding) {
  if (host) host->sound->settle(static_cast<rt::SoundHandle>(handle), sounding == 1);
}

// The page's time stood still while it was hidden: the runtime does not see
// the gap as elapsed time.
EMSCRIPTEN_KEEPALIVE void vostrel_resume(double nowMs) {
  if (host) host->clockMs = nowMs;
}

// Pointer `id` (the browser's pointerId: each finger its own) at canvas
// pixel (px, py): phase 0 down, 1 move, 2 up. Every finger goes to the
// runtime, which takes the first and lets a second cancel its swipe. The
// overlay follows the focused field at once, still inside the page's input
// handler, where a phone lets it open the keyboard. Returns 1 when a field
// takes typing afterwards.
EMSCRIPTEN_KEEPALIVE int vostrel_pointer(int phase, double id, double px, double py) {
  if (!host || phase < 0 || phase > 2) return 0;
  const web::Fit& f = host->fit;
  const double s = f.scale > 0 ? f.scale : 1;
  auto touch = [phase, id, x = (px - f.offsetX) / s, y = (py - f.offsetY) / s] {
    host->runtime->touch(static_cast<rt::PointerPhase>(phase), static_cast<std::int64_t>(id), x, y);
    syncOverlay();
  };
  if (holdUntilWhole(touch)) return 0;
  touch();
  return host->runtime->focusedField() ? 1 : 0;
}

// A screen reader's button pressed: control `index` of the lines last given
// to the page is tapped as a finger taps it, through hit testing at its
// centre (one that must be held is held for its time). Returns 1 when it
// was still there to tap.
EMSCRIPTEN_KEEPALIVE int vostrel_activate(int index) {
  if (!host || index < 0 || static_cast<size_t>(index) >= host->targets.size()) return 0;
  if (holdUntilWhole([index] { vostrel_activate(index); })) return 1;
  const rt::TapTarget& t = host->targets[static_cast<size_t>(index)];
  auto o = t.object.lock();
  // One that must be held is pressed, kept pressed for its time and let go
  // by the runtime's clock: the control's own check decides as for a finger.
  const int done = o && (t.holdMs > 0 ? host->runtime->holdIfReachable(o.get(), t.holdMs)
                                      : host->runtime->tapIfReachable(o.get()))
                       ? 1
                       : 0;
  syncOverlay();
  return done;
}

// Keys typed in the overlay, forwarded to the focused field (its
// restriction and length limit apply there): text, a delete, the whole text
// after an edit the overlay made itself (a composition, a paste), Return
// (1) and Escape (2), and the overlay losing the focus (the keyboard
// closed). The overlay then shows what the field holds.
EMSCRIPTEN_KEEPALIVE void vostrel_type(const char* text) {
  if (!host) return;
  host->runtime->typeText(text);
  syncOverlay();
}

EMSCRIPTEN_KEEPALIVE void vostrel_delete() {
  if (!host) return;
  host->runtime->deleteChar();
  syncOverlay();
}

EMSCRIPTEN_KEEPALIVE void vostrel_field_text(const char* text) {
  if (!host) return;
  host->runtime->setFocusedText(text);
  syncOverlay();
}

EMSCRIPTEN_KEEPALIVE void vostrel_field_key(int key) {
  if (!host) return;
  if (key == 1) host->runtime->submit();
  if (key == 2) host->runtime->cancel();
  syncOverlay();
}

EMSCRIPTEN_KEEPALIVE void vostrel_field_blur() {
  if (!host) return;
  host->runtime->blur();
  syncOverlay();
}

// For the page's tests: "x y w h visible frame" of the object at `path`
// (in canvas pixels, from the root), or "" when there is none.
EMSCRIPTEN_KEEPALIVE const char* vostrel_locate(const char* path) {
  if (!host) return "";
  host->answer.clear();
  rt::DisplayObject* o = rt::findPath(host->runtime->root(), path);
  if (!o) return host->answer.c_str();
  vostrel::format::Rect b = o->stageBounds();
  const web::Fit& f = host->fit;
  int frame = 0;
  if (auto* m = dynamic_cast<rt::MovieClip*>(o)) frame = m->currentFrame();
  char buf[160];
  std::snprintf(buf, sizeof buf, "%.2f %.2f %.2f %.2f %d %d", f.offsetX + b.x * f.scale,
                f.offsetY + b.y * f.scale, b.w * f.scale, b.h * f.scale,
                rt::shownOnStage(o) ? 1 : 0, frame);
  host->answer = buf;
  return host->answer.c_str();
}

// For the page's tests: the text of the text field at `path`, "" when there
// is none.
EMSCRIPTEN_KEEPALIVE const char* vostrel_text(const char* path) {
  if (!host) return "";
  host->answer.clear();
  if (auto* t = dynamic_cast<rt::TextField*>(rt::findPath(host->runtime->root(), path)))
    host->answer = t->text();
  return host->answer.c_str();
}

// The browser's history: where the child is (0 the title, else the book's
// page), and the back or forward button's return to a kept place. What is
// open over the book closes first: then 1 is returned and the page keeps
// its place in the history.
EMSCRIPTEN_KEEPALIVE int vostrel_place() {
  return host ? vostrel::app::currentPlace(*host->runtime) : -1;
}

EMSCRIPTEN_KEEPALIVE int vostrel_history(int place) {
  if (!host) return 0;
  if (holdUntilWhole([place] { vostrel_history(place); })) return 0;
  int closed = vostrel::app::closeDialog(*host->runtime) ? 1 : 0;
  if (!closed) vostrel::app::goToPlace(*host->runtime, place);
  syncOverlay();
  return closed;
}

// A key of the page's keyboard (see vostrel::app::Key, in its order).
// Returns 1 when it did something.
EMSCRIPTEN_KEEPALIVE int vostrel_key(int key) {
  if (!host || key < 0 || key > static_cast<int>(vostrel::app::Key::Confirm)) return 0;
  if (holdUntilWhole([key] { vostrel_key(key); })) return 1;
  int done = vostrel::app::pressKey(*host->runtime, static_cast<vostrel::app::Key>(key)) ? 1 : 0;
  syncOverlay();
  return done;
}

}  // extern "C"
