// The app on its real book: start-up to the first drawn frame, ten minutes
// of a looping recitation, and full frames of the scrolling first page.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "vostrel/app/app.h"
#include "vostrel/cairo/cairo_renderer.h"
#include "vostrel/fakes/fakes.h"

using namespace vostrel;

namespace {

struct App {
  std::unique_ptr<runtime::Runtime> rt;
  std::unique_ptr<fakes::FakePlatform> platform;
  std::unique_ptr<render::CairoRenderer> renderer;

  bool start() {
    auto loaded = format::loadLibraryDir(VOSTREL_CONTENT_DIR);
    if (!loaded.ok()) return false;
    rt = std::make_unique<runtime::Runtime>(loaded.library);
    platform = std::make_unique<fakes::FakePlatform>(&rt->log(), VOSTREL_CONTENT_DIR);
    renderer = std::make_unique<render::CairoRenderer>(VOSTREL_CONTENT_DIR);
    rt->setServices(platform->services());
    rt->setRenderer(renderer.get());
    app::registerClasses(*rt);
    return app::startApp(*rt) != nullptr;
  }
  void tap(const std::string& path) {
    auto* o = runtime::findPath(rt->root(), path);
    if (!o) return;
    double x, y;
    o->stageCentre(x, y);
    rt->pointerDown(x, y);
    rt->pointerUp(x, y);
  }
  void toFirstPage() {
    rt->advance(100);
    tap("btnPlay");
    rt->advance(1200);
    tap("mcCon.clip.mcChaptersBtn.btn1");
    rt->advance(200);
  }
};

void BM_StartToFirstFrame(benchmark::State& state) {
  runtime::Bitmap frame;
  for (auto _ : state) {
    App app;
    if (!app.start()) {
      state.SkipWithError("the book did not load");
      return;
    }
    app.rt->advance(20);
    app.renderer->render(app.rt->drawList(), 750, 1334, frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_LoopingRecitationTenMinutes(benchmark::State& state) {
  App app;
  if (!app.start()) {
    state.SkipWithError("the book did not load");
    return;
  }
  app.toFirstPage();
  app.tap("mcCon.clip.pad.mcBtnCon.btn2");
  for (auto _ : state) {
    app.rt->advance(10 * 60 * 1000);
    app.rt->log().clear();
  }
}
BENCHMARK(BM_LoopingRecitationTenMinutes)->Unit(benchmark::kMillisecond);

void BM_FirstPageFrameWhileScrolling(benchmark::State& state) {
  App app;
  if (!app.start()) {
    state.SkipWithError("the book did not load");
    return;
  }
  app.toFirstPage();
  auto* content = runtime::findPath(app.rt->root(), "mcCon.clip");
  runtime::Bitmap frame;
  double y = 0;
  for (auto _ : state) {
    y -= 3;
    if (y < -1200) y = 0;
    content->setY(y);
    app.renderer->render(app.rt->drawList(), 750, 1334, frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
}
BENCHMARK(BM_FirstPageFrameWhileScrolling)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
  return 0;
}
