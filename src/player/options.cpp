/*
 * Turns the command line into an Options and picks the folder the symbol library is loaded from.
 * Parsing walks the arguments once, writing each accepted value straight into the caller's Options
 * and stopping at the first error, so values set before it remain. The folder search runs
 * separately, on the option text, the executable's path and the environment value. Both report
 * failure as message text, where an empty string means success.
 */
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace vostrel::player {

namespace fs = std::filesystem;

namespace {

// Accepts a string only if strtod consumes all of it, so "12" gives 12 while "12px" and "" give
// nothing.
std::optional<double> parseNumber(const std::string& s) {
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  // strtod sets errno on a range error but never clears it, so an old value would reject a good
  // number.
  errno = 0;
  double v = std::strtod(s.c_str(), &end);
  // "inf" and "nan" parse without a range error, hence the separate finite test.
  if (end != s.c_str() + s.size() || errno != 0 || !std::isfinite(v)) return std::nullopt;
  return v;
}

// "450x800" with both sides whole numbers from 1 to 16384.
bool parseSize(const std::string& s, int& w, int& h) {
  // Splits at the first x: "450x800" gives "450" and "800". "450x" leaves an empty half and
  // "450x800x2" leaves "800x2", and parseNumber refuses both.
  auto x = s.find('x');
  if (x == std::string::npos) return false;
  auto a = parseNumber(s.substr(0, x));
  auto b = parseNumber(s.substr(x + 1));
  auto whole = [](const std::optional<double>& v) {
    return v && *v >= 1 && *v <= 16384 && std::floor(*v) == *v;
  };
  if (!whole(a) || !whole(b)) return false;
  // Written only once both sides have passed, so a bad size leaves the caller's width and height
  // as they were.
  w = static_cast<int>(*a);
  h = static_cast<int>(*b);
  return true;
}

bool isLibraryDir(const fs::path& p) {
  // With an error code, a missing or unreadable folder counts as no library instead of throwing.
  // Only the folder's own entries are looked at, not its subfolders.
  std::error_code ec;
  if (!fs::is_directory(p, ec)) return false;
  for (const auto& e : fs::directory_iterator(p, ec))
    if (e.path().extension() == ".json") return true;
  return false;
}

// A folder holding `library/` stands for that folder.
fs::path libraryOf(const fs::path& p) {
  std::error_code ec;
  if (fs::is_directory(p / "library", ec)) return p / "library";
  return p;
}

}  // namespace

std::string parseArguments(const std::vector<std::string>& args, Options& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Moves the next n arguments into `out`, or returns the error text if too few are left. With 3
    // arguments, --test-click at index 0 passes (0 + 2 < 3), but at index 1 it fails (1 + 2 = 3).
    auto value = [&](int n, std::vector<std::string>& out) -> std::string {
      if (i + n >= args.size())
        return "option " + arg + " needs " + (n == 1 ? "a value" : std::to_string(n) + " values");
      // Advancing the outer loop's index keeps values from being read as options, so a negative
      // coordinate such as -5 works. `arg` still refers to the option itself.
      for (int k = 0; k < n; ++k) out.push_back(args[++i]);
      return {};
    };
    std::vector<std::string> v;
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--fullscreen") {
      o.fullscreen = true;
    } else if (arg == "--stats") {
      o.stats = true;
    } else if (arg == "--verbose") {
      o.verbose = true;
    } else if (arg == "--assets") {
      if (auto e = value(1, v); !e.empty()) return e;
      if (v[0].empty()) return "option --assets needs a folder";
      o.assets = v[0];
    } else if (arg == "--size") {
      if (auto e = value(1, v); !e.empty()) return e;
      if (!parseSize(v[0], o.width, o.height))
        return "bad value '" + v[0] + "' for --size (expected WIDTHxHEIGHT, e.g. 450x800)";
    } else if (arg == "--test-shot") {
      if (auto e = value(1, v); !e.empty()) return e;
      if (v[0].empty()) return "option --test-shot needs a file name";
      o.testShot = v[0];
    } else if (arg == "--test-click") {
      if (auto e = value(2, v); !e.empty()) return e;
      auto x = parseNumber(v[0]), y = parseNumber(v[1]);
      if (!x || !y)
        return "bad value '" + v[0] + " " + v[1] + "' for --test-click (expected two numbers)";
      // Clicks add up in the order given, unlike the single-valued options, where a repeat
      // overwrites.
      o.testClicks.push_back(StagePoint{*x, *y});
    } else if (arg == "--test-after" || arg == "--test-wait") {
      if (auto e = value(1, v); !e.empty()) return e;
      auto ms = parseNumber(v[0]);
      if (!ms || *ms < 0)
        return "bad value '" + v[0] + "' for " + arg + " (expected milliseconds, at least 0)";
      (arg == "--test-after" ? o.testAfterMs : o.testWaitMs) = *ms;
    } else if (arg == "--test-pages" || arg == "--test-fullscreen") {
      if (auto e = value(1, v); !e.empty()) return e;
      auto n = parseNumber(v[0]);
      // The range is tested before the cast to int below, which is undefined for a double that
      // does not fit.
      if (!n || *n < 0 || *n > 1000 || std::floor(*n) != *n)
        return "bad value '" + v[0] + "' for " + arg + " (expected a whole number, 0 to 1000)";
      (arg == "--test-pages" ? o.testPages : o.testFullScreen) = static_cast<int>(*n);
    } else {
      return "unknown argument '" + arg + "'";
    }
  }
  // Checked after the loop so that --test-shot may come before or after the options that need it.
  // A count of 0 is the same as not giving the option.
  if ((!o.testClicks.empty() || o.testPages || o.testFullScreen) && o.testShot.empty())
    return "options --test-click, --test-pages and --test-fullscreen need --test-shot FILE";
  return {};
}

