// The app on its real book: start-up (the library, fonts, the first frame
// and its PNG), the library read when it is twice as large, ten minutes of a
// looping recitation, and full frames of book pages: steady, scrolling and
// while the book fades.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "vostrel/app/app.h"
#include "vostrel/cairo/cairo_renderer.h"
#include "vostrel/fakes/fakes.h"
#include "vostrel/png/png.h"

using namespace vostrel;

namespace {

namespace fs = std::filesystem;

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
    rt->attach({.renderer = renderer.get(), .services = &platform->services()});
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
  runtime::MovieClip* book() { return rt->root()->clip("mcCon"); }
  // The reader on book page `page` (frame of the book), settled.
  void toPage(int page) {
    rt->advance(100);
    tap("btnPlay");
    rt->advance(1200);
    book()->gotoAndStop(page);
    rt->advance(1500);
  }
};

// The page of the book that draws the most items on the stage (items whose
// origin lies on it; a long page's rows below the fold do not count).
int densestPage() {
  static const int page = [] {
    App app;
    if (!app.start()) return 1;
    app.toPage(1);
    const int pages = app.book()->totalFrames();
    int best = 1;
    size_t most = 0;
    for (int p = 1; p <= pages; ++p) {
      app.book()->gotoAndStop(p);
      app.rt->advance(100);
      const runtime::DrawList list = app.rt->drawList();
      const size_t n = std::count_if(list.items.begin(), list.items.end(), [&](const auto& it) {
        return it.m.tx >= 0 && it.m.ty >= 0 && it.m.tx < list.stageWidth &&
               it.m.ty < list.stageHeight;
      });
      if (n > most) {
        most = n;
        best = p;
      }
    }
    return best;
  }();
  return page;
}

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

// A copy of the library folder whose symbols are all given twice: the book
// under its own names and again under "copy_" names that refer to each other.
std::string doubledDir;  // made on first use, removed at exit

