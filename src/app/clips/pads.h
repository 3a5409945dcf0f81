// Page pads: the tappable layer of a lesson page. A tap on the button "btnN"
// of a button set starts segment N of the recitation clip the set drives.
// The thirty pad classes share one behaviour; what tells them apart (their
// sets, the test before a tap plays, their intro sound and their
// page-specific controls) is the data the content compiler writes into each
// pad's symbol from the book's catalogue.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

class mcCon;

// What a tap checks before anything else: nothing, the network (an
// unreachable one ends the tap after the stop of all audio) or the page's
// drag distance (a drag ends the tap before anything is stopped).
enum class PadTest { None, Network, Drag };

// A special control's routine: each stops all audio first.
enum class ControlRoutine {
  Pause,    // and shows the pause button
  Heading,  // and rests the page's heading recording, then shows the pause button
  Intro,    // and plays the pad's intro sound again, then shows the pause button
  Icon,     // and plays the control from its first frame
};

struct PadSet {
  std::string container;  // the child holding the buttons
  std::string target;     // the book's recitation clip it drives
};

struct PadControl {
  std::string name;
  ControlRoutine routine = ControlRoutine::Pause;
  PadTest test = PadTest::Network;
};

struct PadConfig {
  // In the order their routines are given; a container may stand twice.
  std::vector<PadSet> sets;
  PadTest test = PadTest::Network;
  std::string highlight;  // the pad's own clip that follows each segment started
  std::string intro;      // library sound played when the page shows
  std::vector<PadControl> controls;

  // The pad's children its routines reach by name: containers, highlight, controls.
  std::vector<std::string> children() const;
};

// Reads a pad's catalogue entry from its symbol's data. Each problem goes to
// `errors` naming the field; what can be read is kept.
PadConfig readPadConfig(const std::map<std::string, std::string>& data,
                        std::vector<std::string>& errors);

// The book's pad classes, by their symbol names.
const std::vector<std::string>& padClassNames();

class PadClip : public runtime::MovieClip {
 public:
  void onConstruct() override;

  // The book this pad lives in.
  mcCon* parents = nullptr;
  const PadConfig& config() const { return config_; }

 private:
  void appear();
  void tap(runtime::DisplayObject* button, const PadSet& set);
  void controlTap(const PadControl& c);
  bool dragGuardPasses() const;
  void playIntro();
  void checkTargets();
  std::string describe() const;
  PadConfig config_;
};

// The label a button addresses: its name with the first "btn" removed, after
// "_" (btn7 gives "_7", btn1_2 gives "_1_2"); the book's chapter buttons too.
std::string segmentLabel(const std::string& buttonName);

}  // namespace vostrel::app
