// A disk whose medium cannot give one byte of the file: the scan of a file read ahead shows the
// error trap's prompt at the same byte of the echo, with the channel in the same state, and goes
// on the same way once the medium is put right, as the scan of the file read as the channel asks.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/scanner.h"
#include "devices/channels.h"
#include "host/key_source.h"
#include "tests/support/fake_files.h"
#include "tests/support/fake_host.h"
#include "trap/error_trap.h"

namespace scribo {
namespace {

struct Medium {
  std::size_t failing_byte;
  bool failing_short;
  int error;
};

// What a user sees of one scan: the screen and the channel's state at every prompt, and after.
struct Seen {
  std::vector<std::string> at_prompts;
  std::string last;
  float words = 0, sentences = 0, long_words = 0;
  bool operator==(const Seen&) const = default;
};

std::string state_of(const Console& console, const Channels& channels) {
  std::string text;
  for (int r = 1; r <= ScreenModel::kRows; ++r)
    text += test_support::row_trimmed(console.screen(), r) + '\n';
  char cursor[32];
  std::snprintf(cursor, sizeof cursor, "cursor %d,%d", console.screen().cursor_row,
                console.screen().cursor_column);
  text += cursor;
  if (const ChannelRecord* r = channels.record(1)) {
    text += " buffer " + std::to_string(r->buffer_pos) + "/" + std::to_string(r->buffer_count) +
            (r->data_available ? " data" : " end") + " " +
            std::string(r->buffer.begin(), r->buffer.begin() + r->buffer_count);
  }
  return text;
}

// Answers every prompt with Enter, noting what is seen; the medium is put right at the
// `repair_at`th prompt.
class PromptKeys : public KeySource {
 public:
  bool key_waiting() override { return false; }
  std::optional<Key> read_key() override {
    seen->at_prompts.push_back(state_of(*console, *channels));
    if (static_cast<int>(seen->at_prompts.size()) == repair_at) {
      files->failing_byte = std::string::npos;
    }
    if (seen->at_prompts.size() > 20) return std::nullopt;  // a prompt for ever: the scan stops
    return Key::character(13);
  }
  void discard_waiting() override {}

  const Console* console = nullptr;
  const Channels* channels = nullptr;
  test_support::FakeFileSystem* files = nullptr;
  Seen* seen = nullptr;
  int repair_at = 1;
};

Seen scan_of(const std::string& content, const Medium& m, std::size_t read_ahead_bytes,
             int repair_at) {
  Seen seen;
  test_support::FakeDisplay display;
  PromptKeys keys;
  Console console{display, keys, keys};
  test_support::FakeFileSystem files;
  files.files["C:\\DOCS\\TEXT.TXT"].content = content;
  files.failing_byte = m.failing_byte;
  files.failing_short = m.failing_short;
  files.failing_error = m.error;
  files.read_ahead_bytes = read_ahead_bytes;
  test_support::FakePrinters printers;
  test_support::FakeStandardOutput standard_output;
  Channels channels{console, files, printers, standard_output};
  std::string file_name = "TEXT.TXT";
  ErrorTrap trap{console, channels, file_name, false};
  keys.console = &console;
  keys.channels = &channels;
  keys.files = &files;
  keys.seen = &seen;
  keys.repair_at = repair_at;
  console.set_text_mode(0);
  console.clear_screen();
  trap.install();
  TextTally tally;
  try {
    scan(console, channels, trap, "", file_name, tally);
  } catch (const ProgramEnded&) {
  }
  seen.last = state_of(console, channels);
  seen.words = tally.words;
  seen.sentences = tally.sentences;
  seen.long_words = tally.long_words;
  return seen;
}

std::string text_of(std::size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "line %05d: a considerable sentence.\r\n", i);
    text += line;
  }
  text.resize(size);
  return text;
}

TEST(FailingMediumTest, TheScanReadAheadShowsWhatTheScanAsAskedShows) {
  const std::string content = text_of(300000);
  const std::vector<Medium> media = {
      {0, false, EIO},      {1, true, EIO},        {511, false, ENOMEDIUM},
      {512, true, EIO},     {4000, false, EACCES}, {4096 + 77, true, ENOMEDIUM},
      {131072, false, EIO}, {200000, true, EIO},   {299999, false, EIO},
  };
  for (const Medium& m : media) {
    for (int repair_at : {1, 2}) {
      const Seen as_asked = scan_of(content, m, 0, repair_at);
      // An access refused ends the program; the others are prompted for.
      EXPECT_EQ(as_asked.at_prompts.empty(), m.error == EACCES) << as_asked.last;
      for (std::size_t block : {std::size_t{4096}, kReadAheadBytes}) {
        EXPECT_EQ(scan_of(content, m, block, repair_at), as_asked)
            << "failing at " << m.failing_byte << (m.failing_short ? " short" : "") << ", errno "
            << m.error << ", block " << block << ", repaired at prompt " << repair_at;
      }
    }
  }
}

}  // namespace
}  // namespace scribo
