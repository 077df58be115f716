// The page's display, keys and LPT1.

#include "web/browser_console_host.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <optional>
#include <string>

#include "host/key_source.h"
#include "pc/cp437.h"
#include "pc/screen_model.h"
#include "posix/standard_output_posix.h"
#include "terminal/framed_display.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal_profile.h"
#include "terminal/terminal_renderer.h"
#include "web/page_bridge.h"

namespace scribo {
namespace {

// The page's terminal: xterm.js with 24-bit colour, a scroll region and cursor shapes, exactly
// 80 x 25, asked for Alt as Esc as an xterm is. The page sends its keys as it always has.
TerminalProfile page_terminal_profile() {
  TerminalProfile profile;
  profile.colours = ColourMode::kTrueColour;
  profile.meta_sends_escape = true;
  return profile;
}

// The screen model on the page's terminal, a frame at a time.
class BrowserDisplay : public FramedDisplay {
 public:
  explicit BrowserDisplay(EchoPace pace) : FramedDisplay(page_terminal_profile(), pace) {
    renderer().set_size(ScreenModel::kColumns, ScreenModel::kRows);
    // Taken over as a terminal is; the page's terminal starts blank and keeps no scrollback.
    page::write_terminal("\x1b[0m\x1b[H\x1b[?25l" +
                         TerminalRenderer::take_over_modes(page_terminal_profile()));
  }

  void echo_end(const ScreenModel& screen) override {
    FramedDisplay::echo_end(screen);
    page::echo_ended();
  }

 private:
  void write_frame(const ScreenModel&, const std::string& frame) override {
    if (!frame.empty()) page::write_terminal(frame);
  }
  void sleep_until(double deadline) override {
    page::sleep_ms(static_cast<int>(std::lround((deadline - seconds_now()) * 1000)));
  }
};

// The keys the page's terminal sends, decoded as a terminal's. Each piece of input the page
// sends holds whole key sequences (one key press or one paste), so a sequence is never left
// waiting for the rest of it: a lone Esc is the Esc key at once.
class BrowserKeys : public KeySource {
 public:
  bool key_waiting() override {
    if (keys_.empty()) take_input();
    return !keys_.empty();
  }

  std::optional<Key> read_key() override {
    while (keys_.empty()) {
      page::wait_for_input();
      take_input();
    }
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
  }

  void discard_waiting() override {
    take_input();
    keys_.clear();
    decoder_.clear();
  }

 private:
  // Takes in every input the page has sent so far.
  void take_input() {
    for (;;) {
      const std::span<std::uint8_t> room = decoder_.space();
      const int n = page::next_input(room);
      if (n == page::kNothingWaiting) break;
      if (n == page::kBreak) {
        take_keys(true);
        keys_.push_back(Key::ctrl_break());
        continue;
      }
      decoder_.commit(static_cast<std::size_t>(n));
      // A piece longer than the room is a paste; it is whole only once all of it is in.
      take_keys(static_cast<std::size_t>(n) < room.size());
    }
    take_keys(true);
  }

  void take_keys(bool resolve) {
    while (std::optional<Key> key = decoder_.next(resolve)) keys_.push_back(*key);
  }

  KeyDecoder decoder_;
  std::deque<Key> keys_;
};

class BrowserConsole : public ConsoleHost {
 public:
  explicit BrowserConsole(EchoPace pace) : display_(pace) {}
  Display& display() override { return display_; }
  KeySource& line_keys() override { return keys_; }
  KeySource& poll_keys() override { return keys_; }
  // The worker's standard output: the browser's console, not the page's terminal.
  StandardOutput& standard_output() override { return standard_output_; }
  // The page's terminal is both the screen and the keyboard.
  bool interactive() const override { return true; }

 private:
  BrowserDisplay display_;
  BrowserKeys keys_;
  HostStandardOutput standard_output_;
};

// LPT1: the bytes are kept until the channel closes, then handed to the page as one document.
class PagePrinter : public PrinterPort {
 public:
  // The bytes as the page shows them: line ends and page ends as line breaks, every other byte
  // as its code page 437 glyph.
  std::string preview() const {
    std::string text;
    for (const char c : bytes_) {
      const auto b = static_cast<std::uint8_t>(c);
      if (b == '\r') continue;
      if (b == '\n' || b == '\f') {
        text += '\n';
      } else {
        text += cp437_utf8(b);
      }
    }
    return text;
  }

  void write_byte(std::uint8_t byte) override { bytes_ += static_cast<char>(byte); }
  void close() override {
    if (closed_) return;
    closed_ = true;
    page::printed(bytes_, preview());
  }

 private:
  std::string bytes_;
  bool closed_ = false;
};

class PagePrinters : public PrinterPorts {
 public:
  std::unique_ptr<PrinterPort> open(int printer) override {
    if (printer != 1) throw HostError(ENXIO);
    page::printer_opened();
    return std::make_unique<PagePrinter>();
  }
};

}  // namespace

std::unique_ptr<ConsoleHost> make_browser_console_host(EchoPace pace) {
  return std::make_unique<BrowserConsole>(pace);
}

std::unique_ptr<PrinterPorts> make_browser_printers() {
  return std::make_unique<PagePrinters>();
}

}  // namespace scribo
