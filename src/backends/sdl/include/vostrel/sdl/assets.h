// Packaged files read whole into memory and parsed from there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "vostrel/format/library.h"
#include "vostrel/format/limits.h"

namespace vostrel::player {

// The whole file, or nullopt with `why` set; a file larger than the limit
// of its kind is refused before it is read, and anything but a regular file
// (a FIFO, a device, a folder) is refused without waiting on it.
std::optional<std::string> readAsset(const std::filesystem::path& path, format::AssetKind kind,
                                     std::string* why = nullptr);

// Every *.json file of `dir` (sorted by name) as one library: through its
// index when the index matches (format::loadLibraryDir), else parsed and
// checked as a whole. Each file is read by readAsset.
format::LoadResult loadLibrary(const std::filesystem::path& dir);

// `relative` resolved below `base`; nullopt when it is absolute, empty,
// holds a backslash or a NUL, or would leave `base` (through ".." or through
// a symbolic link).
std::optional<std::filesystem::path> insideFolder(const std::filesystem::path& base,
                                                  const std::string& relative);

}  // namespace vostrel::player
