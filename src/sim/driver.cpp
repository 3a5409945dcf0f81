/*
 * Runs line-based scripts against a headless runtime whose sound and platform services are fakes
 * that the script can steer. parseArguments fills the options; runScript reads a script, merges
 * its leading options line, calls start if no runtime exists yet, and passes each command line to
 * execute. That wraps the line in a Call and picks a handler, which drives the runtime or reads it
 * through resolve and getProperty. Handlers return nothing on success and a text on error; an
 * error ends the script, while an expect that does not hold is printed and remembered for the exit
 * status.
 */
#include "driver.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <istream>
#include <map>
#include <ostream>
#include <string_view>

#ifdef VOSTREL_HAVE_CAIRO
#include "vostrel/png/png.h"
#endif

#ifdef VOSTREL_HAVE_APP
#include "vostrel/app/app.h"
#endif

namespace vostrel::sim {

namespace fs = std::filesystem;
using runtime::DisplayObject;
using runtime::MovieClip;
using runtime::ObjectKind;

// ---------------------------------------------------------------------------
// Small parsing helpers.

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Reads the words of one script line; the last argument of some commands is
// the rest of the line, taken verbatim after one separating blank.
class Cursor {
 public:
  explicit Cursor(std::string_view s) : s_(s) {}
  // Stops on the blank after the word and leaves it unread, because rest() drops exactly one blank
  // before it takes the remainder. Returns nullopt once only blanks are left.
  std::optional<std::string> word() {
    while (pos_ < s_.size() && isBlank(s_[pos_])) ++pos_;
    if (pos_ == s_.size()) return std::nullopt;
    size_t begin = pos_;
    while (pos_ < s_.size() && !isBlank(s_[pos_])) ++pos_;
    return std::string(s_.substr(begin, pos_ - begin));
  }
  // After the word "box" in "type box  hi" this gives " hi": the first blank separates, the second
  // belongs to the text. Commands that take free text depend on that.
  std::string rest() {
    if (pos_ < s_.size() && isBlank(s_[pos_])) ++pos_;
    std::string r(s_.substr(pos_));
    pos_ = s_.size();
    return r;
  }
  // Moves past blanks while looking, so a call before rest() would lose the leading blanks of a
  // verbatim argument.
  bool atEnd() {
    while (pos_ < s_.size() && isBlank(s_[pos_])) ++pos_;
    return pos_ == s_.size();
  }

