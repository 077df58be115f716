// The whole program on any key bytes (as headless mode reads them), over a fake disk holding
// one file of any content and printers that may fail: it must end with status 0 and nothing
// escaping, the cursor always on the screen, every screen snapshot valid UTF-8 of at most 80
// glyphs a row, and every printer line ended by 13, 10 with at most 80 printable bytes.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "flow/main_flow.h"
#include "host/key_source.h"
#include "linux/headless.h"
#include "tests/support/program_rig.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "program: %s\n", what);
  std::abort();
}

void check_cursor(const scribo::ScreenModel& s) {
  if (s.cursor_row < 1 || s.cursor_row > 25 || s.cursor_column < 1 || s.cursor_column > 81) {
    fail("cursor off the screen");
  }
}

// Every row of a snapshot: well-formed UTF-8, at most 80 characters.
void check_snapshot(const std::string& text) {
  int glyphs = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if (b == '\n') {
      glyphs = 0;
      ++i;
      continue;
    }
    const std::size_t n = b < 0x80 ? 1 : b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3 : 0;
    if (n == 0 || i + n > text.size()) fail("snapshot not UTF-8");
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<std::uint8_t>(text[i + k]) & 0xC0) != 0x80) fail("snapshot not UTF-8");
    }
    if (b < 0x20 && b != '\f') fail("control byte in a snapshot");
    if (++glyphs > 80) fail("snapshot row longer than 80");
    i += n;
  }
}

class CheckingDisplay : public scribo::Display {
 public:
  void changed(const scribo::ScreenModel& s) override { check_cursor(s); }
  void flush(const scribo::ScreenModel& s) override { check_cursor(s); }
  void before_clear(const scribo::ScreenModel& s) override {
    check_snapshot(scribo::SnapshotDisplay::snapshot_text(s));
  }
  void bell() override {}
  void pause_ms(int) override {}
  void finish(const scribo::ScreenModel& s) override {
    check_cursor(s);
    check_snapshot(scribo::SnapshotDisplay::snapshot_text(s));
  }
};

// Key bytes as headless mode reads them: byte 0 and the byte after it are an extended key.
// Every read takes the next key, as a wait on a real keyboard does; at the end of the bytes
// every read reports the end.
class ByteKeys : public scribo::KeySource {
 public:
  void feed(std::string_view bytes) { bytes_ = bytes; }
  bool key_waiting() override { return at_ < bytes_.size(); }
  std::optional<scribo::Key> read_key() override {
    if (++reads_ > 100000) fail("keys read over and over after their end");
    if (at_ >= bytes_.size()) return std::nullopt;
    const auto b = static_cast<std::uint8_t>(bytes_[at_++]);
    if (b != 0) return scribo::Key::character(b);
    if (at_ >= bytes_.size()) return std::nullopt;
    return scribo::Key::extended(static_cast<std::uint8_t>(bytes_[at_++]));
  }
  void discard_waiting() override { at_ = bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  int reads_ = 0;
};

// Text mode printer output: each 13 followed by 10, at most 80 printable bytes between.
void check_printer(std::string_view sent) {
  int column = 0;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(sent[i]);
    if (b == 13) {
      if (i + 1 >= sent.size() || sent[i + 1] != 10) fail("printer 13 without 10");
      column = 0;
    } else if (b >= 32 && ++column > 80) {
      fail("printer line longer than 80");
    }
  }
}

}  // namespace

// Input: flags (bit 0 the file is a device; bit 1 the printer refuses to open; bit 2 it fails
// after a few bytes; bit 3 the file's reads fail), the length of the file's content, the
// content, then the key bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t flags = data[0];
  const std::size_t length = std::min<std::size_t>(data[1], size - 2);
  const std::string content(reinterpret_cast<const char*>(data + 2), length);
  const std::string_view keys(reinterpret_cast<const char*>(data + 2 + length), size - 2 - length);

  scribo::test_support::ProgramRig<CheckingDisplay, ByteKeys> rig;
  rig.keys.feed(keys);
  rig.add_file("ESSAY.TXT", content, (flags & 1) != 0);
  rig.add_file("EMPTY.TXT", "");
  if (flags & 8) rig.files.read_error = EIO;
  if (flags & 2) rig.printers.open_error = ENXIO;
  if (flags & 4) {
    rig.printers.write_error = EIO;
    rig.printers.condition = scribo::PrinterCondition::kPaperOut;
    rig.printers.writes_before_failure = flags >> 4;
  }
  int status = -1;
  try {
    status = scribo::run_program(rig.console, rig.channels, false);
  } catch (...) {
    fail("a failure escaped the program");
  }
  if (status != 0) fail("exit status not 0");
  check_cursor(rig.console.screen());
  if (!(flags & 4)) {
    for (int p = 1; p <= 3; ++p) check_printer(rig.printers.sent(p));
  }
  return 0;
}
