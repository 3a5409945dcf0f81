// The browser host: the app's runtime driven by the page's
// requestAnimationFrame loop, drawn on a 2D canvas, heard through Web Audio,
// with the browser's services. The page (src/web_player/site) owns the canvas, the
// events and the audio context; this side owns the runtime and tells the page
// what to draw and play through a few imported functions.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "vostrel/platform/bitmap_names.h"
#include "vostrel/platform/services.h"
#include "vostrel/runtime/motion.h"
#include "vostrel/runtime/renderer.h"
#include "vostrel/runtime/runtime.h"
#include "vostrel/runtime/sound.h"

// A line for the page's developer log (the browser console).
extern "C" void vostrel_page_log(const char* line);

namespace vostrel::web {

// The canvas takes the stage through the same letterbox as the desktop.
using Fit = platform::StageFit;
using platform::fitStage;

// Draws draw lists with the page's canvas and measures text with it. Each
// item becomes a record of numbers (strings as offsets into a byte buffer),
// handed to the page in one call per frame.
//
// A page that scrolls or slides with nothing on it changing, over nothing but
// the background (runtime::findMotionRun), is drawn once into a picture the
// page keeps, which follows it by whole pixels: each frame copies it and
// draws only the band coming into view. Such a frame is within a pixel's
// distance of the frame drawn whole; the frame after the page comes to rest
// is drawn exactly.
class CanvasRenderer : public runtime::Renderer, public runtime::Snapshotter {
 public:
  runtime::TextSize measureText(const format::TextDef& style, const std::string& text) override;
  std::shared_ptr<const runtime::Bitmap> snapshot(const runtime::DrawList& list, int width,
                                                  int height, std::uint32_t background) override;
  // `fresh`: the canvas's pixels, or what the page draws with, changed since
  // the last frame (a resize, a picture or a face that arrived).
  void draw(const runtime::DrawList& list, const Fit& fit, int pixelWidth, int pixelHeight,
            bool fresh = false);
  // Whether a moving page is shown from its picture (on by default).
  void setMotionLayers(bool on) { motionLayers_ = on; }
  // Whether the last frame drawn showed a moving page from its picture.
  bool showedMotionLayer() const { return layer_.shown; }

 private:
  // Where one item's record is in the numbers, and the item it came from.
  struct Record {
    size_t start = 0, end = 0;
    size_t item = 0;
    bool boxKnown = false;  // box: where it may leave ink, once found
    runtime::PixelBox box;
  };
  struct Encoded {
    std::vector<double> numbers;
    std::string bytes;
    std::vector<Record> records;
  };
  struct Layer {
    bool shown = false;  // the last frame showed a run from it
    size_t begin = 0, end = 0;
    runtime::PixelBox region;
    Fit fit;
    int width = 0, height = 0;
    double background = 0;
    runtime::MotionLag lag;
    double serial = 0;  // which picture: a new one is made whole
  };
  class Frames;
  void encode(const runtime::DrawList& list);
  void text(const std::string& s);
  void colour(const std::optional<format::Colour>& c);
  void planMotion(const runtime::DrawList& list, const Fit& fit, int pixelWidth, int pixelHeight,
                  bool fresh);
  runtime::PixelBox boxOf(const runtime::DrawItem& item, const Fit& fit, int width, int height);
  Encoded now_, last_;
  bool lastValid_ = false;
  int lastWidth_ = 0, lastHeight_ = 0;
  std::vector<double> motion_;  // what the page does with its picture this frame
  Layer layer_;
  bool motionLayers_ = true;
  std::unordered_map<std::string, runtime::TextSize> measured_;  // by style and text
  platform::BitmapNames bitmapNames_;  // the pictures the page keeps, by these
};

// Voices through the page's Web Audio context. A recording whose file is
// still loading waits (its clip holds its frame) and sounds from its start
// once the page has it; one that cannot load or decode has failed (its clip
// ends the reading). While it sounds, whether it still does follows the
// runtime's clock and the recording's length, as on the desktop.
class WebSound : public runtime::SoundBackend {
 public:
  explicit WebSound(const runtime::Runtime* rt) : rt_(rt) {}
  runtime::SoundHandle start(const std::string& name, const format::SoundDef& def,
                             double offsetMs) override;
  void stop(runtime::SoundHandle h) override;
  bool isPlaying(runtime::SoundHandle h) const override;
  bool waiting(runtime::SoundHandle h) const override;
  bool failed(runtime::SoundHandle h) const override;
  // The page's word on a waiting voice: it began to sound, or it never will.
  void settle(runtime::SoundHandle h, bool sounding);
  // The recordings the stage's clips may start, in stage order: the page
  // decodes them ahead while idle.
  void prepare(const std::vector<std::string>& files) override;

 private:
  enum class State { Waiting, Sounding, Failed };
  struct Voice {
    double endsAt;
    double restMs;  // what is left of the recording from where it starts
    State state;
  };
  const runtime::Runtime* rt_;
  std::map<runtime::SoundHandle, Voice> voices_;
  runtime::SoundHandle next_ = 1;
};

// The browser's services: links through window.open, sharing through the
// Web Share API, reachability from navigator.onLine, the Screen Wake Lock,
// the site's own files, and the kept state in local storage. Adverts and the
// store rating do not exist in a browser and say so.
class WebPlatform {
 public:
  explicit WebPlatform(runtime::EventLog* log);
  ~WebPlatform();
  platform::Services services();
  // Runs the answers that arrived from the page since the last call.
  void runTasks();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vostrel::web