 private:
  // A view and not a copy, so the text passed in must outlive the cursor.
  std::string_view s_;
  size_t pos_ = 0;
};

// The whole string must be a number, so "12px" is refused. strtod also reads "inf" and "nan" and
// turns "1e999" into infinity; the finite check keeps these out, and the range checks of the
// commands rely on it.
std::optional<double> parseNumber(const std::string& s) {
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// strtoull takes "-1" and wraps it to the largest value, so a sign is refused beforehand. errno
// has to be cleared first, because the function sets it on overflow but does not reset it on
// success.
std::optional<std::uint64_t> parseUnsigned(const std::string& s) {
  if (s.empty() || s[0] == '-' || s[0] == '+') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(s.c_str(), &end, 10);
  if (end != s.c_str() + s.size() || errno != 0) return std::nullopt;
  return v;
}

// Gives nullopt when the value is neither word, so callers can tell a wrong value from a switch
// that is off.
std::optional<bool> parseSwitch(const std::string& v, const char* yes, const char* no) {
  if (v == yes) return true;
  if (v == no) return false;
  return std::nullopt;
}

std::string badValue(const std::string& name, const std::string& value, const char* expected) {
  return "bad value '" + value + "' for " + name + " (expected " + expected + ")";
}

const char* kindName(ObjectKind k) {
  switch (k) {
    case ObjectKind::Container:
      return "container";
    case ObjectKind::Clip:
      return "clip";
    case ObjectKind::Shape:
      return "shape";
    case ObjectKind::Art:
      return "art";
    case ObjectKind::Text:
      return "text field";
    case ObjectKind::Image:
      return "image";
    case ObjectKind::Bitmap:
      return "bitmap";
    case ObjectKind::Stage:
      return "stage";
  }
  // Reached for a value outside the cases above; the switch has no default.
  return "object";
}

const char* boolText(bool b) { return b ? "true" : "false"; }

}  // namespace

// Gives the shortest text with at most three decimals: 12.5 becomes "12.500" and then "12.5", and
// 100 becomes "100.000", "100." and "100". The decimal point stops the zero trimming, so the zeros
// of 100 survive. Scripts compare against this exact text, so a change here changes what expect
// lines must say.
std::string formatNumber(double v) {
  double r = std::round(v * 1000.0) / 1000.0;
  if (r == 0) r = 0;  // no "-0"
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", r);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// ---------------------------------------------------------------------------
// Fake platform settings.

std::string applyFakeSetting(fakes::FakePlatform* p, const std::string& name,
                             const std::string& value) {
  // Returns an empty string on success and otherwise the reason. With a null platform the value is
  // only checked, which is how parseArguments uses it before any platform exists. Each branch
  // checks the value before it touches the platform, so a refused setting changes nothing.
  if (name == "platform") {
    if (value.empty()) return "platform needs a name";
    if (p) p->identity().setName(value);
    return {};
  }
  if (name == "network") {
    fakes::NetworkMode mode;
    if (value == "on")
      mode = fakes::NetworkMode::Reachable;
    else if (value == "off")
      mode = fakes::NetworkMode::Unreachable;
    else if (value == "unsupported")
      mode = fakes::NetworkMode::Unsupported;
    else
      return badValue(name, value, "on, off or unsupported");
    if (p) p->network().setMode(mode);
    return {};
  }
  if (name == "native") {
    if (value != "on" && value != "off" && value != "fail")
      return badValue(name, value, "on, off or fail");
    // With "fail" the core stays supported but gets an initialisation error; "off" makes it
    // unsupported and clears the error. Both properties are written every time, so no earlier
    // choice lingers.
    if (p) {
      p->nativeCore().setSupported(value != "off");
      p->nativeCore().setInitialiseError(value == "fail" ? "initialisation failed" : "");
    }
    return {};
  }
  if (name == "browser") {
    auto ok = parseSwitch(value, "ok", "fail");
    if (!ok) return badValue(name, value, "ok or fail");
    if (p) p->browser().setOpenError(*ok ? "" : "cannot open links");
    return {};
  }
  // Switches of the advert, rating and share fakes.
  using Setter = void (*)(fakes::FakePlatform&, bool);
  struct Switch {
    const char* name;
    const char* yes;
    const char* no;
    Setter set;
  };
  // A value equal to the yes word reaches the setter as true. The two load settings negate it
  // because their setters take a "fails" flag: "banner-load ok" becomes setBannerLoadFails(false).
  // The lambdas capture nothing, which lets them convert to plain function pointers.
  static const Switch kSwitches[] = {
      {"ads", "on", "off", [](fakes::FakePlatform& f, bool v) { f.ads().setSupported(v); }},
      {"admob", "on", "off",
       [](fakes::FakePlatform& f, bool v) { f.ads().setNetworkSupported(v); }},
      {"interstitials", "on", "off",
       [](fakes::FakePlatform& f, bool v) { f.ads().setInterstitialsSupported(v); }},
      {"banner-load", "ok", "fail",
       [](fakes::FakePlatform& f, bool v) { f.ads().setBannerLoadFails(!v); }},
      {"interstitial-load", "ok", "fail",
       [](fakes::FakePlatform& f, bool v) { f.ads().setInterstitialLoadFails(!v); }},
      {"rating", "on", "off", [](fakes::FakePlatform& f, bool v) { f.rating().setSupported(v); }},
      {"share", "on", "off", [](fakes::FakePlatform& f, bool v) { f.share().setSupported(v); }},
  };
  for (const Switch& s : kSwitches) {
    if (name != s.name) continue;
    auto v = parseSwitch(value, s.yes, s.no);
    if (!v) return badValue(name, value, (std::string(s.yes) + " or " + s.no).c_str());
    if (p) s.set(*p, *v);
    return {};
  }
  if (name == "interstitial-show") {
    using SF = fakes::FakeAdService::ShowFailure;
    SF f;
    if (value == "ok")
      f = SF::None;
    else if (value == "refused")
      f = SF::Refused;
    else if (value == "later")
      f = SF::Later;
    else
      return badValue(name, value, "ok, refused or later");
    if (p) p->ads().setShowFailure(f);
    return {};
  }
  if (name == "playservices") {
    using PC = platform::PlayServicesCode;
    static const std::pair<const char*, PC> kCodes[] = {
        {"success", PC::Success},          {"missing", PC::ServiceMissing},
        {"updating", PC::ServiceUpdating}, {"update-required", PC::UpdateRequired},
        {"disabled", PC::ServiceDisabled}, {"invalid", PC::ServiceInvalid},
    };
    std::string code = value;
    bool fixable = false;
    // "missing,fixable" splits into the code "missing" and a true flag, while plain "missing" sets
    // the flag back to false. Any other text after the comma is refused.
    if (auto comma = value.find(','); comma != std::string::npos) {
      if (value.substr(comma + 1) != "fixable")
        return badValue(name, value, "CODE or CODE,fixable");
      code = value.substr(0, comma);
      fixable = true;
    }
    for (const auto& [n, c] : kCodes) {
      if (code != n) continue;
      if (p) p->playServices().setResult(c, fixable);
      return {};
    }
    return badValue(name, value,
                    "success, missing, updating, update-required, disabled or invalid, "
                    "optionally followed by ,fixable");
  }
  if (name == "installer") {
    using IS = platform::InstallerStore;
    static const std::pair<const char*, IS> kStores[] = {
        {"apple", IS::AppleAppStore},
        {"google", IS::GooglePlay},
        {"amazon", IS::AmazonAppstore},
        {"other", IS::Other},
    };
    for (const auto& [n, s] : kStores) {
      if (value != n) continue;
      if (p) p->rating().setInstallerStore(s);
      return {};
    }
    return badValue(name, value, "apple, google, amazon or other");
  }
  if (name == "rating-id") {
    if (value.empty()) return "rating-id needs an identifier";
    if (p) p->rating().setFoundId(value);
    return {};
  }
  if (name == "state" || name == "progress") {
    // "none" means that nothing is kept, which differs from an empty value: that one is passed on
    // as a text of length 0.
    auto text = value == "none" ? std::nullopt : std::optional<std::string>(value);
    if (p) (name == "state" ? p->state() : p->progress()).setText(std::move(text));
    return {};
  }
  if (name == "calendar-day") {
    char* end = nullptr;
    const long long day = std::strtoll(value.c_str(), &end, 10);
    // The empty check is needed because strtoll reads "" as 0 with the end pointer on the
    // terminator, just like a good number. A number too large for strtoll comes back as the
    // largest value and so fails the upper limit.
    if (value.empty() || *end != '\0' || day < 0 || day > 10'000'000)
      return badValue(name, value, "a whole number of days from 0");
    if (p) p->calendar().setToday(day);
    return {};
  }
  // parseArguments recognises an unknown option by the opening words of this message, so the two
  // must change together.
  return "unknown setting '" + name + "'";
}

// ---------------------------------------------------------------------------
// Options.

std::string parseArguments(const std::vector<std::string>& args, Options& o) {
  // Returns an empty string on success, else the first complaint. What was read before the bad
  // argument stays in the options, so a caller that wants all or nothing passes a copy, as
  // runScript does.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on after the help flag, so a later bad option is still reported.
      o.help = true;
      continue;
    }
    if (arg.rfind("--", 0) != 0) return "unexpected argument '" + arg + "'";
    std::string name = arg.substr(2);
    std::string value;
    auto eq = name.find('=');
    if (eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    // Probes the name with an empty value. A known setting answers with success or with a
    // complaint about the value, such as "bad value '' for network", and only an unknown name gets
    // the "unknown setting" text. New fake settings therefore become options without a change
    // here.
    bool known = name == "assets" || name == "root" || name == "script" || name == "seed" ||
                 applyFakeSetting(nullptr, name, "").rfind("unknown setting", 0) != 0;
    if (!known) return "unknown option --" + name;
    // Both "--seed=5" and "--seed 5" work. The presence of '=' is tested and not the value, so
    // "--state=" passes an empty text and does not swallow the next argument. In the second form
    // the next argument is taken even if it starts with dashes.
    if (eq == std::string::npos) {
      if (i + 1 >= args.size()) return "option --" + name + " needs a value";
      value = args[++i];
    }
    if (name == "assets") {
      o.assets = value;
    } else if (name == "root") {
      o.root = value;
    } else if (name == "script") {
      o.scriptPath = value;
    } else if (name == "seed") {
      auto s = parseUnsigned(value);
      if (!s) return "bad value '" + value + "' for --seed (expected a whole number)";
      o.seed = *s;
    } else {
      // No platform exists yet, so the value is only checked here; start() applies the stored pair
      // later.
      std::string why = applyFakeSetting(nullptr, name, value);
      if (!why.empty()) return why;
      // Pairs are kept in the order given and repeats are not merged. start() applies them in that
      // order, so the last one for a name wins.
      o.fakes.emplace_back(name, value);
    }
  }
  return {};
}

// A raw literal, so line breaks and columns go out exactly as written. The text begins right
// behind the parenthesis to avoid a blank first line.
std::string usageText() {
  return R"(usage: vostrel-sim [--assets DIR] [--seed N] [--platform NAME]
                   [--network on|off|unsupported] [--script FILE] [--root SYMBOL]
                   [fake platform options]

Runs a script of taps, waits and checks against the app (or another root
clip) on a headless runtime. The script is read from standard input when
--script is not given.

  --assets DIR      the symbol library folder, or a folder holding library/
                    (default: the environment variable VOSTREL_ASSETS)
  --root SYMBOL     start this clip symbol as the root, without app classes
                    (default: the app's root symbol)
  --seed N          seed of every random draw (default 1)
  --script FILE     read the script from FILE
  --monkey SEED     run random taps, drags, swipes, page entries and waits
                    from SEED instead of a script, checking the app's
                    invariants after each; --events N of them (default 1000),
                    --long-waits WEIGHT (default 2) for how often waits of up
                    to 5 s come; prints CPU time, wall time and resident
                    memory (under wasm the allocator's bytes in use and the
                    heap's size) per --block N events (default 100000, 0:
                    never); --max-block-ratio R fails a block that takes
                    more than R times the first block's CPU time,
                    --max-growth-mb MB one that ends with that memory (or
                    the heap) more than MB above its level after the first
                    block; --day makes each event an
                    action and the rest of its minute idle (default 1440
                    events, a block per 60: a day of the app left open)

Fake platform options (each can also be changed by a script line
"set NAME VALUE", e.g. "set network off"):
  --platform NAME                 platform identity (default Android)
  --network on|off|unsupported    network reachability (default on)
  --native on|off|fail            native-extension core (default on)
  --browser ok|fail               whether links open (default ok)
  --ads on|off                    advert service supported (default on)
  --admob on|off                  AdMob network supported (default on)
  --interstitials on|off          interstitials supported (default on)
  --banner-load ok|fail           outcome of banner loads (default ok)
  --interstitial-load ok|fail     outcome of interstitial loads (default ok)
  --interstitial-show ok|refused|later
                                  showing an interstitial: works, is refused
                                  at once, or fails afterwards (default ok)
  --playservices CODE[,fixable]   play services availability: success,
                                  missing, updating, update-required,
                                  disabled or invalid (default success)
  --rating on|off                 rating service supported (default on)
  --installer apple|google|amazon|other
                                  store the app came from (default google)
  --rating-id ID                  identifier the rating service finds
  --share on|off                  share sheet and mail composer (default on)
  --state TEXT|none               what the kept state holds at start (default
                                  none; read only with the resume setting)
  --progress TEXT|none            what the kept progress holds at start (default
                                  none; read only with the resume setting)
  --calendar-day N                the calendar's day, days since 1970 (default 0)

A first script line "#! OPTIONS" adds options that win over the command
line; its relative --assets path is taken from the source tree (the
environment variable VOSTREL_SOURCE_DIR, else two folders above the script).

Exit status: 0 when every expect held, 1 when one failed, 2 on an error
(bad option, library that does not load, bad script line).
)";
}

// ---------------------------------------------------------------------------
// Recording sound backend.

runtime::SoundHandle RecordingSound::start(const std::string& name, const format::SoundDef& def,
                                           double offsetMs) {
  // The clock never goes back, so a sound that has ended stays ended: its
  // entry can go, and the map holds only what may still sound.
  const double now = clock_();
  std::erase_if(playing_, [now](const auto& entry) { return entry.second.endsAt <= now; });
  // Handles come from a counter and are not taken from the map, so a late stop for a pruned sound
  // does not hit a newer one.
  runtime::SoundHandle h = next_++;
  // A sound of 2000 ms started at time 1000 with an offset of 500 ends at 2500. An offset beyond
  // the end is clamped to no remaining time, so that sound never counts as playing.
  playing_[h] = {name, now + std::max(0.0, def.durationMs - offsetMs)};
  return h;
}

// Erasing a handle that is no longer in the map does nothing, so stopping twice or after the end
// is harmless.
void RecordingSound::stop(runtime::SoundHandle h) { playing_.erase(h); }

// Being in the map is not enough, because an ended sound stays there until the next start() prunes
// it. At exactly endsAt the sound is over, which agrees with the pruning condition.
bool RecordingSound::isPlaying(runtime::SoundHandle h) const {
  auto it = playing_.find(h);
  return it != playing_.end() && clock_() < it->second.endsAt;
}

// ---------------------------------------------------------------------------
// Driver.

struct Driver::Line {
  // Counts from 1 and includes blank and comment lines, so messages point at the right line of the
  // script.
  int number = 0;
  std::string text;
};

Driver::Driver(Options options) : options_(std::move(options)) {}

Driver::~Driver() = default;

// Builds everything in order of dependence: the library, the runtime on it, the sound, renderer
// and platform, then the settings, and the root last. On failure the reason goes to err and the
// result is false.
bool Driver::start(std::ostream& err) {
  if (options_.assets.empty()) {
    err << "no assets folder: give --assets DIR or set VOSTREL_ASSETS\n";
    return false;
  }
  fs::path assets = options_.assets;
  fs::path libraryDir = assets;
  std::error_code ec;
  // The error_code form does not throw when the path is missing or unreadable. It then yields
  // false, the given folder itself is used, and the loader reports what is wrong with it.
  if (fs::is_directory(assets / "library", ec)) libraryDir = assets / "library";

  format::LoadResult loaded = format::loadLibraryDir(libraryDir.string());
  if (!loaded.ok()) {
    for (const auto& e : loaded.errors) err << e.str() << "\n";
    return false;
  }
  library_ = loaded.library;

  rt_ = std::make_unique<runtime::Runtime>(library_);
  // The sound reads the runtime's simulated time, so a sound ends when the script has waited long
  // enough and not when real time has passed. The lambda looks up rt_ at each call, so the runtime
  // must exist whenever the sound is used.
  sound_ = std::make_unique<RecordingSound>([this] { return rt_->now(); });
  renderer_ = std::make_unique<StageRenderer>(libraryDir.string());
  platform_ = std::make_unique<fakes::FakePlatform>(&rt_->log(), assets);
#ifdef VOSTREL_HAVE_CAIRO
  // Pictures the app loads (catalogue icons) are decoded for real, so that
  // shots show them.
  platform_->images().setDecoder(
      [](const fs::path& file) -> std::shared_ptr<const runtime::Bitmap> {
        auto picture = std::make_shared<runtime::Bitmap>();
        if (!png::readPng(file.string(), *picture, nullptr)) return nullptr;
        return picture;
      });
#endif
  // Applied before the root starts, so that the root's first code already meets the chosen
  // settings. Pairs from the script's options line stand behind those of the command line and so
  // override them.
  for (const auto& [name, value] : options_.fakes) {
    std::string why = applyFakeSetting(platform_.get(), name, value);
    if (!why.empty()) {
      err << why << "\n";
      return false;
    }
  }
  // The script moves time itself (`wait`), so there is no clock.
  rt_->attach({.renderer = renderer_.get(),
               .snapshotter = renderer_.get(),
               .sound = sound_.get(),
               .services = &platform_->services()});
  // Must come before the root starts, or random draws made during the start would not follow the
  // chosen seed.
  rt_->seed(options_.seed);

  // With an explicit root no app classes are registered and appMode_ is not set, so getProperty
  // refuses the "Brimlet" path. The symbol is checked first to give a clearer message than a
  // failed start.
  if (!options_.root.empty()) {
    const format::SymbolDef* def = library_->find(options_.root);
    if (!def || def->kind != format::SymbolKind::Clip) {
      err << "the library has no clip symbol '" << options_.root << "' to start\n";
      return false;
    }
    if (!rt_->start(options_.root)) {
      err << "cannot start '" << options_.root << "'\n";
      return false;
    }
    return true;
  }
#ifdef VOSTREL_HAVE_APP
  if (!library_->find(app::kRootSymbol)) {
    err << "the library has no symbol '" << app::kRootSymbol
        << "' for the app; name a root clip with --root SYMBOL\n";
    return false;
  }
  app::registerClasses(*rt_);
  if (!app::startApp(*rt_)) {
    err << "cannot start the app\n";
    return false;
  }
  // Set only once the app has started, because getProperty takes it as leave to ask the app for
  // shared values.
  appMode_ = true;
  return true;
#else
  err << "this build has no app; name a root clip with --root SYMBOL\n";
  return false;
#endif
}

// A path without a prefix is taken from the root, so "a.b" and "root.a.b" name the same object.
// The words "root" and "stage" are matched first, so a child of the root called "stage" is reached
// as "root.stage". The result can be null, and the callers check for it.
DisplayObject* Driver::resolve(const std::string& path) {
  if (path == "root") return rt_->root();
  if (path == "stage") return &rt_->stage();
  if (path.rfind("root.", 0) == 0) return runtime::findPath(rt_->root(), path.substr(5));
  if (path.rfind("stage.", 0) == 0) return runtime::findPath(&rt_->stage(), path.substr(6));
  return runtime::findPath(rt_->root(), path);
}

std::optional<std::string> Driver::getProperty(const std::string& path, const std::string& prop,
                                               std::string& value) {
  // This name stands for the app's shared values and not for a display object, so it is handled
  // before resolve(). A child of the root with the same name needs the "root." prefix.
  if (path == "Brimlet") {
    if (!appMode_) return "Brimlet: the app is not running (started with --root)";
#ifdef VOSTREL_HAVE_APP
    if (prop == "exists") {
      value = "true";
      return std::nullopt;
    }
    auto v = app::sharedValue(prop);
    if (!v) return "bad argument: Brimlet has no shared value '" + prop + "'";
    value = *v;
#endif
    return std::nullopt;
  }
  DisplayObject* o = resolve(path);
  // Has to come before the null check: for a missing object the answer is "false", not an error.
  // This lets a script check that something is gone.
  if (prop == "exists") {
    value = boolText(o != nullptr);
    return std::nullopt;
  }
  if (!o) return "no object at path '" + path + "'";

  auto* clip = dynamic_cast<MovieClip*>(o);
  // Builds the message for a property that the object's type does not have. It reads the object's
  // kind, so it may be used only after the null check above.
  auto needs = [&](const char* what) {
    return "bad argument: " + prop + " needs a " + what + ", '" + path + "' is a " +
           kindName(o->kind());
  };
  if (prop == "name") {
    value = o->name();
  } else if (prop == "visible") {
    value = boolText(o->visible());
  } else if (prop == "alpha") {
    value = formatNumber(o->alpha());
  } else if (prop == "x") {
    value = formatNumber(o->x());
  } else if (prop == "y") {
    value = formatNumber(o->y());
  } else if (prop == "cx" || prop == "cy") {
    // The centre in stage coordinates, the same point that a tap on this path uses, while x and y
    // are the object's own position values.
    double cx = 0, cy = 0;
    o->stageCentre(cx, cy);
    value = formatNumber(prop == "cx" ? cx : cy);
  } else if (prop == "bounds") {
    // Four numbers in the order x, y, width, height with single blanks between them, for example
    // "10 20 100 50.5". An expect line must use the same form.
    const format::Rect b = o->stageBounds();
    value = formatNumber(b.x) + " " + formatNumber(b.y) + " " + formatNumber(b.w) + " " +
            formatNumber(b.h);
  } else if (prop == "symbol") {
    // Not every object has a symbol; one without gives an empty text.
    value = o->symbol() ? o->symbol()->name : "";
  } else if (prop == "numChildren") {
    auto* c = dynamic_cast<runtime::Container*>(o);
    if (!c) return needs("container");
    value = std::to_string(c->numChildren());
  } else if (prop == "text") {
    auto* t = dynamic_cast<runtime::TextField*>(o);
    if (!t) return needs("text field");
    value = t->text();
  } else if (prop == "frame" || prop == "label" || prop == "playing" || prop == "totalFrames") {
    if (!clip) return needs("clip");
    if (prop == "frame")
      value = std::to_string(clip->currentFrame());
    else if (prop == "label")
      value = clip->currentLabel();
    else if (prop == "playing")
      value = boolText(clip->playing());
    else
      value = std::to_string(clip->totalFrames());
  } else {
    return "bad argument: unknown property '" + prop + "'";
  }
  return std::nullopt;
}

std::optional<std::string> Driver::shot(const std::string& file) {
#ifndef VOSTREL_HAVE_CAIRO
  (void)file;
  return std::string("shot is not available in this build (no cairo)");
#else
  runtime::Bitmap bitmap;
  if (!renderer_->render(rt_->drawList(), kShotWidth, kShotHeight, bitmap))
    return std::string("cannot draw the stage");
  std::string why;
  // The bitmap is moved into the writer and must not be used afterwards. If the reason reads
  // "a.png: disk full", the file name and the two characters ": " are cut, which leaves "cannot
  // write 'a.png': disk full".
  if (!png::writePng(std::move(bitmap), file, &why)) {
    if (why.rfind(file + ": ", 0) == 0) why.erase(0, file.size() + 2);  // named once is enough
    return "cannot write '" + file + "': " + why;
  }
  return std::nullopt;
#endif
}

// One command line being run: its words, where it stands, where it prints.
struct Driver::Call {
  Cursor cur;
  // A reference, as is the output stream, and the cursor views the line's text, so a Call must not
  // outlive the line it was made for. execute() keeps it on its own stack.
  const Line& line;
  std::ostream& out;
  std::string cmd;

