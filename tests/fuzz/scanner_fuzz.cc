// The scan of a file of any bytes, from a disk or a character device, against the plain loop:
// read a byte, put it on the screen as a text of its own, count it, test the end. The tally,
// the screen and the reads asked of the host must all come out as that loop gives them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analysis/scanner.h"
#include "tests/support/fake_host.h"
#include "tests/support/program_rig.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "scan: %s\n", what);
  std::abort();
}

void start_screen(scribo::Console& console, int row, int column) {
  console.set_text_mode(0);
  console.set_colours(7, 1);
  console.clear_screen();
  console.locate(row, column);
}

}  // namespace

// Input: flags (bit 0: the file is a character device), the start row and column, the content.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool device = (data[0] & 1) != 0;
  const int row = 1 + data[1] % 24;
  const int column = 1 + (data[1] * 7) % 80;
  const std::string content(reinterpret_cast<const char*>(data + 2), size - 2);

  // What the plain loop reads: everything from a device, up to the first byte 26 from a disk.
  std::string_view bytes = content;
  if (!device) bytes = bytes.substr(0, bytes.find('\x1a'));

  scribo::test_support::FakeConsole expected;
  start_screen(expected.console, row, column);
  scribo::TextTally want;
  for (char ch : bytes) {
    expected.console.put_text(std::string_view(&ch, 1));
    char under_test = ch;
    want.word_length += 1;
    if (under_test == ' ') {
      want.words += 1;
      want.word_length += -1;
    }
    if (under_test == '.' || under_test == '!' || under_test == '?' || under_test == ':' ||
        under_test == ';') {
      want.sentences += 1;
      want.word_length += -1;
      under_test = ' ';
    }
    if (under_test == ' ' && want.word_length >= 11) want.long_words += 1;
    if (under_test == ' ') want.word_length = 0;
  }

  scribo::test_support::ProgramRig<> rig;
  start_screen(rig.console, row, column);
  rig.add_file("TEXT.TXT", content, device);
  rig.file_name = "text.txt";
  rig.trap.install();
  scribo::TextTally got;
  bool ended = false;
  try {
    scribo::scan(rig.console, rig.channels, rig.trap, "", rig.file_name, got);
  } catch (const scribo::ProgramEnded&) {
    ended = true;  // the fatal stop for input past the end
  }
  if (ended != bytes.empty()) fail(ended ? "stopped on a file with data" : "no stop on no data");
  if (rig.channels.record(1) != nullptr) fail("channel 1 left open");
  if (ended) return 0;

  if (got.word_length != want.word_length || got.long_words != want.long_words ||
      got.sentences != want.sentences || got.words != want.words) {
    std::fprintf(stderr, "got %g %g %g %g, want %g %g %g %g\n", got.word_length, got.long_words,
                 got.sentences, got.words, want.word_length, want.long_words, want.sentences,
                 want.words);
    fail("tally");
  }

  const scribo::ScreenModel& a = rig.console.screen();
  const scribo::ScreenModel& b = expected.console.screen();
  if (a.cursor_row != b.cursor_row || a.cursor_column != b.cursor_column) fail("cursor");
  if (a.scroll_count() != b.scroll_count()) fail("scroll count");
  for (int r = 1; r <= scribo::ScreenModel::kRows; ++r) {
    for (int c = 1; c <= scribo::ScreenModel::kColumns; ++c) {
      if (!(a.at(r, c) == b.at(r, c))) fail("screen");
    }
  }

  // One request per block of a disk file, one per byte of a device, and one more that finds
  // the end.
  for (std::size_t n : rig.files.read_sizes) {
    if (n != (device ? 1u : scribo::kBlockSize)) fail("read request size");
  }
  const std::size_t most = device ? bytes.size() + 1 : bytes.size() / scribo::kBlockSize + 2;
  if (rig.files.read_sizes.size() > most) fail("more reads than blocks");
  return 0;
}
