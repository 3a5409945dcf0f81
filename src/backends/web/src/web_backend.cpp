#include "vostrel/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "vostrel/format/limits.h"
#include "vostrel/runtime/log.h"
#include "vostrel/runtime/url.h"

// ---------------------------------------------------------------------------
// What the page provides (its host.js sets Module.vostrelPage before start).

// clang-format off
EM_JS(void, vostrel_page_measure, (const double* style, const char* text, int length, double* out), {
  Module.vostrelPage.measure(style, text, length, out);
});
EM_JS(void, vostrel_page_draw, (const double* numbers, int count, const char* bytes, int length,
                                double pixelWidth, double pixelHeight, const double* motion,
                                int motionCount), {
  Module.vostrelPage.draw(numbers, count, bytes, length, pixelWidth, pixelHeight, motion,
                          motionCount);
});
EM_JS(int, vostrel_page_snapshot, (const double* numbers, int count, const char* bytes, int length,
                                   int width, int height, unsigned* pixels), {
  return Module.vostrelPage.snapshot(numbers, count, bytes, length, width, height, pixels);
});
EM_JS(int, vostrel_page_sound_start, (double handle, const char* file, const char* name,
                                      double offsetMs, double durationMs), {
  return Module.vostrelPage.soundStart(handle, UTF8ToString(file), UTF8ToString(name), offsetMs,
                                       durationMs);
});
EM_JS(void, vostrel_page_sound_ahead, (const char* files), {
  Module.vostrelPage.soundAhead(UTF8ToString(files));
});
EM_JS(void, vostrel_page_sound_stop, (double handle), { Module.vostrelPage.soundStop(handle); });
EM_JS(int, vostrel_page_open, (const char* url, const char* window), {
  return Module.vostrelPage.open(UTF8ToString(url), UTF8ToString(window));
});
EM_JS(int, vostrel_page_can_share, (), { return Module.vostrelPage.canShare(); });
EM_JS(int, vostrel_page_share, (const char* text, const char* link, const unsigned* pixels,
                                int width, int height), {
  return Module.vostrelPage.share(UTF8ToString(text), UTF8ToString(link), pixels, width, height);
});
EM_JS(int, vostrel_page_online, (), { return navigator.onLine ? 1 : 0; });
EM_JS(void, vostrel_page_keep_awake, (), { Module.vostrelPage.keepAwake(); });
EM_JS(void, vostrel_page_load_text, (int request, const char* path, double limit), {
  Module.vostrelPage.loadText(request, UTF8ToString(path), limit);
});
EM_JS(void, vostrel_page_load_image, (int request, const char* source), {
  Module.vostrelPage.loadImage(request, UTF8ToString(source));
});
EM_JS(void, vostrel_page_log, (const char* line), { Module.vostrelPage.log(UTF8ToString(line)); });
EM_JS(int, vostrel_page_state_read, (char* out, int capacity, int item), {
  return Module.vostrelPage.stateRead(out, capacity, item);
});
EM_JS(int, vostrel_page_state_write, (const char* text, int item), {
  return Module.vostrelPage.stateWrite(UTF8ToString(text), item);
});
EM_JS(double, vostrel_page_today, (), {
  const now = new Date();
  return Math.floor((now.getTime() - now.getTimezoneOffset() * 60000) / 86400000);
});
// clang-format on

