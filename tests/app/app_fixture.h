// The app on its compiled book, with the fake platform: what every app test
// starts from.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "constants.h"
#include "support/lookup.h"
#include "vostrel/app/app.h"
#include "vostrel/fakes/fakes.h"

namespace vostrel::testing {

// The compiled book, read once per test program.
inline std::shared_ptr<const format::Library> compiledBook() {
  static std::shared_ptr<const format::Library> book = [] {
    // Read in full: tests go through all the symbols and edit copies of them.
    auto loaded = format::loadLibraryDir(VOSTREL_CONTENT_DIR, format::LoadMode::Full);
    return loaded.library;
  }();
  return book;
}

// The book's last page, the support page: the compiled book clip's last frame.
inline int supportPageOf(const format::Library& book) {
  const format::SymbolDef* con = book.find("mcCon");
  return con ? con->clip.totalFrames : 0;
}

class AppFixture : public ::testing::Test {
 protected:
  // The support page of the compiled book; tests never write its number.
  static int lastPage() { return supportPageOf(*compiledBook()); }
  // A runtime on the book with every fake service; the app is not started.
  void makeRuntime() {
    // Every test starts from the default switches, whatever profile the build
    // has; the tests of a switch turn it on themselves.
    app::Constants::familyMode = false;
    app::Constants::playOffline = false;
    app::Constants::resume = false;
    app::Constants::practicePraise = true;
    app::Constants::practiceInstructions = true;
    auto book = compiledBook();
    ASSERT_TRUE(book) << "the compiled book at " << VOSTREL_CONTENT_DIR << " did not load";
    rt = std::make_unique<runtime::Runtime>(book);
    platform = std::make_unique<fakes::FakePlatform>(&rt->log(), VOSTREL_CONTENT_DIR);
    rt->attach({.services = &platform->services()});
    app::registerClasses(*rt);
  }
  // Starts the app and lets the title screen wire itself.
  void boot() {
    ASSERT_NE(app::startApp(*rt), nullptr);
    rt->advance(100);
  }
  void enterReader() {
    tap("btnPlay");
    rt->advance(100);
  }
  runtime::DisplayObject* at(const std::string& path) {
    return runtime::findPath(rt->root(), path);
  }
  // The object at `path`, which must exist and be a `T`.
  template <class T>
  T& get(const std::string& path) {
    return findAs<T>(rt->root(), path);
  }
  runtime::MovieClip* book() { return rt->root()->clip("mcCon"); }
  // A finger on the centre of the object at `path`.
  void tap(const std::string& path) {
    auto* o = at(path);
    ASSERT_NE(o, nullptr) << path;
    double x, y;
    o->stageCentre(x, y);
    rt->pointerDown(x, y);
    rt->pointerUp(x, y);
  }
  // Press, five moves 20 ms apart, release.
  void drag(double x1, double y1, double x2, double y2) {
    rt->pointerDown(x1, y1);
    for (int i = 1; i <= 5; ++i) {
      rt->advance(20);
      rt->pointerMove(x1 + (x2 - x1) * i / 5, y1 + (y2 - y1) * i / 5);
    }
    rt->pointerUp(x2, y2);
  }

  std::unique_ptr<runtime::Runtime> rt;
  std::unique_ptr<fakes::FakePlatform> platform;
};

}  // namespace vostrel::testing
