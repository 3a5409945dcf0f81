// Small bad files shared by the tables of malformed input, and a scratch
// folder that is removed again.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vostrel::malformed {

// A PNG whose header chunk (with a correct checksum) claims 100 000 x 100 000
// RGBA pixels: 40 GB once decoded, in a file of 69 bytes.
inline const std::string kHugePng(
    "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x01\x86\xA0\x00\x01"
    "\x86\xA0\x08\x06\x00\x00\x00\xA8\x52\x0B\xC8\x00\x00\x00\x0C\x49\x44\x41\x54\x78\x9C\x63"
    "\x60\xA0\x0C\x00\x00\x00\x40\x00\x01\xB7\x34\x7C\xEF\x00\x00\x00\x00\x49\x45\x4E\x44\xAE"
    "\x42\x60\x82",
    69);

// The first bytes of a GIF, named like a PNG (its zero bytes included).
inline constexpr char kWrongMagicBytes[] = "GIF89a\x01\x00\x01\x00\x00\x00\x00;";
inline const std::string kWrongMagic(kWrongMagicBytes, sizeof kWrongMagicBytes - 1);

// Paths that must not reach a file outside the data folder. "link/secret"
// names a file through a symbolic link leading out of the folder (made by
// ScratchDir::linkOut).
inline const std::string kEscapingPaths[] = {
    "../x",        "/etc/passwd", "a/../../x", "logo\\x.png", std::string("logo.png\0.txt", 13),
    "link/secret",
};

class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag) {
    static int counter = 0;
    path = std::filesystem::temp_directory_path() /
           ("vostrel_malformed_" + tag + "_" + std::to_string(::getpid()) + "_" +
            std::to_string(counter++));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path / "data");
  }
  ~ScratchDir() { std::filesystem::remove_all(path); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The data folder the readers under test are pointed at.
  std::filesystem::path data() const { return path / "data"; }

  void write(const std::filesystem::path& file, const std::string& bytes) const {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }

  // data/link -> a folder beside data holding the file "secret".
  void linkOut(const std::string& secret) const {
    write(path / "outside/secret", secret);
    std::filesystem::create_directory_symlink(path / "outside", data() / "link");
  }

  std::filesystem::path path;
};

}  // namespace vostrel::malformed