namespace vostrel::web {

using format::Colour;
using runtime::DrawItem;
using runtime::DrawKind;

// ---------------------------------------------------------------------------
// Canvas renderer. The record of one item (read back by the page's draw.js):
//   kind, a, b, c, d, tx, ty, alpha, hasClip, clip x, y, w, h, then
//   Shape:  type, x, y, w, h, radius, fill rgb|-1, fill alpha, stroke rgb|-1, stroke alpha, width
//   Art:    file offset, file length, x, y, w, h
//   Text:   the style (kStyleNumbers, as for measuring), focused (1; 2 with the whole
//           text selected), content offset, length
//   Image:  file offset, file length, x, y, w, h
//   Bitmap: key, width, height, pixels pointer, x, y, w, h
//   BeginGroup, EndGroup: nothing more (a group's opacity and extents are
//   the alpha and the clip)
// A string is an offset and a length in the byte buffer.

namespace {

constexpr int kStyleNumbers = 20;
// Fewer items than this moving together are drawn rather than shown from a
// picture.
constexpr size_t kMinMotionItems = 8;

// face, bold, size, multiline, box x, y, w, h, align, valign, input,
// colour rgb, alpha, mark rgb|-1, alpha, background rgb|-1, alpha, border rgb|-1, alpha, 0
void styleNumbers(const format::TextDef& s, double* out) {
  auto put = [&out](const std::optional<Colour>& c, int at) {
    out[at] = c ? static_cast<double>(c->rgb) : -1;
    out[at + 1] = c ? c->alpha : 0;
  };
  out[0] = static_cast<double>(s.face);
  out[1] = s.bold ? 1 : 0;
  out[2] = s.size;
  out[3] = s.multiline ? 1 : 0;
  out[4] = s.box.x;
  out[5] = s.box.y;
  out[6] = s.box.w;
  out[7] = s.box.h;
  out[8] = static_cast<double>(s.align);
  out[9] = static_cast<double>(s.valign);
  out[10] = s.input ? 1 : 0;
  out[11] = static_cast<double>(s.colour.rgb);
  out[12] = s.colour.alpha;
  put(s.markColour, 13);
  put(s.background, 15);
  put(s.border, 17);
  out[19] = 0;
}

}  // namespace

runtime::TextSize CanvasRenderer::measureText(const format::TextDef& style,
                                              const std::string& text) {
  double numbers[kStyleNumbers];
  styleNumbers(style, numbers);
  double out[2] = {0, 0};
  vostrel_page_measure(numbers, text.data(), static_cast<int>(text.size()), out);
  return {out[0], out[1]};
}

void CanvasRenderer::text(const std::string& s) {
  now_.numbers.push_back(static_cast<double>(now_.bytes.size()));
  now_.numbers.push_back(static_cast<double>(s.size()));
  now_.bytes += s;
}

void CanvasRenderer::colour(const std::optional<Colour>& c) {
  now_.numbers.push_back(c ? static_cast<double>(c->rgb) : -1);
  now_.numbers.push_back(c ? c->alpha : 0);
}

void CanvasRenderer::encode(const runtime::DrawList& list) {
  now_.numbers.clear();
  now_.bytes.clear();
  now_.records.clear();
  now_.numbers.push_back(list.stageWidth);
  now_.numbers.push_back(list.stageHeight);
  now_.numbers.push_back(static_cast<double>(list.background & 0xFFFFFFu));
  for (size_t k = 0; k < list.items.size(); ++k) {
    const DrawItem& item = list.items[k];
    const bool marker = item.kind == DrawKind::BeginGroup || item.kind == DrawKind::EndGroup;
    if (item.alpha <= 0 && !marker) continue;
    const size_t start = now_.numbers.size();
    now_.numbers.insert(now_.numbers.end(),
                        {static_cast<double>(item.kind), item.m.a, item.m.b, item.m.c, item.m.d,
                         item.m.tx, item.m.ty, item.alpha, item.hasClip ? 1.0 : 0.0, item.clip.x,
                         item.clip.y, item.clip.w, item.clip.h});
    bool ok = true;
    switch (item.kind) {
      case DrawKind::Shape: {
        if (!item.shape) {
          ok = false;
          break;
        }
        const auto& s = *item.shape;
        now_.numbers.insert(now_.numbers.end(), {static_cast<double>(s.type), s.box.x, s.box.y,
                                                 s.box.w, s.box.h, s.radius});
        colour(s.fill);
        colour(s.stroke);
        now_.numbers.push_back(s.strokeWidth);
        break;
      }
      case DrawKind::Art:
        if (!item.art) {
          ok = false;
          break;
        }
        text(item.art->file);
        now_.numbers.insert(now_.numbers.end(),
                            {item.art->box.x, item.art->box.y, item.art->box.w, item.art->box.h});
        break;
      case DrawKind::Text: {
        if (!item.text) {
          ok = false;
          break;
        }
        double style[kStyleNumbers];
        styleNumbers(*item.text, style);
        now_.numbers.insert(now_.numbers.end(), style, style + kStyleNumbers);
        now_.numbers.push_back(item.selected ? 2 : item.focused ? 1 : 0);
        text(item.content);
        break;
      }
      case DrawKind::Image:
        if (!item.image) {
          ok = false;
          break;
        }
        text(item.image->file);
        now_.numbers.insert(now_.numbers.end(), {item.image->box.x, item.image->box.y,
                                                 item.image->box.w, item.image->box.h});
        break;
      case DrawKind::BeginGroup:  // its alpha and extents (the clip) are all it has
      case DrawKind::EndGroup:
        break;
      case DrawKind::Bitmap: {
        const auto& b = item.bitmap;
        if (!b || b->width <= 0 || b->height <= 0 ||
            b->pixels.size() < static_cast<size_t>(b->width) * static_cast<size_t>(b->height)) {
          ok = false;
          break;
        }
        // The picture's name keys the page's cache of drawn pictures, and
        // a frame's records compare by it: a new picture has a new name,
        // also when it is made in a freed one's memory.
        now_.numbers.insert(
            now_.numbers.end(),
            {static_cast<double>(bitmapNames_.nameOf(b)), static_cast<double>(b->width),
             static_cast<double>(b->height),
             static_cast<double>(reinterpret_cast<std::uintptr_t>(b->pixels.data())),
             item.bitmapBox.x, item.bitmapBox.y, item.bitmapBox.w, item.bitmapBox.h});
        break;
      }
    }
    if (ok)
      now_.records.push_back({start, now_.numbers.size(), k, false, {}});
    else
      now_.numbers.resize(start);  // an item without its definition draws nothing
  }
}

// The last frame's records and this one's, compared as the page draws
// them: number for number, strings by their text, so that a record that
// draws the same pixels compares the same.
class CanvasRenderer::Frames : public runtime::MotionFrames {
 public:
  Frames(CanvasRenderer& r, const runtime::DrawList& list, const Fit& fit, int width, int height)
      : r_(r), list_(list), fit_(fit), width_(width), height_(height) {}
  size_t count() const override { return r_.now_.records.size(); }
  bool same(size_t i) override { return compare(i, 0, 0, false); }
  double movedX(size_t i) override { return now(i, kTx) - last(i, kTx); }
  double movedY(size_t i) override { return now(i, kTy) - last(i, kTy); }
  bool movedBy(size_t i, double dx, double dy) override {
    const double kind = now(i, 0);
    if (kind == static_cast<double>(DrawKind::BeginGroup) ||
        kind == static_cast<double>(DrawKind::EndGroup))
      return false;
    return compare(i, dx, dy, true);
  }
  bool clip(size_t i, format::Rect& out) override {
    out = {now(i, kClip), now(i, kClip + 1), now(i, kClip + 2), now(i, kClip + 3)};
    return now(i, kClip - 1) == 1;
  }
  runtime::PixelBox box(size_t i) override {
    return r_.boxOf(list_.items[r_.now_.records[i].item], fit_, width_, height_);
  }

