// The desktop player's readers of the install folder under bad input, and
// the links it hands to the system browser.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "clips/mc_apps.h"
#include "clips/support_clips.h"
#include "constants.h"
#include "malformed/fixtures.h"
#include "vostrel/png/png.h"
#include "vostrel/runtime/log.h"
#include "vostrel/runtime/url.h"
#include "vostrel/sdl/assets.h"
#include "vostrel/sdl/desktop_services.h"

namespace vostrel::player {
namespace {

namespace fs = std::filesystem;

// Sets up a scratch install folder for each kind of bad input, runs the desktop loaders or
// readAsset on it, and compares status and message with what the player should report.
// DesktopImages and DesktopFiles answer through a TaskQueue, so each load is followed by
// tasks.run() before its result is looked at. The link tests put a recording opener in the
// browser's place and check both what reaches it and what is logged. The last test passes the
// app's own addresses through isOpenableLink, which needs no opener.
TEST(PlayerMalformed, PicturesNameTheFileAndTheReasonAndGoodOnesStillLoad) {
  malformed::ScratchDir scratch("player_png");
  runtime::Bitmap pixel;
  pixel.width = pixel.height = 1;
  pixel.pixels = {0xFF000000};
  ASSERT_TRUE(png::writePng(pixel, (scratch.data() / "good.png").string(), nullptr));
  scratch.write(scratch.data() / "magic.png", malformed::kWrongMagic);
  scratch.write(scratch.data() / "huge.png", malformed::kHugePng);
  scratch.write(scratch.data() / "logo.png", "the NUL path must not reach this file");
  scratch.linkOut(malformed::kHugePng);

  struct Case {
    std::string source;
    platform::LoadStatus status;
    std::string reason;
  };
  // These two reasons begin with the file name, so the search also proves that the message names
  // the file. The escaping paths added below share one reason and one status.
  std::vector<Case> cases = {
      {"magic.png", platform::LoadStatus::IoError, "magic.png: not a PNG file (wrong signature)"},
      {"huge.png", platform::LoadStatus::IoError, "huge.png: picture of 100000 x 100000 pixels"},
  };
  for (const std::string& path : malformed::kEscapingPaths)
    cases.push_back({path, platform::LoadStatus::SecurityError, "outside the install folder"});

  // Declared before the loaders that are given its address, so that it is destroyed after them.
  TaskQueue tasks;
  DesktopImages images(scratch.data(), &tasks);
  DesktopFiles files(scratch.data(), &tasks);
  for (const Case& c : cases) {
    std::vector<platform::ImageLoad> got;
    images.load(c.source, [&](const platform::ImageLoad& r) { got.push_back(r); });
    images.load("good.png", [&](const platform::ImageLoad& r) { got.push_back(r); });
    tasks.run();
    // Each load must answer exactly once, the refused one included; the indexed checks below rely
    // on there being two results.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].status, c.status) << c.source;
    EXPECT_EQ(got[0].image, nullptr) << c.source;
    EXPECT_NE(got[0].message.find(c.reason), std::string::npos)
        << c.source << ": " << got[0].message;
    EXPECT_EQ(got[1].status, platform::LoadStatus::Ok) << c.source << ": " << got[1].message;
  }
  for (const std::string& path : malformed::kEscapingPaths) {
    platform::TextLoad got;
    files.loadText(path, [&](const platform::TextLoad& r) { got = r; });
    tasks.run();
    EXPECT_EQ(got.status, platform::LoadStatus::SecurityError) << path;
    EXPECT_TRUE(got.text.empty()) << path;
  }
}

TEST(PlayerMalformed, OversizedFilesAreRefusedBeforeTheyAreRead) {
  malformed::ScratchDir scratch("player_big");
  // Writes one byte and then stretches the file to the wanted size. The added part reads as zeros
  // and, on file systems with sparse files, takes up next to no disk space, so a 600 MB case stays
  // cheap.
  auto sparse = [&](const std::string& name, std::uintmax_t bytes) {
    scratch.write(scratch.data() / name, "x");
    fs::resize_file(scratch.data() / name, bytes);
  };
  sparse("voice.opus", 600ull << 20);  // as a 600 MB recording dropped in by mistake
  sparse("list.xml", 20ull << 20);
  std::string why;
  EXPECT_FALSE(readAsset(scratch.data() / "voice.opus", format::AssetKind::Voice, &why));
  // The size is 600 << 20 = 629145600 bytes, given in both units. The limit comes from the asset
  // kind passed in, not from the file's extension.
  EXPECT_EQ(why, "is 600 MB (629145600 bytes), more than the 8 MB a voice may be");
  scratch.write(scratch.data() / "small.opus", "fits");
  EXPECT_EQ(readAsset(scratch.data() / "small.opus", format::AssetKind::Voice), "fits");

  runtime::EventLog log;
  TaskQueue tasks;
  DesktopFiles files(scratch.data(), &tasks, &log);
  platform::TextLoad got;
  files.loadText("list.xml", [&](const platform::TextLoad& r) { got = r; });
  tasks.run();
  EXPECT_EQ(got.status, platform::LoadStatus::IoError);
  // The caller gets just IoError; the size and the limit go to the log. Comparing the whole list
  // also proves that a single line was written. 20 << 20 is 20971520.
  EXPECT_EQ(log.all(), std::vector<std::string>{"devlog list.xml is 20 MB (20971520 bytes), more "
                                                "than the 256 KB a catalogue may be; not read"});
}

// A FIFO in the install folder has no writer: opening it to read would wait
// for ever. It is refused at once, as a device or a folder is.
TEST(PlayerMalformed, OnlyRegularFilesAreReadAndNoneIsWaitedOn) {
  malformed::ScratchDir scratch("player_fifo");
  // Mode 0600 lets the owner read it, so the refusal comes from the kind of file and not from its
  // permissions.
  ASSERT_EQ(::mkfifo((scratch.data() / "logo.png").c_str(), 0600), 0);
  // A folder with a voice file's extension: the name must not be enough to pass as a file.
  fs::create_directories(scratch.data() / "folder.opus");
  std::string why;
  EXPECT_FALSE(readAsset(scratch.data() / "folder.opus", format::AssetKind::Voice, &why));
  EXPECT_EQ(why, "not a regular file");
  // This device has no end and reports a size of 0, so a size limit checked beforehand would let
  // it through and the read would never finish.
  EXPECT_FALSE(readAsset("/dev/zero", format::AssetKind::Voice, &why));
  EXPECT_EQ(why, "not a regular file");

  TaskQueue tasks;
  DesktopImages images(scratch.data(), &tasks);
  platform::ImageLoad got;
  images.load("logo.png", [&](const platform::ImageLoad& r) { got = r; });
  tasks.run();
  EXPECT_EQ(got.status, platform::LoadStatus::IoError);
  EXPECT_EQ(got.message, "cannot read 'logo.png': not a regular file");
}

TEST(PlayerMalformed, ALibraryNamingAMissingOrEscapingFileDoesNotLoad) {
  malformed::ScratchDir scratch("player_lib");
  scratch.linkOut("<svg xmlns='http://www.w3.org/2000/svg'/>");
  // A file that is not there, one behind the link, and a path that climbs out: a/../../x goes down
  // one folder and up two, ending one above the base. All three must be reported against the svg
  // field of lib.json.
  for (const char* file : {"art/missing.svg", "link/secret", "a/../../x"}) {
    scratch.write(scratch.data() / "lib.json",
                  std::string(R"({"symbols": {"pic": {"kind": "art", "svg": ")") + file +
                      R"(", "box": [0, 0, 1, 1]}}})");
    format::LoadResult got = loadLibrary(scratch.data());
    ASSERT_FALSE(got.ok()) << file;
    EXPECT_EQ(got.errors[0].file, "lib.json");
    EXPECT_EQ(got.errors[0].field, "svg");
  }
}

