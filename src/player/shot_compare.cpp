// vostrel-shot-compare SHOT REFERENCE: checks a screenshot of the player's
// window against the headless renderer's picture of the same state (one
// pixel per stage unit). The reference is scaled into the shot's letterbox;
// the shot passes when its bars carry on the stage's edges (each bar pixel
// the colour of the stage pixel nearest to it), its stage is not blank and the
// two pictures agree within a tolerance that allows for text and artwork
// drawn at another resolution.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "vostrel/cairo/cairo_renderer.h"
#include "vostrel/png/png.h"

namespace {

int channel(std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

int maxDiff(std::uint32_t a, std::uint32_t b) {
  int d = 0;
  for (int s : {0, 8, 16}) d = std::max(d, std::abs(channel(a, s) - channel(b, s)));
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vostrel-shot-compare SHOT.png REFERENCE.png\n");
    return 2;
  }
  using vostrel::runtime::Bitmap;
  Bitmap shot, ref;
  std::string why;
  if (!vostrel::png::readPng(argv[1], shot, &why) || !vostrel::png::readPng(argv[2], ref, &why)) {
    std::fprintf(stderr, "shot-compare: %s\n", why.c_str());
    return 2;
  }
  auto fit = vostrel::render::fitStage(ref.width, ref.height, shot.width, shot.height);
  int x0 = static_cast<int>(std::lround(fit.offsetX));
  int y0 = static_cast<int>(std::lround(fit.offsetY));
  int x1 = static_cast<int>(std::lround(fit.offsetX + ref.width * fit.scale));
  int y1 = static_cast<int>(std::lround(fit.offsetY + ref.height * fit.scale));

  // The reference drawn where the stage lands in the shot.
  cairo_surface_t* src = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(ref.pixels.data()), CAIRO_FORMAT_ARGB32, ref.width,
      ref.height, ref.width * 4);
  cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, shot.width, shot.height);
  cairo_t* cr = cairo_create(dst);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_translate(cr, fit.offsetX, fit.offsetY);
  cairo_scale(cr, fit.scale, fit.scale);
  cairo_set_source_surface(cr, src, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(dst);
  const unsigned char* scaled = cairo_image_surface_get_data(dst);
  int stride = cairo_image_surface_get_stride(dst);

  long bars = 0, barsOff = 0, inside = 0, far = 0;
  double sum = 0;
  std::set<std::uint32_t> colours;
  for (int y = 0; y < shot.height; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(scaled + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < shot.width; ++x) {
      std::uint32_t s = shot.pixels[static_cast<size_t>(y) * shot.width + x];
      bool inStage = x >= x0 && x < x1 && y >= y0 && y < y1;
      if (!inStage) {
        // The stage's pixel nearest to this one, a pixel in from its edge.
        const int nx = std::clamp(x, x0 + 1, x1 - 2), ny = std::clamp(y, y0 + 1, y1 - 2);
        const auto* edge = reinterpret_cast<const std::uint32_t*>(
            scaled + static_cast<std::ptrdiff_t>(ny) * stride);
        ++bars;
        barsOff += maxDiff(s, edge[nx]) > 64;
        continue;
      }
      // Stay off the stage's edge pixels, which blend with the bars.
      if (x == x0 || y == y0 || x == x1 - 1 || y == y1 - 1) continue;
      ++inside;
      int d = maxDiff(s, row[x]);
      sum += d;
      far += d > 64;
      if (colours.size() < 64) colours.insert(s & 0xFFFFFF);
    }
  }
  cairo_surface_destroy(dst);
  cairo_surface_destroy(src);

  double mean = inside ? sum / inside : 255;
  double farShare = inside ? static_cast<double>(far) / inside : 1;
  double offShare = bars ? static_cast<double>(barsOff) / bars : 0;
  std::printf(
      "shot %dx%d, stage at %d,%d-%d,%d; mean difference %.2f, far %.2f%%, "
      "colours %zu, bar pixels off the edge %.2f%%\n",
      shot.width, shot.height, x0, y0, x1, y1, mean, farShare * 100, colours.size(),
      offShare * 100);
  bool ok = true;
  if (colours.size() < 8) ok = false, std::printf("FAIL: the stage is blank\n");
  if (offShare > 0.04)
    ok = false, std::printf("FAIL: the letterbox bars do not carry on the stage's edges\n");
  if (mean > 10 || farShare > 0.04)
    ok = false, std::printf("FAIL: the shot differs from the reference\n");
  return ok ? 0 : 1;
}
