// The go-to-page dialog: a digits-only field, the number of pages, a go
// button and a backdrop that closes it.
#pragma once

#include <string>
#include <vector>

#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

class mcPageDialog : public runtime::MovieClip {
 public:
  void onConstruct() override;
  static inline const std::vector<std::string> kChildren = {"txtPage", "txtMax", "btnGo",
                                                            "mcPopBg"};
  void goHandler(runtime::Event& e);
  void closeHandler(runtime::Event& e);
  int totalFrame = 0;

 private:
  void frame1();
};

}  // namespace vostrel::app