 private:
  static constexpr size_t kTx = 5, kTy = 6, kClip = 9, kHead = 13;
  double now(size_t i, size_t at) const { return r_.now_.numbers[r_.now_.records[i].start + at]; }
  double last(size_t i, size_t at) const {
    return r_.last_.numbers[r_.last_.records[i].start + at];
  }
  // Where a record holds a string (an offset and a length), if anywhere.
  static size_t stringAt(double kind) {
    if (kind == static_cast<double>(DrawKind::Art) || kind == static_cast<double>(DrawKind::Image))
      return kHead;
    if (kind == static_cast<double>(DrawKind::Text)) return kHead + kStyleNumbers + 1;
    return 0;
  }
  // Whether item i is the same in both frames, or with `moved`, the same
  // but for its place moved by (dx, dy) and its clip staying or moving along.
  bool compare(size_t i, double dx, double dy, bool moved) const {
    const Record& a = r_.last_.records[i];
    const Record& b = r_.now_.records[i];
    if (a.end - a.start != b.end - b.start) return false;
    const double* x = r_.last_.numbers.data() + a.start;
    const double* y = r_.now_.numbers.data() + b.start;
    if (x[0] != y[0]) return false;
    const size_t text = stringAt(y[0]);
    const auto near = [](double p, double q, double step) {
      return std::abs(q - p - step) <= runtime::kSameStep;
    };
    bool clipMoved = moved && y[kClip - 1] == 1 && x[kClip - 1] == 1 &&
                     near(x[kClip], y[kClip], dx) && near(x[kClip + 1], y[kClip + 1], dy);
    for (size_t k = 0; k < b.end - b.start; ++k) {
      if (moved && (k == kTx || k == kTy)) {
        if (!near(x[k], y[k], k == kTx ? dx : dy)) return false;
      } else if (clipMoved && (k == kClip || k == kClip + 1)) {
        continue;
      } else if (text != 0 && k == text) {
        const std::string_view p(r_.last_.bytes.data() + static_cast<size_t>(x[k]),
                                 static_cast<size_t>(x[k + 1]));
        const std::string_view q(r_.now_.bytes.data() + static_cast<size_t>(y[k]),
                                 static_cast<size_t>(y[k + 1]));
        if (p != q) return false;
        ++k;
      } else if (x[k] != y[k]) {
        return false;
      }
    }
    return true;
  }
  CanvasRenderer& r_;
  const runtime::DrawList& list_;
  Fit fit_;
  int width_, height_;
};

// Where an item may leave ink, in whole pixels of the canvas: its extents
// (a text's laid-out size where it overflows its box) and two pixels more
// on every side for the edges' smoothing.
runtime::PixelBox CanvasRenderer::boxOf(const DrawItem& item, const Fit& fit, int width,
                                        int height) {
  runtime::TextSize size;
  const bool isText = item.kind == DrawKind::Text && item.text != nullptr && !item.content.empty();
  if (isText) {
    double numbers[kStyleNumbers];
    styleNumbers(*item.text, numbers);
    std::string key(reinterpret_cast<const char*>(numbers), sizeof numbers);
    key += item.content;
    auto it = measured_.find(key);
    if (it == measured_.end()) {
      if (measured_.size() > 4096) measured_.clear();
      it = measured_.emplace(std::move(key), measureText(*item.text, item.content)).first;
    }
    size = it->second;
  }
  // A group's pixels are its extents, which its marker carries as its clip.
  const format::Rect r = item.kind == DrawKind::BeginGroup
                             ? item.clip
                             : runtime::stageExtents(item, isText ? &size : nullptr);
  if (r.empty()) return {};
  const double x0 = std::floor(r.x * fit.scale + fit.offsetX) - 2;
  const double y0 = std::floor(r.y * fit.scale + fit.offsetY) - 2;
  const double x1 = std::ceil((r.x + r.w) * fit.scale + fit.offsetX) + 2;
  const double y1 = std::ceil((r.y + r.h) * fit.scale + fit.offsetY) + 2;
  const double lx = std::max(x0, -1.0), ly = std::max(y0, -1.0);
  const double hx = std::min(x1, width + 1.0), hy = std::min(y1, height + 1.0);
  if (hx <= lx || hy <= ly) return {};
  return runtime::intersect(
      runtime::PixelBox{0, 0, width, height},
      runtime::PixelBox{static_cast<int>(lx), static_cast<int>(ly), static_cast<int>(hx - lx),
                        static_cast<int>(hy - ly)});
}

namespace {

// The rows and columns of the stage the letterbox's bars are painted from
// (draw.js, fillLetterbox), with a pixel's smoothing either side; none
// where the stage meets the canvas's edge.
class BarEdges {
 public:
  BarEdges(const Fit& fit, double stageWidth, double stageHeight, int width, int height) {
    const int x0 = static_cast<int>(std::ceil(fit.offsetX));
    const int y0 = static_cast<int>(std::ceil(fit.offsetY));
    const int x1 = static_cast<int>(std::floor(fit.offsetX + stageWidth * fit.scale));
    const int y1 = static_cast<int>(std::floor(fit.offsetY + stageHeight * fit.scale));
    if (y0 > 0) strips_.push_back({0, y0, width, kEdge});
    if (y1 < height) strips_.push_back({0, y1 - kEdge, width, kEdge});
    if (x0 > 0) strips_.push_back({x0, 0, kEdge, height});
    if (x1 < width) strips_.push_back({x1 - kEdge, 0, kEdge, height});
  }
  bool touch(const runtime::PixelBox& box) const {
    return std::any_of(strips_.begin(), strips_.end(), [&](const runtime::PixelBox& strip) {
      return !runtime::intersect(strip, box).empty();
    });
  }

