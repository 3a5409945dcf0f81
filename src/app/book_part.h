// A part of the book whose state outlives one page (the reading along with
// the parents' choices), as the root sees it: started afresh with each run,
// told when every sound stops, and asked for the choices it keeps with the
// reader's page. A part is registered with the root (Brimlet::addPart) when
// the app starts; the root knows none of them by name.
#pragma once

#include "utils/resume_state.h"
#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

class BookPart {
 public:
  virtual ~BookPart() = default;
  // The values of a fresh launch.
  virtual void reset() = 0;
  // Every sound has stopped (the pause button, a page left, a voice failed).
  virtual void stopped() = 0;
  // The parents' choices the part holds, written into `c`; a part without
  // any leaves `c` as it is.
  virtual void keepChoices(ReadingChoices& c) const = 0;
  // Makes `c` the choices in force, in `rt`'s display tree too (when given).
  virtual void takeChoices(const ReadingChoices& c, runtime::Runtime* rt) = 0;
};

}  // namespace vostrel::app
