// Asset files that are too large, and hostile artwork: each is refused or
// drawn as nothing with a line naming the file, and the rest still works.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "clips/mc_apps.h"
#include "malformed/fixtures.h"
#include "vostrel/app/app.h"
#include "vostrel/cairo/cairo_renderer.h"
#include "vostrel/fakes/fakes.h"
#include "vostrel/format/library.h"
#include "vostrel/format/limits.h"
#include "vostrel/png/png.h"

namespace vostrel {
namespace {

namespace fs = std::filesystem;
using format::AssetKind;

// A file one byte over the limit of its kind, without writing its bytes.
void oversized(const fs::path& file, AssetKind kind) {
  fs::create_directories(file.parent_path());
  { std::ofstream(file, std::ios::binary) << "x"; }
  // resize_file needs an existing file, which is what the single byte above is for; its stream is
  // closed by now. The size comes from the limit itself, for a catalogue 262144 + 1 = 262145, but
  // the messages expected below spell the numbers out and must change with a limit.
  fs::resize_file(file, format::assetLimit(kind) + 1);
}

std::string all(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

TEST(OversizedAssets, EachReaderRefusesByNameAndReadsTheNextFile) {
  malformed::ScratchDir scratch("oversized");
  const fs::path data = scratch.data();
  runtime::Bitmap pixel;
  pixel.width = pixel.height = 1;
  pixel.pixels = {0xFF336699};
  ASSERT_TRUE(png::writePng(pixel, (data / "good.png").string(), nullptr));
  scratch.write(data / "good.txt", "fine");
  oversized(data / "big.txt", AssetKind::Catalogue);
  oversized(data / "big.png", AssetKind::Picture);

  // Both loaders write to this one log, and the text files are asked for before the pictures,
  // which fixes the order of the two lines expected below.
  runtime::EventLog log;
  fakes::FakeFileLoader files(data, nullptr, &log);
  fakes::FakeImageLoader images(data, nullptr, &log);
  // Nothing is pumped in this test, so the callbacks must have run by the time the loads return;
  // the size checks below rest on that.
  std::vector<platform::TextLoad> texts;
  for (const char* f : {"big.txt", "good.txt"})
    files.loadText(f, [&](const platform::TextLoad& r) { texts.push_back(r); });
  std::vector<platform::ImageLoad> pictures;
  for (const char* f : {"big.png", "good.png"})
    images.load(f, [&](const platform::ImageLoad& r) { pictures.push_back(r); });
  ASSERT_EQ(texts.size(), 2u);
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(texts[0].status, platform::LoadStatus::IoError);
  EXPECT_TRUE(texts[0].text.empty());
  EXPECT_EQ(texts[1].text, "fine");
  EXPECT_EQ(pictures[0].status, platform::LoadStatus::IoError);
  EXPECT_NE(pictures[1].image, nullptr);
  // The whole log is compared, so the good files must add no line. Both sizes show the one byte
  // too many: 256 x 1024 + 1 = 262145 and 4 x 1024 x 1024 + 1 = 4194305.
  EXPECT_EQ(
      log.all(),
      (std::vector<std::string>{
          "devlog big.txt is 256 KB (262145 bytes), more than the 256 KB a catalogue may be; "
          "not read",
          "devlog big.png is 4.0 MB (4194305 bytes), more than the 4 MB a picture may be; not "
          "read"}));

  // A library file: the library does not load, and the error names it.
  const fs::path lib = scratch.path / "library";
  oversized(lib / "app.json", AssetKind::Library);
  format::LoadResult loaded = format::loadLibraryDir(lib.string());
  ASSERT_FALSE(loaded.ok());
  ASSERT_EQ(loaded.errors.size(), 1u);
  EXPECT_EQ(loaded.errors[0].str().find("app.json"), 0u) << loaded.errors[0].str();
  EXPECT_NE(loaded.errors[0].str().find("more than the 32 MB a library file may be"),
            std::string::npos)
      << loaded.errors[0].str();

  // Art and pictures of the draw list: nothing drawn for them, the rest is.
  oversized(data / "big.svg", AssetKind::Art);
  scratch.write(data / "square.svg",
                R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                R"(<rect width="10" height="10" fill="#ffffff"/></svg>)");
  // The three boxes stand side by side on a 300 x 100 stage: the large art at x 0 to 99, the large
  // picture at 100 to 199, the square at 200 to 299. A pixel from the middle of each tells them
  // apart.
  format::ArtDef bigArt{"big.svg", {0, 0, 100, 100}};
  format::ImageDef bigPicture{"big.png", {100, 0, 100, 100}};
  format::ArtDef square{"square.svg", {200, 0, 100, 100}};
  runtime::DrawList list;
  list.stageWidth = 300;
  list.stageHeight = 100;
  list.background = 0x000000;
  runtime::DrawItem item;
  item.kind = runtime::DrawKind::Art;
  item.art = &bigArt;
  list.items.push_back(item);
  item.art = &square;
  list.items.push_back(item);
  // Clears the art pointer left from the square before the item becomes a picture.
  item = {};
  item.kind = runtime::DrawKind::Image;
  item.image = &bigPicture;
  list.items.push_back(item);
  render::CairoRenderer renderer(data.string());
  runtime::Bitmap shot;
  ASSERT_TRUE(renderer.render(list, 300, 100, shot));
  // Pixels lie row by row, so column 50 of row 50 is at 50 * 300 + 50; the mask drops the alpha
  // byte. Black is the bare background, and white at column 250 shows the 10 x 10 square stretched
  // over its 100 x 100 box.
  EXPECT_EQ(shot.pixels[50 * 300 + 50] & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(shot.pixels[50 * 300 + 150] & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(shot.pixels[50 * 300 + 250] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(all(renderer.errors()),
            "art: big.svg: is 4.0 MB (4194305 bytes), more than the 4 MB an art file may be; not "
            "drawn\n"
            "image: big.png: is 4.0 MB (4194305 bytes), more than the 4 MB a picture may be; not "
            "drawn\n");
}

// Artwork that reaches out of the library folder, expands without end or
// claims enormous sizes: it draws nothing outside the folder's own files, the
// frame after it still draws, and a file librsvg gives up on is named.
TEST(HostileArt, DrawsNothingOfTheOutsideAndSpoilsNoFrame) {
  malformed::ScratchDir scratch("hostile_svg");
  const fs::path data = scratch.data();
  // Red marks what must not appear: the background is black and the square white, and only this
  // picture and the rectangle repeated in use_bomb.svg are red, so a single red pixel fails the
  // case.
  runtime::Bitmap red;
  red.width = red.height = 4;
  red.pixels.assign(16, 0xFFFF0000);
  fs::create_directories(scratch.path / "outside");
  const std::string outside = (scratch.path / "outside/red.png").string();
  ASSERT_TRUE(png::writePng(red, outside, nullptr));
  scratch.write(data / "square.svg",
                R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                R"(<rect width="10" height="10" fill="#ffffff"/></svg>)");
  const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" )"
                          R"(xmlns:xlink="http://www.w3.org/1999/xlink" width="10" height="10">)";
  // u0 is one rectangle and each of u1 to u12 uses the one before it ten times, so drawing u12 in
  // full would mean 10^12 rectangles from a few kilobytes of text.
  std::string bomb = svg + R"(<defs><rect id="u0" width="1" height="1" fill="#ff0000"/>)";
  for (int level = 1; level <= 12; ++level) {
    bomb += "<g id=\"u" + std::to_string(level) + "\">";
    for (int k = 0; k < 10; ++k)
      bomb += "<use xlink:href=\"#u" + std::to_string(level - 1) + "\"/>";
    bomb += "</g>";
  }
  bomb += R"(</defs><use xlink:href="#u12"/></svg>)";
  // Entity l1 stands for ten times "lol", 30 characters, and each further one for ten times the
  // one before, so l9 would come to 3 x 10^9 characters.
  std::string laughs = R"(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY l0 "lol">)";
  for (int i = 1; i <= 9; ++i) {
    laughs += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) laughs += "&l" + std::to_string(i - 1) + ";";
    laughs += "\">";
  }
  laughs += "]>" + svg + "<text y=\"5\">&l9;</text></svg>";
  struct Case {
    const char* file;
    std::string text;
  } cases[] = {
      {"climbs_out.svg", svg + R"(<image xlink:href="../outside/red.png" width="10" height="10"/>)"
                               "</svg>"},
      {"absolute.svg",
       svg + "<image xlink:href=\"file://" + outside + "\" width=\"10\" height=\"10\"/></svg>"},
      {"system_entity.svg", "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY x SYSTEM \"file://" +
                                outside + "\">]>" + svg + "<text y=\"5\">&x;</text></svg>"},
      {"laughs.svg", laughs},
      {"use_bomb.svg", bomb},
      {"enormous.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100000000" )"
                       R"(height="100000000"><rect width="100000000" height="100000000" )"
                       R"(fill="#000000"/></svg>)"},
  };
  // The square is drawn after the case's file in the same frame, with a renderer made afresh for
  // each case, so the errors read afterwards concern that case alone.
  for (const Case& c : cases) {
    scratch.write(data / c.file, c.text);
    format::ArtDef hostile{c.file, {0, 0, 100, 100}};
    format::ArtDef square{"square.svg", {200, 0, 100, 100}};
    runtime::DrawList list;
    list.stageWidth = 300;
    list.stageHeight = 100;
    list.background = 0x000000;
    runtime::DrawItem item;
    item.kind = runtime::DrawKind::Art;
    item.art = &hostile;
    list.items.push_back(item);
    item.art = &square;
    list.items.push_back(item);
    render::CairoRenderer renderer(data.string());
    runtime::Bitmap shot;
    // Several sizes: a file that failed once is not tried at the next one.
    for (int width : {300, 600, 150, 450}) {
      // A third of the width keeps the stage's shape: 300 x 100, then 600 x 200, 150 x 50 and 450
      // x 150.
      ASSERT_TRUE(renderer.render(list, width, width / 3, shot)) << c.file;
      for (std::uint32_t p : shot.pixels)
        ASSERT_NE(p & 0xFFFFFF, 0xFF0000u) << c.file << " drew something of the outside";
      // Half the height and five sixths of the width hit the middle of the square at every size:
      // row 50, column 250 at width 300, and row 25, column 125 at width 150.
      EXPECT_EQ(shot.pixels[(width / 6) * width + width * 5 / 6] & 0xFFFFFF, 0xFFFFFFu) << c.file;
    }
    // An empty list passes here, since a file may draw nothing without being reported; whatever is
    // reported has to start with this file's name, which rfind from position 0 tests.
    for (const auto& e : renderer.errors()) {
      EXPECT_EQ(e.rfind(std::string("art: ") + c.file + ": ", 0), 0u) << e;
    }
    // Four renders and one error: the failure is remembered, not reported again at each new size.
    if (std::string(c.file) == "use_bomb.svg") {
      EXPECT_EQ(renderer.errors().size(), 1u);  // librsvg's own limit holds
    }
  }
}

TEST(OversizedAssets, TheStripShowsNoAppsForAnOversizedCatalogueAndSaysWhy) {
  malformed::ScratchDir scratch("big_catalogue");
  oversized(scratch.data() / app::kCataloguePath, AssetKind::Catalogue);
  auto loaded = format::loadLibraryDir(VOSTREL_CONTENT_DIR);
  ASSERT_TRUE(loaded.ok()) << loaded.errors[0].str();
  runtime::Runtime rt(loaded.library);
  fakes::FakePlatform platform(&rt.log(), scratch.data());
  rt.attach({.services = &platform.services()});
  // Registered before start, so that mcApps on the stage is built as app::mcApps; the unchecked
  // static_cast further down depends on it.
  app::registerClasses(rt);
  ASSERT_NE(rt.start("mcAppWithMask"), nullptr);
  platform.pump();
  rt.advance(100);
  auto* row = static_cast<app::mcApps*>(runtime::findPath(rt.root(), "mcApps"));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->child<runtime::Container>("app_container")->numChildren(), 0);
  EXPECT_EQ(rt.log().all(),
            (std::vector<std::string>{"devlog self_advert/app_list.xml is 256 KB (262145 bytes), "
                                      "more than the 256 KB a catalogue may be; not read",
                                      "devlog IO Error: Unable to load xml file."}));
}

TEST(OversizedAssets, ACatalogueOfManyEntriesKeepsTheFirstOnes) {
  std::string text = "<root>";
  for (int i = 0; i < 20000; ++i)
    text += "<app title=\"A" + std::to_string(i) +
            "\" logo=\"l.png\"><app_url>https://e.org/</app_url></app>";
  text += "</root>";
  app::Catalogue got = app::parseCatalogue(text);
  EXPECT_EQ(got.totalObjects, 20000);
  ASSERT_EQ(got.apps.size(), static_cast<size_t>(app::kMaxCatalogueEntries));
  // Titles are numbered from 0, so with 64 kept the last is A63, which shows that the list is cut
  // at its end and not at its start.
  EXPECT_EQ(got.apps.back().title, "A" + std::to_string(app::kMaxCatalogueEntries - 1));
  EXPECT_EQ(got.problems, std::vector<std::string>{std::string(app::kCataloguePath) +
                                                   ": 20000 apps, more than the 64 the strip "
                                                   "takes; the first 64 kept"});
}

}  // namespace
}  // namespace vostrel