std::string doubledLibrary() {
  static const std::string dir = []() -> std::string {
    const fs::path out =
        fs::temp_directory_path() / ("vostrel-bench-doubled-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(out, ec);
    fs::copy(VOSTREL_CONTENT_DIR, out, fs::copy_options::recursive, ec);
    if (ec) return {};
    for (const auto& e : fs::directory_iterator(out)) {
      if (e.path().extension() != ".json") continue;
      std::ifstream in(e.path(), std::ios::binary);
      nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
      if (doc.is_discarded() || !doc.contains("symbols")) continue;
      nlohmann::json copy = nlohmann::json::object();
      for (auto& [name, sym] : doc["symbols"].items()) {
        nlohmann::json s = sym;
        if (s.contains("children"))
          for (auto& c : s["children"]) c["symbol"] = "copy_" + c["symbol"].get<std::string>();
        if (s.contains("voices"))
          for (auto& v : s["voices"]) v["sound"] = "copy_" + v["sound"].get<std::string>();
        copy["copy_" + name] = std::move(s);
      }
      nlohmann::json second = {{"symbols", std::move(copy)}};
      std::ofstream(out / ("zz_copy_" + e.path().filename().string())) << second.dump();
    }
    // As the build does for the book: check it once and index it.
    std::string why;
    if (!format::writeLibraryIndex(out.string(), &why)) std::fprintf(stderr, "%s\n", why.c_str());
    doubledDir = out.string();
    return doubledDir;
  }();
  return dir;
}

void BM_LoadLibrary(benchmark::State& state) {
  const std::string dir = state.range(0) == 2 ? doubledLibrary() : VOSTREL_CONTENT_DIR;
  std::shared_ptr<const format::Library> last;
  for (auto _ : state) {
    auto loaded = format::loadLibraryDir(dir);
    if (!loaded.ok()) {
      state.SkipWithError(loaded.errors.empty() ? "no library" : loaded.errors[0].str().c_str());
      return;
    }
    last = std::move(loaded.library);
    benchmark::DoNotOptimize(last.get());
  }
  const size_t symbols = last ? last->names().size() : 0;
  state.counters["symbols"] = static_cast<double>(symbols);
  state.counters["indexed"] = std::filesystem::exists(dir + "/" + format::kLibraryIndexFile);
}
BENCHMARK(BM_LoadLibrary)->ArgName("times")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The title screen as the driver's `shot` draws it, half a second in; false
// (the benchmark skipped) when the book does not load.
bool titleFrame(benchmark::State& state, runtime::Bitmap& frame) {
  App app;
  if (!app.start()) {
    state.SkipWithError("the book did not load");
    return false;
  }
  app.rt->advance(500);
  app.renderer->render(app.rt->drawList(), 750, 1334, frame);
  return true;
}

// The size of the PNG written, as a counter, and the file removed.
void countPngBytes(benchmark::State& state, const std::string& file) {
  std::error_code ec;
  state.counters["bytes"] = static_cast<double>(fs::file_size(file, ec));
  fs::remove(file, ec);
}

// The title screen's PNG, as the driver's `shot` writes it.
void BM_TitlePngEncode(benchmark::State& state) {
  runtime::Bitmap frame;
  if (!titleFrame(state, frame)) return;
  const std::string file = (fs::temp_directory_path() / "vostrel-bench-title.png").string();
  for (auto _ : state) {
    std::string why;
    if (!png::writePng(frame, file, &why)) {
      state.SkipWithError(why.c_str());
      return;
    }
  }
  countPngBytes(state, file);
}
BENCHMARK(BM_TitlePngEncode)->Unit(benchmark::kMillisecond);

// The same PNG from a picture handed over whole, as the driver's `shot`
// hands over the one it drew: the rows packed where its pixels lay. The
// copy handed over is made warm, outside the timing.
void BM_TitlePngEncodeHandedOver(benchmark::State& state) {
  runtime::Bitmap frame;
  if (!titleFrame(state, frame)) return;
  const std::string file = (fs::temp_directory_path() / "vostrel-bench-title-moved.png").string();
  runtime::Bitmap copy;
  for (auto _ : state) {
    state.PauseTiming();
    copy = frame;
    state.ResumeTiming();
    std::string why;
    if (!png::writePng(std::move(copy), file, &why)) {
      state.SkipWithError(why.c_str());
      return;
    }
  }
  countPngBytes(state, file);
}
BENCHMARK(BM_TitlePngEncodeHandedOver)->Unit(benchmark::kMillisecond);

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

// The first page scrolled 2.5 units a frame, back and forth, drawn as the
// player draws its frames (what changed since the last one); range(0) 1
// copies the moving page from its kept picture, 0 draws it again; range(1)
// and range(2) are the frame's size.
void BM_FirstPageScrollFrames(benchmark::State& state) {
  const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
  App app;
  if (!app.start()) {
    state.SkipWithError("the book did not load");
    return;
  }
  app.toFirstPage();
  app.renderer->setMotionLayers(state.range(0) == 1);
  auto* content = runtime::findPath(app.rt->root(), "mcCon.clip");
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  render::PixelBox damage;
  app.renderer->renderFrame(app.rt->drawList(), target, damage);
  int step = 0;
  double drawn = 0;
  for (auto _ : state) {
    const int phase = step++ % 320;
    content->setY(-2.5 * (phase < 160 ? phase : 320 - phase));
    app.renderer->renderFrame(app.rt->drawList(), target, damage);
    drawn += static_cast<double>(damage.w) * damage.h / (static_cast<double>(w) * h);
  }
  cairo_surface_destroy(target);
  state.counters["drawn%"] = 100 * drawn / static_cast<double>(step);
  state.counters["layered"] = app.renderer->showedMotionLayer();
}
BENCHMARK(BM_FirstPageScrollFrames)
    ->ArgNames({"layer", "w", "h"})
    ->Args({0, 750, 1334})
    ->Args({1, 750, 1334})
    ->Args({0, 1080, 1920})
    ->Args({1, 1080, 1920})
    ->Unit(benchmark::kMillisecond);

// A full frame (draw list and drawing) of book page `page` with the book at
// opacity alpha/100, into a picture of w x h. Page 0 stands for the page
// that draws the most items.
void BM_BookFrame(benchmark::State& state) {
  const int page = state.range(0) > 0 ? static_cast<int>(state.range(0)) : densestPage();
  const double alpha = static_cast<double>(state.range(1)) / 100;
  const int w = static_cast<int>(state.range(2)), h = static_cast<int>(state.range(3));
  App app;
  if (!app.start()) {
    state.SkipWithError("the book did not load");
    return;
  }
  app.toPage(page);
  app.book()->setAlpha(alpha);
  runtime::Bitmap frame;
  app.renderer->render(app.rt->drawList(), w, h, frame);  // warm the caches
  for (auto _ : state) {
    app.renderer->render(app.rt->drawList(), w, h, frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.counters["page"] = page;
}
BENCHMARK(BM_BookFrame)
    ->ArgNames({"page", "alpha", "w", "h"})
    ->Args({23, 100, 750, 1334})
    ->Args({23, 50, 750, 1334})
    ->Args({23, 100, 1080, 1920})
    ->Args({23, 50, 1080, 1920})
    ->Args({1, 50, 1080, 1920})
    ->Args({0, 100, 750, 1334})
    ->Args({0, 100, 1080, 1920})
    ->Unit(benchmark::kMillisecond);

double msSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// Page turns as the player makes them: the next page tapped, then that
// frame and five more of 16.7 ms, each advanced, listed and drawn as what
// changed. range(0) 1 prepares the pages a turn away while idle first, as
// the player does (not timed); range(1) and range(2) are the frame's size.
// Counters: the frames' p50, p95 and max in ms (the turn's own frame is one
// in six).
void BM_BookPageTurnFrames(benchmark::State& state) {
  const bool prepare = state.range(0) == 1;
  const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
  App app;
  if (!app.start()) {
    state.SkipWithError("the book did not load");
    return;
  }
  app.toFirstPage();
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  render::PixelBox damage;
  app.renderer->renderFrame(app.rt->drawList(), target, damage);
  std::vector<double> frames;
  for (auto _ : state) {
    state.PauseTiming();
    if (app.book()->currentFrame() >= app.book()->totalFrames() - 1) {
      app.book()->gotoAndStop(2);
      app.rt->advance(100);
      app.renderer->renderFrame(app.rt->drawList(), target, damage);
    }
    if (prepare) {
      app.renderer->prepare(app::nearbyPages(*app.rt), w, h);
      while (app.renderer->prepareSome(12)) {
      }
    }
    state.ResumeTiming();
    for (int f = 0; f < 6; ++f) {
      const auto t = std::chrono::steady_clock::now();
      if (f == 0) app.tap("btnNext");
      app.rt->advance(1000.0 / 60);
      app.renderer->renderFrame(app.rt->drawList(), target, damage);
      frames.push_back(msSince(t));
    }
  }
  cairo_surface_destroy(target);
  std::sort(frames.begin(), frames.end());
  const auto at = [&](double q) {
    return frames.empty() ? 0.0
                          : frames[static_cast<size_t>(q * static_cast<double>(frames.size() - 1))];
  };
  state.counters["p50_ms"] = at(0.5);
  state.counters["p95_ms"] = at(0.95);
  state.counters["max_ms"] = at(1);
}
BENCHMARK(BM_BookPageTurnFrames)
    ->ArgNames({"prepared", "w", "h"})
    ->Args({0, 750, 1334})
    ->Args({1, 750, 1334})
    ->Args({0, 1080, 1920})
    ->Args({1, 1080, 1920})
    ->Iterations(54)
    ->Unit(benchmark::kMillisecond);

// One cold start as the driver does it, each step timed once: read the
// library, make the renderer (which finds the fonts), start the app and draw
// the title, write the PNG. Fonts are found once per process, so this runs
// first and only once; scripts/bench-player runs it in fresh processes.
int startupSplit() {
  using Clock = std::chrono::steady_clock;
  auto t = Clock::now();
  auto loaded = format::loadLibraryDir(VOSTREL_CONTENT_DIR);
  const double load = msSince(t);
  if (!loaded.ok()) {
    std::fprintf(stderr, "the book did not load\n");
    return 1;
  }
  t = Clock::now();
  render::CairoRenderer renderer(VOSTREL_CONTENT_DIR);
  const double fonts = msSince(t);
  t = Clock::now();
  runtime::Runtime rt(loaded.library);
  fakes::FakePlatform platform(&rt.log(), VOSTREL_CONTENT_DIR);
  rt.attach({.renderer = &renderer, .services = &platform.services()});
  app::registerClasses(rt);
  if (!app::startApp(rt)) return 1;
  rt.advance(500);
  runtime::Bitmap frame;
  renderer.render(rt.drawList(), 750, 1334, frame);
  const double draw = msSince(t);
  t = Clock::now();
  const std::string file = (fs::temp_directory_path() / "vostrel-bench-split.png").string();
  png::writePng(std::move(frame), file, nullptr);
  const double encode = msSince(t);
  std::error_code ec;
  fs::remove(file, ec);
  std::printf("startup_split_ms load %.2f fonts %.2f render %.2f encode %.2f total %.2f\n", load,
              fonts, draw, encode, load + fonts + draw + encode);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--startup-split") == 0) return startupSplit();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  if (!doubledDir.empty()) fs::remove_all(doubledDir, ec);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
  return 0;
}
