#include "player.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "vostrel/app/app.h"
#include "vostrel/cairo/letterbox.h"
#include "vostrel/png/png.h"
#include "vostrel/sdl/assets.h"

namespace vostrel::player {

namespace fs = std::filesystem;

namespace {
constexpr int kDefaultW = 450;
constexpr int kDefaultH = 800;
constexpr int kMinW = 225;
constexpr int kMinH = 400;
// The frames within which a tap or key's sound counts as its answer.
constexpr double kInputAnswerFrames = 3;
const char* const kTitle = "Basic Vostrel in Arabic Part 1";

void say(const std::string& line) { std::fprintf(stderr, "vostrel: %s\n", line.c_str()); }

double msBetween(Player::Clock::time_point a, Player::Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Whether two lists made from the library (no code-drawn bitmaps) draw the same.
bool sameItems(const runtime::DrawList& a, const runtime::DrawList& b) {
  const auto same = [](const runtime::DrawItem& x, const runtime::DrawItem& y) {
    return x.kind == y.kind && x.m.a == y.m.a && x.m.b == y.m.b && x.m.c == y.m.c &&
           x.m.d == y.m.d && x.m.tx == y.m.tx && x.m.ty == y.m.ty && x.shape == y.shape &&
           x.art == y.art && x.text == y.text && x.image == y.image && x.content == y.content;
  };
  return a.stageWidth == b.stageWidth && a.stageHeight == b.stageHeight &&
         std::equal(a.items.begin(), a.items.end(), b.items.begin(), b.items.end(), same);
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(std::ceil(p * (v.size() - 1)));
  return v[std::min(i, v.size() - 1)];
}
}  // namespace

void defaultWindowSize(int usableW, int usableH, int& w, int& h) {
  w = kDefaultW;
  h = kDefaultH;
  if (usableW <= 0 || usableH <= 0) return;
  // Leave room for window decorations.
  double room = std::min(usableW * 0.95 / kDefaultW, usableH * 0.92 / kDefaultH);
  if (room < 1) {
    w = std::max(1, static_cast<int>(kDefaultW * room));
    h = std::max(1, static_cast<int>(kDefaultH * room));
  }
}

Player::Player(Options options, fs::path executable, Clock::time_point launched)
    : options_(std::move(options)), executable_(std::move(executable)), launched_(launched) {}

Player::~Player() {
  // The app first: its teardown stops voices through the sound backend.
  rt_.reset();
  platform_.reset();
  sound_.reset();
  renderer_.reset();
  if (surface_) cairo_surface_destroy(surface_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (sdlUp_) SDL_Quit();
}

double Player::wallMs() const { return clock_.nowMs(); }

bool Player::loadApp() {
  const char* env = std::getenv("VOSTREL_ASSETS");
  AssetsChoice where = findAssets(options_.assets, executable_, env);
  if (!where.error.empty()) {
    say(where.error);
    return false;
  }
  libraryDir_ = where.dir;
  format::LoadResult loaded = loadLibrary(libraryDir_);
  if (!loaded.ok()) {
    for (const auto& e : loaded.errors) say(e.str());
    return false;
  }
  library_ = loaded.library;
  if (!library_->find(app::kRootSymbol)) {
    say("the library in '" + libraryDir_.string() + "' has no symbol '" + app::kRootSymbol + "'");
    return false;
  }

  rt_ = std::make_unique<runtime::Runtime>(library_);
  sound_ = std::make_unique<SdlSound>(libraryDir_);
  std::string why;
  if (!sound_->open(&why)) say("no sound output (" + why + "); playing silently");
  renderer_ = std::make_unique<render::CairoRenderer>(libraryDir_.string());
  platform_ = std::make_unique<DesktopPlatform>(&rt_->log(), libraryDir_);
  rt_->attach({.renderer = renderer_.get(),
               .snapshotter = renderer_.get(),
               .sound = sound_.get(),
               .clock = &clock_,
               .services = &platform_->services()});
  rt_->seed(static_cast<std::uint64_t>(Clock::now().time_since_epoch().count()));
  app::registerClasses(*rt_);
  if (!app::startApp(*rt_)) {
    say("cannot start the app");
    return false;
  }
  return true;
}

bool Player::init() {
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // a touch is handled as a touch only
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    say(std::string("cannot start SDL: ") + SDL_GetError());
    return false;
  }
  sdlUp_ = true;

  int w = options_.width, h = options_.height;
  if (w <= 0 || h <= 0) {
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
    defaultWindowSize(usable.w, usable.h, w, h);
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!window_) {
    say(std::string("cannot open a window: ") + SDL_GetError());
    return false;
  }
  SDL_SetWindowMinimumSize(window_, std::min(kMinW, w), std::min(kMinH, h));
  // Where a window's points are its pixels (X11, Windows) and its surface
  // holds 32-bit pixels as cairo lays them out, the frame is drawn into the
  // window's surface and only what changed is sent to the screen; elsewhere
  // (scaled displays) into a texture of the window's pixels. The window's
  // surface is the system's own (an X shared-memory image): SDL would
  // otherwise back it with a texture of a GL renderer made for it, uploading
  // and drawing the whole window on every update, which without a GPU
  // (Mesa's llvmpipe) takes 4 ms a frame at 750 x 1334 and 8.6 at 1080 x
  // 1920, against 0.3 and 0.7 for sending only the rectangles that changed,
  // and holds some 100 MB more. SDL_FRAMEBUFFER_ACCELERATION in the
  // environment still decides.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (driver == "x11" || driver == "windows") {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* ws = SDL_GetWindowSurface(window_);
    windowSurface_ = ws != nullptr && (ws->format->format == SDL_PIXELFORMAT_RGB888 ||
                                       ws->format->format == SDL_PIXELFORMAT_ARGB8888);
  }
  if (!windowSurface_) {
    sdlRenderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!windowSurface_ && !sdlRenderer_) {
    say(std::string("cannot draw into the window: ") + SDL_GetError());
    return false;
  }
  // SDL starts with text input on; it is on only while a field is focused.
  SDL_StopTextInput();
  if (!loadApp()) return false;
  SDL_ShowWindow(window_);
  return true;
}

int Player::run() {
  if (!init()) return 1;
  clock_.restart();
  if (!options_.testShot.empty()) {
    SelfTest::Actions act;
    act.click = [this](const StagePoint& p) { pushClick(p.x, p.y); };
    act.nextPage = [this] { pushKey(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN); };
    act.fullScreen = [this] { pushKey(SDLK_F11, SDL_SCANCODE_F11); };
    act.shoot = [this] {
      if (!draw(true)) exitStatus_ = 1;
    };
    selfTest_ = std::make_unique<SelfTest>(options_, std::move(act));
  }
  while (!quit_) {
    // Sleep until the runtime next has something to do (the next frame while
    // anything moves, else its next timer), or until input when nothing is
    // scheduled at all; sounds still to decode, pictures still to prepare
    // and a stage changed since they were planned keep the loop turning, so
    // that the time between an animation's frames is used too.
    int timeout = -1;
    double wake = rt_->nextWakeMs();
    if (!platform_->tasks().empty() || preloading_ || preparing_ ||
        rt_->revision() != plannedRevision_) {
      timeout = 0;
    } else if (std::isfinite(wake)) {
      timeout = std::max(0, static_cast<int>(std::ceil(wake - wallMs())));
    }
    if (selfTest_ && std::isfinite(selfTest_->dueMs())) {
      int test = std::max(0, static_cast<int>(std::ceil(selfTest_->dueMs() - wallMs())));
      timeout = timeout < 0 ? test : std::min(test, timeout);
    }
    const double dueAt = timeout >= 0 ? wallMs() + timeout : -1;
    SDL_Event e;
    const bool woken = SDL_WaitEventTimeout(&e, timeout) != 0;
    // A frame's time runs from here: what input does (a tap that turns a
    // page makes the new page) is part of the frame that shows it.
    Clock::time_point frameStart = Clock::now();
    const double wokeAt = wallMs();
    if (woken) {
      handle(e);
      while (!quit_ && SDL_PollEvent(&e)) handle(e);
    }
    Clock::time_point inputDone = Clock::now();
    ++wakeups_;
    if (quit_) break;
    // A tap or key that started no sound within a few frames is no longer
    // waited for by the latency probe. Checked before the runtime catches up
    // with the clock: after a long sleep, a timer's sound is not the answer.
    if (inputAtMs_ && wallMs() - *inputAtMs_ > kInputAnswerFrames * 1000 / rt_->frameRate()) {
      sound_->disarmInput();
      inputAtMs_.reset();
    }

    platform_->tasks().run();
    Clock::time_point tasksDone = Clock::now();
    rt_->advanceToClock();
    Clock::time_point advanced = Clock::now();
    // The platform's text input follows the runtime's focused field (one a
    // dialog offered, or one that went away with its dialog).
    updateTextInput();
    if (selfTest_) {
      selfTest_->step(wallMs());
      if (selfTest_->done()) quit_ = true;
    }
    if (rt_->revision() != drawnRevision_ || needRedraw_) {
      if (!draw(false)) return 1;
      if (options_.stats) {  // kept only to be printed: a day of frames would be megabytes
        FrameSteps steps = lastDraw_;
        steps.input = msBetween(frameStart, inputDone);
        steps.tasks = msBetween(inputDone, tasksDone);
        steps.turn = turnKeyAtMs_ && wokeAt - *turnKeyAtMs_ <= kTurnFramesMs;
        steps.script = msBetween(tasksDone, advanced);
        steps.late = dueAt >= 0 ? std::max(0.0, wokeAt - dueAt) : 0;
        steps.total = msBetween(frameStart, Clock::now());
        frameMs_.push_back(steps.total);
        frameSteps_.push_back(steps);
      }
    } else {
      // Idle moments decode ahead, one file at a time, what the pages a turn
      // away say as they open (an instruction decoded when its page is
      // turned to took 15 to 38 ms of that turn's frame), then the stage's
      // voices, and make the pictures and text layouts of those pages, a
      // few items at a time, so that a page turn's frame mostly copies.
      if (rt_->revision() != plannedRevision_) {
        rt_->prepareStageSounds(app::nearbyPageSounds(*rt_));
        plannedRevision_ = rt_->revision();
        // What the pages a turn away draw is read from the library: it
        // changes with the page shown, not with what moves on it. Prepared
        // again on every change of the stage, a page that pulses or fades
        // never got past the first items of its neighbours.
        runtime::DrawList nearby = app::nearbyPages(*rt_);
        if (pixelW_ != plannedW_ || pixelH_ != plannedH_ || !sameItems(nearby, plannedPages_)) {
          renderer_->prepare(nearby, pixelW_, pixelH_);
          plannedPages_ = std::move(nearby);
          plannedW_ = pixelW_;
          plannedH_ = pixelH_;
        }
      }
      preloading_ = sound_->decodeAhead();
      preparing_ = renderer_->prepareSome(kPrepareItemsAtOnce);
    }
    if (double l = sound_->takeLatencyMs(); l >= 0 && options_.stats) latencyMs_.push_back(l);
    reportLogs();
  }
  if (options_.stats) printStats();
  return exitStatus_;
}

void Player::reportLogs() {
  // Developer and status lines are for a developer who asks with --verbose:
  // in ordinary use the terminal stays quiet (a desktop's "Adverts not
  // supported" is expected, not a fault). The rest of the record (sound
  // bookkeeping) is only of use to tests. Faults and drawing errors always show.
  for (const auto& line : rt_->log().takeSinceLast())
    if (options_.verbose && (line.rfind("devlog ", 0) == 0 || line.rfind("status ", 0) == 0))
      say(line);
  rt_->log().clear();  // nothing else reads it here; keep it from growing
  const auto& faults = rt_->faults();
  for (; faultsShown_ < faults.size(); ++faultsShown_) say("fault: " + faults[faultsShown_]);
  const auto& problems = renderer_->errors();
  for (; renderErrorsShown_ < problems.size(); ++renderErrorsShown_)
    say("render: " + problems[renderErrorsShown_]);
  for (const auto& p : sound_->takeProblems()) say(p);
}

bool Player::draw(bool shoot) {
  if (windowSurface_) return drawIntoWindow(shoot);
  int pw = 0, ph = 0;
  if (SDL_GetRendererOutputSize(sdlRenderer_, &pw, &ph) != 0 || pw <= 0 || ph <= 0) return true;
  Clock::time_point t0 = Clock::now();
  if (!texture_ || !surface_ || pw != pixelW_ || ph != pixelH_) {
    if (texture_) SDL_DestroyTexture(texture_);
    if (surface_) cairo_surface_destroy(surface_);
    texture_ = SDL_CreateTexture(sdlRenderer_, SDL_PIXELFORMAT_ARGB8888,
                                 SDL_TEXTUREACCESS_STREAMING, pw, ph);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    if (!texture_ || cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
      say(std::string("cannot make a drawing surface: ") + SDL_GetError());
      return false;
    }
    pixelW_ = pw;
    pixelH_ = ph;
    renderer_->forgetFrame();  // a new surface holds nothing drawn yet
  }
  runtime::DrawList list = rt_->drawList();
  Clock::time_point listed = Clock::now();
  fit_ = render::fitStage(list.stageWidth, list.stageHeight, pw, ph);
  // Only what changed since the last frame is drawn and sent to the texture;
  // the texture, which keeps the rest, is then shown whole.
  render::PixelBox damage;
  if (!renderer_->renderFrame(list, surface_, damage)) {
    say(std::string("drawing the stage failed: ") +
        cairo_status_to_string(cairo_surface_status(surface_)));
    renderer_->forgetFrame();
    damage = {0, 0, pw, ph};
  }
  render::fillLetterbox(surface_, fit_, list.stageWidth, list.stageHeight, damage);
  Clock::time_point rendered = Clock::now();
  if (!damage.empty()) {
    const int stride = cairo_image_surface_get_stride(surface_);
    const SDL_Rect rect{damage.x, damage.y, damage.w, damage.h};
    SDL_UpdateTexture(texture_, &rect,
                      cairo_image_surface_get_data(surface_) +
                          static_cast<std::ptrdiff_t>(damage.y) * stride +
                          static_cast<std::ptrdiff_t>(damage.x) * 4,
                      stride);
  }
  SDL_RenderClear(sdlRenderer_);
  SDL_RenderCopy(sdlRenderer_, texture_, nullptr, nullptr);
  if (options_.stats)
    drawMs_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());

