// The desktop player: one SDL window showing the stage, the wall clock
// driving the runtime, mouse, touch and keys as input, SDL2_mixer as sound.
#pragma once

#include <SDL.h>
#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "input.h"
#include "options.h"
#include "self_test.h"
#include "vostrel/cairo/cairo_renderer.h"
#include "vostrel/runtime/runtime.h"
#include "vostrel/sdl/desktop_services.h"
#include "vostrel/sdl/sdl_sound.h"
#include "vostrel/sdl/steady_clock.h"

namespace vostrel::player {

// Opening size of the window in screen points: 450 x 800, made smaller in
// proportion when the usable screen area is smaller.
void defaultWindowSize(int usableW, int usableH, int& w, int& h);

class Player {
 public:
  using Clock = std::chrono::steady_clock;
  Player(Options options, std::filesystem::path executable, Clock::time_point launched);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Opens the window and runs until it closes. Returns the exit status.
  int run();

 private:
  bool init();
  bool loadApp();
  void handle(const SDL_Event& e);
  // Output pixels; `at` is the event's SDL timestamp.
  void pointer(runtime::PointerPhase phase, double px, double py, Uint32 at);
  void touch(runtime::PointerPhase phase, SDL_FingerID finger, double px, double py, Uint32 at);
  void noteInput(Uint32 at);  // arms the tap-to-sound probe for an input event queued at `at`
  void key(const SDL_KeyboardEvent& k);
  void updateTextInput();
  bool draw(bool shoot);
  bool drawIntoWindow(bool shoot);
  void frameShown();  // a frame went to the screen
  void reportLogs();
  void pushClick(double sx, double sy);
  void pushKey(SDL_Keycode key, SDL_Scancode scancode);
  double wallMs() const;
  void printStats();
  void printSteps() const;

  Options options_;
  std::filesystem::path executable_;
  Clock::time_point launched_;
  SteadyClock clock_;  // the runtime's time: wall time since the loop began
  std::filesystem::path libraryDir_;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdlRenderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  // Drawing straight into the window's own surface, which shows only the
  // rectangles given to it, instead of a texture shown whole every frame.
  bool windowSurface_ = false;
  bool presentAll_ = true;  // the window shows what was drawn only once it is given it all
  const void* surfacePixels_ = nullptr;  // the window surface's pixels surface_ draws into
  cairo_surface_t* surface_ = nullptr;
  int pixelW_ = 0, pixelH_ = 0;
  int windowedW_ = 0, windowedH_ = 0;  // the window's size before full screen
  render::StageFit fit_;
  bool sdlUp_ = false;

  std::shared_ptr<const format::Library> library_;
  std::unique_ptr<render::CairoRenderer> renderer_;
  std::unique_ptr<SdlSound> sound_;
  std::unique_ptr<DesktopPlatform> platform_;
  // Last, so that it goes first: tearing down the tree stops voices through
  // the sound backend and may still reach the services.
  std::unique_ptr<runtime::Runtime> rt_;

  bool textInputOn_ = false;
  bool mouseDown_ = false;
  std::uint64_t drawnRevision_ = 0;
  bool needRedraw_ = true;
  bool quit_ = false;
  int exitStatus_ = 0;
  size_t faultsShown_ = 0;
  size_t renderErrorsShown_ = 0;

  std::unique_ptr<SelfTest> selfTest_;  // with --test-shot

  // Timings.
  double firstFrameMs_ = -1;
  Clock::time_point firstFrameAt_{};
  std::vector<double> drawMs_;   // stage listed and drawn (the texture's upload too)
  std::vector<double> frameMs_;  // advance + draw + present of frames that changed
  // Where a drawn frame's time went: the input handled for it, the
  // platform's tasks, the runtime catching up with the clock, the draw list,
  // drawing it, and sending it to the screen (with how many pixels were
  // sent); how late the loop woke for it; and whether it shows a page turn
  // (drawn within kTurnFramesMs of a page key).
  struct FrameSteps {
    double late = 0, input = 0, tasks = 0, script = 0, list = 0, render = 0, present = 0, total = 0,
           pixels = 0;
    bool turn = false;
  };
  static constexpr double kTurnFramesMs = 100;
  std::optional<double> turnKeyAtMs_;
  FrameSteps lastDraw_;
  std::vector<FrameSteps> frameSteps_;
  std::vector<double> latencyMs_;  // input event to the first mixed buffer of its sound
  std::uint64_t wakeups_ = 0;
  bool preloading_ = true;  // sounds may still wait to be decoded ahead
  bool preparing_ = false;  // the nearby pages' pictures are still being made ahead
  // Items of the nearby pages prepared in one idle moment (about a
  // millisecond's work where the layouts and pictures are new).
  static constexpr size_t kPrepareItemsAtOnce = 12;
  std::uint64_t plannedRevision_ = ~std::uint64_t{0};  // stage revision the plan was made for
  runtime::DrawList plannedPages_;  // the nearby pages being prepared, and for which pixels
  int plannedW_ = -1, plannedH_ = -1;
  std::optional<double> inputAtMs_;  // wall time the probe's input was handled
};

}  // namespace vostrel::player
