/*
 * Turns the text data of a pad's symbol into working buttons. On construction the data is parsed
 * into config_, problems are reported as faults, and the named children are required. When frame 1
 * runs, the pad finds the book above it, checks that its sets have clips to drive, and hangs tap
 * listeners on buttons and controls. A tap then passes its tests, stops the audio and sends the
 * book's clip to the label made from the button's name. The listeners refer into config_, so it
 * must stay unchanged after construction.
 */
#include "clips/pads.h"

#include <algorithm>
#include <sstream>

#include "brimlet.h"
#include "catalogue_values.h"
#include "clips/mc_con.h"
#include "clips/spelling.h"
#include "named_children.h"

namespace vostrel::app {

using runtime::Event;

namespace {

// Empty parts in the middle are kept, but one at the end is not: "a,,b" gives three parts, "a:"
// gives one, and an empty text gives none.
std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, sep)) parts.push_back(part);
  return parts;
}

// Matches whole words exactly; for an unknown word `test` keeps its value, so the caller's default
// stands.
bool readTest(const std::string& text, PadTest& test) {
  if (text == "network") {
    test = PadTest::Network;
  } else if (text == "drag") {
    test = PadTest::Drag;
  } else if (text == "none") {
    test = PadTest::None;
  } else {
    return false;
  }
  return true;
}

// As with readTest(), an unknown word leaves the output as it was.
bool readRoutine(const std::string& text, ControlRoutine& routine) {
  static const std::map<std::string, ControlRoutine> routines = {
      {"pause", ControlRoutine::Pause},
      {"heading", ControlRoutine::Heading},
      {"intro", ControlRoutine::Intro},
      {"icon", ControlRoutine::Icon}};
  auto it = routines.find(text);
  if (it == routines.end()) return false;
  routine = it->second;
  return true;
}

}  // namespace