  if (shoot) {
    // What the window shows, read back before it is presented.
    runtime::Bitmap shot;
    shot.width = pw;
    shot.height = ph;
    shot.pixels.resize(static_cast<size_t>(pw) * ph);
    std::string why;
    if (SDL_RenderReadPixels(sdlRenderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, shot.pixels.data(),
                             pw * 4) != 0) {
      why = SDL_GetError();
    } else {
      for (auto& p : shot.pixels) p |= 0xFF000000u;  // the window is opaque
      png::writePng(std::move(shot), options_.testShot, &why);
    }
    if (!why.empty()) {
      say("cannot write the screenshot '" + options_.testShot + "': " + why);
      exitStatus_ = 1;
    }
  }
  Clock::time_point presenting = Clock::now();
  SDL_RenderPresent(sdlRenderer_);
  if (options_.stats)
    lastDraw_ = {.list = msBetween(t0, listed),
                 .render = msBetween(listed, rendered),
                 .present = msBetween(rendered, presenting) + msBetween(presenting, Clock::now()),
                 .pixels = static_cast<double>(damage.w) * damage.h};
  frameShown();
  return true;
}

void Player::frameShown() {
  drawnRevision_ = rt_->revision();
  needRedraw_ = false;
  if (firstFrameMs_ < 0) {
    firstFrameAt_ = Clock::now();
    firstFrameMs_ = std::chrono::duration<double, std::milli>(firstFrameAt_ - launched_).count();
    if (selfTest_) selfTest_->begin(wallMs());
  }
}

