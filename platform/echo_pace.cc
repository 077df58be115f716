/*
 * Returns a one-second echo pace with the same values as kWatchedEcho.
 */
#include "platform/echo_pace.h"

namespace scribo {

EchoPace echo_pace() {
  return {1.0, 250};
}

}  // namespace scribo
