// Headless mode: keys from redirected standard input, and the screen written as text snapshots.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "host/display.h"
#include "host/key_source.h"
#include "pc/cp437.h"
#include "pc/keys.h"
#include "pc/screen_model.h"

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
// when it can no longer be written, the program stops at once.
class SnapshotDisplay : public Display {
 public:
  explicit SnapshotDisplay(int fd) : fd_(fd) {}
  void changed(const ScreenModel&) override {}
  void flush(const ScreenModel&) override {}
  void before_clear(const ScreenModel& screen) override { snapshot(screen); }
  void bell() override {}
  void pause_ms(int) override {}
  void finish(const ScreenModel& screen) override;

  // The snapshot text of a screen, empty when it holds no visible character.
  static std::string snapshot_text(const ScreenModel& screen);

 private:
  // Room for the longest snapshot: every cell a glyph of three bytes, the line ends, the
  // form-feed line, and the last glyph's padding.
  static constexpr std::size_t kMostBytes =
      ScreenModel::kRows * (ScreenModel::kColumns * 3 + 1) + 2 + sizeof(Utf8Glyph);

  // Writes the snapshot text into `out` (kMostBytes of room) and gives its length.
  static std::size_t encode(const ScreenModel& screen, char* out);
  void snapshot(const ScreenModel& screen);

  int fd_;
  bool finished_ = false;
  std::array<char, kMostBytes> text_{};
};

}  // namespace scribo
