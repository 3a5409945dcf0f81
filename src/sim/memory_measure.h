// The memory figure the monkey's soak checks compare, read the same way in
// every build the driver runs in.
#pragma once

#include <cstdint>

namespace vostrel::sim {

// The memory the soak checks compare, in bytes (0 where it cannot be read):
// natively the resident set of this process, under wasm the bytes its
// allocator holds in use.
std::uint64_t memoryBytes();
// Under wasm the size of the wasm heap, which only grows; 0 natively.
std::uint64_t heapBytes();
// What memoryBytes measures, for the figures printed: "resident" or "in use".
const char* memoryMeasure();

}  // namespace vostrel::sim
