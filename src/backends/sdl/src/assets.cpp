/*
 * Reads files for the player and decides which relative paths it may read. readAsset turns one
 * file into a string under the size limit of its kind, and loadLibrary uses it to parse the .json
 * files of one folder into a single library, handed out only when no step reported an error.
 * insideFolder vets a path without opening it, so a caller passes its result on to readAsset.
 */
#include "vostrel/sdl/assets.h"

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace vostrel::player {

namespace fs = std::filesystem;

std::optional<std::string> readAsset(const fs::path& path, format::AssetKind kind,
                                     std::string* why) {
  auto fail = [&](std::string message) -> std::optional<std::string> {
    if (why) *why = std::move(message);
    return std::nullopt;
  };
  std::unique_ptr<SDL_RWops, int (*)(SDL_RWops*)> rw(SDL_RWFromFile(path.c_str(), "rb"),
                                                     SDL_RWclose);
  if (!rw) return fail(SDL_GetError());
  std::string data;
  const std::uintmax_t limit = format::assetLimit(kind);
  Sint64 size = SDL_RWsize(rw.get());
  if (size > 0) {
    // A known size is checked before anything is reserved or read, so an oversized file costs no
    // memory.
    if (auto tooLarge = format::assetSizeProblem(kind, static_cast<std::uintmax_t>(size)))
      return fail(*tooLarge);
    data.reserve(static_cast<size_t>(size));
  }
  char buf[64 * 1024];
  for (;;) {
    size_t n = SDL_RWread(rw.get(), buf, 1, sizeof buf);
    if (n == 0) break;
    data.append(buf, n);
    // A stream of unknown size is read up to the limit only.
    if (data.size() > limit) return fail(*format::assetSizeProblem(kind, data.size()));
  }
  if (size > 0 && static_cast<Sint64>(data.size()) != size) return fail("short read");
  return data;
}

format::LoadResult loadLibrary(const fs::path& dir) {
  format::LoadResult result;
  auto lib = std::make_shared<format::Library>();
  lib->dir = dir.string();
  std::error_code ec;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file(ec) && e.path().extension() == ".json") files.push_back(e.path());
  if (ec) {
    result.errors.push_back({dir.string(), "", "", "cannot list the folder: " + ec.message()});
    return result;
  }
  // Directory order is unspecified; sorting gives the same parse order, and so the same order of
  // errors, on each run.
  std::sort(files.begin(), files.end());
  if (files.empty())
    result.errors.push_back({dir.string(), "", "", "holds no .json library files"});
  for (const auto& f : files) {
    std::string why;
    auto text = readAsset(f, format::AssetKind::Library, &why);
    if (!text) {
      result.errors.push_back({f.filename().string(), "", "", "cannot be read: " + why});
      continue;
    }
    format::parseLibraryJson(*text, f.filename().string(), *lib, result.errors);
  }
  // Each check needs what the one before it accepted, so the first stage with errors is the last
  // to run.
  if (result.errors.empty()) format::validateLibrary(*lib, result.errors);
  if (result.errors.empty()) format::validateFiles(*lib, result.errors);
  if (result.errors.empty()) result.library = std::move(lib);
  return result;
}

std::optional<fs::path> insideFolder(const fs::path& base, const std::string& relative) {
  if (relative.empty() || relative.find('\0') != std::string::npos) return std::nullopt;
  if (relative.find('\\') != std::string::npos) return std::nullopt;  // paths use '/'
  fs::path rel(relative);
  if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return std::nullopt;
  // Inner steps are folded away first: "a/../b.png" becomes "b.png" and passes, while
  // "a/../../b.png" becomes "../b.png" and is refused below.
  fs::path norm = rel.lexically_normal();
  if (norm.empty() || norm == ".") return std::nullopt;
  if (*norm.begin() == "..") return std::nullopt;
  // A link inside the folder may lead elsewhere: what it resolves to must
  // stay below the folder too.
  std::error_code ec;
  const fs::path realBase = fs::weakly_canonical(base, ec);
  if (ec) return std::nullopt;
  const fs::path real = fs::weakly_canonical(base / norm, ec);
  if (ec) return std::nullopt;
  // With the folder /opt/app and a link pics in it to /srv, "pics/a.png" resolves to /srv/a.png,
  // which is "../../srv/a.png" from the folder and so refused.
  const fs::path inside = real.lexically_relative(realBase);
  if (inside.empty() || *inside.begin() == "..") return std::nullopt;
  return base / norm;
}

}  // namespace vostrel::player
