#include "vostrel/cairo/app_fonts.h"

#include <gtest/gtest.h>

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
