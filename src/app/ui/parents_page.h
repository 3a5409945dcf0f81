// The parents' page: an overlay over the whole app, opened from the contents
// after the adult check (in every profile: a child should not
// change the reading choices). It shows the child's progress per chapter as a
// bar chart (pages opened, share of the items heard, the quiz star) with the
// time this week, letters traced and best quiz scores; it changes the reading
// choices at once (kept where resume is on); and it resets the progress after
// a confirmation. Nothing it shows leaves the device.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "utils/progress.h"
#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

// One chapter of the book as the parents' page counts it.
struct ChapterProgress {
  int number = 0;
  int firstPage = 0, lastPage = 0;
  int pages = 0, pagesOpened = 0;
  int items = 0, itemsHeard = 0;  // segments of the pages' recitation clips
  bool quizStar = false;
  std::optional<QuizBest> bestQuiz;
};

// The chapters of the book in `lib` (the book's labels "_N" start them; the
// last page, the support page, belongs to none) with what `p` counted.
std::vector<ChapterProgress> chapterProgress(const format::Library& lib, const Progress& p);

class ParentsPage : public runtime::MovieClip {
 public:
  static inline const std::vector<std::string> kChildren = {
      "btnClose",   "mcChart",    "txtSummary",       "txtLegend",      "btnRepeat0",
      "btnRepeat3", "btnRepeat5", "mcSlowChoice",     "mcLoopChoice",   "mcRowsChoice",
      "btnReset",   "mcConfirm",  "mcConfirm.btnYes", "mcConfirm.btnNo"};
  // The chart's drawing area inside mcChart.
  static constexpr double kChartWidth = 690;
  static constexpr double kChartHeight = 330;

  // Opens the page over `parent` once an adult has passed the check; nothing
  // when it is open already.
  static void open(runtime::DisplayObject* origin);
  static bool isOpen();

  void onConstruct() override;
  // Shows the progress and the choices as they are now.
  void refresh();
  void close();

 private:
  void frame1();
  void drawChart(const std::vector<ChapterProgress>& chapters);
  void choose(const std::string& name, const std::string& value);
  static inline std::weak_ptr<runtime::DisplayObject> open_;
};

}  // namespace vostrel::app
