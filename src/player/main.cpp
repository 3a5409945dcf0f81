// The desktop player `vostrel`.
#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "options.h"
#include "player.h"

int main(int argc, char** argv) {
  // Taken before anything else, so the time handed to the player includes argument parsing.
  auto launched = vostrel::player::Player::Clock::now();
  std::vector<std::string> args(argv + 1, argv + argc);
  vostrel::player::Options options;
  std::string why = vostrel::player::parseArguments(args, options);
  if (!why.empty()) {
    std::fprintf(stderr, "vostrel: %s\n%s", why.c_str(), vostrel::player::usageText().c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(vostrel::player::usageText().c_str(), stdout);
    return 0;
  }
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without that link, the program's path is worked out from argv[0] and the current directory.
  // The error_code overloads report failure in ec instead of throwing.
  if (ec) exe = std::filesystem::absolute(argv[0], ec);
  vostrel::player::Player player(std::move(options), exe, launched);
  return player.run();
}
