// The echo's pace: frames of bytes for the first second, then full speed.
#include "terminal/echo_pace.h"

#include <gtest/gtest.h>

namespace scribo {
namespace {

TEST(EchoPacer, FramesOfBytesForTheFirstSecondThenFullSpeed) {
  EchoPacer pacer(kWatchedEcho, 0.020);
  EXPECT_EQ(pacer.begin(100.0), 250u);
  // Each frame begins 20 ms after the one before, however quickly its bytes were echoed.
  EXPECT_DOUBLE_EQ(pacer.next_frame(100.001), 100.020);
  EXPECT_DOUBLE_EQ(pacer.next_frame(100.021), 100.040);
  // An echo that falls behind (a slow device) is not made to wait.
  EXPECT_DOUBLE_EQ(pacer.next_frame(100.500), 100.500);
  EXPECT_DOUBLE_EQ(pacer.next_frame(100.999), 100.999);
  EXPECT_LT(pacer.next_frame(101.0), 0);
  // The next scan is paced afresh.
  EXPECT_EQ(pacer.begin(200.0), 250u);
  EXPECT_DOUBLE_EQ(pacer.next_frame(200.0), 200.020);
}

TEST(EchoPacer, NoPacedTimeIsUnpaced) {
  EchoPacer pacer({0.0, 250}, 0.020);
  EXPECT_EQ(pacer.begin(5.0), Display::kUnpaced);
}

}  // namespace
}  // namespace scribo