std::string usageText() {
  // Printed text, with the defaults written out by hand: 1000 and 1500 ms must match the initial
  // values in Options.
  return R"(usage: vostrel [--assets DIR] [--size WxH] [--fullscreen] [--stats] [--verbose]
               [--test-shot FILE [--test-click X Y] [--test-after MS]
                [--test-pages N] [--test-fullscreen N] [--test-wait MS]]

Starts the app in a window.

  --assets DIR        the symbol library folder (default: ../share/vostrel/content
                      or ../content beside the executable's folder, else
                      $VOSTREL_ASSETS)
  --size WxH          window size in screen points (default: about 450x800,
                      fitted to the screen)
  --fullscreen        start in full screen (F11 toggles it)
  --stats             print start-up and frame timings when the window closes
  --verbose           print the app's developer log and status console lines
                      (a desktop has no adverts, rating or sharing: the lines
                      saying so are expected, not errors)

Keys: Escape goes back, Page Up/Page Down and the arrow keys turn pages (Left
is the next page), Space stops the sound, F11 toggles full screen.

Self-test: --test-shot FILE writes the window's pixels to FILE (PNG) and
quits; --test-click X Y clicks the stage point X Y after --test-after MS
(default 1000; given again, the next point 800 ms later), --test-pages N
then turns N pages by key, one every 400 ms,
--test-fullscreen N then presses F11 N times, as often, and the shot follows
--test-wait MS later (default 1500).
)";
}

AssetsChoice findAssets(const std::string& option, const fs::path& executable,
                        const char* envAssets) {
  AssetsChoice c;
  // A folder named by option is final: if it holds no library the result is an error, with no
  // fallback to the other places. `dir` is filled in even then, so callers must test `error`
  // first.
  if (!option.empty()) {
    c.dir = libraryOf(option);
    if (!isLibraryDir(c.dir)) c.error = "assets folder '" + option + "' holds no library (.json)";
    return c;
  }
  // An installed layout (bin/vostrel beside content/) and the build tree
  // (src/player/vostrel two folders below content/).
  std::error_code ec;
  fs::path exeDir = executable.parent_path();
  fs::path beside = exeDir / ".." / "content";
  fs::path installed = exeDir / ".." / "share" / "vostrel" / "content";
  for (const fs::path& p : {installed, beside, exeDir / ".." / ".." / "content"}) {
    // Resolves the ".." parts without requiring that the path exists: /opt/bin/vostrel gives
    // /opt/share/vostrel/content for the first candidate. The first one holding a library wins.
    fs::path dir = libraryOf(fs::weakly_canonical(p, ec));
    if (!ec && isLibraryDir(dir)) {
      c.dir = dir;
      return c;
    }
  }
  // A variable that is set but empty counts as unset.
  if (envAssets && *envAssets) {
    c.dir = libraryOf(envAssets);
    if (!isLibraryDir(c.dir))
      c.error = "VOSTREL_ASSETS folder '" + std::string(envAssets) + "' holds no library (.json)";
    return c;
  }
  c.error = "no assets folder: give --assets DIR, or set VOSTREL_ASSETS (looked in '" +
            beside.lexically_normal().string() + "' and the build tree)";
  return c;
}

}  // namespace vostrel::player