 private:
  static constexpr int kEdge = 3;
  std::vector<runtime::PixelBox> strips_;
};

}  // namespace

// What the page does with its picture of a moving page this frame, in
// motion_: nothing ([0, whether the letterbox's bars stay as they are]), or
//   1, the run's first record's offset in the numbers, the offset past its
//   last, hasClip, clip x, y, w, h (stage units), lag x, y (stage units),
//   shift x, y (whole pixels), the picture's serial, region x, y, w, h
//   (pixels), whether the letterbox's bars stay as they are (1), the count
//   of areas to draw, then for each: x, y, w, h, the count of records that
//   touch it, their offsets.
// A picture the page does not hold under that serial is drawn whole over the
// region instead, with every record of the run.
void CanvasRenderer::planMotion(const runtime::DrawList& list, const Fit& fit, int width,
                                int height, bool fresh) {
  motion_.assign(1, 0);
  std::optional<runtime::MotionRun> run;
  const bool comparable =
      motionLayers_ && lastValid_ && !fresh && lastWidth_ == width && lastHeight_ == height &&
      last_.numbers.size() >= 3 &&
      std::equal(now_.numbers.begin(), now_.numbers.begin() + 3, last_.numbers.begin()) &&
      last_.records.size() == now_.records.size();
  std::optional<Frames> frames;
  if (comparable) {
    frames.emplace(*this, list, fit, width, height);
    run = runtime::findMotionRun(*frames, fit, width, height, kMinMotionItems);
  }
  // The bars beside the stage take its edge rows and columns (draw.js,
  // fillLetterbox), and stay as painted when nothing that changed touches
  // those: a ring pulsing on the page, a run inside its clip. Each item's
  // box is kept while it stays the same, so that where a changed one was
  // is known.
  bool keepBars = comparable;
  const BarEdges edges(fit, list.stageWidth, list.stageHeight, width, height);
  for (size_t i = 0; comparable && i < now_.records.size(); ++i) {
    Record& record = now_.records[i];
    const Record& before = last_.records[i];
    if (frames->same(i)) {
      record.box = before.box;
      record.boxKnown = before.boxKnown;
    } else if (!run || i < run->begin || i >= run->end) {
      record.box = boxOf(list.items[record.item], fit, width, height);
      record.boxKnown = true;
      keepBars =
          keepBars && before.boxKnown && !edges.touch(before.box) && !edges.touch(record.box);
    }
  }
  if (run) keepBars = keepBars && run->hasClip && !edges.touch(run->region);
  if (!run) {
    layer_.shown = false;
    motion_.push_back(keepBars ? 1 : 0);
    return;
  }
  const bool same = layer_.shown && layer_.begin == run->begin && layer_.end == run->end &&
                    layer_.width == width && layer_.height == height &&
                    layer_.fit.scale == fit.scale && layer_.fit.offsetX == fit.offsetX &&
                    layer_.fit.offsetY == fit.offsetY && layer_.background == now_.numbers[2] &&
                    layer_.region.x == run->region.x && layer_.region.y == run->region.y &&
                    layer_.region.w == run->region.w && layer_.region.h == run->region.h;
  runtime::PixelShift shift;
  std::vector<runtime::PixelBox> areas;
  if (!same) {
    layer_.begin = run->begin;
    layer_.end = run->end;
    layer_.region = run->region;
    layer_.fit = fit;
    layer_.width = width;
    layer_.height = height;
    layer_.background = now_.numbers[2];
    layer_.lag = {};
    layer_.serial += 1;
    areas.push_back(run->region);
  } else {
    shift = runtime::followRun(layer_.lag, run->dx, run->dy, fit.scale);
    if (std::abs(shift.x) >= run->region.w || std::abs(shift.y) >= run->region.h) {
      shift = {};
      areas.push_back(run->region);
    } else {
      const runtime::EnteringBands bands = runtime::enteringBands(run->region, shift);
      for (const runtime::PixelBox& band : {bands.rows, bands.columns})
        if (!band.empty()) areas.push_back(band);
    }
  }
  layer_.shown = true;
  const auto& records = now_.records;
  motion_ = {1,
             static_cast<double>(records[run->begin].start),
             static_cast<double>(records[run->end - 1].end),
             run->hasClip ? 1.0 : 0.0,
             run->clip.x,
             run->clip.y,
             run->clip.w,
             run->clip.h,
             layer_.lag.x,
             layer_.lag.y,
             static_cast<double>(shift.x),
             static_cast<double>(shift.y),
             layer_.serial,
             static_cast<double>(run->region.x),
             static_cast<double>(run->region.y),
             static_cast<double>(run->region.w),
             static_cast<double>(run->region.h),
             keepBars ? 1.0 : 0.0,
             static_cast<double>(areas.size())};
  for (const runtime::PixelBox& area : areas) {
    motion_.insert(motion_.end(), {static_cast<double>(area.x), static_cast<double>(area.y),
                                   static_cast<double>(area.w), static_cast<double>(area.h), 0});
    const size_t countAt = motion_.size() - 1;
    const runtime::PixelBox reach{area.x - 1, area.y - 1, area.w + 2, area.h + 2};
    for (size_t i = run->begin; i < run->end; ++i) {
      const Record& record = records[i];
      const DrawItem& item = list.items[record.item];
      // Each record is drawn where it is less the lag, so its box is too.
      DrawItem placed = item;
      placed.m.tx -= layer_.lag.x;
      placed.m.ty -= layer_.lag.y;
      placed.hasClip = false;
      if (runtime::intersect(boxOf(placed, fit, width, height), reach).empty()) continue;
      motion_.push_back(static_cast<double>(record.start));
      motion_[countAt] += 1;
    }
  }
}

void CanvasRenderer::draw(const runtime::DrawList& list, const Fit& fit, int pixelWidth,
                          int pixelHeight, bool fresh) {
  encode(list);
  planMotion(list, fit, pixelWidth, pixelHeight, fresh);
  vostrel_page_draw(now_.numbers.data(), static_cast<int>(now_.numbers.size()), now_.bytes.data(),
                    static_cast<int>(now_.bytes.size()), pixelWidth, pixelHeight, motion_.data(),
                    static_cast<int>(motion_.size()));
  std::swap(now_, last_);
  lastValid_ = true;
  lastWidth_ = pixelWidth;
  lastHeight_ = pixelHeight;
}

std::shared_ptr<const runtime::Bitmap> CanvasRenderer::snapshot(const runtime::DrawList& list,
                                                                int width, int height,
                                                                std::uint32_t background) {
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return nullptr;
  runtime::DrawList onBackground = list;
  onBackground.background = background & 0xFFFFFFu;
  encode(onBackground);
  auto picture = std::make_shared<runtime::Bitmap>();
  picture->width = width;
  picture->height = height;
  picture->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  if (!vostrel_page_snapshot(now_.numbers.data(), static_cast<int>(now_.numbers.size()),
                             now_.bytes.data(), static_cast<int>(now_.bytes.size()), width, height,
                             picture->pixels.data()))
    return nullptr;
  return picture;
}

// ---------------------------------------------------------------------------
// Sound.

runtime::SoundHandle WebSound::start(const std::string& name, const format::SoundDef& def,
                                     double offsetMs) {
  const runtime::SoundHandle h = next_++;
  const double rest = std::max(0.0, def.durationMs - std::max(0.0, offsetMs));
  Voice v{rt_->now() + rest, rest, State::Sounding};
  if (!def.file.empty() && rest > 0) {
    // The page answers whether the recording sounds now, later (its file
    // still loading; settle() follows) or never.
    const int answer = vostrel_page_sound_start(static_cast<double>(h), def.file.c_str(),
                                                name.c_str(), offsetMs, def.durationMs);
    v.state = answer > 0 ? State::Sounding : answer == 0 ? State::Waiting : State::Failed;
  }
  voices_[h] = v;
  return h;
}

void WebSound::settle(runtime::SoundHandle h, bool sounding) {
  auto it = voices_.find(h);
  if (it == voices_.end() || it->second.state != State::Waiting) return;
  it->second.state = sounding ? State::Sounding : State::Failed;
  it->second.endsAt = rt_->now() + it->second.restMs;  // it sounds from now on
}

void WebSound::stop(runtime::SoundHandle h) {
  if (voices_.erase(h)) vostrel_page_sound_stop(static_cast<double>(h));
}

bool WebSound::isPlaying(runtime::SoundHandle h) const {
  auto it = voices_.find(h);
  return it != voices_.end() && it->second.state == State::Sounding &&
         rt_->now() < it->second.endsAt;
}

bool WebSound::waiting(runtime::SoundHandle h) const {
  auto it = voices_.find(h);
  return it != voices_.end() && it->second.state == State::Waiting;
}

bool WebSound::failed(runtime::SoundHandle h) const {
  auto it = voices_.find(h);
  return it != voices_.end() && it->second.state == State::Failed;
}

void WebSound::prepare(const std::vector<std::string>& files) {
  std::string list;
  for (const auto& f : files) list += f + "\n";
  vostrel_page_sound_ahead(list.c_str());
}

// ---------------------------------------------------------------------------
// Services.

namespace {

using platform::ServiceResult;
using platform::ServiceStatus;

// Answers the page delivers later; run between frames.
std::deque<std::function<void()>>& tasks() {
  static std::deque<std::function<void()>> queue;
  return queue;
}

struct TextRequest {
  std::string path;
  runtime::EventLog* log;
  std::function<void(const platform::TextLoad&)> done;
};

std::map<int, TextRequest>& textRequests() {
  static std::map<int, TextRequest> requests;
  return requests;
}

std::map<int, std::function<void(const platform::ImageLoad&)>>& imageRequests() {
  static std::map<int, std::function<void(const platform::ImageLoad&)>> requests;
  return requests;
}

int nextRequest = 1;

class WebKeepAwake : public platform::KeepAwake {
 public:
  void request() override { vostrel_page_keep_awake(); }
};

class WebIdentity : public platform::PlatformIdentity {
 public:
  std::string name() const override { return "Web"; }
};

class WebNetwork : public platform::NetworkInfo {
 public:
  bool isSupported() const override { return true; }
  bool isReachable() override { return vostrel_page_online() != 0; }
};

class WebBrowser : public platform::Browser {
 public:
  explicit WebBrowser(runtime::EventLog* log) : log_(log) {}
  ServiceStatus open(const std::string& url, const std::string& window) override {
    // The page checks the link (http, https and mailto only, as on the
    // desktop) and says why it refused.
    if (!vostrel_page_open(url.c_str(), window.c_str()))
      return refuse("browser: refused to open '" + url + "' (only http, https and mailto links)");
    return ServiceStatus::success();
  }
  ServiceStatus openRequest(const std::string& url, platform::HttpMethod method,
                            const std::vector<runtime::QueryVariable>& variables,
                            const std::string& window) override {
    if (method == platform::HttpMethod::Post)
      return refuse("browser: cannot post to '" + url + "' (the browser opens only links)");
    return open(runtime::appendQuery(url, variables), window);
  }

