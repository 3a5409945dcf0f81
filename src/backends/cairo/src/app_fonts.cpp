#include "vostrel/cairo/app_fonts.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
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

// A file's identity as the patterns file records it: inode, size, and the
// times of its last change to content and to its inode, in nanoseconds. A
// font replaced or rewritten in any way (even with its old time put back,
// which the inode change time does not allow) reads as another file.
std::string identityOf(const std::string& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  auto ns = [](const timespec& t) {
    return std::to_string(static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
  };
  return std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " " + ns(st.st_mtim) + " " +
         ns(st.st_ctim);
}

constexpr std::string_view kPatternsHeader = "vostrel font patterns 1 fontconfig ";

std::vector<std::string> sortedOnce(std::vector<std::string> files) {
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  return files;
}

// True when `config` has an upright face of every family the app draws with.
bool holdsEveryFamily(FcConfig* config) {
  return std::all_of(
      appFontFamilies().begin(), appFontFamilies().end(),
      [&](const std::string& family) { return !uprightFiles(config, family).empty(); });
}

// A configuration holding `files` (sorted, each once), or null with the
// files that could not be read in `unreadable`.
FcConfig* configOf(std::vector<std::string> files, std::vector<std::string>* unreadable) {
  files = sortedOnce(std::move(files));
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
  if (!holdsEveryFamily(config)) {
    FcConfigDestroy(config);
    return nullptr;
  }
  return config;
}

// The text: a header naming fontconfig's version, then for each file (sorted,
// each once) a line "file IDENTITY COUNT PATH" and its COUNT faces' patterns
// as fontconfig writes them out, one a line.
std::string appFontPatterns(const std::vector<std::string>& files) {
  const std::vector<std::string> sorted = sortedOnce(files);
  if (sorted.empty()) return {};
  std::string out = std::string(kPatternsHeader) + std::to_string(FcGetVersion()) + "\n";
  for (const auto& file : sorted) {
    const std::string identity = identityOf(file);
    if (identity.empty() || file.find('\n') != std::string::npos) return {};
    // Read as the app reads it, into a configuration of its own, so that
    // the patterns are the very ones reading the file makes.
    FcConfig* one = FcConfigCreate();
    FcFontSet* set = nullptr;
    if (one != nullptr && FcConfigAppFontAddFile(one, fc(file)))
      set = FcConfigGetFonts(one, FcSetApplication);
    std::string faces;
    bool ok = set != nullptr && set->nfont > 0;
    for (int i = 0; ok && i < set->nfont; ++i) {
      FcChar8* text = FcNameUnparse(set->fonts[i]);
      ok = text != nullptr &&
           std::string_view(reinterpret_cast<char*>(text)).find('\n') == std::string_view::npos;
      if (ok) faces += reinterpret_cast<char*>(text) + std::string("\n");
      std::free(text);
    }
    const int faceCount = ok ? set->nfont : 0;
    if (one != nullptr) FcConfigDestroy(one);
    if (!ok) return {};
    out += "file " + identity + " " + std::to_string(faceCount) + " " + file + "\n" + faces;
  }
  return out;
}

FcConfig* appFontConfigFromPatterns(const std::vector<std::string>& files,
                                    std::string_view patterns) {
  const std::vector<std::string> sorted = sortedOnce(files);
  std::istringstream in{std::string(patterns)};
  std::string line;
  if (sorted.empty() || !std::getline(in, line) ||
      line != std::string(kPatternsHeader) + std::to_string(FcGetVersion()))
    return nullptr;
  // Every file must be the one its patterns were made from, checked before
  // anything is made of them.
  std::vector<std::vector<std::string>> faces;
  for (const auto& file : sorted) {
    const std::string identity = identityOf(file);
    std::istringstream head;
    std::string word, ino, size, mtime, ctime, path;
    int count = 0;
    if (identity.empty() || !std::getline(in, line)) return nullptr;
    head.str(line);
    head >> word >> ino >> size >> mtime >> ctime >> count;
    if (!head || word != "file" || head.get() != ' ' || !std::getline(head, path) || path != file ||
        ino + " " + size + " " + mtime + " " + ctime != identity || count < 1 || count > 1000)
      return nullptr;
    faces.emplace_back();
    for (int i = 0; i < count; ++i) {
      if (!std::getline(in, line)) return nullptr;
      faces.back().push_back(line);
    }
  }
  if (std::getline(in, line)) return nullptr;  // more than these files
  // The first file is read as appFontConfigFrom reads it, which makes the
  // configuration's set of application fonts; the others' faces are added
  // to it from their patterns, in the order reading them would add them.
  FcConfig* config = FcConfigCreate();
  if (config == nullptr) return nullptr;
  FcFontSet* set = nullptr;
  if (FcConfigAppFontAddFile(config, fc(sorted.front())))
    set = FcConfigGetFonts(config, FcSetApplication);
  bool ok = set != nullptr;
  for (size_t f = 1; ok && f < faces.size(); ++f) {
    for (const auto& text : faces[f]) {
      FcPattern* pattern = FcNameParse(fc(text));
      FcChar8* file = nullptr;
      ok = pattern != nullptr && FcPatternGetString(pattern, FC_FILE, 0, &file) == FcResultMatch &&
           sorted[f] == reinterpret_cast<const char*>(file) && FcFontSetAdd(set, pattern);
      if (!ok) {
        if (pattern != nullptr) FcPatternDestroy(pattern);
        break;
      }
    }
  }
  if (!ok || !holdsEveryFamily(config)) {
    FcConfigDestroy(config);
    return nullptr;
  }
  return config;
}

const AppFonts& appFonts() {
  static AppFonts fonts;
  static std::once_flag once;
  std::call_once(once, [] {
    // The patterns made when the app was built, while every file is still
    // the one they were made from; else the files themselves.
    FcConfig* config = nullptr;
    if (const std::string made = VOSTREL_APP_FONT_PATTERNS; !made.empty()) {
      std::ifstream in(made, std::ios::binary);
      const std::string text{std::istreambuf_iterator<char>(in), {}};
      if (in && !text.empty()) config = appFontConfigFromPatterns(configuredAppFontFiles(), text);
    }
    if (config == nullptr) config = appFontConfigFrom(configuredAppFontFiles());
    if (config != nullptr) {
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
