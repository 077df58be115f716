// A test-only library preloaded into the real program: its timed sleeps return at once, so a
// whole-program test reaches a prompt without sitting through the title's reveal or the paced
// echo. Key waits (poll, read) are untouched and still block.
#include <time.h>

extern "C" int clock_nanosleep(clockid_t, int, const struct timespec*, struct timespec*) {
  return 0;
}