// The browser with an opener that records what it is given in place of the
// system's: one address, as one value, never through a shell.
class PlayerLinks : public ::testing::Test {
 protected:
  runtime::EventLog log;
  std::vector<std::string> opened;
  // Has to stay below log and opened: members are built in the order they are declared, and this
  // one takes the address of the first and its opener writes to the second. The opener returns
  // true, so a false from open means that the address was refused.
  DesktopBrowser browser{&log, [this](const std::string& url) {
                           opened.push_back(url);
                           return true;
                         }};
};

TEST_F(PlayerLinks, OnlyWebAndPlainMailAddressesReachTheOpener) {
  const char* refused[] = {
      "file:///etc/passwd",
      "FILE:///etc/passwd",
      "javascript:alert(1)",
      "data:text/html,<script>alert(1)</script>",
      "-https://example.org",
      "--help",
      "https://example.org/\x01",
      "https://example.org/\x7F",
      "https://example.org/a\tb",
      "https://example.org/\xC2\x85next",         // a C1 control
      "https://example.org/\xE2\x80\xAEgpj.exe",  // a direction override
      "mailto:a@example.org?attach=/etc/passwd",
      "mailto:a@example.org?subject=hi&Attachment=~/.ssh/id_rsa",
      "mailto:a@example.org?%61ttach=/etc/passwd",
      "mailto:a@example.org?x-header=1",
      "mailto:a@example.org?%zz=1",
      "ssh://example.org",
      "https://good.example@evil.example/",
      "http://user:pw@example.org/",
      "example.org",
  };
  for (const char* url : refused) {
    EXPECT_FALSE(browser.open(url, "_blank")) << url;
  }
  EXPECT_TRUE(opened.empty());
  // One log line for each refused address, so none is dropped silently or reported twice.
  ASSERT_EQ(log.all().size(), std::size(refused));
  for (const auto& line : log.all()) EXPECT_EQ(line.rfind("devlog browser: refused", 0), 0u);

  // Characters that a shell would act on are fine here, because the address is handed over as one
  // value. An @ in the path or the query is fine as well, since it names no user there.
  const char* allowed[] = {
      "https://example.org/search?q=$(id)",
      "https://example.org/`id`",
      "http://example.org/it's\"quoted\"",
      "https://example.org/?a=1;b=2|c&d",
      "mailto:a@example.org?subject=Hello%20there&body=$(rm)%3B%7C",
      "mailto:a@example.org",
      "https://example.org/@name?to=a@b",
  };
  for (const char* url : allowed) EXPECT_TRUE(browser.open(url, "_blank")) << url;
  // The opener must have received the same text in the same order, with nothing escaped, trimmed
  // or added.
  EXPECT_EQ(opened, std::vector<std::string>(std::begin(allowed), std::end(allowed)));
}

