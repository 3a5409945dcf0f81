// Praise for a child's success: one of the library's short Hindi praise voices
// ("शाबाश!", "बहुत अच्छे!") and a gold star burst. The game's win, a finished
// quiz, a traced letter and a page whose every item was heard call it.
#pragma once

#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

class Praise {
 public:
  // Says the next praise and shows a burst centred at (x, y) of `parent`.
  // Without the praise setting, or in a library without praise voices,
  // nothing happens. Returns the voice's length in milliseconds (0 when
  // nothing was said), so that a caller can wait for it to end.
  static double play(runtime::Container& parent, double x, double y);
  // The voices take turns from the first again, as on a fresh launch.
  static void reset() { next_ = 0; }

 private:
  static inline int next_ = 0;
};

// The star burst: it plays once and removes itself at its last frame.
class PraiseBurst : public runtime::MovieClip {
 public:
  void onConstruct() override;
};

}  // namespace vostrel::app
