// Kinetic drag-and-fling scroller: content dragged by the pointer along one
// axis, rubber-banded past its ends, thrown on release and eased to rest
// inside its range. Pure logic: the caller passes the clock in milliseconds
// and calls update() every frame; nothing here owns a timer or a thread.
#pragma once

#include <vector>

#include "vostrel/runtime/ease.h"

namespace vostrel::runtime {

// The scrolled thing, implemented by the runtime over a display object.
struct ScrollContent {
  virtual ~ScrollContent() = default;
  virtual double position(bool vertical) const = 0;  // content x or y
  virtual void setPosition(bool vertical, double v) = 0;
  virtual double extent(bool vertical) const = 0;  // content height (or width)
};

struct ScrollerConfig {
  double viewportWidth = 750, viewportHeight = 1334;
  bool vertical = true;  // false: horizontal only
  Ease ease = Ease::ExpoOut;
  double durationSec = 0.5;  // glide time of setPositionPercent
  double holdArea = 10;      // units the pointer must travel before content moves
  bool stickyEdges = false;  // false: rubber band past ends and overshoot on throw
  double minThrowSec = 0.3, maxThrowSec = 10;
};

class Scroller {
 public:
  // Attaches `content` (may be null) with new settings. Any drag or animation
  // in progress is dropped; content left outside its range springs back.
  void configure(ScrollContent* content, const ScrollerConfig& config, double nowMs);

  // Glides to `percent` (0..100, clamped) of the scroll range over
  // durationSec: 0 is the top (or left) end.
  void setPositionPercent(double percent, double nowMs);

  // Pointer press: stops any throw or glide where it is and anchors the drag.
  void begin(double x, double y, double nowMs);
  // Pointer move while pressed; ignored without a begin.
  void move(double x, double y, double nowMs);
  // Pointer release: throws the content, or springs it back inside its range.
  // Ignored without a begin.
  void release(double nowMs);
  // Advances a running throw, glide or spring-back to `nowMs`.
  void update(double nowMs);

  bool animating() const { return !segments_.empty(); }
  // True from begin() to release(), whether or not the hold area was passed.
  bool dragging() const { return pressed_; }

  // Scroll range of the content position: [-(extent - viewport), 0]; content
  // not longer than the viewport has the single position 0.
  double minPosition() const;
  double maxPosition() const { return 0; }

  // The content is gone: forget it and never touch it again.
  void detach();

 private:
  struct Sample {
    double ms;
    double pos;
  };
  // One eased leg of an animation; legs run back to back.
  struct Segment {
    double from, to;
    double startMs, durMs;
  };

  double viewport() const;
  double axis(double x, double y) const { return config_.vertical ? y : x; }
  double position() const;
  void setPosition(double v);
  double clampToRange(double v) const;
  // Maps a rubber-banded content position back to the pointer-space position
  // that produces it, so a drag picked up outside the range does not jump.
  double unband(double pos) const;
  double band(double raw) const;
  double releaseVelocity(double nowMs) const;  // units per second
  void stopAnimation(double nowMs);
  void startSpringBack(double nowMs);
  void startThrow(double velocity, double nowMs);
  void addSegment(double from, double to, double startMs, double durSec);
  void clearDrag();

  ScrollContent* content_ = nullptr;
  ScrollerConfig config_;

  bool pressed_ = false;
  bool holdPassed_ = false;
  double anchor_ = 0;     // pointer position at the press, along the axis
  double holdPoint_ = 0;  // pointer position where the hold area was left
  double dragStart_ = 0;  // unbanded content position when the hold was passed
  std::vector<Sample> samples_;

  std::vector<Segment> segments_;  // front is the running leg
};

}  // namespace vostrel::runtime
