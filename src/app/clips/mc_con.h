// The book: one frame a page. Frame 1 is the contents page with its
// scrolling chapter list, then the lesson pages of the chapter plan (the
// pages that scroll are the book's data), and the last frame the support
// page.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vostrel/runtime/runtime.h"
#include "vostrel/runtime/scroller.h"

namespace vostrel::app {

class mcCon : public runtime::MovieClip {
 public:
  mcCon();
  ~mcCon() override;
  void onConstruct() override;
  static inline const std::vector<std::string> kChildren = {"clip", "clip.mcChaptersBtn", "mcMask",
                                                            "btnPaypal", "btnBankTransfer"};

  // How far the scrolling content has moved since the last press on it.
  int getDiff() const;
  void setClipScroll();
  void setScroller(runtime::DisplayObject* content);

  bool _mouseOver = false;
  int stY = 0;
  int _x = 0, _y = 0;
  runtime::Scroller* scroller() const { return _scroller.get(); }
  // The "more below" hint of a long page, for the content at `y`: shown,
  // fading out over the last kMoreBelowFade units before the end of the
  // content, hidden at the end.
  void showMoreBelow(double y);
  static constexpr double kMoreBelowFade = 120;

 private:
  void contentsPage();
  void pageEntered(int frame);
  void supportPage();
  void downHandler(runtime::Event& e);
  void gotoChapter(runtime::Event& e);
  runtime::DisplayObject* content() const { return getChildByName("clip"); }

  // Page roles, from the book's data: the pages whose content scrolls, and
  // the pages that silence every sound on arrival but leave the pause button
  // and the alphabet clip as they are.
  std::vector<int> scrollingPages_;
  std::vector<int> quietPages_;
  bool hasRole(const std::vector<int>& pages, int frame) const;

  struct Content;
  std::unique_ptr<runtime::Scroller> _scroller;
  std::unique_ptr<Content> content_;
  bool stageReleaseWired_ = false;
  bool tickWired_ = false;
  // The "more below" hint whose tap scrolls the page down (one per page).
  std::weak_ptr<runtime::DisplayObject> hintWired_;
  void scrollOnDown();
};

}  // namespace vostrel::app
