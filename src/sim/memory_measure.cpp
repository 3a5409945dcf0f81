#include "memory_measure.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/heap.h>
#include <malloc.h>
#else
#include <fstream>
#ifdef __unix__
#include <unistd.h>
#endif
#endif

namespace vostrel::sim {

#ifdef __EMSCRIPTEN__
// Under wasm /proc/self/statm is the host's (node's), and it counts the
// host's 4 KB pages where sysconf answers the wasm page of 64 KB; nor does
// the host's resident set show what the app holds: the wasm memory never
// shrinks, its allocator never returns pages, and the JavaScript engine's
// own heap comes and goes with its collections. The allocator's count of
// bytes in use is what rises with a leak or a cache without bound.
std::uint64_t memoryBytes() {
  // A 32-bit heap: the count fits its int.
  return static_cast<std::uint64_t>(static_cast<unsigned>(mallinfo().uordblks));
}
std::uint64_t heapBytes() { return emscripten_get_heap_size(); }
const char* memoryMeasure() { return "in use"; }
#else
std::uint64_t memoryBytes() {
  // Linux: the second field of /proc/self/statm is the resident set in pages.
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  if (!(statm >> size >> resident)) return 0;
#ifdef __unix__
  long page = sysconf(_SC_PAGESIZE);
  return resident * static_cast<std::uint64_t>(page > 0 ? page : 4096);
#else
  return resident * 4096;
#endif
}
std::uint64_t heapBytes() { return 0; }
const char* memoryMeasure() { return "resident"; }
#endif

}  // namespace vostrel::sim