 private:
  ServiceStatus refuse(const std::string& why) {
    if (log_) log_->add("devlog " + why);
    return ServiceStatus::failure(why);
  }
  runtime::EventLog* log_;
};

constexpr const char* kNoAds = "adverts are not supported in a browser";

class WebAds : public platform::AdService {
 public:
  bool isSupported() const override { return false; }
  bool supportsNetwork(platform::AdNetwork) const override { return false; }
  ServiceStatus setUp(platform::AdNetwork) override { return no(); }
  void setErrorHandler(std::function<void(const std::string&)>) override {}
  ServiceStatus initialise(std::function<void()>) override { return no(); }
  void setBannerListener(platform::BannerListener) override {}
  ServiceStatus createBanner(const platform::BannerOptions&) override { return no(); }
  ServiceStatus loadBanner() override { return no(); }
  ServiceStatus showBanner() override { return no(); }
  ServiceStatus hideBanner() override { return no(); }
  ServiceStatus removeBanner() override { return no(); }
  bool supportsInterstitials() const override { return false; }
  void setInterstitialListener(platform::InterstitialListener) override {}
  ServiceStatus createInterstitial(const std::string&) override { return no(); }
  ServiceStatus loadInterstitial() override { return no(); }
  ServiceResult<bool> isInterstitialLoaded() const override {
    return ServiceResult<bool>::failure(kNoAds);
  }
  ServiceStatus showInterstitial() override { return no(); }

