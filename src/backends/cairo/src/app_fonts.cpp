#include "vostrel/cairo/app_fonts.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "app_font_files.h"  // generated when the build is configured

namespace vostrel::render {

namespace {

const FcChar8* fc(const std::string& s) { return reinterpret_cast<const FcChar8*>(s.c_str()); }

// The files of the upright faces of `family` known to `config`.
std::vector<std::string> uprightFiles(FcConfig* config, const std::string& family) {
  std::vector<std::string> files;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, fc(family));
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_SLANT, nullptr);
  FcFontSet* set = FcFontList(config, pattern, objects);
  for (int i = 0; set != nullptr && i < set->nfont; ++i) {
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant);
    FcChar8* file = nullptr;
    if (slant == FC_SLANT_ROMAN &&
        FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch) {
      files.emplace_back(reinterpret_cast<const char*>(file));
    }
  }
  if (set != nullptr) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return files;
}

// A configuration holding `files` (sorted, each once), or null with the
// files that could not be read in `unreadable`.
FcConfig* configOf(std::vector<std::string> files, std::vector<std::string>* unreadable) {
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  FcConfig* config = FcConfigCreate();
  bool ok = config != nullptr;
  for (const auto& file : files) {
    if (config != nullptr && !FcConfigAppFontAddFile(config, fc(file))) {
      ok = false;
      if (unreadable != nullptr) unreadable->push_back(file);
    }
  }
  if (!ok && config != nullptr && unreadable == nullptr) {
    FcConfigDestroy(config);
    return nullptr;
  }
  return config;
}

// The app's fonts found through the system's fontconfig configuration.
AppFonts searchSystem() {
  AppFonts fonts;
  FcConfig* system = FcInitLoadConfigAndFonts();
  if (system == nullptr) {
    fonts.errors.emplace_back("fonts: the system fontconfig configuration did not load");
    return fonts;
  }
  std::vector<std::string> files;
  for (const auto& family : appFontFamilies()) {
    std::vector<std::string> found = uprightFiles(system, family);
    if (found.empty()) fonts.errors.push_back("fonts: font not installed: " + family);
    files.insert(files.end(), found.begin(), found.end());
  }
  FcConfigDestroy(system);
  if (files.empty()) return fonts;
  std::vector<std::string> unreadable;
  fonts.config = configOf(std::move(files), &unreadable);
  for (const auto& file : unreadable) fonts.errors.push_back("fonts: could not read " + file);
  return fonts;
}

}  // namespace

const std::vector<std::string>& appFontFamilies() {
  static const std::vector<std::string> families{VOSTREL_APP_FONT_FAMILIES};
  return families;
}

const std::vector<std::string>& configuredAppFontFiles() {
  static const std::vector<std::string> files{VOSTREL_APP_FONT_FILES};
  return files;
}

FcConfig* appFontConfigFrom(const std::vector<std::string>& files) {
  if (files.empty()) return nullptr;
  FcConfig* config = configOf(files, nullptr);
  if (config == nullptr) return nullptr;
  for (const auto& family : appFontFamilies()) {
    if (uprightFiles(config, family).empty()) {
      FcConfigDestroy(config);
      return nullptr;
    }
  }
  return config;
}

const AppFonts& appFonts() {
  static AppFonts fonts;
  static std::once_flag once;
  std::call_once(once, [] {
    if (FcConfig* config = appFontConfigFrom(configuredAppFontFiles())) {
      fonts.config = config;
    } else {
      fonts = searchSystem();
    }
    // Kept for the life of the process. As the current configuration it is
    // the one fontconfig's own start-up finds, instead of reading the
    // system's configuration files a second time.
    if (fonts.config != nullptr) FcConfigSetCurrent(fonts.config);
  });
  return fonts;
}

}  // namespace vostrel::render
