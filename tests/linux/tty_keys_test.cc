// The terminal's keys in raw mode: Esc timing, split sequences, Ctrl+Break and signal events.
#include "linux/tty_keys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <string>

namespace scribo {
namespace {

long long now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Two pipes: one for the terminal's bytes, one for the signal events.
struct PipeEnds {
  int tty[2] = {-1, -1};
  int events[2] = {-1, -1};
  PipeEnds() {
    EXPECT_EQ(::pipe(tty), 0);
    EXPECT_EQ(::pipe2(events, O_NONBLOCK), 0);
  }
  ~PipeEnds() {
    for (int fd : {tty[0], tty[1], events[0], events[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
};

// The keyboard over the pipes.
struct Pipes : PipeEnds {
  int resizes = 0;
  TerminalKeys keys{tty[0], events[0], [this] { ++resizes; }};

  void typed(const std::string& bytes) {
    ASSERT_EQ(::write(tty[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void event(char e) { ASSERT_EQ(::write(events[1], &e, 1), 1); }
};

TEST(TerminalKeys, EscAloneWaitsForTheDelayThenIsEsc) {
  Pipes p;
  p.typed("\x1b");
  EXPECT_FALSE(p.keys.key_waiting());  // it may still be the start of a sequence
  const long long start = now_ms();
  EXPECT_EQ(p.keys.read_key(), Key::character(27));
  const long long waited = now_ms() - start;
  EXPECT_GE(waited, TerminalKeys::kEscDelayMs - 5);
  EXPECT_LT(waited, 500);
}

TEST(TerminalKeys, SequenceSplitBetweenReadsIsOneKey) {
  Pipes p;
  p.typed("\x1b[1;");
  EXPECT_FALSE(p.keys.key_waiting());
  p.typed("5Dx");
  EXPECT_EQ(p.keys.read_key(), Key::extended(115));
  EXPECT_EQ(p.keys.read_key(), Key::character('x'));
}

TEST(TerminalKeys, BreakComesBehindTheKeysTypedBeforeIt) {
  Pipes p;
  p.typed("ab");
  p.event('I');
  EXPECT_EQ(p.keys.read_key(), Key::character('a'));
  EXPECT_EQ(p.keys.read_key(), Key::character('b'));
  EXPECT_EQ(p.keys.read_key(), Key::ctrl_break());
  EXPECT_FALSE(p.keys.key_waiting());
}

TEST(TerminalKeys, WindowChangeWakesTheWaitWithoutAKey) {
  Pipes p;
  p.event('W');
  p.typed("z");
  EXPECT_EQ(p.keys.read_key(), Key::character('z'));
  EXPECT_EQ(p.resizes, 1);
}

TEST(TerminalKeys, DiscardDropsTypedKeysBreaksAndHalfSequences) {
  Pipes p;
  p.typed("abc\x1b[");
  p.event('I');
  EXPECT_TRUE(p.keys.key_waiting());
  p.keys.discard_waiting();
  EXPECT_FALSE(p.keys.key_waiting());
  p.typed("A");  // not the end of the dropped sequence: a key of its own
  EXPECT_EQ(p.keys.read_key(), Key::character('A'));
}

TEST(TerminalKeys, GoneTerminalEndsTheKeys) {
  Pipes p;
  p.typed("q\x1b");
  ::close(p.tty[1]);
  p.tty[1] = -1;
  EXPECT_EQ(p.keys.read_key(), Key::character('q'));
  EXPECT_EQ(p.keys.read_key(), Key::character(27));
  EXPECT_EQ(p.keys.read_key(), std::nullopt);
  EXPECT_EQ(p.keys.read_key(), std::nullopt);
}

}  // namespace
}  // namespace scribo
