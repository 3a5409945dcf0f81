// Pictures and files read from the data folder under bad input: the PNG
// decoder and the fake platform's loaders name the file and the reason, and
// read a good file afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "malformed/fixtures.h"
#include "vostrel/fakes/fakes.h"
#include "vostrel/png/png.h"
#include "vostrel/runtime/renderer.h"

namespace vostrel {
namespace {

namespace fs = std::filesystem;

// Writes each bad file over the same bad.png in a scratch folder, hands it to png::readPng or to
// the fake platform's image loader, and checks the refusal. The good picture made in SetUp is then
// read the same way, so a refusal that spoils later reads shows in the same pass. The last test
// swaps bad bytes for paths that lead out of the folder. Loader answers arrive through callbacks,
// so the recorded ones are checked after platform.pump().
struct BadPicture {
  const char* what;
  std::string bytes;
  std::string reason;
};

// Each row gets further into a file: no bytes, a wrong signature, the eight signature bytes of a
// PNG with no chunk after them, and a header asking for 10,000,000,000 pixels.
const BadPicture kBadPictures[] = {
    {"empty", "", "wrong signature"},
    {"wrong magic bytes", malformed::kWrongMagic, "wrong signature"},
    {"signature only", malformed::kHugePng.substr(0, 8), "no header chunk"},
    {"100 000 x 100 000 header", malformed::kHugePng, "100000 x 100000 pixels is larger"},
};

class MalformedPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime::Bitmap pixels;
    pixels.width = 2;
    pixels.height = 1;
    pixels.pixels = {0xFF112233, 0xFF445566};
    good = (scratch.data() / "good.png").string();
    ASSERT_TRUE(png::writePng(pixels, good, nullptr));
  }
  malformed::ScratchDir scratch{"png"};
  std::string good;
};

TEST_F(MalformedPictures, TheDecoderRefusesBeforeTakingPixelMemory) {
  for (const BadPicture& c : kBadPictures) {
    const std::string file = (scratch.data() / "bad.png").string();
    scratch.write(file, c.bytes);
    runtime::Bitmap out;
    // A mark that a reader filling in out before it refuses would overwrite.
    out.width = 7;
    std::string why;
    EXPECT_FALSE(png::readPng(file, out, &why)) << c.what;
    // With position 0, rfind can match at the start alone, so this is a prefix test: the message
    // has to open with the full path.
    EXPECT_EQ(why.rfind(file + ": ", 0), 0u) << c.what << ": " << why;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    EXPECT_EQ(out.width, 7) << c.what;  // left untouched

    runtime::Bitmap ok;
    ASSERT_TRUE(png::readPng(good, ok, &why)) << c.what << ": " << why;
    EXPECT_EQ(ok.width, 2);
    EXPECT_EQ(ok.pixels[1], 0xFF445566u);
  }
  std::string why;
  runtime::Bitmap out;
  EXPECT_FALSE(png::readPng((scratch.data() / "absent.png").string(), out, &why));
  EXPECT_NE(why.find("cannot be opened"), std::string::npos) << why;
}

// The fake loader checks the header itself and hands real decoding to the
// decoder the headless driver gives it.
TEST_F(MalformedPictures, TheFakeLoaderRefusesWithAndWithoutADecoder) {
  for (bool decoding : {false, true}) {
    runtime::EventLog log;
    fakes::FakePlatform platform(&log, scratch.data());
    if (decoding)
      platform.images().setDecoder([](const fs::path& file) {
        auto b = std::make_shared<runtime::Bitmap>();
        // Null tells the loader that decoding failed. The reason is dropped here, so the file name
        // checked below cannot come from readPng.
        return png::readPng(file.string(), *b, nullptr) ? b : nullptr;
      });
    std::vector<platform::ImageLoad> got;
    for (const BadPicture& c : kBadPictures) {
      scratch.write(scratch.data() / "bad.png", c.bytes);
      platform.images().load("bad.png", [&](const platform::ImageLoad& r) { got.push_back(r); });
      platform.pump();
      ASSERT_FALSE(got.empty());
      EXPECT_EQ(got.back().status, platform::LoadStatus::IoError) << c.what;
      EXPECT_EQ(got.back().image, nullptr) << c.what;
      EXPECT_NE(got.back().message.find("bad.png"), std::string::npos) << got.back().message;

      platform.images().load("good.png", [&](const platform::ImageLoad& r) { got.push_back(r); });
      platform.pump();
      // Fatal, because the next check follows the image pointer, which a failed load leaves null.
      ASSERT_EQ(got.back().status, platform::LoadStatus::Ok) << c.what << got.back().message;
      EXPECT_EQ(got.back().image->width, 2);
    }
  }
}

TEST(MalformedPaths, TheFakeLoadersKeepToTheDataFolder) {
  malformed::ScratchDir scratch("paths");
  runtime::Bitmap pixel;
  pixel.width = pixel.height = 1;
  pixel.pixels = {0xFFFFFFFF};
  ASSERT_TRUE(png::writePng(pixel, (scratch.data() / "good.png").string(), nullptr));
  scratch.write(scratch.data() / "good.txt", "good");
  // A path cut short at its NUL by a C call would end up at a real file here, so the mistake shows
  // as a wrong status and not as a missing file.
  scratch.write(scratch.data() / "logo.png", "a file the NUL path must not reach");
  scratch.linkOut("secret");
  runtime::EventLog log;
  fakes::FakePlatform platform(&log, scratch.data());

  for (const std::string& path : malformed::kEscapingPaths) {
    std::vector<platform::LoadStatus> got;
    platform.files().loadText(path, [&](const platform::TextLoad& r) {
      got.push_back(r.status);
      EXPECT_TRUE(r.text.empty()) << path;
    });
    platform.images().load(path, [&](const platform::ImageLoad& r) { got.push_back(r.status); });
    platform.files().loadText("good.txt",
                              [&](const platform::TextLoad& r) { got.push_back(r.status); });
    platform.images().load("good.png",
                           [&](const platform::ImageLoad& r) { got.push_back(r.status); });
    platform.pump();
    using S = platform::LoadStatus;
    // Comparing the whole list checks the count and the order too: text and picture refused, then
    // both good files read from the same platform.
    EXPECT_EQ(got, (std::vector<S>{S::SecurityError, S::SecurityError, S::Ok, S::Ok})) << path;
  }
}

}  // namespace
}  // namespace vostrel