  // Reads `n` numbers and insists that nothing follows.
  std::optional<std::string> numbers(size_t n, std::vector<double>& v) {
    // Appends to v and stops at the first problem. On success exactly n values were added, so
    // callers that pass an empty vector can index it without further checks. "press 10" is
    // answered with "press needs 2 numbers", and "press 10 20 30" with too many arguments.
    for (size_t i = 0; i < n; ++i) {
      auto w = cur.word();
      if (!w)
        return "bad argument: " + cmd + " needs " +
               (n == 1 ? std::string("a number") : std::to_string(n) + " numbers");
      auto d = parseNumber(*w);
      if (!d) return "bad argument: '" + *w + "' is not a number";
      v.push_back(*d);
    }
    if (!cur.atEnd()) return "bad argument: too many arguments for " + cmd;
    return std::nullopt;
  }
  // The rest of the line without the blanks around it.
  std::string trimmedRest() {
    std::string r = cur.rest();
    r.erase(0, r.find_first_not_of(" \t"));
    // For a text that is all blank the line above has already erased everything; here npos + 1
    // wraps to 0, and erasing from 0 on an empty string is valid.
    r.erase(r.find_last_not_of(" \t") + 1);
    return r;
  }
};

// Separates a forgotten path, which is a bad argument, from a path that leads nowhere. When it
// returns nullopt, o is not null and callers use it unchecked.
std::optional<std::string> Driver::objectAt(Call& call, const std::string& path,
                                            DisplayObject*& o) {
  if (path.empty()) return "bad argument: " + call.cmd + " needs a path";
  o = resolve(path);
  if (!o) return "no object at path '" + path + "'";
  return std::nullopt;
}

std::optional<std::string> Driver::waitCommand(Call& call) {
  std::vector<double> v;
  if (auto e = call.numbers(1, v)) return e;
  if (v[0] < 0) return std::string("bad argument: wait needs a time of at least 0");
  // Keeps one script line from running the simulation for an unbounded time; dragCommand applies
  // the same limit.
  if (v[0] > options_.maxWaitMs)
    return "bad argument: wait needs a time of at most " + formatNumber(options_.maxWaitMs);
  rt_->advance(v[0]);
  return std::nullopt;
}

std::optional<std::string> Driver::tapCommand(Call& call) {
  std::string path = call.cur.word().value_or("");
  if (!call.cur.atEnd()) return std::string("bad argument: too many arguments for tap");
  DisplayObject* o = nullptr;
  if (auto e = objectAt(call, path, o)) return e;
  // The runtime is given only a point, not the object. The centre is read once before the press,
  // so the release lands on the same point even if the press moves the object. No simulated time
  // passes between the two.
  double cx = 0, cy = 0;
  o->stageCentre(cx, cy);
  rt_->pointerDown(cx, cy);
  rt_->pointerUp(cx, cy);
  return std::nullopt;
}

std::optional<std::string> Driver::pointerCommand(Call& call) {
  std::vector<double> v;
  if (auto e = call.numbers(2, v)) return e;
  // The command table sends only press, move and release here, so the last branch is release. A
  // new name mapped to this handler would need its own branch.
  if (call.cmd == "press")
    rt_->pointerDown(v[0], v[1]);
  else if (call.cmd == "move")
    rt_->pointerMove(v[0], v[1]);
  else
    rt_->pointerUp(v[0], v[1]);
  return std::nullopt;
}

std::optional<std::string> Driver::dragCommand(Call& call) {
  std::vector<double> v;
  // The numbers are start x, start y, end x, end y and the duration in milliseconds.
  if (auto e = call.numbers(5, v)) return e;
  double ms = v[4];
  if (ms < 0) return std::string("bad argument: drag needs a time of at least 0");
  if (ms > options_.maxWaitMs)
    return "bad argument: drag needs a time of at most " + formatNumber(options_.maxWaitMs);
  // One move per frame interval, the last one landing on the end point.
  double frame = 1000.0 / rt_->frameRate();
  // At 25 frames per second a frame is 40 ms, so a drag of 100 ms gives 2.5, rounded up to 3 steps
  // of about 33.3 ms. The small subtraction stops a rounding error just above a whole number from
  // adding a step. A duration of 0 still makes one step, which keeps the division below valid and
  // the move to the end point in place.
  int steps = std::max(1, static_cast<int>(std::ceil(ms / frame - 1e-9)));
  rt_->pointerDown(v[0], v[1]);
  for (int i = 1; i <= steps; ++i) {
    // Time passes before each move, so the last move comes after the full duration. There t is
    // exactly 1, and the pointer is at the end point before it is released.
    rt_->advance(ms / steps);
    double t = static_cast<double>(i) / steps;
    rt_->pointerMove(v[0] + (v[2] - v[0]) * t, v[1] + (v[3] - v[1]) * t);
  }
  rt_->pointerUp(v[2], v[3]);
  return std::nullopt;
}

std::optional<std::string> Driver::typeCommand(Call& call) {
  std::string path = call.cur.word().value_or("");
  // Taken verbatim, so blanks inside and at the end are typed too, and a line that ends after the
  // path types an empty text.
  std::string text = call.cur.rest();
  DisplayObject* o = nullptr;
  if (auto e = objectAt(call, path, o)) return e;
  auto* field = dynamic_cast<runtime::TextField*>(o);
  if (!field || !field->style().input) return "bad argument: '" + path + "' is not an input field";
  std::string before = field->text();
  field->setTextFromUser(text);
  // Compares what the field holds before and after, not the typed text, so typing what is already
  // there sends no change event. Setting the text comes first, so listeners see the new value.
  if (field->text() != before) field->dispatchEvent(runtime::Event(runtime::events::kChange, true));
  return std::nullopt;
}

std::optional<std::string> Driver::setCommand(Call& call) {
  std::string name = call.cur.word().value_or("");
  // One word only: "set state a b" is refused, because atEnd() below still finds "b".
  std::string value = call.cur.word().value_or("");
  if (name.empty() || !call.cur.atEnd())
    return std::string("bad argument: set needs a setting and a value");
  // The app's own choices belong to the app, the rest to the fake platform.
  std::string why = app::isParentSetting(name) || name == "playOffline"
                        ? app::setParentSetting(name, value)
                        : applyFakeSetting(platform_.get(), name, value);
  if (!why.empty()) return "bad argument: " + why;
  return std::nullopt;
}

std::optional<std::string> Driver::getCommand(Call& call) {
  std::string path = call.cur.word().value_or("");
  std::string prop = call.cur.word().value_or("");
  if (prop.empty() || !call.cur.atEnd())
    return std::string("bad argument: get needs a path and a property");
  std::string value;
  if (auto e = getProperty(path, prop, value)) return e;
  // Prints for example "root.a x=12.5", with the path as the script wrote it and not in a resolved
  // form.
  call.out << path << " " << prop << "=" << value << "\n";
  return std::nullopt;
}

std::optional<std::string> Driver::expectCommand(Call& call) {
  std::string path = call.cur.word().value_or("");
  std::string prop = call.cur.word().value_or("");
  // The rest of the line as it stands, so trailing blanks count in the comparison, and a line that
  // ends after the property expects an empty text.
  std::string expected = call.cur.rest();
  if (prop.empty()) return std::string("bad argument: expect needs a path and a property");
  std::string actual;
  if (auto e = getProperty(path, prop, actual)) return e;
  // Texts are compared, not numbers: an x of 12.5 does not match "12.50". A mismatch sets the flag
  // and the script goes on, so one run can show several failures. A path or property that cannot
  // be read was returned as an error above and ends the script.
  if (actual != expected) {
    call.out << "FAIL line " << call.line.number << ": " << path << " " << prop << " is " << actual
             << ", expected " << expected << "\n";
    expectFailed_ = true;
  }
  return std::nullopt;
}

std::optional<std::string> Driver::logCommand(Call& call) {
  std::string arg = call.trimmedRest();
  if (arg == "drop") {
    // Forget the records since the last `log` without printing them.
    (void)rt_->log().takeSinceLast();
    return std::nullopt;
  }
  if (!arg.empty()) return std::string("bad argument: log takes no arguments, or 'drop'");
  // Taking the records also marks them as seen, so the next log command prints only what came
  // after this one.
  for (const auto& record : rt_->log().takeSinceLast()) call.out << record << "\n";
  return std::nullopt;
}

std::optional<std::string> Driver::shotCommand(Call& call) {
  // The whole remainder is the name, so it may contain blanks inside; those around it are cut.
  std::string file = call.trimmedRest();
  if (file.empty()) return std::string("bad argument: shot needs a file name");
  // Checked before anything is drawn, so a run without this permission writes no file through this
  // command.
  if (!options_.allowShots) return std::string("shot is not allowed in this run");
  return shot(file);
}

// Returns the handler's result unchanged; runScript adds the line number to an error. Blank lines
// and comments must be filtered out by the caller, since an empty command counts as unknown here.
std::optional<std::string> Driver::execute(const Line& line, std::ostream& out) {
  // The script language: each command's name and what runs it (docs/sim.md).
  static const std::map<std::string, Command, std::less<>> kCommands = {
      {"wait", &Driver::waitCommand},       {"tap", &Driver::tapCommand},
      {"press", &Driver::pointerCommand},   {"move", &Driver::pointerCommand},
      {"release", &Driver::pointerCommand}, {"drag", &Driver::dragCommand},
      {"type", &Driver::typeCommand},       {"set", &Driver::setCommand},
      {"get", &Driver::getCommand},         {"expect", &Driver::expectCommand},
      {"log", &Driver::logCommand},         {"shot", &Driver::shotCommand},
  };
  Call call{Cursor(line.text), line, out, {}};
  call.cmd = call.cur.word().value_or("");
  auto it = kCommands.find(call.cmd);
  if (it == kCommands.end()) return "unknown command '" + call.cmd + "'";
  // The table holds member function pointers, so one handler can serve several names and tell them
  // apart by call.cmd.
  return (this->*(it->second))(call);
}

// Can be called again on the same driver: the runtime and its state are kept, and the next script
// continues where the last one stopped. The whole script is read before the first line runs,
// because its options must be known before the start.
int Driver::runScript(std::istream& in, std::ostream& out, std::ostream& err) {
  std::vector<Line> lines;
  std::string text;
  for (int n = 1; std::getline(in, text); ++n) {
    // Scripts with CRLF line ends would otherwise carry a carriage return into verbatim arguments
    // and make expect lines fail.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    lines.push_back({n, text});
  }

  // A leading "#!" line adds options; they win over the command line.
  bool started = rt_ != nullptr;
  // Only the first line is treated this way. Further down, "#!" starts with '#' and is skipped as
  // a comment.
  if (!lines.empty() && lines[0].text.rfind("#!", 0) == 0) {
    if (started) {
      err << "line 1: options cannot change once the root has started\n";
      return kExitError;
    }
    std::vector<std::string> args;
    // The options are split at blanks and quotes have no meaning, so a value on this line cannot
    // contain a blank.
    Cursor cur(std::string_view(lines[0].text).substr(2));
    while (auto w = cur.word()) args.push_back(*w);
    // Parses on top of a copy: single values replace those of the command line, and fake settings
    // are added behind the existing ones. options_ stays as it was if anything on the line is
    // refused.
    Options extra = options_;
    // Emptied so that a path set by this line can be told from one inherited from the command
    // line; only the former is resolved against the source tree.
    extra.assets.clear();
    std::string why = parseArguments(args, extra);
    if (why.empty() && extra.help) why = "--help is not allowed here";
    // Finds the option by a changed path. The script is already being read at this point, so
    // another file could no longer take effect.
    if (why.empty() && extra.scriptPath != options_.scriptPath)
      why = "--script is not allowed here";
    if (!why.empty()) {
      err << "line 1: " << why << "\n";
      return kExitError;
    }
    if (extra.assets.empty()) {
      extra.assets = options_.assets;
    } else if (fs::path(extra.assets).is_relative()) {
      // For a script at /w/tests/sim/a.txt and the assets path "data" the base is
      // /w/tests/sim/../.., and normalising gives /w/data. With neither the variable nor a script
      // path, as when reading standard input, the path stays relative to the working directory.
      fs::path base;
      if (const char* src = std::getenv("VOSTREL_SOURCE_DIR"); src && *src)
        base = src;
      else if (!options_.scriptPath.empty())
        base = fs::absolute(options_.scriptPath).parent_path() / ".." / "..";
      if (!base.empty()) extra.assets = (base / extra.assets).lexically_normal().string();
    }
    options_ = std::move(extra);
  }

  // Comes after the merge, because start() reads the assets, seed, root and fake settings from
  // options_. A driver that was running already is not started again.
  if (!started && !start(err)) return kExitError;

  // Reset for each run, so a failure in an earlier script does not colour the status of this one.
  expectFailed_ = false;
  int status = kExitOk;
  for (const Line& line : lines) {
    size_t first = line.text.find_first_not_of(" \t");
    if (first == std::string::npos || line.text[first] == '#') continue;
    // The first error ends the script, since later lines would act on a state that was never
    // reached. The reports below are still written.
    if (auto e = execute(line, out)) {
      err << "line " << line.number << ": " << *e << "\n";
      status = kExitError;
      break;
    }
  }
  out.flush();

  // Faults and drawing problems met during this run.
  const auto& faults = rt_->faults();
  // The counter is a member and lives across runs, so a later script reports only new faults.
  // renderErrorsShown_ does the same for drawing errors. Neither list changes the exit status.
  for (; faultsShown_ < faults.size(); ++faultsShown_)
    err << "fault: " << faults[faultsShown_] << "\n";
  const auto& drawing = renderer_->errors();
  for (; renderErrorsShown_ < drawing.size(); ++renderErrorsShown_)
    err << "render: " << drawing[renderErrorsShown_] << "\n";
  // An error outranks a failed expect, so a run that had both reports the error status.
  if (status == kExitOk && expectFailed_) status = kExitExpectFailed;
  return status;
}

}  // namespace vostrel::sim
