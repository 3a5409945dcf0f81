// The SDL2_mixer backend on SDL's dummy audio driver, which consumes
// samples in real time without a sound card.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "vostrel/runtime/runtime.h"
#include "vostrel/sdl/sdl_sound.h"

using namespace vostrel;
namespace fs = std::filesystem;

namespace {

// A mono 16-bit PCM WAV of `ms` milliseconds of a quiet square wave.
void writeWav(const fs::path& p, int ms) {
  const std::uint32_t rate = 48000, frames = rate * ms / 1000, bytes = frames * 2;
  std::ofstream out(p, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out << "RIFF";
  u32(36 + bytes);
  out << "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out << "data";
  u32(bytes);
  for (std::uint32_t i = 0; i < frames; ++i)
    u16((i / 48) % 2 ? 2000 : static_cast<std::uint16_t>(-2000));
}

class PlayerSound : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    dir = fs::temp_directory_path() /
          ("vostrel_sound_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir);
    writeWav(dir / "long.wav", 2000);
    writeWav(dir / "short.wav", 60);
    std::ofstream(dir / "broken.wav") << "not a sound";
    sound = std::make_unique<player::SdlSound>(dir);
    std::string why;
    ASSERT_TRUE(sound->open(&why)) << why;
  }
  void TearDown() override {
    sound.reset();
    fs::remove_all(dir);
  }
  format::SoundDef def(const char* file, double ms) {
    format::SoundDef d;
    d.file = file;
    d.durationMs = ms;
    return d;
  }
  fs::path dir;
  std::unique_ptr<player::SdlSound> sound;
};

TEST_F(PlayerSound, PlaysStopsAndEndsOnItsOwn) {
  auto a = sound->start("a", def("long.wav", 2000), 0);
  auto b = sound->start("a", def("long.wav", 2000), 500);  // a second channel, from an offset
  EXPECT_NE(a, b);
  EXPECT_TRUE(sound->isPlaying(a));
  EXPECT_TRUE(sound->isPlaying(b));
  sound->stop(a);  // faded out, but over for the caller at once
  EXPECT_FALSE(sound->isPlaying(a));
  EXPECT_TRUE(sound->isPlaying(b));
  sound->stop(a);  // again: harmless

  auto s = sound->start("s", def("short.wav", 60), 0);
  EXPECT_TRUE(sound->isPlaying(s));
  SDL_Delay(250);
  EXPECT_FALSE(sound->isPlaying(s));
  EXPECT_FALSE(sound->isPlaying(sound->start("a", def("long.wav", 2000), 5000)));  // past its end
}

TEST_F(PlayerSound, ASoundThatDoesNotDecodeIsSilentForItsLength) {
  auto h = sound->start("x", def("broken.wav", 100), 0);
  auto m = sound->start("y", def("../outside.wav", 100), 0);
  EXPECT_TRUE(sound->isPlaying(h));
  auto problems = sound->takeProblems();
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("broken.wav"), std::string::npos);
  EXPECT_NE(problems[1].find("leaves the library folder"), std::string::npos);
  SDL_Delay(150);
  EXPECT_FALSE(sound->isPlaying(h));
  EXPECT_FALSE(sound->isPlaying(m));
}

// Nothing is decoded until it plays or the stage asks for it; then mono.
TEST_F(PlayerSound, DecodesOnDemandAndAheadForTheClipsOnTheStage) {
  auto lib = std::make_shared<format::Library>();
  std::vector<format::LoadError> errors;
  format::parseLibraryJson(R"({"symbols": {
      "vLong": {"kind": "sound", "file": "long.wav", "duration": 2000},
      "vShort": {"kind": "sound", "file": "short.wav", "duration": 60},
      "reader": {"kind": "clip", "frames": 3, "voices": [{"sound": "vLong", "from": 2, "to": 3}]},
      "page": {"kind": "clip", "children": [{"name": "reader", "symbol": "reader"}]}}})",
                           "test.json", *lib, errors);
  ASSERT_TRUE(errors.empty()) << errors[0].str();
  EXPECT_EQ(sound->decodedBytes(), 0u);
  sound->start("vShort", def("short.wav", 60), 0);
  EXPECT_EQ(sound->decodedBytes(), 48u * 60 * 2);  // 60 ms of 48 kHz mono

  runtime::Runtime rt(lib);
  rt.attach({.sound = sound.get()});
  rt.start("page");  // the clock stands still: the reader's voice has not started
  rt.prepareStageSounds();
  EXPECT_TRUE(sound->decodeAhead());  // long.wav, the reader's voice
  EXPECT_FALSE(sound->decodeAhead());
  EXPECT_EQ(sound->decodedBytes(), 48u * 60 * 2 + 48u * 2000 * 2);
}

// Past the budget the least recently used recordings go, never one that
// plays; decoding ahead stops rather than push out what it has decoded.
TEST_F(PlayerSound, KeepsDecodedSoundsWithinItsBudget) {
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) writeWav(dir / name, 2000);
  const size_t twoSeconds = size_t{48} * 2000 * 2;
  sound.reset();
  sound = std::make_unique<player::SdlSound>(dir, twoSeconds * 2);
  std::string why;
  ASSERT_TRUE(sound->open(&why)) << why;
  // A stopped sound fades out over a few milliseconds before it may go.
  auto playAndStop = [&](const char* file) {
    sound->stop(sound->start(file, def(file, 2000), 0));
    SDL_Delay(5 * player::kStopFadeMs);
  };
  auto playing = sound->start("a", def("a.wav", 2000), 0);
  playAndStop("b.wav");
  playAndStop("c.wav");  // b goes, a plays on
  EXPECT_EQ(sound->decodedBytes(), twoSeconds * 2);
  EXPECT_TRUE(sound->isPlaying(playing));
  playAndStop("long.wav");  // now a is the oldest held, but it plays: c goes
  EXPECT_TRUE(sound->isPlaying(playing));
  EXPECT_EQ(sound->decodedBytes(), twoSeconds * 2);
}

// A sound whose decoded size would pass the whole budget is refused from its
// length before it is decoded, and is silent for its length as a broken one.
TEST_F(PlayerSound, RefusesASoundThatWouldDecodePastTheBudget) {
  writeWav(dir / "ten.wav", 10000);
  sound.reset();
  sound = std::make_unique<player::SdlSound>(dir, 48u * 2000 * 2);
  std::string why;
  ASSERT_TRUE(sound->open(&why)) << why;
  auto h = sound->start("t", def("ten.wav", 10000), 0);
  EXPECT_TRUE(sound->isPlaying(h));
  EXPECT_EQ(sound->decodedBytes(), 0u);
  EXPECT_EQ(
      sound->takeProblems(),
      std::vector<std::string>{"sound 'ten.wav': lasts 10 s, which decoded would take 0.9 MB, "
                               "more than the 0.2 MB kept for sound"});
  sound->start("l", def("long.wav", 2000), 0);  // one within the budget still decodes
  EXPECT_EQ(sound->decodedBytes(), 48u * 2000 * 2);
}

}  // namespace