bool Player::drawIntoWindow(bool shoot) {
  SDL_Surface* ws = SDL_GetWindowSurface(window_);  // made again by SDL after a resize
  if (ws == nullptr || ws->w <= 0 || ws->h <= 0 || SDL_MUSTLOCK(ws)) {
    say(std::string("cannot draw into the window: ") + SDL_GetError());
    return false;
  }
  Clock::time_point t0 = Clock::now();
  const int pw = ws->w, ph = ws->h;
  if (!surface_ || ws->pixels != surfacePixels_ || pw != pixelW_ || ph != pixelH_) {
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = cairo_image_surface_create_for_data(static_cast<unsigned char*>(ws->pixels),
                                                   CAIRO_FORMAT_ARGB32, pw, ph, ws->pitch);
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
      say("cannot make a drawing surface over the window's");
      return false;
    }
    surfacePixels_ = ws->pixels;
    pixelW_ = pw;
    pixelH_ = ph;
    presentAll_ = true;
    renderer_->forgetFrame();  // the window's new surface holds nothing drawn yet
  }
  runtime::DrawList list = rt_->drawList();
  Clock::time_point listed = Clock::now();
  fit_ = render::fitStage(list.stageWidth, list.stageHeight, pw, ph);
  render::PixelBox damage;
  if (!renderer_->renderFrame(list, surface_, damage)) {
    say(std::string("drawing the stage failed: ") +
        cairo_status_to_string(cairo_surface_status(surface_)));
    renderer_->forgetFrame();
    presentAll_ = true;
    damage = {0, 0, pw, ph};
  }
  render::fillLetterbox(surface_, fit_, list.stageWidth, list.stageHeight, damage);
  Clock::time_point rendered = Clock::now();
  // Only the changed rectangle goes to the screen, unless the window asked
  // for all of it (shown, exposed, resized).
  const SDL_Rect rect =
      presentAll_ ? SDL_Rect{0, 0, pw, ph} : SDL_Rect{damage.x, damage.y, damage.w, damage.h};
  if (options_.stats)
    drawMs_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  if (shoot) {
    runtime::Bitmap shot;
    shot.width = pw;
    shot.height = ph;
    shot.pixels.resize(static_cast<size_t>(pw) * ph);
    for (int y = 0; y < ph; ++y)
      std::memcpy(shot.pixels.data() + static_cast<size_t>(y) * pw,
                  static_cast<const unsigned char*>(ws->pixels) +
                      static_cast<std::ptrdiff_t>(y) * ws->pitch,
                  static_cast<size_t>(pw) * 4);
    for (auto& p : shot.pixels) p |= 0xFF000000u;  // the window is opaque
    std::string why;
    png::writePng(std::move(shot), options_.testShot, &why);
    if (!why.empty()) {
      say("cannot write the screenshot '" + options_.testShot + "': " + why);
      exitStatus_ = 1;
    }
  }
  Clock::time_point shown = Clock::now();
  if (rect.w > 0 && rect.h > 0 && SDL_UpdateWindowSurfaceRects(window_, &rect, 1) != 0) {
    say(std::string("cannot show the frame: ") + SDL_GetError());
    presentAll_ = true;
  } else {
    presentAll_ = false;
  }
  if (options_.stats)
    lastDraw_ = {.list = msBetween(t0, listed),
                 .render = msBetween(listed, rendered),
                 .present = msBetween(shown, Clock::now()),
                 .pixels = static_cast<double>(rect.w) * rect.h};
  frameShown();
  return true;
}

