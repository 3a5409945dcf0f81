// Checks a compiled library against the app's classes: every child a class's
// routines reach by name is placed, every pad's catalogue data reads. The
// build runs it on the book, so a missing child fails the build.
//
//   vostrel-check-children LIBRARY_DIR
#include <iostream>

#include "vostrel/app/app.h"
#include "vostrel/format/library.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vostrel-check-children LIBRARY_DIR\n";
    return 2;
  }
  auto loaded = vostrel::format::loadLibraryDir(argv[1]);
  if (!loaded.ok()) {
    for (const auto& e : loaded.errors) std::cout << e.str() << "\n";
    return 1;
  }
  auto problems = vostrel::app::checkNamedChildren(*loaded.library);
  for (const auto& p : problems) std::cout << p << "\n";
  return problems.empty() ? 0 : 1;
}
