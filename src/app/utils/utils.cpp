/*
 * Scales one runtime random draw to a range: 0.5 over 1 to 6 gives floor(3.0) + 1 = 4.
 */
#include "utils/utils.h"

#include <cmath>

namespace vostrel::app {

int Utils::randomRange(runtime::Runtime& rt, int min, int max) {
  double r = rt.random();
  return static_cast<int>(std::floor(r * (max - min + 1))) + min;
}

}  // namespace vostrel::app
