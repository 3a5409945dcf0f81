// Recitation clips: long timelines whose segments read one item each. A
// starter sends the clip to the segment's label "_N" and plays it; at the
// segment's end frame the clip's end action decides what comes next. The end
// frames are data of each clip (its definition's endFrames); the end actions
// are the code of its class.
#pragma once

#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

enum class EndAction {
  Stop,           // stop the clip
  PlainLoop,      // stop; while looping go back to FRAME_STR and play
  SilencingLoop,  // stop; while looping silence everything, then go back and play
                  // (the repeat shows the pause button again)
  GuardedLoop,    // as silencing, but never goes back on the game page
};

class RecitationClip : public runtime::MovieClip {
 public:
  void onConstruct() override;

 protected:
  // The action of the k-th end frame (from 0) of `count`.
  virtual EndAction actionAt(size_t k, size_t count) const = 0;
  virtual void frameOneAction();
  void endAction(EndAction a);
  // A page whose every item has been heard to its end earns its star, with
  // praise, once.
  void earnPageStar();
  static constexpr double kPageStarY = 640;  // where the page's praise bursts
};

// All end frames loop without touching anything else.
class PlainLoopClip : public RecitationClip {
  EndAction actionAt(size_t, size_t) const override { return EndAction::PlainLoop; }
};

// All end frames silence the app and loop.
class SilencingLoopClip : public RecitationClip {
  EndAction actionAt(size_t, size_t) const override { return EndAction::SilencingLoop; }
};

// As SilencingLoopClip, but the last segment plays once.
class SilencingStopLastClip : public RecitationClip {
  EndAction actionAt(size_t k, size_t count) const override {
    return k + 1 == count ? EndAction::Stop : EndAction::SilencingLoop;
  }
};

// The alphabet clip: it silences every sound when it comes to rest, and does
// not loop on the game page, where cards start it without setting FRAME_STR.
class AlifClip : public RecitationClip {
  EndAction actionAt(size_t, size_t) const override { return EndAction::GuardedLoop; }
  void frameOneAction() override;
};

// The highlight of a scrolling page: it plays the segments' highlights in
// step with the page's recitation clip, without sound, and comes to rest
// whenever that clip is at rest.
class IndicatorClip : public runtime::MovieClip {
 public:
  void onConstruct() override;

 private:
  // Where it must stand now: frame 1 without a voice, else the frame where
  // the voice rests; 0 while the voice plays (it plays along by itself).
  int restingFrame() const;
};

// A heading clip reads a page heading once: frame 1 rests, frame 2 stops the
// neighbour named in its data ("neighbour"), the stop frame ("stopAt", none
// when 0) ends it. A tap on it reads the heading.
class HeadingClip : public runtime::MovieClip {
 public:
  void onConstruct() override;
};

}  // namespace vostrel::app
