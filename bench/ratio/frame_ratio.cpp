// Frame times measured against each other in one run, so that a loaded
// machine slows both sides alike: a frame while the book fades against an
// opaque frame of the same page, and a frame that redraws only what changed
// (the ring pulsing over a tile) against the whole frame. Prints the
// figures and fails only when a ratio is far past its goal; no time of its
// own is checked.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vostrel/app/app.h"
#include "vostrel/cairo/cairo_renderer.h"
#include "vostrel/fakes/fakes.h"

using namespace vostrel;

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

template <typename F>
double timeMs(F&& f) {
  const auto t = Clock::now();
  f();
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct App {
  std::unique_ptr<runtime::Runtime> rt;
  std::unique_ptr<fakes::FakePlatform> platform;
  std::unique_ptr<render::CairoRenderer> renderer;

  bool start(const std::string& dir) {
    auto loaded = format::loadLibraryDir(dir);
    if (!loaded.ok()) return false;
    rt = std::make_unique<runtime::Runtime>(loaded.library);
    platform = std::make_unique<fakes::FakePlatform>(&rt->log(), dir);
    renderer = std::make_unique<render::CairoRenderer>(dir);
    rt->attach({.renderer = renderer.get(), .services = &platform->services()});
    app::registerClasses(*rt);
    if (!app::startApp(*rt)) return false;
    rt->advance(100);
    return tap("btnPlay") && (rt->advance(1200), true);
  }
  bool tap(const std::string& path) {
    auto* o = runtime::findPath(rt->root(), path);
    if (!o) return false;
    double x, y;
    o->stageCentre(x, y);
    rt->pointerDown(x, y);
    rt->pointerUp(x, y);
    return true;
  }
  runtime::MovieClip* book() { return rt->root()->clip("mcCon"); }
};

struct Ratio {
  const char* what;
  double ms, againstMs, goal, failAbove;
  double ratio() const { return againstMs > 0 ? ms / againstMs : 0; }
};

}  // namespace

int main(int argc, char** argv) {
  std::string dir = VOSTREL_CONTENT_DIR;
  int rounds = 100;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--assets") == 0) dir = argv[++i];
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(5, std::atoi(argv[++i]));
  }
  constexpr int kW = 750, kH = 1334;
  App app;
  if (!app.start(dir)) {
    std::fprintf(stderr, "frame-ratio: the book in %s did not start\n", dir.c_str());
    return 2;
  }

  // Page 23 opaque and fading, each with a renderer of its own (as a fade
  // keeps drawing at changing opacity), turn about.
  app.book()->gotoAndStop(23);
  app.rt->advance(1500);
  render::CairoRenderer fading(dir);
  runtime::Bitmap frame;
  std::vector<double> opaqueMs, fadeMs;
  for (int i = -3; i < rounds; ++i) {
    app.book()->setAlpha(1);
    const double o = timeMs([&] { app.renderer->render(app.rt->drawList(), kW, kH, frame); });
    app.book()->setAlpha(0.4 + 0.2 * (i % 10) / 10);
    const double f = timeMs([&] { fading.render(app.rt->drawList(), kW, kH, frame); });
    if (i >= 0) {
      opaqueMs.push_back(o);
      fadeMs.push_back(f);
    }
  }
  app.book()->setAlpha(1);

  // The first page with the ring pulsing over a tile: each frame drawn as
  // what changed and, from the same list, whole.
  app.book()->gotoAndStop(1);
  app.rt->advance(500);
  for (const char* path : {"mcCon.clip.mcChaptersBtn.btn1", "mcCon.clip.pad.mcBtnCon.btn2"}) {
    app.rt->advance(500);
    if (!app.tap(path)) {
      std::fprintf(stderr, "frame-ratio: no %s to tap\n", path);
      return 2;
    }
  }
  render::CairoRenderer kept(dir);
  runtime::Bitmap keptFrame;
  std::vector<double> damagedMs, wholeMs;
  double damagedShare = 0;
  for (int i = -3; i < rounds; ++i) {
    app.rt->advance(33);
    const runtime::DrawList list = app.rt->drawList();
    render::PixelBox damage;
    const double d = timeMs([&] { kept.renderFrame(list, kW, kH, keptFrame, damage); });
    const double w = timeMs([&] { app.renderer->render(list, kW, kH, frame); });
    if (i >= 0 && !damage.empty()) {
      damagedMs.push_back(d);
      wholeMs.push_back(w);
      damagedShare += static_cast<double>(damage.w) * damage.h / (kW * kH);
    }
  }
  if (damagedMs.empty()) {
    std::fprintf(stderr, "frame-ratio: the ring drew no frames\n");
    return 2;
  }

  const Ratio ratios[] = {
      {"fade frame (page 23, opacity 0.4 to 0.6) against its opaque frame", median(fadeMs),
       median(opaqueMs), 1.5, 3},
      {"frame of what changed (the ring pulsing) against the whole frame", median(damagedMs),
       median(wholeMs), 0.5, 1.5},
  };
  int failed = 0;
  std::printf("frame-ratio: %d rounds at %d x %d, medians\n", rounds, kW, kH);
  for (const Ratio& r : ratios) {
    const bool bad = r.ratio() > r.failAbove;
    failed += bad;
    std::printf("  %s: %.3f ms against %.3f ms = %.2fx (goal %.1fx, fails above %.1fx)%s\n", r.what,
                r.ms, r.againstMs, r.ratio(), r.goal, r.failAbove, bad ? "  FAILED" : "");
  }
  std::printf("  the ring's frames redrew %.1f%% of the picture on average\n",
              100 * damagedShare / static_cast<double>(damagedMs.size()));
  return failed > 0 ? 1 : 0;
}
