// Page pads: the tappable layer of a lesson page. A tap on the button "btnN"
// of a button set starts segment N of the recitation clip the set drives.
// The thirty pads share one tap routine and differ in their sets, their test
// before a tap plays, their intro sound and their page-specific controls.
#pragma once

#include <string>
#include <vector>

#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

class mcCon;

enum class PadTest { Network, Drag };

enum class SpecialKind {
  StopShowPause,       // stop all audio; network test; show the pause button
  Heading,             // as above, and rest the page's heading recording
  ReplayIntro,         // stop all audio; network test; play the intro again; show pause
  DragStopShowPause,   // drag guard; stop all audio; show the pause button
  StopShowPauseNoNet,  // stop all audio; show the pause button
  PlayIcon,            // stop all audio; play the control from its first frame
};

struct PadSet {
  std::string container;  // the child holding the buttons
  std::string target;     // the book's recitation clip it drives
};

struct PadSpecial {
  std::string name;
  SpecialKind kind;
};

struct PadConfig {
  std::string name;
  std::vector<PadSet> sets;
  PadTest test = PadTest::Network;
  std::string intro;  // library sound played when the page shows
  std::vector<PadSpecial> specials;
  bool bothRoutines = false;  // each button of the first set runs both sets' routines
  bool indicator = false;     // also drives the pad's own highlight clip
};

// The configuration of every pad by its symbol name; null for other names.
const PadConfig* padConfig(const std::string& name);
const std::vector<PadConfig>& allPads();

class PadClip : public runtime::MovieClip {
 public:
  explicit PadClip(const PadConfig& config) : config_(config) {}
  void onConstruct() override;

  // The book this pad lives in.
  mcCon* parents = nullptr;

 private:
  void appear();
  void tap(runtime::DisplayObject* button, const PadSet& set);
  void special(const PadSpecial& s);
  bool dragGuardPasses() const;
  void playIntro();
  const PadConfig& config_;
};

// The label a button addresses: its name with the first "btn" removed, after
// "_" (btn7 gives "_7", btn1_2 gives "_1_2"); the book's chapter buttons too.
std::string segmentLabel(const std::string& buttonName);

}  // namespace vostrel::app