// Empty names and repeats are dropped, so a container that stands in two sets is required once,
// and a pad without a highlight asks for none.
std::vector<std::string> PadConfig::children() const {
  std::vector<std::string> names;
  auto add = [&names](const std::string& n) {
    if (!n.empty() && std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  };
  for (const auto& s : sets) add(s.container);
  add(highlight);
  for (const auto& c : controls) add(c.name);
  return names;
}

PadConfig readPadConfig(const std::map<std::string, std::string>& data,
                        std::vector<std::string>& errors) {
  PadConfig config;
  auto field = [&data](const char* key) -> const std::string* {
    auto it = data.find(key);
    return it == data.end() ? nullptr : &it->second;
  };
  if (const std::string* test = field("test")) {
    // "none" is a readable word but an error for a whole pad; it is meant for single controls. An
    // unknown word leaves the default, Network.
    if (!readTest(*test, config.test) || config.test == PadTest::None)
      errors.push_back("data 'test': '" + *test + "' is not network or drag");
  } else {
    errors.emplace_back("data 'test': missing; the pad's catalogue entry is not in the library");
  }
  if (const std::string* sets = field("sets")) {
    for (const auto& entry : split(*sets, ',')) {
      auto parts = split(entry, ':');
      // "a:b" passes. "a:" splits into one part and is refused, and the loop goes on with the next
      // entry.
      if (parts.size() != 2 || parts[0].empty() || parts[1].empty()) {
        errors.push_back("data 'sets': '" + entry + "' is not CONTAINER:CLIP");
        continue;
      }
      config.sets.push_back({parts[0], parts[1]});
    }
  }
  if (const std::string* h = field("highlight")) config.highlight = *h;
  if (const std::string* intro = field("intro")) config.intro = *intro;
  if (const std::string* controls = field("controls")) {
    for (const auto& entry : split(*controls, ',')) {
      auto parts = split(entry, ':');
      PadControl c;
      // The count is tested first because the later conditions index parts[1] and parts[2]. `c` is
      // new for each entry, so one that fails halfway leaves nothing behind.
      if (parts.size() != 3 || parts[0].empty() || !readRoutine(parts[1], c.routine) ||
          !readTest(parts[2], c.test)) {
        errors.push_back("data 'controls': '" + entry +
                         "' is not NAME:pause|heading|intro|icon:network|drag|none");
        continue;
      }
      c.name = parts[0];
      config.controls.push_back(c);
    }
  }
  return config;
}

const std::vector<std::string>& padClassNames() {
  static const std::vector<std::string> names(kPadClassNames.begin(), kPadClassNames.end());
  return names;
}

// A name without "btn" is kept whole: "x3" gives "_x3".
std::string segmentLabel(const std::string& buttonName) {
  std::string n = buttonName;
  auto at = n.find("btn");
  if (at != std::string::npos) n.erase(at, 3);
  return "_" + n;
}

void PadClip::onConstruct() {
  std::vector<std::string> errors;
  // Has to come before requireChildren(), which takes its names from the parsed result. Errors do
  // not end construction; the pad works with what could be read.
  config_ = readPadConfig(def().data, errors);
  if (runtime::Runtime* rt = runtime())
    for (const auto& e : errors) rt->fault(describe() + ": " + e);
  requireChildren(*this, config_.children());
  addFrameScript(1, [this] { appear(); });
}

void PadClip::appear() {
  // What the page change left is silenced before the intro starts.
  Brimlet::stopAllSound();
  playIntro();
  // The book, through any scrolling content between.
  parents = nullptr;
  for (runtime::DisplayObject* p = parent(); p; p = p->parent())
    if (auto* book = dynamic_cast<mcCon*>(p)) {
      parents = book;
      break;
    }
  checkTargets();
  // A container listed in two sets gets two listeners per button, and one tap then runs tap() for
  // each set. `set` is captured by reference into config_.sets.
  for (const auto& set : config_.sets) {
    auto* container = child<runtime::Container>(set.container);
    if (!container) continue;  // named as a fault when the pad was made
    for (const auto& c : container->children()) {
      auto* button = dynamic_cast<runtime::MovieClip*>(c.get());
      if (!button || !button->isButton()) continue;
      runtime::DisplayObject* b = button;
      c->on(
          runtime::events::kTap, [this, b, &set](Event&) { tap(b, set); }, this);
    }
  }
  for (const auto& c : config_.controls)
    if (auto* control = getChildByName(c.name))
      control->on(
          runtime::events::kTap, [this, &c](Event&) { controlTap(c); }, this);
}

// Each button container must drive at least one clip that stands on the
// page. A container with several routines may lack some of their clips: its
// taps then end with the one the page holds.
void PadClip::checkTargets() {
  if (!parents || !runtime()) return;
  std::vector<std::string> checked;
  for (const auto& set : config_.sets) {
    const std::string& container = set.container;
    if (std::find(checked.begin(), checked.end(), container) != checked.end()) continue;
    checked.push_back(container);
    bool present = false;
    // Looks through all sets of this container, so one clip present on the page is enough;
    // `checked` keeps a repeated container from being reported twice.
    for (const auto& s : config_.sets)
      if (s.container == container && parents->clip(s.target)) present = true;
    if (!present)
      runtime()->fault(describe() + ": page " + std::to_string(parents->currentFrame()) +
                       " holds no recitation clip for the set '" + container + "'");
  }
}

std::string PadClip::describe() const {
  const format::SymbolDef* sym = symbol();
  return sym ? sym->file + ": symbol '" + sym->name + "' (class " + sym->className + ")"
             : "pad '" + name() + "'";
}

void PadClip::playIntro() {
  // Without an intro the shared SndChannel is left as it was.
  if (config_.intro.empty() || !runtime()) return;
  Brimlet::SndChannel = runtime()->sound().play(config_.intro);
}

// A distance of 5 still counts as a tap, 6 does not; outside a book nothing scrolls and the tap
// passes.
bool PadClip::dragGuardPasses() const { return !parents || parents->getDiff() <= 5; }

// The order of the tests matters: a drag ends the tap with the audio untouched, while a failed
// network test ends it after the audio has stopped.
void PadClip::tap(runtime::DisplayObject* button, const PadSet& set) {
  auto keep = self();
  // On any page that scrolls, a tap at the end of a drag is no tap.
  if (!dragGuardPasses()) return;
  Brimlet::stopAllSound();
  if (config_.test == PadTest::Network && !Brimlet::mayPlayVoice()) return;
  // The calls above may have taken the pad off the stage; `keep` holds the object so that this can
  // be asked.
  if (destroyed()) return;
  std::string label = segmentLabel(button->name());
  // May be null when the page lacks this set's clip. The highlight, the pause button and FRAME_STR
  // are still updated.
  runtime::MovieClip* target = parents ? parents->clip(set.target) : nullptr;
  if (target) target->gotoAndPlay(label);
  // While it is ringed, the tile can be spelled out.
  SpellButton::offer(*this, set.container, target, label);
  if (!config_.highlight.empty())
    if (auto* highlight = clip(config_.highlight)) highlight->gotoAndPlay(label);
  Brimlet::showPauseButton();
  Brimlet::FRAME_STR = label;
}

void PadClip::controlTap(const PadControl& c) {
  auto keep = self();
  // Unlike tap(), the drag distance counts here only for a control whose own test is Drag.
  if (c.test == PadTest::Drag && !dragGuardPasses()) return;
  Brimlet::stopAllSound();
  if (c.test == PadTest::Network && !Brimlet::mayPlayVoice()) return;
  if (destroyed()) return;
  // Icon returns from inside the switch; the other routines break out to the shared
  // showPauseButton() at the end, and so would a new one.
  switch (c.routine) {
    case ControlRoutine::Icon:
      // The control's own animation is what it shows; the pause button stays hidden.
      if (auto* icon = clip(c.name)) icon->gotoAndPlay(1);
      return;
    case ControlRoutine::Heading:
      if (parents)
        if (auto* head = parents->clip("mcHeadSnd")) head->gotoAndStop(1);
      break;
    case ControlRoutine::Intro:
      playIntro();
      break;
    case ControlRoutine::Pause:
      break;
  }
  Brimlet::showPauseButton();
}

}  // namespace vostrel::app
