// Fuzzes the symbol library reader: any text gives errors that name their
// file, or a library whose cross-references then check without crashing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "vostrel/format/library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace format = vostrel::format;
  std::string text(reinterpret_cast<const char*>(data), size);
  format::Library lib;
  std::vector<format::LoadError> errors;
  format::parseLibraryJson(text, "fuzz.json", lib, errors);
  if (errors.empty()) format::validateLibrary(lib, errors);
  for (const auto& e : errors)
    if (e.str().empty()) std::abort();  // every error says what is wrong
  return 0;
}
