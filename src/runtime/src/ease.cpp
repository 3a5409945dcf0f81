#include "vostrel/runtime/ease.h"

#include <cmath>
#include <numbers>

namespace vostrel::runtime {

namespace {

// Period of the elastic curves (amplitude 1), as in the usual equations.
constexpr double kElasticPeriod = 0.3;
// Overshoot of the back curve: about 10 % past the end.
constexpr double kBackOvershoot = 1.70158;

}  // namespace

double ease(Ease e, double t) {
  if (!(t > 0)) return 0;  // also maps NaN to the start
  if (t >= 1) return 1;
  constexpr double kTwoPi = 2 * std::numbers::pi;
  const double s = kElasticPeriod / 4;
  switch (e) {
    case Ease::Linear:
      return t;
    case Ease::ExpoOut:
      return 1 - std::pow(2.0, -10 * t);
    case Ease::ExpoIn:
      return std::pow(2.0, 10 * (t - 1));
    case Ease::ElasticIn: {
      const double u = t - 1;
      return -std::pow(2.0, 10 * u) * std::sin((u - s) * kTwoPi / kElasticPeriod);
    }
    case Ease::ElasticOut:
      return std::pow(2.0, -10 * t) * std::sin((t - s) * kTwoPi / kElasticPeriod) + 1;
    case Ease::QuadOut:
      return t * (2 - t);
    case Ease::BackOut: {
      const double u = t - 1;
      return u * u * ((kBackOvershoot + 1) * u + kBackOvershoot) + 1;
    }
  }
  return t;
}

}  // namespace vostrel::runtime
