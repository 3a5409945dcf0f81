#include "vostrel/app/app.h"

#include "Brimlet.h"
#include "clips/mcCon.h"
#include "clips/mcHelp.h"
#include "clips/mcLoop.h"
#include "clips/mcPageDialog.h"

namespace vostrel::app {

void registerClasses(runtime::Runtime& rt) {
  rt.registerClass("Brimlet", [] { return std::make_shared<Brimlet>(); });
  rt.registerClass("mcCon", [] { return std::make_shared<mcCon>(); });
  rt.registerClass("mcPageDialog", [] { return std::make_shared<mcPageDialog>(); });
  rt.registerClass("mcLoop", [] { return std::make_shared<mcLoop>(); });
  rt.registerClass("mcHelp", [] { return std::make_shared<mcHelp>(); });
  rt.registerClass("StopClip", [] { return std::make_shared<StopClip>(); });
}

runtime::MovieClip* startApp(runtime::Runtime& rt) {
  Brimlet::classLoad(rt);
  if (!rt.library().find(kRootSymbol)) return nullptr;
  return rt.start(kRootSymbol);
}

std::optional<std::string> sharedValue(const std::string& name) {
  if (name == "LOOPING") return std::string(Brimlet::LOOPING ? "true" : "false");
  if (name == "FRAME_STR") return Brimlet::FRAME_STR;
  if (name == "GAME_LABEL") return Brimlet::GAME_LABEL;
  if (name == "addCounter") return std::to_string(Brimlet::addCounter);
  if (name == "creditWindow") {
    auto w = Brimlet::creditWindow.lock();
    return std::string(w && !w->destroyed() ? "open" : "none");
  }
  return std::nullopt;
}

}  // namespace vostrel::app
