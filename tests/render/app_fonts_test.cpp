#include "vostrel/cairo/app_fonts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vostrel/cairo/cairo_renderer.h"

namespace vostrel::render {
namespace {

const std::string kFixtures = std::string(VOSTREL_SOURCE_DIR) + "/tests/render/fixtures";

// The files found when the build was configured are used only while they
// still hold every family; a stale list must fall back to the system search.
TEST(AppFonts, ConfiguredFilesAreUsedOnlyWhileTheyHoldEveryFamily) {
  const std::vector<std::string>& known = configuredAppFontFiles();
  if (known.empty()) GTEST_SKIP() << "fc-list found no font files when the build was configured";

  FcConfig* whole = appFontConfigFrom(known);
  ASSERT_NE(whole, nullptr);
  FcConfigDestroy(whole);

  std::vector<std::string> lastFamilyGone;  // files of every family but the last
  const std::string last = appFontFamilies().back();
  for (const auto& file : known) {
    FcPattern* p =
        FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file.c_str()), 0, nullptr, nullptr);
    FcChar8* family = nullptr;
    const bool isLast = p != nullptr &&
                        FcPatternGetString(p, FC_FAMILY, 0, &family) == FcResultMatch &&
                        last == reinterpret_cast<const char*>(family);
    if (p != nullptr) FcPatternDestroy(p);
    if (!isLast) lastFamilyGone.push_back(file);
  }
  std::vector<std::string> withMissing = known;
  withMissing.push_back(kFixtures + "/no-such-font.ttf");
  std::vector<std::string> withNonFont = known;
  withNonFont.push_back(kFixtures + "/square.svg");

  const struct {
    const char* what;
    std::vector<std::string> files;
  } stale[] = {
      {"a family without its files", lastFamilyGone},
      {"a file that is gone", withMissing},
      {"a file that is not a font", withNonFont},
      {"no files", {}},
  };
  for (const auto& c : stale) EXPECT_EQ(appFontConfigFrom(c.files), nullptr) << c.what;
}

// The app's faces as `config` holds them, in order, written out.
std::vector<std::string> facesOf(FcConfig* config) {
  std::vector<std::string> out;
  FcFontSet* set = FcConfigGetFonts(config, FcSetApplication);
  for (int i = 0; set != nullptr && i < set->nfont; ++i) {
    FcChar8* text = FcNameUnparse(set->fonts[i]);
    out.emplace_back(reinterpret_cast<char*>(text));
    free(text);
  }
  return out;
}

// The patterns the build writes make the configuration reading the files
// makes, face for face in the same order; they stand for the files only
// while each is the very file they were made from.
TEST(AppFonts, PatternsStandForTheFilesOnlyWhileEachIsUnchanged) {
  namespace fs = std::filesystem;
  const std::vector<std::string>& known = configuredAppFontFiles();
  if (known.empty()) GTEST_SKIP() << "fc-list found no font files when the build was configured";
  // Copies, so that one can be changed.
  const fs::path dir = fs::path(::testing::TempDir()) / "vostrel_font_patterns";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::vector<std::string> files;
  for (const auto& file : known) {
    files.push_back((dir / fs::path(file).filename()).string());
    fs::copy_file(file, files.back());
  }
  const std::string text = appFontPatterns(files);
  ASSERT_FALSE(text.empty());

  FcConfig* read = appFontConfigFrom(files);
  FcConfig* made = appFontConfigFromPatterns(files, text);
  ASSERT_NE(read, nullptr);
  ASSERT_NE(made, nullptr);
  const std::vector<std::string> faces = facesOf(read);
  EXPECT_GE(faces.size(), files.size());
  EXPECT_EQ(facesOf(made), faces);
  FcConfigDestroy(made);
  FcConfigDestroy(read);

  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = text;
    const size_t at = t.find(from);
    return at == std::string::npos ? std::string() : t.replace(at, from.size(), to);
  };
  const struct {
    const char* what;
    std::vector<std::string> files;
    std::string text;
  } refused[] = {
      {"one file fewer than the patterns", {files.begin() + 1, files.end()}, text},
      {"another fontconfig", files, replaced(" fontconfig ", " fontconfig 1")},
      {"a face's file not its own", files, replaced("file=" + files[1], "file=" + files[0])},
      {"cut short", files, text.substr(0, text.size() / 2)},
      {"nothing", files, ""},
  };
  for (const auto& c : refused)
    EXPECT_EQ(appFontConfigFromPatterns(c.files, c.text), nullptr) << c.what;

  // The same bytes written again, its time of change put back as a package
  // manager does, are another file as far as the patterns know. Written
  // until the file system's clock has moved on from the copy's time.
  {
    std::ifstream in(known[1], std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const auto before = fs::last_write_time(files[1]);
    for (int i = 0; i < 1000 && fs::last_write_time(files[1]) == before; ++i) {
      std::ofstream out(files[1], std::ios::binary | std::ios::trunc);
      out << bytes;
    }
    ASSERT_NE(fs::last_write_time(files[1]), before);
    fs::last_write_time(files[1], before);
  }
  EXPECT_EQ(appFontConfigFromPatterns(files, text), nullptr) << "a file written again";
  fs::remove_all(dir);
}

// Once a renderer has found the fonts, their configuration is fontconfig's
// current one, so Pango's own start of fontconfig reads no system files.
TEST(AppFonts, TheAppConfigurationIsCurrent) {
  CairoRenderer renderer("");
  const AppFonts& fonts = appFonts();
  if (fonts.config == nullptr) GTEST_SKIP() << "none of the app's fonts is installed";
  EXPECT_EQ(FcConfigGetCurrent(), fonts.config);
}

}  // namespace
}  // namespace vostrel::render
