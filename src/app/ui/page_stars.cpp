/*
 * Reads a list of page numbers from the symbol's data once, keeps those that have a star child,
 * and sets each star's frame from the progress, first at construction and then at every change.
 */
#include "ui/page_stars.h"

#include <charconv>
#include <sstream>
#include <string>

#include "brimlet.h"

namespace vostrel::app {

void PageStars::onConstruct() {
  stop();
  // The stars stand over their chapter's row: a tap on them opens the chapter.
  setMouseEnabled(false);
  setMouseChildren(false);
  auto it = def().data.find("pages");
  if (it == def().data.end()) {
    runtime()->fault("symbol '" + symbol()->name + "': data 'pages' missing");
    return;
  }
  std::stringstream in(it->second);
  std::string item;
  while (std::getline(in, item, ',')) {
    int page = 0;
    const char* end = item.data() + item.size();
    auto [ptr, ec] = std::from_chars(item.data(), end, page);
    // The whole item must be the number: "12a" stops short of the end, and " 5" fails because
    // from_chars skips no spaces. A bad item is reported and the rest still count.
    if (item.empty() || ec != std::errc() || ptr != end || page < 1 || page > kProgressMaxPage ||
        !getChildByName("star" + item)) {
      runtime()->fault("symbol '" + symbol()->name + "': data 'pages': '" + item +
                       "' is not a page with a star child");
      continue;
    }
    pages_.push_back(page);
  }
  Brimlet* root = Brimlet::getInstance();
  if (!root) return;
  refresh();
  listener_ = root->progress().onChange([this] { refresh(); });
}

void PageStars::refresh() {
  Brimlet* root = Brimlet::getInstance();
  if (!root || destroyed()) return;
  for (int page : pages_)
    if (auto* star =
            dynamic_cast<runtime::MovieClip*>(getChildByName("star" + std::to_string(page))))
      star->gotoAndStop(root->progress().hasStar(StarKind::Page, page) ? 2 : 1);
}

// The listener holds a bare `this`, so it must not outlive the row.
void PageStars::onDestroy() { listener_.remove(); }

}  // namespace vostrel::app
