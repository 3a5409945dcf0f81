// Reading along, as a teacher does with a child: a whole row of a lesson page
// read item after item, a set number of repeats, and slower voices.
//
// A row is read on the page's own recitation clip: its segments are played
// in the row's reading order, and the clip's highlight moves from tile to
// tile as it goes. Any stop of all sound ends the row, as it ends a single
// item. The slow voices are sounds of the library named after the voices
// they slow down (v_x_1_slow beside v_x_1); the tortoise switch makes the
// sound manager start them in place of the others.
#pragma once

#include <string>
#include <vector>

#include "book_part.h"
#include "utils/resume_state.h"
#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

// The choices in force. The parents' choices among them are kept with the
// resume state where resume is on (Brimlet keeps them); the rest is of one run.
struct ReadingAlong {
  // How many times a tapped item or row is read while the loop switch is on:
  // 0 until stopped, else that many passes. Start value: Constants::READ_REPEATS.
  static inline int repeats = 0;
  // Whether the slow voices play (the tortoise switch).
  static inline bool slow = false;
  // The parents' choices: the tortoise and loop switches' states when the
  // reader opens, and whether the rows' play controls show.
  static inline bool slowAtStart = false;
  static inline bool loopAtStart = true;
  static inline bool rowControls = true;
  // Passes played since the last stop of all sound.
  static inline int passes = 0;
  // The pause between two readings of a row, in milliseconds.
  static constexpr double kRowBreathMs = 700;

  // The values of a fresh launch.
  static void reset();
  // The parents' choices in force, and making others so at once: the
  // switches and row controls standing in `rt`'s display tree change too.
  static ReadingChoices choices();
  static void apply(const ReadingChoices& c, runtime::Runtime* rt);
  // At an end frame that would loop: counts the pass just played; false once
  // the set number of passes has been played.
  static bool anotherPass();
  // Any stop of all sound: the count starts afresh and a row being read ends.
  static void stopped();
  // The reading along as a part of the book, for the root (Brimlet::addPart).
  static BookPart& part();
  // Keeps the count across a stop of all sound that a loop step makes itself.
  struct KeepCount {
    int kept = passes;
    ~KeepCount() { passes = kept; }
  };
};

// The row being read, if any: one at a time in the whole app.
class RowRecital {
 public:
  // Reads `labels` in order on `clip`; `indicator`, when given, is a
  // highlight clip with the same timeline that follows along; `control`, the
  // row's play control, stands on its frame 2 while the row is read.
  static void start(runtime::MovieClip& clip, std::vector<std::string> labels,
                    runtime::MovieClip* indicator, runtime::MovieClip* control = nullptr);
  static void cancel();
  static bool reading();
  // At an end frame of `clip`, after the clip has stopped: true when the row
  // being read owns the clip and has decided what comes next.
  static bool takeEnd(runtime::MovieClip& clip);
};

// The play control at the start of a tile row. Its data: "target", the book's
// recitation clip (mcSound1 or mcSound2); "labels", the row's segment labels
// in reading order, separated by blanks; "indicator", a highlight clip of its
// pad to drive as well; "network" "no" where its pad plays without asking.
// Frame 1 shows it at rest, frame 2 while its row is read.
class RowPlay : public runtime::MovieClip {
 public:
  void onConstruct() override;

 private:
  void tapped();
};

// The tortoise switch of the reader's bar: frame 1 plays the voices at their
// own speed, frame 2 the slow ones. Like the loop switch it is created at
// frame 1 whenever the reader is entered.
class mcSlow : public runtime::MovieClip {
 public:
  void onConstruct() override;

 private:
  void apply(bool slow);
  bool placed_ = false;  // set at its start state once
};

}  // namespace vostrel::app
