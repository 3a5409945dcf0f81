#include "vostrel/platform/bitmap_names.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace vostrel::platform {
namespace {

std::shared_ptr<const Bitmap> icon(std::uint32_t colour) {
  // made apart from its count, as a loader may: its memory is free to take
  // as soon as it goes
  auto* b = new Bitmap;
  b->width = b->height = 4;
  b->pixels.assign(16, colour);
  return std::shared_ptr<const Bitmap>(b);
}

TEST(BitmapNames, ANewBitmapInAFreedOnesMemoryHasANameOfItsOwn) {
  BitmapNames names;
  auto first = icon(0xFF0000FF);
  const Bitmap* address = first.get();
  const auto firstName = names.nameOf(first);
  EXPECT_EQ(names.nameOf(first), firstName);
  first.reset();
  // The allocator hands the freed memory to the next bitmap of its size;
  // try until it does, keeping the misses alive so that each takes new memory.
  std::vector<std::shared_ptr<const Bitmap>> misses;
  std::shared_ptr<const Bitmap> second;
  for (int k = 0; k < 1000 && !second; ++k) {
    auto b = icon(0xFF00FF00);
    if (b.get() == address)
      second = b;
    else
      misses.push_back(b);
  }
  if (!second) GTEST_SKIP() << "the allocator never reused the freed bitmap's memory";
  EXPECT_NE(names.nameOf(second), firstName);
}

TEST(BitmapNames, LiveBitmapsKeepTheirNamesAndTheFreedAreForgotten) {
  BitmapNames names;
  EXPECT_EQ(names.nameOf(nullptr), 0u);
  std::vector<std::shared_ptr<const Bitmap>> live;
  std::set<std::uint64_t> seen;
  for (int k = 0; k < 10; ++k) {
    live.push_back(icon(k));
    seen.insert(names.nameOf(live.back()));
  }
  EXPECT_EQ(seen.size(), 10u);
  for (int k = 0; k < 500; ++k) seen.insert(names.nameOf(icon(k)));  // each freed at once
  EXPECT_EQ(seen.size(), 510u);
  EXPECT_LE(names.size(), 80u);
  for (const auto& b : live) EXPECT_EQ(seen.count(names.nameOf(b)), 1u);
  EXPECT_EQ(seen.size(), 510u);
}

}  // namespace
}  // namespace vostrel::platform
