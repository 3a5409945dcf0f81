// Easing curves for tweens and the scroller: the classic Penner equations on a
// normalised time t in [0, 1]. Every curve starts at 0 and ends at 1; the
// elastic and back curves overshoot in between.
#pragma once

namespace vostrel::runtime {

enum class Ease { Linear, ExpoOut, ExpoIn, ElasticIn, ElasticOut, QuadOut, BackOut };

// Progress of curve `e` at time t. t is clamped to [0, 1], so ease(e, 0) == 0
// and ease(e, 1) == 1 exactly.
double ease(Ease e, double t);

}  // namespace vostrel::runtime
