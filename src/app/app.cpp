/*
 * Links the app's classes to the symbol names of a library, starts the book and lets a host read
 * or change its shared values by name. One table of classes serves both registerClasses and
 * checkNamedChildren, so a class added to it is registered and checked alike. A host registers the
 * classes before startApp, since the root symbol is made there. The values and settings behind the
 * names are statics, so they can be asked for without a root.
 */
#include "vostrel/app/app.h"

#include <algorithm>
#include <map>
#include <vector>

#include "brimlet.h"
#include "clips/boards.h"
#include "clips/check_tile.h"
#include "clips/mc_apps.h"
#include "clips/mc_chars_forms.h"
#include "clips/mc_con.h"
#include "clips/mc_help.h"
#include "clips/mc_loop.h"
#include "clips/mc_match_game.h"
#include "clips/mc_page_dialog.h"
#include "clips/pads.h"
#include "clips/reading_along.h"
#include "clips/recitation.h"
#include "clips/spelling.h"
#include "clips/stop_clip.h"
#include "clips/support_clips.h"
#include "constants.h"
#include "named_children.h"
#include "tracing/tracing_screen.h"
#include "ui/credits_screen.h"
#include "ui/page_stars.h"
#include "ui/parent_gate.h"
#include "ui/parents_page.h"
#include "ui/praise.h"
#include "ui/quiz.h"
#include "ui/radio_button.h"

