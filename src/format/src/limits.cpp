/*
 * Sets the largest size in bytes for each kind of asset and words the complaint about a file that
 * exceeds it. The size check takes its limit and noun from the two switches, so a new kind needs a
 * case in both.
 */
#include "vostrel/format/limits.h"

#include <cmath>
#include <cstdio>

namespace vostrel::format {

namespace {

constexpr std::uintmax_t kMiB = std::uintmax_t{1024} * 1024;

// "256 KB", "4 MB", "1.5 MB": whole numbers where they are exact.
std::string sizeText(std::uintmax_t bytes) {
  const bool kb = bytes < kMiB;
  const double v = static_cast<double>(bytes) / (kb ? 1024 : kMiB);
  char buf[48];
  // From 100 up the fraction is dropped: 300000 bytes is 292.97 and prints "293 KB".
  std::snprintf(buf, sizeof buf, v == std::floor(v) || v >= 100 ? "%.0f %s" : "%.1f %s", v,
                kb ? "KB" : "MB");
  return buf;
}

}  // namespace

std::uintmax_t assetLimit(AssetKind kind) {
  switch (kind) {
    case AssetKind::Library:
      return 32 * kMiB;
    case AssetKind::Voice:
      return 8 * kMiB;  // 45 minutes of Opus at 24 kbit/s
    case AssetKind::Art:
      return 4 * kMiB;
    case AssetKind::Catalogue:
      return kMiB / 4;  // some thousand entries
    case AssetKind::Picture:
      return 4 * kMiB;
  }
  // A value outside the enum gets 0, so only an empty file passes.
  return 0;
}

const char* assetKindName(AssetKind kind) {
  switch (kind) {
    case AssetKind::Library:
      return "a library file";
    case AssetKind::Voice:
      return "a voice";
    case AssetKind::Art:
      return "an art file";
    case AssetKind::Catalogue:
      return "a catalogue";
    case AssetKind::Picture:
      return "a picture";
  }
  return "a file";
}

std::optional<std::string> assetSizeProblem(AssetKind kind, std::uintmax_t size) {
  const std::uintmax_t limit = assetLimit(kind);
  if (size <= limit) return std::nullopt;
  // One byte over 4 MB prints "4.0 MB"; the exact count shows the excess.
  return "is " + sizeText(size) + " (" + std::to_string(size) + " bytes), more than the " +
         sizeText(limit) + " " + assetKindName(kind) + " may be";
}

}  // namespace vostrel::format
