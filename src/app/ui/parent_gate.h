// The adult check of the children's profile. Before anything that leaves the
// app or asks for money (links, share, mail, rating, donation) a panel asks
// for a two-digit number, written out in Hindi words, to be typed in digits
// (its field takes the typing as it opens) and then the hold button kept
// pressed for three seconds. Only then does the action run. A hold with no
// number typed does not start and says so; a wrong number says so and asks
// for a new one; an early release lets the adult hold again; cancel closes
// the panel. Until it passes the child stays where they were, nothing opened.
//
// Outside the children's profile every action runs at once.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

class ParentGate : public runtime::MovieClip {
 public:
  static constexpr double kHoldMs = 3000;
  static constexpr int kLowest = 21;
  static constexpr int kHighest = 99;
  static inline const std::vector<std::string> kChildren = {
      "txtWords", "txtAnswer", "btnHold", "btnHold.mcFill", "txtNote", "btnCancel"};
  // What the panel says when the check did not pass.
  static constexpr const char* kNoNumberNote = "पहले ऊपर लिखी संख्या अंकों में लिखें";
  static constexpr const char* kWrongNote = "यह संख्या सही नहीं है, नई संख्या लिखें";

  // Runs `action` now, or, in the children's profile, once an adult has
  // passed the check. The action is dropped when `origin` has gone by then,
  // and when a check is already open.
  static void guard(runtime::DisplayObject* origin, std::function<void()> action);
  // As guard, but in every profile: for what only an adult should change.
  static void guardAlways(runtime::DisplayObject* origin, std::function<void()> action);
  // Whether a check is open: pages do not turn under it.
  static bool isOpen();
  // The number the open check asks for; 0 when none is open.
  static int openNumber();
  // Closes an open check as its cancel button does; false when none was open.
  static bool cancelOpen();
  // The number's Hindi words, for kLowest to kHighest; empty outside.
  static std::string hindiWords(int number);

  void onConstruct() override;
  int number() const { return number_; }

 private:
  void frame1();
  void holdStart();
  void holdEnd();
  void held();
  void close();
  void fill(double part);
  void newNumber();
  void note(const std::string& text);

  int number_ = 0;
  bool holding_ = false;
  double holdStartMs_ = 0;
  runtime::TimerId holdTimer_ = 0;
  std::weak_ptr<runtime::DisplayObject> origin_;
  bool hasOrigin_ = false;
  std::function<void()> action_;
  static inline std::weak_ptr<runtime::DisplayObject> open_;
};

}  // namespace vostrel::app
