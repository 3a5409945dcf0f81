// vostrel-library-index DIR: checks the library in DIR and writes its index,
// so that the app loads it without reading or checking it all again.
#include <cstdio>
#include <string>

#include "vostrel/format/library.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vostrel-library-index DIR\n");
    return 2;
  }
  std::string error;
  if (!vostrel::format::writeLibraryIndex(argv[1], &error)) {
    std::fprintf(stderr, "vostrel-library-index: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
