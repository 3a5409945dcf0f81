#include "vostrel/runtime/scroller.h"

#include <algorithm>
#include <cmath>

namespace vostrel::runtime {

namespace {

// Velocity is measured between samples at least this far apart.
constexpr double kVelocityWindowMs = 50;
// Samples older than this are dropped, except the newest of them, so a pair
// spanning the velocity window always exists.
constexpr double kHistoryMs = 1000;
constexpr std::size_t kMaxSamples = 256;
// Throw duration per unit of speed: a throw at 800 units/s lasts about 1 s.
constexpr double kThrowResistance = 800;  // units per second squared
// Spring back into range after a pull past an end or a throw's overshoot.
constexpr double kSettleSec = 0.4;
// Overshoot past an end: the speed left at the end times this, capped at a
// fraction of the viewport.
constexpr double kOvershootSec = 0.05;
constexpr double kMaxOvershootOfViewport = 1.0 / 6;
// Throws and glides shorter than this are not worth animating.
constexpr double kMinTravel = 0.5;
constexpr double kSlopeStep = 1e-4;

// Slope of the curve just before u (one-sided, so the exact 1 at the end of
// the exponential curves does not show as a spike).
double slopeBefore(Ease e, double u) {
  u = std::clamp(u, kSlopeStep, 1.0 - kSlopeStep);
  return (ease(e, u) - ease(e, u - kSlopeStep)) / kSlopeStep;
}

// Initial slope, floored at linear so curves that start flat still move.
double startSlope(Ease e) { return std::max(1.0, (ease(e, kSlopeStep) - ease(e, 0)) / kSlopeStep); }

// First time u in [0, 1] where the curve reaches fraction f (0 < f < 1).
double inverseEase(Ease e, double f) {
  double lo = 0, hi = 1;
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2;
    (ease(e, mid) < f ? lo : hi) = mid;
  }
  return hi;
}

}  // namespace

void Scroller::configure(ScrollContent* content, const ScrollerConfig& config, double nowMs) {
  segments_.clear();
  clearDrag();
  content_ = content;
  config_ = config;
  config_.minThrowSec = std::max(0.0, config_.minThrowSec);
  config_.maxThrowSec = std::max(config_.minThrowSec, config_.maxThrowSec);
  config_.holdArea = std::max(0.0, config_.holdArea);
  if (content_ && clampToRange(position()) != position()) startSpringBack(nowMs);
}

void Scroller::setPositionPercent(double percent, double nowMs) {
  if (!content_) return;
  stopAnimation(nowMs);
  clearDrag();
  if (!(percent > 0)) percent = 0;  // also NaN
  percent = std::min(percent, 100.0);
  const double target = maxPosition() + (minPosition() - maxPosition()) * percent / 100;
  addSegment(position(), target, nowMs, config_.durationSec);
  update(nowMs);  // a zero duration lands at once
}

void Scroller::begin(double x, double y, double nowMs) {
  if (!content_) return;
  stopAnimation(nowMs);
  pressed_ = true;
  holdPassed_ = false;
  anchor_ = axis(x, y);
  samples_.assign(1, Sample{nowMs, position()});
}

void Scroller::move(double x, double y, double nowMs) {
  if (!pressed_ || !content_) return;
  const double a = axis(x, y);
  if (!holdPassed_) {
    const double travelled = a - anchor_;
    if (std::abs(travelled) >= config_.holdArea) {
      holdPassed_ = true;
      // Follow from the edge of the hold area rather than from where this
      // event landed: a coarse step then puts the content where a fine
      // stream of events across the edge would have.
      holdPoint_ = anchor_ + (travelled < 0 ? -config_.holdArea : config_.holdArea);
      dragStart_ = unband(position());
    }
  }
  if (holdPassed_) setPosition(band(dragStart_ + (a - holdPoint_)));

  samples_.push_back(Sample{nowMs, position()});
  while (samples_.size() > kMaxSamples ||
         (samples_.size() > 1 && samples_[1].ms <= nowMs - kHistoryMs)) {
    samples_.erase(samples_.begin());
  }
}

void Scroller::release(double nowMs) {
  if (!pressed_) return;
  const bool thrown = holdPassed_;
  const double velocity = thrown && content_ ? releaseVelocity(nowMs) : 0;
  clearDrag();
  if (!content_) return;
  if (clampToRange(position()) != position()) {
    startSpringBack(nowMs);
  } else if (thrown) {
    startThrow(velocity, nowMs);
  }
}

void Scroller::update(double nowMs) {
  if (!content_) {
    segments_.clear();
    return;
  }
  if (segments_.empty()) return;
  while (!segments_.empty()) {
    const Segment& s = segments_.front();
    if (nowMs < s.startMs + s.durMs) {
      const double t = (nowMs - s.startMs) / s.durMs;
      setPosition(s.from + (s.to - s.from) * ease(config_.ease, t));
      return;
    }
    setPosition(s.to);
    segments_.erase(segments_.begin());
  }
  // The content may have grown or shrunk while it moved: come to rest inside
  // the range it has now.
  if (clampToRange(position()) != position()) startSpringBack(nowMs);
}