// Every address the app itself builds passes the same check.
TEST(PlayerLinkBuilding, TheAppsOwnLinksAreAllOpenable) {
  using app::Constants;
  std::vector<std::string> links = {
      Constants::strApplicationURL, Constants::strApplicationURL_IOS,
      Constants::FB_APPS_URL,       Constants::FB_APPS_URL_IOS,
      Constants::strYouTube,        Constants::strMoreApps,
      Constants::strMoreApps_IOS,   Constants::strMoreApps2,
      Constants::APP_DOWNLOAD_URL,  "mailto:" + Constants::strEmail,
  };
  // Both forms of the payment request are built: one with the default amount and one with an empty
  // amount.
  for (const std::string& amount : {std::string(app::mcPaypal::DEFAULT_AMOUNT), std::string()})
    links.push_back(
        runtime::appendQuery(app::mcPaypal::PAYPAL_URL, app::mcPaypal::requestVariables(amount)));
  auto packaged =
      readAsset(fs::path(VOSTREL_CONTENT_DIR) / app::kCataloguePath, format::AssetKind::Catalogue);
  ASSERT_TRUE(packaged);
  app::Catalogue catalogue = app::parseCatalogue(*packaged);
  EXPECT_TRUE(catalogue.problems.empty());
  // Without this, an empty catalogue would add no links and the test would pass without checking
  // any of them.
  ASSERT_FALSE(catalogue.apps.empty());
  for (const auto& entry : catalogue.apps) links.push_back(entry.appUrl);
  for (const std::string& link : links) EXPECT_TRUE(isOpenableLink(link)) << link;
}

}  // namespace
}  // namespace vostrel::player
