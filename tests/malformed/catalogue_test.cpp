// The more-apps catalogue under malformed XML: each fault is a problem line
// naming the file and the reason, and the strip still shows the good apps.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "clips/mc_apps.h"
#include "malformed/fixtures.h"
#include "vostrel/app/app.h"
#include "vostrel/fakes/fakes.h"
#include "vostrel/format/library.h"
#include "vostrel/png/png.h"

namespace vostrel {
namespace {

// Puts the attributes in as they are, neither escaped nor checked, which lets a case repeat one or
// hold broken bytes. The link sits in CDATA, so an & in it needs no escape. A name before :: is
// looked up among namespaces and types only, so app::parseCatalogue still finds the namespace
// despite this function.
std::string app(const std::string& attributes, const std::string& url = "https://example.org/a") {
  return "<app " + attributes + "><app_url><![CDATA[" + url + "]]></app_url></app>";
}

const std::string kGoodApp = app(R"(title="Good" type="free" logo="logo/good.png")");

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

TEST(MalformedCatalogue, BrokenDocumentsGiveOneProblemAndNoApps) {
  struct Case {
    const char* what;
    std::string text;
    // Compared as a prefix after the file's name, so a reason may stop midway, as "(Error parsing"
    // does, and leave the rest of the wording open.
    std::string reason;
  };
  // Three of the documents hold a complete good app, yet none is kept: a fault in the document as
  // a whole discards its apps. The last one is well-formed XML and fails only by the name of its
  // root element.
  const Case cases[] = {
      {"empty", "", "not readable XML (No document element found"},
      {"truncated", "<root>" + kGoodApp + "<app title=\"x", "not readable XML (Error parsing"},
      {"two roots", "<root>" + kGoodApp + "</root><root>" + kGoodApp + "</root>",
       "not readable XML (more than one document element)"},
      {"no root element", "<list>" + kGoodApp + "</list>", "field 'root' missing"},
  };
  for (const Case& c : cases) {
    app::Catalogue got = app::parseCatalogue(c.text);
    EXPECT_TRUE(got.apps.empty()) << c.what;
    ASSERT_EQ(got.problems.size(), 1u) << c.what << ": " << joined(got.problems);
    EXPECT_EQ(got.problems[0].rfind(std::string(app::kCataloguePath) + ": " + c.reason, 0), 0u)
        << c.what << ": " << got.problems[0];
  }
}

TEST(MalformedCatalogue, ABadAppIsLeftOutByNameAndTheOthersStay) {
  struct Case {
    const char* what;
    std::string bad;
    std::string problem;  // after "<file>: app 2: "
  };
  // In the byte cases, C3 opens a two-byte sequence but 28 is a plain bracket, C0 AF spells the
  // slash 2F in two bytes, ED A0 80 is the surrogate D800, and E2 82 lacks its third byte. A
  // repeated logo drops the app, as neither value is preferred.
  const Case cases[] = {
      {"missing logo", app(R"(title="B" type="free")"), "field 'logo' missing; left out"},
      {"missing link", R"(<app title="B" logo="logo/b.png"/>)",
       "field 'app_url' missing; left out"},
      {"duplicate attribute", app(R"(title="B" logo="logo/b.png" logo="../../x.png")"),
       "field 'logo' given twice; left out"},
      {"invalid UTF-8 title", app("title=\"B\xC3\x28\" logo=\"logo/b.png\""),
       "field 'title' is not valid UTF-8; left out"},
      {"overlong UTF-8", app("title=\"B\xC0\xAF\" logo=\"logo/b.png\""),
       "field 'title' is not valid UTF-8; left out"},
      {"encoded surrogate", app("title=\"B\xED\xA0\x80\" logo=\"logo/b.png\""),
       "field 'title' is not valid UTF-8; left out"},
      {"cut-off sequence in a link",
       app("title=\"B\" logo=\"logo/b.png\"", "https://e.org/\xE2\x82"),
       "field 'app_url' is not valid UTF-8; left out"},
      {"byte order mark inside a path", app("title=\"B\" logo=\"\xEF\xBB\xBFlogo/b.png\""),
       "field 'logo' holds a byte order mark; left out"},
  };
  for (const Case& c : cases) {
    // A byte order mark at the very start is allowed.
    app::Catalogue got =
        app::parseCatalogue("\xEF\xBB\xBF<root>" + kGoodApp + c.bad + kGoodApp + "</root>");
    // All three apps are counted though two are kept. The number is the place in the document from
    // 1, so the second kept app has number 3, in step with the "app 2" that names the bad one
    // between them.
    EXPECT_EQ(got.totalObjects, 3) << c.what;
    ASSERT_EQ(got.apps.size(), 2u) << c.what << ": " << joined(got.problems);
    EXPECT_EQ(got.apps[0].number, 1);
    EXPECT_EQ(got.apps[1].number, 3);
    EXPECT_EQ(got.apps[1].title, "Good");
    EXPECT_EQ(got.problems,
              std::vector<std::string>{std::string(app::kCataloguePath) + ": app 2: " + c.problem})
        << c.what;
  }
}

TEST(MalformedCatalogue, NestedEntitiesAreNeverExpanded) {
  // Ten levels of ten references each: a billion "lol"s if expanded.
  std::string doctype = "<!DOCTYPE root [<!ENTITY lol0 \"lol\">";
  for (int i = 1; i <= 9; ++i) {
    doctype += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) doctype += "&lol" + std::to_string(i - 1) + ";";
    doctype += "\">";
  }
  doctype += "]>";
  const auto start = std::chrono::steady_clock::now();
  app::Catalogue got = app::parseCatalogue("<?xml version=\"1.0\"?>" + doctype + "<root>" +
                                           app(R"(title="&lol9;" logo="logo/a.png")") + "</root>");
  const auto took = std::chrono::steady_clock::now() - start;
  // Only a guard against a hang; expansion would take minutes and gigabytes.
  EXPECT_LT(took, std::chrono::seconds(10));
  // The app is kept and its title is the reference itself, six characters, as an unexpanded entity
  // is no fault here.
  ASSERT_EQ(got.apps.size(), 1u) << joined(got.problems);
  EXPECT_EQ(got.apps[0].title, "&lol9;");
}

TEST(MalformedCatalogue, LogoPathsStayInsideTheInstallDirectory) {
  // insideInstallDir is given nothing but the path: its result tests false on refusal and
  // otherwise equals that path. "link/secret" reads like any inner path, since only the file
  // system knows where link leads.
  for (const std::string& path : malformed::kEscapingPaths) {
    if (path == "link/secret") continue;  // links are the loader's to follow, below
    EXPECT_FALSE(app::insideInstallDir(path)) << path;
  }
  EXPECT_EQ(app::insideInstallDir("logo/good.png"), "logo/good.png");
}

// The strip on the support page's symbols, reading the catalogue through the
// fake file and picture loaders from a scratch install folder.
TEST(MalformedCatalogue, TheStripShowsTheGoodAppsAndNamesTheRest) {
  malformed::ScratchDir scratch("strip");
  const std::filesystem::path install = scratch.data();
  runtime::Bitmap pixel;
  pixel.width = pixel.height = 1;
  pixel.pixels = {0xFF336699};
  std::filesystem::create_directories(install / "logo");
  ASSERT_TRUE(png::writePng(pixel, (install / "logo/good.png").string(), nullptr));
  scratch.linkOut("secret");
  // Six apps in order: good, Cross, Up, Twice, Bad, good. The log names them by this place, so Up
  // is app 3, Twice app 4 and Bad app 5.
  scratch.write(install / app::kCataloguePath,
                "<root>" + kGoodApp + app(R"(title="Cross" logo="link/secret")") +
                    app(R"(title="Up" logo="../x.png")") + app(R"(title="Twice" a="1" a="2")") +
                    app("title=\"Bad\xFF\" logo=\"logo/good.png\"") + kGoodApp + "</root>");

  auto loaded = format::loadLibraryDir(VOSTREL_CONTENT_DIR);
  ASSERT_TRUE(loaded.ok()) << loaded.errors[0].str();
  runtime::Runtime rt(loaded.library);
  fakes::FakePlatform platform(&rt.log(), install);
  rt.attach({.services = &platform.services()});
  app::registerClasses(rt);
  ASSERT_NE(rt.start("mcAppWithMask"), nullptr);
  // Logo paths are known only once the catalogue has been read, so the picture loads can only
  // follow it; several rounds give both a chance to finish.
  for (int i = 0; i < 5; ++i) {
    platform.pump();
    rt.advance(100);
  }

  auto* row = static_cast<app::mcApps*>(runtime::findPath(rt.root(), "mcApps"));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->totalObjects, 6);
  auto* container = row->child<runtime::Container>("app_container");
  ASSERT_NE(container, nullptr);
  ASSERT_EQ(container->numChildren(), 4);  // two good apps, two with a refused logo
  // The index counts the icons on the strip, not the catalogue's entries: with apps 4 and 5 left
  // out, child 3 is app 6. An icon whose picture was refused has no child "pic", hence null.
  auto picture = [&](int i) {
    auto* item = static_cast<app::AppIcon*>(container->childAt(i));
    return item->child<app::mcIcon>("mcIcons")->getChildByName("pic");
  };
  EXPECT_NE(picture(0), nullptr);
  EXPECT_EQ(picture(1), nullptr);  // through the link: refused by the loader
  EXPECT_EQ(picture(2), nullptr);  // "..": refused by the strip
  EXPECT_NE(picture(3), nullptr);

  std::string log;
  for (const auto& line : rt.log().all()) log += line + "\n";
  const std::string file = app::kCataloguePath;
  // App 3 is reported but keeps its icon, while 4 and 5 are dropped whole. The log is searched,
  // not compared, so other lines may stand in it.
  EXPECT_NE(log.find(file + ": app 3: field 'logo' leaves the install directory"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(file + ": app 4: field 'a' given twice; left out"), std::string::npos) << log;
  EXPECT_NE(log.find(file + ": app 5: field 'title' is not valid UTF-8; left out"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace vostrel