double Scroller::minPosition() const {
  if (!content_) return 0;
  const double slack = viewport() - content_->extent(config_.vertical);
  return slack < 0 ? slack : 0;
}

void Scroller::detach() {
  content_ = nullptr;
  segments_.clear();
  clearDrag();
}

double Scroller::viewport() const {
  return config_.vertical ? config_.viewportHeight : config_.viewportWidth;
}

double Scroller::position() const { return content_ ? content_->position(config_.vertical) : 0; }

void Scroller::setPosition(double v) {
  if (content_) content_->setPosition(config_.vertical, v);
}

double Scroller::clampToRange(double v) const {
  return std::clamp(v, minPosition(), maxPosition());
}

double Scroller::band(double raw) const {
  const double lo = minPosition(), hi = maxPosition();
  if (config_.stickyEdges) return std::clamp(raw, lo, hi);
  if (raw > hi) return hi + (raw - hi) / 2;
  if (raw < lo) return lo + (raw - lo) / 2;
  return raw;
}

double Scroller::unband(double pos) const {
  const double lo = minPosition(), hi = maxPosition();
  if (config_.stickyEdges) return pos;
  if (pos > hi) return hi + (pos - hi) * 2;
  if (pos < lo) return lo + (pos - lo) * 2;
  return pos;
}

double Scroller::releaseVelocity(double nowMs) const {
  if (samples_.empty()) return 0;
  // Pair the position at release with the latest sample at least a window
  // before it. A pointer that rested before release yields a pair with no
  // travel, hence no throw.
  const Sample* from = &samples_.front();
  for (auto it = samples_.rbegin(); it != samples_.rend(); ++it) {
    if (nowMs - it->ms >= kVelocityWindowMs) {
      from = &*it;
      break;
    }
  }
  const double dt = nowMs - from->ms;
  if (!(dt > 0)) return 0;
  return (position() - from->pos) / dt * 1000;
}

void Scroller::stopAnimation(double nowMs) {
  update(nowMs);
  segments_.clear();
}

void Scroller::startSpringBack(double nowMs) {
  segments_.clear();
  const double p = position();
  addSegment(p, clampToRange(p), nowMs, kSettleSec);
}

void Scroller::startThrow(double velocity, double nowMs) {
  segments_.clear();
  const double speed = std::abs(velocity);
  if (!(speed > 0)) return;
  const Ease e = config_.ease;
  const double slope = startSlope(e);
  const double p = position();
  const double lo = minPosition(), hi = maxPosition();

  // Free throw: its duration grows with speed, and its travel is chosen so
  // the eased motion starts at the release speed.
  const double dur = std::clamp(speed / kThrowResistance, config_.minThrowSec, config_.maxThrowSec);
  const double travel = velocity * dur / slope;
  if (std::abs(travel) < kMinTravel) return;
  const double target = p + travel;
  if (target >= lo && target <= hi) {
    addSegment(p, target, nowMs, dur);
    return;
  }

  const double end = target > hi ? hi : lo;
  // Duration of a leg from p to `to` that keeps the release speed at its start.
  auto legSec = [&](double to, double maxSec) {
    return std::clamp(std::abs(to - p) * slope / speed, config_.minThrowSec,
                      std::max(config_.minThrowSec, maxSec));
  };
  double overshoot = 0;
  if (!config_.stickyEdges) {
    // Speed the free throw would still have when it reaches the end.
    const double u = inverseEase(e, (end - p) / travel);
    const double speedAtEnd = std::abs(travel) * slopeBefore(e, u) / dur;
    overshoot = std::min(speedAtEnd * kOvershootSec, viewport() * kMaxOvershootOfViewport);
  }
  if (overshoot < kMinTravel) {
    if (std::abs(end - p) >= kMinTravel)
      addSegment(p, end, nowMs, legSec(end, config_.maxThrowSec));
    return;
  }
  const double peak = end + (travel > 0 ? overshoot : -overshoot);
  const double settle = std::min(kSettleSec, config_.maxThrowSec / 2);
  const double out = legSec(peak, config_.maxThrowSec - settle);
  addSegment(p, peak, nowMs, out);
  addSegment(peak, end, nowMs + out * 1000, settle);
}

void Scroller::addSegment(double from, double to, double startMs, double durSec) {
  if (from == to) return;
  segments_.push_back(Segment{from, to, startMs, std::max(0.0, durSec) * 1000});
}

void Scroller::clearDrag() {
  pressed_ = false;
  holdPassed_ = false;
  samples_.clear();
}

}  // namespace vostrel::runtime
