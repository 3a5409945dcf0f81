// The stars of a chapter's pages on its row of the contents: one small star
// for each page of the chapter that can earn one (a page whose items can all
// be heard, the game's page), grey until the page has earned it, gold after.
// The row listens to the progress while it stands, so a star earned elsewhere
// (or a reset on the parents' page) shows at once, and it stops listening
// when the contents page is left.
#pragma once

#include <vector>

#include "utils/progress.h"
#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

class PageStars : public runtime::MovieClip {
 public:
  void onConstruct() override;
  // The pages it shows, from its data "pages"; each has a two-frame child
  // named "star" and the page's number.
  const std::vector<int>& pages() const { return pages_; }
  // Gold for the pages that earned their star, grey for the others.
  void refresh();

 protected:
  void onDestroy() override;

 private:
  std::vector<int> pages_;
  ProgressListener listener_;
};

}  // namespace vostrel::app
