#include "vostrel/app/app.h"

#include "brimlet.h"
#include "clips/boards.h"
#include "clips/mc_chars_forms.h"
#include "clips/mc_con.h"
#include "clips/mc_help.h"
#include "clips/mc_loop.h"
#include "clips/mc_match_game.h"
#include "clips/mc_page_dialog.h"
#include "clips/outreach.h"
#include "clips/pads.h"
#include "clips/recitation.h"
#include "clips/stop_clip.h"

namespace vostrel::app {

void registerClasses(runtime::Runtime& rt) {
  rt.registerClass("Brimlet", [] { return std::make_shared<Brimlet>(); });
  rt.registerClass("mcCon", [] { return std::make_shared<mcCon>(); });
  rt.registerClass("mcPageDialog", [] { return std::make_shared<mcPageDialog>(); });
  rt.registerClass("mcLoop", [] { return std::make_shared<mcLoop>(); });
  rt.registerClass("mcHelp", [] { return std::make_shared<mcHelp>(); });
  rt.registerClass("StopClip", [] { return std::make_shared<StopClip>(); });
  registerOutreachClasses(rt);
  rt.registerClass("PlainLoopClip", [] { return std::make_shared<PlainLoopClip>(); });
  rt.registerClass("SilencingLoopClip", [] { return std::make_shared<SilencingLoopClip>(); });
  rt.registerClass("SilencingStopLastClip",
                   [] { return std::make_shared<SilencingStopLastClip>(); });
  rt.registerClass("AlifClip", [] { return std::make_shared<AlifClip>(); });
  rt.registerClass("IndicatorClip", [] { return std::make_shared<IndicatorClip>(); });
  rt.registerClass("HeadingClip", [] { return std::make_shared<HeadingClip>(); });
  rt.registerClass("mcGameContainer", [] { return std::make_shared<mcGameContainer>(); });
  rt.registerClass("mcMatchGame", [] { return std::make_shared<mcMatchGame>(); });
  rt.registerClass("mcBox", [] { return std::make_shared<mcBox>(); });
  rt.registerClass("mcFun", [] { return std::make_shared<mcFun>(); });
  rt.registerClass("AlifBox", [] { return std::make_shared<AlifBox>(); });
  rt.registerClass("m4", [] { return std::make_shared<m4>(); });
  rt.registerClass("m4matra", [] { return std::make_shared<m4matra>(); });
  rt.registerClass("mcCharsForms", [] { return std::make_shared<mcCharsForms>(); });
  rt.registerClass("mcForms", [] { return std::make_shared<mcForms>(); });
  for (const auto& pad : allPads()) {
    const PadConfig* config = &pad;
    rt.registerClass(pad.name, [config] { return std::make_shared<PadClip>(*config); });
  }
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
