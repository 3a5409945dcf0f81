// Names for the bitmaps a backend hands to a cache it keeps outside them (the
// web page keeps a canvas for each bitmap it has drawn): a number for each
// bitmap, never given to another. A bitmap's address is no such name: once
// it is freed, the next bitmap of its size is often made in the same memory,
// and a cache keyed by the address would go on showing the old pixels.
#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <unordered_map>

#include "vostrel/platform/renderer.h"

namespace vostrel::platform {

class BitmapNames {
 public:
  // The name of `bitmap`, the same while it lives; 0 for none.
  std::uint64_t nameOf(const std::shared_ptr<const Bitmap>& bitmap) {
    if (!bitmap) return 0;
    auto it = names_.find(bitmap.get());
    // Two live bitmaps never share an address: an entry whose bitmap still
    // lives is this one's.
    if (it != names_.end() && !it->second.bitmap.expired()) return it->second.name;
    if (it == names_.end() && names_.size() >= kForgetAt) forgetFreed();
    names_[bitmap.get()] = {bitmap, next_};
    return next_++;
  }
  // How many bitmaps have names (the freed among them are forgotten in bulk).
  std::size_t size() const { return names_.size(); }

 private:
  static constexpr std::size_t kForgetAt = 64;
  struct Entry {
    std::weak_ptr<const Bitmap> bitmap;
    std::uint64_t name = 0;
  };
  void forgetFreed() {
    for (auto it = names_.begin(); it != names_.end();)
      it = it->second.bitmap.expired() ? names_.erase(it) : std::next(it);
  }
  std::unordered_map<const Bitmap*, Entry> names_;
  std::uint64_t next_ = 1;
};

}  // namespace vostrel::platform
