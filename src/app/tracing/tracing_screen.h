// The tracing page: a letter large and faint over the whole app, traced with
// a finger or the mouse stroke by stroke. The first stroke's start shows as a
// green dot and a hand draws the stroke at a child's pace; the child's ink is
// deep teal. A stroke that follows the path from its start counts and the
// next one shows; one that strays or runs the wrong way fades, and the hand
// shows it again. The dots are tapped last. When the letter is done its name
// is spoken, the child is praised and the letter's star is earned.
//
// Opened from the letter forms; the root holds one page at a time, as it
// holds one credits screen.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tracing/trace_match.h"
#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

class TracingScreen : public runtime::MovieClip {
 public:
  static inline const std::vector<std::string> kChildren = {
      "mcBg",     "txtTitle", "btnClose",      "txtHint",
      "mcLetter", "mcDone",   "mcDone.mcStar", "mcDone.btnAgain"};
  // How far a finger may stray from a stroke's centre line, in stage units:
  // half the ink's width at the letter's size (about 35) and the spread of a
  // child's finger on a phone (about 25, some 2 mm there).
  static constexpr double kTolerance = 60;
  static constexpr double kDotRadius = 70;     // a tap this near a dot's centre hits it
  static constexpr double kTapTravel = 30;     // a touch that moves less is a tap
  static constexpr double kHandSpeed = 280;    // the demonstrating hand, in units a second
  static constexpr double kHandPauseMs = 500;  // before the hand sets off, and at the end
  static constexpr double kInkWidth = 28;
  static constexpr double kFadeMs = 450;
  static constexpr double kGuideStep = 34;  // the dotted guide along the stroke to trace

  // Opens the page for letter k (1 to 30) over the app; nothing when a page
  // is open already or the library has no such letter.
  static void open(int letter);
  static bool isOpen();

  void onConstruct() override;
  int letter() const { return letter_; }
  // Strokes traced and dots tapped so far; finished once all are.
  int done() const { return stroke_ + dot_; }
  bool finished() const { return finished_; }
  const tracing::LetterStrokes& strokes() const { return data_; }

  // The child's input, in stage units (the page's own listeners call these).
  void press(double x, double y);
  void move(double x, double y);
  void release(double x, double y);

 private:
  void frame1();
  void begin();
  void showStep();
  void demonstrate();
  void demoTick();
  void strokeTraced();
  void strokeRefused(tracing::Verdict v);
  void dotTapped(tracing::Point p);
  void finish();
  void close();
  void clearLayer(runtime::Container* layer);
  void inkSegment(tracing::Point a, tracing::Point b);
  void inkDot(runtime::Container* layer, tracing::Point p, double r, std::uint32_t rgb,
              double alpha);
  bool onControl(runtime::DisplayObject* target) const;

  int letter_ = 0;
  std::string name_;
  tracing::LetterStrokes data_;
  int stroke_ = 0;  // strokes traced
  int dot_ = 0;     // dots tapped
  bool finished_ = false;
  bool drawing_ = false;
  tracing::Polyline drawn_;
  std::shared_ptr<runtime::Container> guide_, ink_, wet_, marker_;
  std::shared_ptr<runtime::DisplayObject> hand_;
  double demoStart_ = -1;  // when the running demonstration began; -1: none
  runtime::ListenerId demoTick_ = 0;
  runtime::TimerId praiseTimer_ = 0;
  static inline std::weak_ptr<runtime::DisplayObject> open_;
};

}  // namespace vostrel::app
