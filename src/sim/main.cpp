// vostrel-sim: runs a driver script against the app or a demo library with
// the fake platform, headless. See the usage text for the options.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "driver.h"
#include "memory_measure.h"
#include "monkey.h"

namespace {

// Takes the monkey's own options out of `args`: --monkey SEED, --events N,
// --long-waits WEIGHT, --block N, --max-block-ratio R, --max-growth-mb MB,
// --day.
// Returns an error message, empty on success.
std::string takeMonkeyOptions(std::vector<std::string>& args, bool& on,
                              vostrel::sim::MonkeyOptions& m) {
  std::vector<std::string> rest;
  bool day = false, eventsGiven = false, blockGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--day") {
      day = true;
      continue;
    }
    if (a != "--monkey" && a != "--events" && a != "--long-waits" && a != "--block" &&
        a != "--max-block-ratio" && a != "--max-growth-mb") {
      rest.push_back(a);
      continue;
    }
    if (i + 1 >= args.size()) return "option " + a + " needs a value";
    const std::string& v = args[++i];
    char* end = nullptr;
    if (a == "--max-block-ratio" || a == "--max-growth-mb") {
      double d = std::strtod(v.c_str(), &end);
      if (v.empty() || *end != '\0' || !(d >= 0) || d > 1e9)
        return "bad value '" + v + "' for " + a + " (expected a number of at least 0)";
      (a == "--max-block-ratio" ? m.maxBlockRatio : m.maxGrowthMb) = d;
      continue;
    }
    unsigned long long n = std::strtoull(v.c_str(), &end, 10);
    if (v.empty() || v[0] == '-' || *end != '\0')
      return "bad value '" + v + "' for " + a + " (expected a whole number)";
    if (a == "--monkey") {
      on = true;
      m.seed = n;
    } else if (a == "--events") {
      m.events = n;
      eventsGiven = true;
    } else if (a == "--block") {
      m.blockEvents = n;
      blockGiven = true;
    } else {
      m.longWaitWeight = static_cast<int>(std::min(n, 1000ull));
    }
  }
  args = std::move(rest);
  if (day) {
    // Unless told otherwise: 24 hours, a block per hour.
    m.minutePerEvent = true;
    if (!eventsGiven) m.events = std::uint64_t{24} * 60;
    if (!blockGiven) m.blockEvents = 60;
  }
  return {};
}

#if defined(__EMSCRIPTEN__)
constexpr bool kTakeApart = true;
#else
constexpr bool kTakeApart = vostrel::sim::kAddressSanitizer;
#endif

// Ends the process once a script has run and all it printed is out: the
// driver's memory (the book, its pictures and text layouts, the fonts) goes
// back to the system with the process, sooner than when it is taken apart
// piece by piece (about 3 ms of a run to the title picture). Builds with the
// address sanitizer take it apart, so that its leak check sees every block,
// and so does the web build, whose output goes out as the program returns.
int finish(int status) {
  if (kTakeApart) return status;
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv) {
  namespace sim = vostrel::sim;
  sim::Options options;
  if (const char* assets = std::getenv("VOSTREL_ASSETS"); assets && *assets)
    options.assets = assets;

  std::vector<std::string> args(argv + 1, argv + argc);
  bool monkey = false;
  sim::MonkeyOptions monkeyOptions;
  monkeyOptions.blockEvents = 100000;
  std::string why = takeMonkeyOptions(args, monkey, monkeyOptions);
  if (why.empty()) why = sim::parseArguments(args, options);
  if (!why.empty()) {
    std::cerr << "vostrel-sim: " << why << "\n\n" << sim::usageText();
    return sim::kExitError;
  }
  if (options.help) {
    std::cout << sim::usageText();
    return sim::kExitOk;
  }

  if (monkey) return sim::runMonkey(options, monkeyOptions, std::cout, std::cerr);

  sim::Driver driver(options);
  if (options.scriptPath.empty()) return finish(driver.runScript(std::cin, std::cout, std::cerr));
  std::ifstream script(options.scriptPath, std::ios::binary);
  if (!script) {
    std::cerr << "vostrel-sim: cannot read the script '" << options.scriptPath << "'\n";
    return sim::kExitError;
  }
  return finish(driver.runScript(script, std::cout, std::cerr));
}
