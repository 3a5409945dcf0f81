// The SDL2_mixer backend on SDL's dummy audio driver, which consumes
// samples in real time without a sound card.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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
  format::Library lib;
  format::SymbolDef sym;
  sym.name = "a";
  sym.kind = format::SymbolKind::Sound;
  sym.sound = def("long.wav", 2000);
  lib.symbols["a"] = sym;
  sound->planPreload(lib);
  EXPECT_TRUE(sound->preloadNext());
  EXPECT_FALSE(sound->preloadNext());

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

}  // namespace
