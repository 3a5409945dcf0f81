// Command line of the desktop player and where it finds its assets.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vostrel::player {

struct StagePoint {
  double x = 0;
  double y = 0;
};

struct Options {
  std::string assets;  // --assets DIR; empty: look beside the executable, then the env
  int width = 0;       // --size WxH of the window in screen points; 0: fit the screen
  int height = 0;
  bool fullscreen = false;  // --fullscreen
  bool stats = false;       // --stats: print start-up and frame timings on exit
  bool verbose = false;     // --verbose: print the developer log and the status console
  // Self-test: after `testAfterMs` the player clicks `testClicks` (stage
  // units) one after the other, waits `testWaitMs`, writes the window's
  // pixels to `testShot` and quits. Without a click it only waits and shoots.
  std::string testShot;
  std::vector<StagePoint> testClicks;
  double testAfterMs = 1000;
  double testWaitMs = 1500;
  int testPages = 0;       // after the click, turn this many pages (one every 400 ms) by key
  int testFullScreen = 0;  // then press F11 this many times, one every 400 ms
  bool help = false;
};

// Parses the arguments (without the program name); later ones win. Returns
// an error message naming the option, empty on success.
std::string parseArguments(const std::vector<std::string>& args, Options& options);

std::string usageText();

// The assets folder: the option when given, else `../content` relative to
// the executable's folder, else the environment variable VOSTREL_ASSETS
// (`envAssets`, may be null). A folder holding `library/` stands for that
// subfolder. An error message names what was tried.
struct AssetsChoice {
  std::filesystem::path dir;
  std::string error;
};
AssetsChoice findAssets(const std::string& option, const std::filesystem::path& executable,
                        const char* envAssets);

}  // namespace vostrel::player