void Player::pointer(runtime::PointerPhase phase, double px, double py, Uint32 at) {
  double sx = 0, sy = 0;
  pixelToStage(fit_, px, py, sx, sy);
  // A voice starts on the release; the time a finger rests is not latency.
  if (phase == runtime::PointerPhase::Up) noteInput(at);
  rt_->pointer(phase, sx, sy);
  updateTextInput();
}

void Player::touch(runtime::PointerPhase phase, SDL_FingerID finger, double px, double py,
                   Uint32 at) {
  double sx = 0, sy = 0;
  pixelToStage(fit_, px, py, sx, sy);
  if (phase == runtime::PointerPhase::Up) noteInput(at);  // as for the mouse: from the release
  if (!rt_->touch(phase, finger, sx, sy)) return;
  updateTextInput();
}

void Player::noteInput(Uint32 at) {
  // From when SDL queued the event, which may have waited while a frame was
  // drawn (to the millisecond: SDL's timestamps are whole milliseconds).
  const Uint32 waitedMs = std::min<Uint32>(static_cast<Uint32>(SDL_GetTicks64()) - at, 1000);
  const std::uint64_t waited = waitedMs * SDL_GetPerformanceFrequency() / 1000;
  sound_->noteInput(SDL_GetPerformanceCounter() - waited);
  inputAtMs_ = wallMs();
}

