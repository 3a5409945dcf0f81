// vostrel-font-patterns OUT: writes what fontconfig reads from the app's
// font files found when the build was configured, for the renderer to take
// instead of reading every font at start (see appFontPatterns).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "vostrel/cairo/app_fonts.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vostrel-font-patterns OUT\n");
    return 2;
  }
  const std::string out = argv[1];
  const std::string text =
      vostrel::render::appFontPatterns(vostrel::render::configuredAppFontFiles());
  if (text.empty()) {
    std::fprintf(stderr, "vostrel-font-patterns: a configured font file cannot be read\n");
    return 1;
  }
  const std::string scratch = out + ".new";
  {
    std::ofstream file(scratch, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file.flush()) {
      std::fprintf(stderr, "vostrel-font-patterns: %s cannot be written\n", scratch.c_str());
      return 1;
    }
  }
  std::error_code ec;
  std::filesystem::rename(scratch, out, ec);
  if (ec) {
    std::fprintf(stderr, "vostrel-font-patterns: %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  return 0;
}
