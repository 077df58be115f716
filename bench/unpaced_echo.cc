// Linked into the benchmark's second program in place of the library's own pace: the echo is
// never paced, so the terminal benchmark can tell what the pacing costs.
#include "platform/echo_pace.h"

namespace scribo {

EchoPace echo_pace() {
  return {0.0, 0};
}

}  // namespace scribo