void Player::updateTextInput() {
  bool want = rt_->focusedField() != nullptr;
  if (want == textInputOn_) return;
  textInputOn_ = want;
  if (want)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

void Player::key(const SDL_KeyboardEvent& k) {
  KeyAction action = keyAction(k.keysym.sym);
  if (action == KeyAction::None) return;
  if ((action == KeyAction::NextPage || action == KeyAction::PrevPage) && options_.stats)
    turnKeyAtMs_ = wallMs();
  if (action == KeyAction::FullScreen) {
    if (k.repeat) return;
    bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (!full) SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    // An X server without a window manager gives the window its old size
    // back without SDL noticing, which would keep the full-screen fit (the
    // stage zoomed and cropped): set the size again, so that SDL's size, and
    // with it the stage's fit, is the window's.
    if (full && windowedW_ > 0 && windowedH_ > 0)
      SDL_SetWindowSize(window_, windowedW_, windowedH_);
    needRedraw_ = true;
    return;
  }
  if (rt_->focusedField()) {
    // While a field takes typing, keys edit it; Return submits it and
    // Escape cancels it (the field's owner decides what that does).
    if (action == KeyAction::DeleteChar) rt_->deleteChar();
    if (action == KeyAction::Submit && !k.repeat) rt_->submit();
    if (action == KeyAction::Back && !k.repeat) rt_->cancel();
    updateTextInput();
    return;
  }
  if (action == KeyAction::DeleteChar || action == KeyAction::Submit || k.repeat) return;
  if (k.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return;
  // A key tap would cut through a press in progress.
  if (mouseDown_ || rt_->touchesDown() > 0) return;
  noteInput(k.timestamp);
  // Back closes what is open over the book before it leaves the page.
  if (action == KeyAction::Back && app::closeDialog(*rt_)) return;
  tapByKey(*rt_, buttonOf(action));
}

void Player::handle(const SDL_Event& e) {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  // Mouse positions are in screen points; the stage is fitted in pixels.
  double kx = ww > 0 && pixelW_ > 0 ? static_cast<double>(pixelW_) / ww : 1;
  double ky = wh > 0 && pixelH_ > 0 ? static_cast<double>(pixelH_) / wh : 1;
  switch (e.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      // Every change of size or mode is drawn anew, with the fit of the new size.
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_RESIZED ||
          e.window.event == SDL_WINDOWEVENT_MAXIMIZED ||
          e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) {
        needRedraw_ = true;
        presentAll_ = true;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = nullptr;
      needRedraw_ = true;
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      if (mouseDown_ || rt_->touchesDown() > 0) break;
      mouseDown_ = true;
      SDL_CaptureMouse(SDL_TRUE);
      pointer(runtime::PointerPhase::Down, e.button.x * kx, e.button.y * ky, e.button.timestamp);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
      pointer(runtime::PointerPhase::Move, e.motion.x * kx, e.motion.y * ky, e.motion.timestamp);
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      if (!mouseDown_) break;
      mouseDown_ = false;
      SDL_CaptureMouse(SDL_FALSE);
      pointer(runtime::PointerPhase::Up, e.button.x * kx, e.button.y * ky, e.button.timestamp);
      break;
    case SDL_FINGERDOWN:
      // The runtime keeps to the fingers its touch mode allows.
      if (mouseDown_) break;
      touch(runtime::PointerPhase::Down, e.tfinger.fingerId, e.tfinger.x * pixelW_,
            e.tfinger.y * pixelH_, e.tfinger.timestamp);
      break;
    case SDL_FINGERMOTION:
      touch(runtime::PointerPhase::Move, e.tfinger.fingerId, e.tfinger.x * pixelW_,
            e.tfinger.y * pixelH_, e.tfinger.timestamp);
      break;
    case SDL_FINGERUP:
      touch(runtime::PointerPhase::Up, e.tfinger.fingerId, e.tfinger.x * pixelW_,
            e.tfinger.y * pixelH_, e.tfinger.timestamp);
      break;
    case SDL_KEYDOWN:
      key(e.key);
      break;
    case SDL_TEXTINPUT:
      rt_->typeText(e.text.text);
      break;
    default:
      break;
  }
}

void Player::pushClick(double sx, double sy) {
  // Stage units to window points, then down and up as the mouse would send them.
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  double kx = pixelW_ > 0 ? static_cast<double>(ww) / pixelW_ : 1;
  double ky = pixelH_ > 0 ? static_cast<double>(wh) / pixelH_ : 1;
  int x = static_cast<int>(std::lround((fit_.offsetX + sx * fit_.scale) * kx));
  int y = static_cast<int>(std::lround((fit_.offsetY + sy * fit_.scale) * ky));
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = SDL_GetWindowID(window_);
    e.button.which = 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
}

void Player::pushKey(SDL_Keycode key, SDL_Scancode scancode) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = SDL_GetWindowID(window_);
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = key;
  e.key.keysym.scancode = scancode;
  SDL_PushEvent(&e);
}

void Player::printSteps() const {
  // Each step's own spread, then where the time of the slowest frames (those
  // at or over the 95th percentile) went, on average. How late a frame began
  // after the moment the loop slept until is not part of its time.
  if (frameSteps_.empty()) return;
  const std::pair<const char*, double FrameSteps::*> steps[] = {
      {"late", &FrameSteps::late},      {"input", &FrameSteps::input},
      {"tasks", &FrameSteps::tasks},    {"script", &FrameSteps::script},
      {"list", &FrameSteps::list},      {"render", &FrameSteps::render},
      {"present", &FrameSteps::present}};
  for (const auto& [name, field] : steps) {
    std::vector<double> v;
    for (const auto& f : frameSteps_) v.push_back(f.*field);
    std::printf("step_%s_ms p50 %.2f p95 %.2f max %.2f\n", name, percentile(v, 0.5),
                percentile(v, 0.95), percentile(v, 1.0));
  }
  const double p95 = percentile(frameMs_, 0.95);
  FrameSteps sum;
  int n = 0;
  for (const auto& f : frameSteps_) {
    if (f.total < p95) continue;
    ++n;
    sum.total += f.total;
    sum.pixels += f.pixels;
    for (const auto& [name, field] : steps) sum.*field += f.*field;
  }
  std::printf("slowest_frames %d mean_ms %.2f:", n, sum.total / n);
  for (const auto& [name, field] : steps) std::printf(" %s %.2f", name, sum.*field / n);
  std::printf(" shown_mpx %.2f\n", sum.pixels / n / 1e6);
  // The frames of page turns alone: from a page key to the frames just after it.
  std::vector<double> turns;
  for (const auto& f : frameSteps_)
    if (f.turn) turns.push_back(f.total);
  if (!turns.empty())
    std::printf("turn_frame_ms p50 %.2f p95 %.2f max %.2f (%zu)\n", percentile(turns, 0.5),
                percentile(turns, 0.95), percentile(turns, 1.0), turns.size());
}

void Player::printStats() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("startup_to_first_frame_ms %.1f\n", firstFrameMs_);
  // The steady clock's reading when the first frame was shown (CLOCK_MONOTONIC
  // on Linux), so that a caller timing the whole process from its own start
  // can tell when the first picture reached the screen.
  std::printf("first_frame_at_steady_ms %.3f\n",
              std::chrono::duration<double, std::milli>(firstFrameAt_.time_since_epoch()).count());
  std::printf("frames %zu\n", frameMs_.size());
  std::printf("frame_ms p50 %.2f p95 %.2f max %.2f\n", percentile(frameMs_, 0.5),
              percentile(frameMs_, 0.95), percentile(frameMs_, 1.0));
  std::printf("draw_ms p50 %.2f p95 %.2f max %.2f\n", percentile(drawMs_, 0.5),
              percentile(drawMs_, 0.95), percentile(drawMs_, 1.0));
  printSteps();
  if (latencyMs_.empty())
    std::printf("tap_to_sound_ms none (%s)\n",
                sound_->isOpen() ? "no sound was started by input" : "no sound output");
  else
    std::printf("tap_to_sound_ms p50 %.2f max %.2f (%zu)\n", percentile(latencyMs_, 0.5),
                percentile(latencyMs_, 1.0), latencyMs_.size());
  std::printf("wakeups %llu in %.0f ms\n", static_cast<unsigned long long>(wakeups_), wallMs());
  std::printf("peak_rss_kb %ld\n", usage.ru_maxrss);
  std::fflush(stdout);
}

}  // namespace vostrel::player