 private:
  static ServiceStatus no() { return ServiceStatus::failure(kNoAds); }
};

constexpr const char* kNoRating = "the rating prompt is not supported in a browser";

class WebRating : public platform::RatingService {
 public:
  bool isSupported() const override { return false; }
  ServiceResult<platform::InstallerStore> installerStore() override {
    return ServiceResult<platform::InstallerStore>::failure(kNoRating);
  }
  void setListener(platform::RatingListener) override {}
  ServiceStatus setApplicationId(const std::string&, platform::RatingPlatform) override {
    return no();
  }
  ServiceStatus findApplicationId() override { return no(); }
  ServiceStatus setLaunchesUntilPrompt(int) override { return no(); }
  ServiceStatus setTimeBeforeReminding(int) override { return no(); }
  ServiceStatus applicationLaunched() override { return no(); }
  ServiceStatus showRateDialog() override { return no(); }

 private:
  static ServiceStatus no() { return ServiceStatus::failure(kNoRating); }
};

// The Web Share API where the browser has it (phones and tablets do); the
// composer becomes a mailto link, which cannot carry attachments.
class WebShare : public platform::ShareService {
 public:
  explicit WebShare(runtime::EventLog* log) : log_(log) {}
  bool isSupported() const override { return vostrel_page_can_share() != 0; }
  ServiceStatus share(const platform::ShareRequest& r) override {
    if (!isSupported()) return fail("sharing is not supported by this browser");
    const auto& img = r.image;
    const bool picture = img && img->width > 0 && img->height > 0 &&
                         img->pixels.size() >= static_cast<size_t>(img->width) * img->height;
    if (!vostrel_page_share(r.text.c_str(), r.link.c_str(), picture ? img->pixels.data() : nullptr,
                            picture ? img->width : 0, picture ? img->height : 0))
      return fail("the browser refused to share");
    return ServiceStatus::success();
  }
  ServiceStatus mail(const platform::MailMessage& m) override {
    if (!m.attachments.empty()) return fail("a mail link cannot carry attachments");
    std::vector<runtime::QueryVariable> headers;
    auto add = [&headers](const char* name, const std::string& value) {
      if (!value.empty()) headers.push_back({name, value});
    };
    auto joined = [](const std::vector<std::string>& v) {
      std::string out;
      for (const auto& s : v) out += (out.empty() ? "" : ",") + s;
      return out;
    };
    add("cc", joined(m.cc));
    add("bcc", joined(m.bcc));
    add("subject", m.subject);
    // A mail link's body is plain text: an HTML body would show its tags.
    if (!m.html) add("body", m.body);
    const std::string url =
        runtime::appendQuery("mailto:" + runtime::urlEncodeComponent(m.to), headers);
    if (!vostrel_page_open(url.c_str(), "_blank")) return fail("the mail link was refused");
    return ServiceStatus::success();
  }

