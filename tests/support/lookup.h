// Looking display objects up in tests. A path that finds nothing, or finds an
// object of another kind, fails the test and names the path; it never hands a
// null or mistyped pointer on to crash the test program. The failure is
// recorded first, then an exception ends the test body, which GoogleTest
// reports before going on with the next test.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "vostrel/runtime/display.h"

namespace vostrel::testing {

struct LookupFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// `object` as a `T`; `what` names it in the failure (a path, say).
template <class T>
T& expectKind(runtime::DisplayObject* object, std::string_view what) {
  if (auto* typed = dynamic_cast<T*>(object)) return *typed;
  std::string why(what);
  why += object ? " is not of the kind the test expects" : " does not exist";
  ADD_FAILURE() << why;
  throw LookupFailed(why);
}

// The object at `path` below `from`, as a `T`.
template <class T>
T& findAs(runtime::DisplayObject* from, const std::string& path) {
  return expectKind<T>(runtime::findPath(from, path), path);
}

}  // namespace vostrel::testing
