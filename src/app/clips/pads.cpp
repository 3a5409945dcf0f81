#include "clips/pads.h"

#include "brimlet.h"
#include "clips/mc_con.h"

namespace vostrel::app {

using runtime::Event;

namespace {

std::vector<PadConfig> makePads() {
  const PadSet one{"btnCon1", "mcSound1"};
  const PadSet two{"btnCon2", "mcSound2"};
  const PadSet con{"mcBtnCon", "mcSound1"};
  const PadSpecial takhti{"btn_takhtino11", SpecialKind::StopShowPause};
  const PadSpecial subtitle{"mcSubTitle", SpecialKind::ReplayIntro};
  auto simple = [&](const char* n, const char* intro = "") {
    PadConfig c;
    c.name = n;
    c.sets = {one};
    c.intro = intro;
    return c;
  };
  auto pair = [&](const char* n) {
    PadConfig c;
    c.name = n;
    c.sets = {one, two};
    return c;
  };
  auto controls = [&](const char* n, std::vector<PadSpecial> s, const char* intro = "") {
    PadConfig c;
    c.name = n;
    c.specials = std::move(s);
    c.intro = intro;
    return c;
  };
  std::vector<PadConfig> pads;
  pads.push_back(simple("auuclip"));
  pads.push_back(simple("bababaclip"));
  pads.push_back(simple("bababaclip2"));
  pads.push_back(simple("khada_zabar_clip", "_7_kaimma_fatha"));
  pads.push_back(simple("khada_zair_clip", "_8_kaimma_kashrah"));
  {
    PadConfig c = simple("m11c1");
    c.bothRoutines = true;
    pads.push_back(c);
  }
  pads.push_back(controls("m12", {takhti}));
  pads.push_back(pair("m1312"));
  pads.push_back(controls("m13", {{"btnJasm", SpecialKind::StopShowPause}, takhti}));
  pads.push_back(controls("m14", {{"btnHead", SpecialKind::Heading}, takhti}));
  pads.push_back(pair("m14xx"));
  pads.push_back(controls("m15", {takhti}));
  pads.push_back(pair("m15c1"));
  pads.push_back(controls("m16", {subtitle, takhti}, "_8_kaimma_kashrah"));
  pads.push_back(pair("m16c"));
  pads.push_back(controls("m17", {subtitle, takhti}, "_9_kaimma_bammah"));
  pads.push_back(pair("m17a"));
  pads.push_back(controls("m18", {takhti}));
  pads.push_back(controls("m21", {takhti}));
  pads.push_back(simple("m211", "_5_kashratain"));
  pads.push_back(simple("m222"));
  {
    PadConfig c;
    c.name = "m3";
    c.sets = {con};
    c.test = PadTest::Drag;
    c.indicator = true;
    c.specials = {{"btn21", SpecialKind::DragStopShowPause},
                  {"btn_takhtino", SpecialKind::DragStopShowPause},
                  {"btnMufradaat", SpecialKind::DragStopShowPause}};
    pads.push_back(c);
  }
  pads.push_back(controls("m5", {{"btnDo", SpecialKind::StopShowPause}}));
  {
    PadConfig c;
    c.name = "m5_2";
    c.sets = {con};
    pads.push_back(c);
  }
  pads.push_back(simple("m81"));
  {
    PadConfig c;
    c.name = "mataraye";
    c.sets = {con};
    c.specials = {{"mcIcon", SpecialKind::PlayIcon}, {"btnMsg", SpecialKind::StopShowPauseNoNet}};
    pads.push_back(c);
  }
  pads.push_back(simple("mc10"));
  pads.push_back(simple("mc_two_pais_wale", "_6_bammatain"));
  pads.push_back(simple("only_two_zabar", "_4_fathatain"));
  pads.push_back(simple("ulta_pais_clip", "_9_kaimma_bammah"));
  return pads;
}

}  // namespace

const std::vector<PadConfig>& allPads() {
  static const std::vector<PadConfig> pads = makePads();
  return pads;
}

const PadConfig* padConfig(const std::string& name) {
  for (const auto& p : allPads())
    if (p.name == name) return &p;
  return nullptr;
}

std::string segmentLabel(const std::string& buttonName) {
  std::string n = buttonName;
  auto at = n.find("btn");
  if (at != std::string::npos) n.erase(at, 3);
  return "_" + n;
}

void PadClip::onConstruct() {
  addFrameScript(1, [this] { appear(); });
}

void PadClip::appear() {
  // 1. silence what the page change left; 2. the intro sound
  Brimlet::stopAllSound();
  playIntro();
  // 3. the book, through any scrolling content between
  parents = nullptr;
  for (runtime::DisplayObject* p = parent(); p; p = p->parent())
    if (auto* book = dynamic_cast<mcCon*>(p)) {
      parents = book;
      break;
    }
  // 4. the button sets
  auto wireSet = [this](const PadSet& set, runtime::Container* container) {
    for (const auto& child : container->children()) {
      auto* button = dynamic_cast<runtime::MovieClip*>(child.get());
      if (!button || !button->isButton()) continue;
      runtime::DisplayObject* b = button;
      child->on(
          runtime::events::kTap, [this, b, &set](Event&) { tap(b, set); }, this);
    }
  };
  for (size_t i = 0; i < config_.sets.size(); ++i)
    if (auto* c = child<runtime::Container>(config_.sets[i].container)) {
      wireSet(config_.sets[i], c);
    }
  if (config_.bothRoutines && !config_.sets.empty())
    if (auto* c = child<runtime::Container>(config_.sets[0].container)) {
      static const PadSet second{"btnCon1", "mcSound2"};
      wireSet(second, c);
    }
  // 5. the page's own controls
  for (const auto& s : config_.specials)
    if (auto* control = getChildByName(s.name))
      control->on(
          runtime::events::kTap, [this, &s](Event&) { special(s); }, this);
}

void PadClip::playIntro() {
  if (config_.intro.empty() || !runtime()) return;
  Brimlet::SndChannel = runtime()->sound().play(config_.intro);
}

bool PadClip::dragGuardPasses() const { return !parents || parents->getDiff() <= 5; }

void PadClip::tap(runtime::DisplayObject* button, const PadSet& set) {
  auto keep = self();
  // On any page that scrolls, a tap at the end of a drag is no tap.
  if (!dragGuardPasses()) return;
  Brimlet::stopAllSound();
  if (config_.test == PadTest::Network && !Brimlet::isNetworkReachable()) return;
  if (destroyed()) return;
  std::string label = segmentLabel(button->name());
  if (parents)
    if (auto* clip = parents->clip(set.target)) clip->gotoAndPlay(label);
  if (config_.indicator)
    if (auto* ind = clip("mcIndicator")) ind->gotoAndPlay(label);
  Brimlet::showPauseButton();
  Brimlet::FRAME_STR = label;
}

void PadClip::special(const PadSpecial& s) {
  auto keep = self();
  switch (s.kind) {
    case SpecialKind::DragStopShowPause:
      if (!dragGuardPasses()) return;
      Brimlet::stopAllSound();
      break;
    case SpecialKind::StopShowPauseNoNet:
      Brimlet::stopAllSound();
      break;
    case SpecialKind::PlayIcon:
      Brimlet::stopAllSound();
      if (auto* icon = clip(s.name)) icon->gotoAndPlay(1);
      return;
    case SpecialKind::StopShowPause:
    case SpecialKind::Heading:
    case SpecialKind::ReplayIntro:
      Brimlet::stopAllSound();
      if (!Brimlet::isNetworkReachable()) return;
      if (s.kind == SpecialKind::Heading && parents)
        if (auto* head = parents->clip("mcHeadSnd")) head->gotoAndStop(1);
      if (s.kind == SpecialKind::ReplayIntro) playIntro();
      break;
  }
  if (!destroyed()) Brimlet::showPauseButton();
}

}  // namespace vostrel::app