 private:
  ServiceStatus fail(const std::string& why) {
    if (log_) log_->add("devlog share: " + why);
    return ServiceStatus::failure(why);
  }
  runtime::EventLog* log_;
};

// A path of the site that stays inside it: relative, no "..", no scheme.
bool insideSite(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.find("://") != std::string::npos ||
      path.find('\\') != std::string::npos)
    return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string seg = path.substr(start, slash == std::string::npos ? slash : slash - start);
    if (seg == "..") return false;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return true;
}

class WebFiles : public platform::FileLoader {
 public:
  explicit WebFiles(runtime::EventLog* log) : log_(log) {}
  void loadText(const std::string& relativePath,
                std::function<void(const platform::TextLoad&)> done) override {
    if (!insideSite(relativePath)) {
      platform::TextLoad refused;
      refused.status = platform::LoadStatus::SecurityError;
      refused.message = "'" + relativePath + "' is outside the app's files";
      tasks().push_back([done = std::move(done), refused] {
        if (done) done(refused);
      });
      return;
    }
    const int id = nextRequest++;
    textRequests()[id] = TextRequest{relativePath, log_, std::move(done)};
    // The page stops keeping the file's bytes once it passes the limit the
    // desktop reads to, and reports only its size.
    vostrel_page_load_text(id, relativePath.c_str(),
                           static_cast<double>(format::assetLimit(format::AssetKind::Catalogue)));
  }

 private:
  runtime::EventLog* log_;
};

class WebImages : public platform::ImageLoader {
 public:
  void load(const std::string& source,
            std::function<void(const platform::ImageLoad&)> done) override {
    if (source.find("://") != std::string::npos || !insideSite(source)) {
      platform::ImageLoad refused;
      refused.status = platform::LoadStatus::SecurityError;
      refused.message = "'" + source + "': only the app's own pictures are loaded";
      tasks().push_back([done = std::move(done), refused] {
        if (done) done(refused);
      });
      return;
    }
    const int id = nextRequest++;
    imageRequests()[id] = std::move(done);
    vostrel_page_load_image(id, source.c_str());
  }
};

// The kept state in the page's local storage, one item of the site's origin
// (0 the reader's state, 1 the child's progress). The page answers a read
// with the number of bytes it copied, or one of the codes below; it never
// copies more than it was given room for.
class WebState : public platform::StateStore {
 public:
  explicit WebState(int item) : item_(item) {}
  ServiceResult<std::string> read(std::size_t maxBytes) override {
    // A limit of a few KB is all the app asks; a larger one is not honoured.
    const int capacity = static_cast<int>(std::min<std::size_t>(maxBytes, 1 << 16));
    std::string text(static_cast<std::size_t>(capacity) + 1, '\0');
    const int n = vostrel_page_state_read(text.data(), capacity, item_);
    if (n == kNothing) return ServiceResult<std::string>::failure("nothing stored");
    if (n == kUnavailable)
      return ServiceResult<std::string>::failure("the browser's storage is not available");
    if (n == kTooLong)
      return ServiceResult<std::string>::failure("longer than " + std::to_string(capacity) +
                                                 " bytes");
    if (n < 0 || n > capacity) return ServiceResult<std::string>::failure("unreadable");
    text.resize(static_cast<std::size_t>(n));
    return ServiceResult<std::string>::success(std::move(text));
  }
  ServiceStatus write(const std::string& text) override {
    // localStorage replaces an item whole, so a reader never sees half of it.
    switch (vostrel_page_state_write(text.c_str(), item_)) {
      case 0:
        return ServiceStatus::success();
      case kFull:
        return ServiceStatus::failure("the browser's storage is full");
      default:
        return ServiceStatus::failure("the browser's storage is not available");
    }
  }

