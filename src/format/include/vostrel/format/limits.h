// The largest file of each kind the app reads. A file over its limit is
// refused whole, before it is read, with a line naming it; what else the app
// holds goes on. Each limit is far above what the book ships and far below
// what would strain a small device's memory (a voice is decoded whole).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vostrel::format {

enum class AssetKind {
  Library,    // one .json file of the symbol library (the book's: under 1 MB)
  Voice,      // a recorded or synthesized voice (the book's: under 40 KB)
  Art,        // an SVG artwork file (the book's: under 4 KB)
  Catalogue,  // a packaged text file: the more-apps catalogue (the book's: under 2 KB)
  Picture,    // a PNG picture: catalogue icons, library images (the book's: under 4 KB)
};

std::uintmax_t assetLimit(AssetKind kind);

// "a voice", "an art file", ...
const char* assetKindName(AssetKind kind);

// Why a file of `size` bytes is refused as `kind` ("is 600 MB, more than the
// 8 MB a voice may be"), or nothing when it is within the limit.
std::optional<std::string> assetSizeProblem(AssetKind kind, std::uintmax_t size);

}  // namespace vostrel::format
