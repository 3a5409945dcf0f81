// The letter forms: `mcCharsForms` is a small book on a page, whose forms
// clip (its child `mcCon`) shows one forms page a frame and turns with the
// clip's own back and forward controls; `mcForms` is a picture of forms with
// one control. Their controls only silence the app and show the pause button.
#pragma once

#include <string>
#include <vector>

#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

class mcCharsForms : public runtime::MovieClip {
 public:
  void onConstruct() override;
  static inline const std::vector<std::string> kChildren = {"mcCon", "btnPrev", "btnNext",
                                                            "btnMufradaat"};
  runtime::MovieClip* forms() const { return clip("mcCon"); }
  // Shows the back control everywhere but on the first forms page and the
  // forward control everywhere but on the last.
  void manageNP();
  void turn(int by);
  // With tracing: the rows' "लिखो" controls, and a gold star on each whose
  // letter has been traced.
  int traceRows() const;
  void showTraceStars();

 private:
  void appear();
};

class mcForms : public runtime::MovieClip {
 public:
  void onConstruct() override;
  static inline const std::vector<std::string> kChildren = {"btnSaran"};
};

}  // namespace vostrel::app
