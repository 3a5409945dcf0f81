// vostrel-sim: runs a driver script against the app or a demo library with
// the fake platform, headless. See the usage text for the options.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "driver.h"

int main(int argc, char** argv) {
  namespace sim = vostrel::sim;
  sim::Options options;
  if (const char* assets = std::getenv("VOSTREL_ASSETS"); assets && *assets)
    options.assets = assets;

  std::vector<std::string> args(argv + 1, argv + argc);
  std::string why = sim::parseArguments(args, options);
  if (!why.empty()) {
    std::cerr << "vostrel-sim: " << why << "\n\n" << sim::usageText();
    return sim::kExitError;
  }
  if (options.help) {
    std::cout << sim::usageText();
    return sim::kExitOk;
  }

  sim::Driver driver(options);
  if (options.scriptPath.empty()) return driver.runScript(std::cin, std::cout, std::cerr);
  std::ifstream script(options.scriptPath, std::ios::binary);
  if (!script) {
    std::cerr << "vostrel-sim: cannot read the script '" << options.scriptPath << "'\n";
    return sim::kExitError;
  }
  return driver.runScript(script, std::cout, std::cerr);
}
