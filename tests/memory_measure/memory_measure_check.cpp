// The soak's memory measure, checked in every build the driver runs in (the
// web build runs it under node, where the measure is its own): a block the
// program fills must show at its size, and show gone once it is freed. A
// measure that only grows, or that counts the wrong pages, cannot tell a
// leak from a cache filled once.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "memory_measure.h"

namespace {

// Keeps the block observable so that the compiler cannot drop it.
char* volatile sink = nullptr;

double megabytes(double bytes) { return bytes / (1024.0 * 1024.0); }

}  // namespace

int main() {
  if (vostrel::sim::kAddressSanitizer) {
    // The sanitizer's allocator keeps freed blocks in quarantine to catch
    // late uses, so a freed block stays resident by design there.
    std::puts("memory_measure: skipped: freed blocks stay in the address sanitizer's quarantine");
    return 77;
  }
  using vostrel::sim::memoryBytes;
  constexpr std::size_t kBlock = std::size_t{16} << 20;
  const double before = static_cast<double>(memoryBytes());
  auto* block = static_cast<char*>(std::malloc(kBlock));
  if (!block) return 1;
  std::memset(block, 1, kBlock);  // filled, so that a resident set counts it
  sink = block;
  const double held = static_cast<double>(memoryBytes()) - before;
  std::free(sink);
  sink = nullptr;
  const double left = static_cast<double>(memoryBytes()) - before;
  std::printf(
      "memory_measure: %s: %.1f MB before, %.1f MB more with a block of %.1f MB, %.1f MB "
      "more after it is freed\n",
      vostrel::sim::memoryMeasure(), megabytes(before), megabytes(held),
      megabytes(static_cast<double>(kBlock)), megabytes(left));
  const double blockBytes = static_cast<double>(kBlock);
  if (held < 0.9 * blockBytes || held > 1.1 * blockBytes) {
    std::printf("memory_measure: FAIL the block shows as %.1f MB\n", megabytes(held));
    return 1;
  }
  if (left > 0.1 * blockBytes) {
    std::printf("memory_measure: FAIL %.1f MB still counted after the block was freed\n",
                megabytes(left));
    return 1;
  }
  return 0;
}
