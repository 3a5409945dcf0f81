// The memory figure the monkey's soak checks compare, read the same way in
// every build the driver runs in.
#pragma once

#include <cstdint>

namespace vostrel::sim {

// Whether this build runs under the address sanitizer: its allocator keeps
// freed blocks in quarantine, so memory freed does not show as gone, and its
// leak check wants every block freed before the process ends.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// The memory the soak checks compare, in bytes (0 where it cannot be read):
// natively the resident set of this process, under wasm the bytes its
// allocator holds in use.
std::uint64_t memoryBytes();
// Under wasm the size of the wasm heap, which only grows; 0 natively.
std::uint64_t heapBytes();
// What memoryBytes measures, for the figures printed: "resident" or "in use".
const char* memoryMeasure();

}  // namespace vostrel::sim