 private:
  static constexpr int kNothing = -1, kUnavailable = -2, kTooLong = -3, kFull = 2;
  int item_;
};

class WebCalendar : public platform::Calendar {
 public:
  std::int64_t today() const override { return static_cast<std::int64_t>(vostrel_page_today()); }
};

}  // namespace

struct WebPlatform::Impl {
  explicit Impl(runtime::EventLog* log) : browser(log), share(log), files(log) {}
  WebKeepAwake keepAwake;
  WebIdentity identity;
  WebNetwork network;
  WebBrowser browser;
  WebAds ads;
  WebRating rating;
  WebShare share;
  WebFiles files;
  WebImages images;
  WebState state{0};
  WebState progress{1};
  WebCalendar calendar;
};

WebPlatform::WebPlatform(runtime::EventLog* log) : impl_(std::make_unique<Impl>(log)) {}
WebPlatform::~WebPlatform() = default;

platform::Services WebPlatform::services() {
  platform::Services s;
  s.keepAwake = &impl_->keepAwake;
  s.identity = &impl_->identity;
  s.network = &impl_->network;
  s.browser = &impl_->browser;
  s.ads = &impl_->ads;
  s.rating = &impl_->rating;
  s.share = &impl_->share;
  s.files = &impl_->files;
  s.images = &impl_->images;
  s.state = &impl_->state;
  s.progress = &impl_->progress;
  s.calendar = &impl_->calendar;
  return s;
}

void WebPlatform::runTasks() {
  // Answers that arrive while running wait for the next round.
  for (size_t n = tasks().size(); n > 0 && !tasks().empty(); --n) {
    auto task = std::move(tasks().front());
    tasks().pop_front();
    if (task) task();
  }
}

}  // namespace vostrel::web

// ---------------------------------------------------------------------------
// Answers from the page.

extern "C" {

EMSCRIPTEN_KEEPALIVE void vostrel_text_loaded(int request, int ok, const char* text, int length,
                                              const char* message) {
  auto& requests = vostrel::web::textRequests();
  auto it = requests.find(request);
  if (it == requests.end()) return;
  vostrel::platform::TextLoad result;
  const auto size = static_cast<std::uintmax_t>(std::max(0, length));
  if (auto tooLarge =
          ok ? vostrel::format::assetSizeProblem(vostrel::format::AssetKind::Catalogue, size)
             : std::nullopt) {
    // `text` is null then: the page kept none of it.
    result.status = vostrel::platform::LoadStatus::IoError;
    result.message = "cannot read '" + it->second.path + "': " + *tooLarge;
    if (it->second.log)
      it->second.log->add("devlog " + it->second.path + " " + *tooLarge + "; not read");
  } else if (ok) {
    result.text.assign(text, static_cast<size_t>(size));
    if (result.text.starts_with("\xEF\xBB\xBF")) result.text.erase(0, 3);
  } else {
    result.status = vostrel::platform::LoadStatus::IoError;
    result.message = message ? message : "cannot read the file";
  }
  vostrel::web::tasks().push_back([done = std::move(it->second.done), result = std::move(result)] {
    if (done) done(result);
  });
  requests.erase(it);
}

// `pixels`: premultiplied ARGB32, width * height, or null with a message.
EMSCRIPTEN_KEEPALIVE void vostrel_image_loaded(int request, const unsigned* pixels, int width,
                                               int height, const char* message) {
  auto& requests = vostrel::web::imageRequests();
  auto it = requests.find(request);
  if (it == requests.end()) return;
  vostrel::platform::ImageLoad result;
  if (pixels && width > 0 && height > 0) {
    auto bitmap = std::make_shared<vostrel::runtime::Bitmap>();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
    result.image = std::move(bitmap);
  } else {
    result.status = vostrel::platform::LoadStatus::IoError;
    result.message = message ? message : "cannot load the picture";
  }
  vostrel::web::tasks().push_back([done = std::move(it->second), result = std::move(result)] {
    if (done) done(result);
  });
  requests.erase(it);
}

}  // extern "C"
