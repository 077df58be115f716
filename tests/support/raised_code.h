// The error code an operation raises, for tests of failing steps.
#pragma once

#include "errors/error_code.h"

namespace scribo::test_support {

// The error code that `f` raises, or 0 when it raises none.
int code_of(auto&& f) {
  try {
    f();
  } catch (const ErrorRaised& e) {
    return e.code();
  }
  return 0;
}

}  // namespace scribo::test_support
