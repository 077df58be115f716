// Headless mode: keys from redirected standard input, and the screen written as text snapshots.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "host/display.h"
#include "host/key_source.h"
#include "pc/cp437.h"
#include "pc/keys.h"
#include "pc/screen_model.h"
#include "posix/process_ends.h"

namespace scribo {

// Keys read as bytes from a file descriptor (redirected standard input): each byte is the key of
// its character, except byte 0, which with the byte after it is an extended key.
class ByteStreamKeys : public KeySource {
 public:
  explicit ByteStreamKeys(int fd) : fd_(fd) {}
  bool key_waiting() override;
  std::optional<Key> read_key() override;
  void discard_waiting() override;

 private:
  // Reads more bytes; `wait` blocks until some arrive. False at the end of the input or, when
  // not waiting, when none are there yet.
  bool fill(bool wait);
  std::optional<std::uint8_t> next_byte();

  int fd_;
  std::array<std::uint8_t, 4096> buffer_{};
  std::size_t pos_ = 0;
  std::size_t count_ = 0;
  bool ended_ = false;
};

// Headless mode: nothing is drawn; before every clear and at the end a screen holding any visible
// character is written out as UTF-8 text followed by a form-feed line. `fd` is standard output:
// when it can no longer be written, the program stops at once. The snapshots of one piece of the
// echo (a file's form feeds) are gathered and written together at its end, with terminating
// signals held meanwhile: a reader still has each one before the program next reads, waits or
// ends.
class SnapshotDisplay : public Display {
 public:
  explicit SnapshotDisplay(int fd) : fd_(fd) {}
  void changed(const ScreenModel&) override {}
  void flush(const ScreenModel&) override {}
  void before_clear(const ScreenModel& screen) override { snapshot(screen); }
  void bell() override {}
  void pause_ms(int) override {}
  void finish(const ScreenModel& screen) override;
  void echo_piece_begin() override { gathering_ = true; }
  void echo_piece_end() override {
    gathering_ = false;
    write_out();
  }

  // The snapshot text of a screen, empty when it holds no visible character.
  static std::string snapshot_text(const ScreenModel& screen);

 private:
  // Room for the longest snapshot: every cell a glyph of three bytes, the line ends, the
  // form-feed line, and the last glyph's padding.
  static constexpr std::size_t kMostBytes =
      ScreenModel::kRows * (ScreenModel::kColumns * 3 + 1) + 2 + sizeof(Utf8Glyph);

  // The snapshots gathered before they are written: several hundred of a few rows each.
  static constexpr std::size_t kGatheredBytes = 128 * 1024;

  // Writes the snapshot text into `out` (kMostBytes of room) and gives its length.
  static std::size_t encode(const ScreenModel& screen, char* out);
  void snapshot(const ScreenModel& screen);
  // Writes the snapshots gathered so far.
  void write_out();

  int fd_;
  bool finished_ = false;
  bool gathering_ = false;
  std::size_t gathered_ = 0;                            // bytes of `text_` not yet written
  std::optional<TerminatingSignalsHeld> signals_held_;  // while any are gathered
  // On the heap and not cleared: most runs fill only its first pages.
  std::unique_ptr<char[]> text_ =
      std::make_unique_for_overwrite<char[]>(kGatheredBytes + kMostBytes);
};

}  // namespace scribo
