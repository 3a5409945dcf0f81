// Fuzzes the driver's script reader: any script against the demo library
// ends with a status and messages, never a crash. Shots are off, and waits
// are kept short so that a run stays quick.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "driver.h"

#ifndef VOSTREL_DEMO_LIBRARY
#error "VOSTREL_DEMO_LIBRARY must name the demo library folder"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace sim = vostrel::sim;
  if (size > 8192) return 0;
  sim::Options options;
  options.assets = VOSTREL_DEMO_LIBRARY;
  options.root = "DemoRoot";
  options.maxWaitMs = 5000;
  options.allowShots = false;
  sim::Driver driver(options);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream out, err;
  int status = driver.runScript(in, out, err);
  if (status != sim::kExitOk && status != sim::kExitExpectFailed && status != sim::kExitError)
    std::abort();
  return 0;
}