namespace vostrel::app {

namespace {

// A class of the app, the symbol name it is linked to and the children its
// routines reach by name.
struct ClassEntry {
  std::string name;
  runtime::ClassFactory make;
  const ChildNames* children = nullptr;
};

// A class joins the children check merely by having a static kChildren: the requires test settles
// that at compile time, and a class without one still compiles. T needs a default constructor.
template <typename T>
ClassEntry entry(const char* name) {
  ClassEntry e{name, [] { return std::make_shared<T>(); }};
  if constexpr (requires { T::kChildren; }) e.children = &T::kChildren;
  return e;
}

// Built once, on the first call, and constant afterwards, so checkNamedChildren may hold pointers
// into it. The name is the key, not the type: CheckTile stands under two names and PadClip under
// every pad's.
const std::vector<ClassEntry>& classTable() {
  static const std::vector<ClassEntry> table = [] {
    std::vector<ClassEntry> t = {
        entry<Brimlet>("Brimlet"),
        entry<ParentGate>("ParentGate"),
        entry<ParentsPage>("ParentsPage"),
        entry<mcCon>("mcCon"),
        entry<mcPageDialog>("mcPageDialog"),
        entry<mcLoop>("mcLoop"),
        entry<mcHelp>("mcHelp"),
        entry<StopClip>("StopClip"),
        entry<PlainLoopClip>("PlainLoopClip"),
        entry<SilencingLoopClip>("SilencingLoopClip"),
        entry<SilencingStopLastClip>("SilencingStopLastClip"),
        entry<AlifClip>("AlifClip"),
        entry<IndicatorClip>("IndicatorClip"),
        entry<HeadingClip>("HeadingClip"),
        entry<RowPlay>("RowPlay"),
        entry<mcSlow>("mcSlow"),
        entry<mcGameContainer>("mcGameContainer"),
        entry<mcMatchGame>("mcMatchGame"),
        entry<mcBox>("mcBox"),
        entry<mcFun>("mcFun"),
        entry<AlifBox>("AlifBox"),
        entry<m4>("m4"),
        entry<m4matra>("m4matra"),
        entry<mcCharsForms>("mcCharsForms"),
        entry<mcForms>("mcForms"),
        entry<CreditsScreen>("CreditsScreen"),
        entry<PraiseBurst>("PraiseBurst"),
        entry<CheckTile>("CheckTile"),
        entry<CheckTile>("SayTile"),
        entry<SpellClip>("SpellClip"),
        entry<SpellButton>("SpellButton"),
        entry<QuizScreen>("QuizScreen"),
        entry<QuizButton>("QuizButton"),
        entry<PageStars>("PageStars"),
        entry<TracingScreen>("TracingScreen"),
        entry<mcAppWithMask>("mcAppWithMask"),
        entry<mcApps>("mcApps"),
        entry<AppIcon>("AppIcon"),
        entry<mcIcon>("mcIcon"),
        entry<RadioButton>("RadioButton"),
        entry<mcPaypal>("mcPaypal"),
        entry<mcBankDetails>("mcBankDetails"),
        entry<mcYouTube>("mcYouTube"),
        entry<islamicApps>("islamicApps"),
        entry<kelvoApps>("kelvoApps"),
        entry<mcDownloadPart2HindiVostrel>("mcDownloadPart2HindiVostrel"),
    };
    // One behaviour for every pad; each pad's symbol data says what it does.
    for (const auto& pad : padClassNames()) t.push_back(entry<PadClip>(pad.c_str()));
    return t;
  }();
  return table;
}

}  // namespace

void registerClasses(runtime::Runtime& rt) {
  for (const auto& e : classTable()) rt.registerClass(e.name, e.make);
}

// Goes on past a fault, so one run lists them all; an empty result means that none was found.
std::vector<std::string> checkNamedChildren(const format::Library& lib) {
  std::map<std::string, const ClassEntry*> byName;
  for (const auto& e : classTable()) byName[e.name] = &e;
  const auto& pads = padClassNames();
  std::vector<std::string> problems;
  for (const std::string& name : lib.names()) {
    const format::SymbolDef& sym = *lib.find(name);
    if (sym.kind != format::SymbolKind::Clip || sym.className.empty()) continue;
    auto it = byName.find(sym.className);
    if (it == byName.end()) {
      // Made as a plain clip, its behaviour would be silently missing.
      problems.push_back(sym.file + ": symbol '" + name + "': class '" + sym.className +
                         "' is not one of the app's classes");
      continue;
    }
    ChildNames needs;
    if (it->second->children) needs = *it->second->children;
    if (std::find(pads.begin(), pads.end(), sym.className) != pads.end()) {
      std::vector<std::string> errors;
      // Pads share one class, so the children a pad needs follow from its symbol's data. Errors in
      // that data are reported, and the children it did yield are checked all the same.
      PadConfig config = readPadConfig(sym.clip.data, errors);
      for (const auto& e : errors)
        problems.push_back(sym.file + ": symbol '" + name + "' (class " + sym.className +
                           "): " + e);
      needs = config.children();
    }
    for (auto& f : childFaults(lib, sym, needs)) problems.push_back(std::move(f));
  }
  return problems;
}

// Parts go in before classLoad, which resets only those already added, and classLoad goes before
// start, since it clears ROOT and the root sets it when constructed. addPart ignores a part it
// has, so a second start adds nothing twice. Null can mean that the library lacks the root symbol.
runtime::MovieClip* startApp(runtime::Runtime& rt) {
  Brimlet::addPart(ReadingAlong::part());
  Brimlet::addPart(SpellClip::part());
  Brimlet::classLoad(rt);
  if (!rt.library().find(kRootSymbol)) return nullptr;
  // A voice that cannot sound ends its reading as the pause button does:
  // the ring and the pause button go, rather than show a silent reading.
  rt.onVoiceFailed([] { Brimlet::stopAllSound(); });
  return rt.start(kRootSymbol);
}

// An unknown name gives nullopt, which differs from the text "none" of a window that is not open.
std::optional<std::string> sharedValue(const std::string& name) {
  if (name == "LOOPING") return std::string(Brimlet::LOOPING ? "true" : "false");
  if (name == "FRAME_STR") return Brimlet::FRAME_STR;
  if (name == "GAME_LABEL") return Brimlet::GAME_LABEL;
  if (name == "READ_REPEATS") return std::to_string(ReadingAlong::repeats);
  if (name == "SLOW") return std::string(ReadingAlong::slow ? "true" : "false");
  if (name == "addCounter") return std::to_string(Brimlet::addCounter);
  if (name == "parentsPage") return std::string(ParentsPage::isOpen() ? "open" : "none");
  if (name == "adultCheck") {
    const int n = ParentGate::openNumber();
    return n > 0 ? std::to_string(n) : std::string("none");
  }
  if (name == "creditWindow") {
    // A window can be destroyed while something still holds it, so a live pointer alone does not
    // mean open.
    auto w = Brimlet::creditWindow.lock();
    return std::string(w && !w->destroyed() ? "open" : "none");
  }
  return std::nullopt;
}

bool isParentSetting(const std::string& name) {
  return name == "repeats" || name == "tortoise" || name == "loop" || name == "rows";
}

// Returns an empty text on success and otherwise what was wrong, with nothing changed. playOffline
// is taken first because isParentSetting does not list it; it returns before any choice is applied
// or stored.
std::string setParentSetting(const std::string& name, const std::string& value) {
  if (name == "playOffline") {
    if (value != "on" && value != "off") return "playOffline is on or off, not '" + value + "'";
    Constants::playOffline = value == "on";
    return {};
  }
  if (!isParentSetting(name)) return "unknown setting '" + name + "'";
  // All choices are copied, one field is changed and the whole is applied, so the others keep
  // their values. For repeats, 0 stands for until-stopped and "5" becomes '5' - '0' = 5.
  ReadingChoices c = ReadingAlong::choices();
  if (name == "repeats") {
    if (value == "until-stopped")
      c.repeats = 0;
    else if (value == "3" || value == "5")
      c.repeats = value[0] - '0';
    else
      return "repeats is until-stopped, 3 or 5, not '" + value + "'";
  } else {
    if (value != "on" && value != "off") return name + " is on or off, not '" + value + "'";
    bool& field = name == "tortoise" ? c.slow : name == "loop" ? c.looping : c.rowControls;
    field = value == "on";
  }
  // Without a root the choices are applied with no display tree to update, and nothing is written
  // to the store.
  Brimlet* root = Brimlet::getInstance();
  ReadingAlong::apply(c, root ? root->runtime() : nullptr);
  if (root) root->choicesChanged();
  return {};
}

}  // namespace vostrel::app
