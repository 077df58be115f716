// The scan echoes a disk file several blocks at a time; whatever it has read must still be on the
// screen before anything else happens there: the error trap's prompt after a failed read, or
// the wait for a character device's next byte.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/scanner.h"
#include "host/key_source.h"
#include "pc/key_codes.h"
#include "tests/support/program_rig.h"

namespace scribo {
namespace {

// The screen's text, rows joined by newlines.
std::string screen_text(const Console& console) {
  std::string text;
  for (int r = 1; r <= ScreenModel::kRows; ++r) {
    for (int c = 1; c <= ScreenModel::kColumns; ++c)
      text += static_cast<char>(console.screen().at(r, c).ch);
    text += '\n';
  }
  return text;
}

// One file whose reads call `on_read` first; read number `failing_read` (from 1) fails once.
class WatchedFiles : public HostFileSystem {
 public:
  char current_drive() override { return 'C'; }
  std::optional<std::string> current_directory(char) override { return std::string(); }
  std::unique_ptr<HostFile> open_for_reading(const HostFileName&) override {
    return std::make_unique<File>(*this);
  }

  std::string content;
  bool device = false;
  int failing_read = 0;
  std::function<void(int read)> on_read;

 private:
  class File : public HostFile {
   public:
    explicit File(WatchedFiles& owner) : owner_(owner) {}
    bool is_character_device() const override { return owner_.device; }
    void switch_to_raw() override {}
    std::size_t read(std::span<std::uint8_t> into) override {
      ++reads_;
      if (owner_.on_read) owner_.on_read(reads_);
      if (reads_ == owner_.failing_read) throw HostError(EIO);
      const std::size_t n = std::min(into.size(), owner_.content.size() - pos_);
      std::copy_n(owner_.content.data() + pos_, n, into.data());
      pos_ += n;
      return n;
    }
    void close() override {}

   private:
    WatchedFiles& owner_;
    int reads_ = 0;
    std::size_t pos_ = 0;
  };
};

// Answers every prompt with Enter, noting the screen of `console` as it stands when the answer
// is read.
class NotingKeys : public KeySource {
 public:
  bool key_waiting() override { return false; }
  std::optional<Key> read_key() override {
    screens.push_back(screen_text(*console));
    return Key::character(control::kCarriageReturn);
  }
  void discard_waiting() override {}

  const Console* console = nullptr;
  std::vector<std::string> screens;
};

struct Scan : test_support::ProgramRig<test_support::FakeDisplay, NotingKeys, WatchedFiles> {
  TextTally tally;

  Scan() {
    keys.console = &console;
    file_name = "TEXT.TXT";
    console.set_text_mode(0);
    console.clear_screen();
    trap.install();
  }
  void run() { scan(console, channels, trap, "", file_name, tally); }
};

std::string numbered_lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "line %04d\r\n", i);
    text += line;
  }
  return text;
}

TEST(ScanOrderTest, BytesReadBeforeAFailedReadAreShownBeforeThePrompt) {
  Scan s;
  s.files.content = numbered_lines(300);  // 11 bytes a line, about 6 blocks
  s.files.failing_read = 4;               // after 3 blocks: 1536 bytes, lines 0 to 139
  s.run();
  ASSERT_EQ(s.keys.screens.size(), 1u);
  const std::string& at_prompt = s.keys.screens[0];
  EXPECT_NE(at_prompt.find("BAD DISK"), std::string::npos);
  EXPECT_NE(at_prompt.find("line 0138"), std::string::npos);
  EXPECT_EQ(at_prompt.find("line 0140"), std::string::npos);
  // The read done again goes on where the failed one stopped.
  EXPECT_EQ(s.tally.words, 300.0f);
  EXPECT_NE(screen_text(s.console).find("line 0299"), std::string::npos);
}

TEST(ScanOrderTest, EveryByteOfADeviceIsShownBeforeTheNextIsWaitedFor) {
  Scan s;
  s.files.content = numbered_lines(30);
  s.files.device = true;
  int checked = 0;
  s.files.on_read = [&](int read) {
    // Before read n (from 1), bytes 1 to n - 1 have been echoed.
    if (read < 13) return;
    const std::string shown = screen_text(s.console);
    const int complete = (read - 1) / 11;  // lines fully read
    if (complete > 0) {
      char line[32];
      std::snprintf(line, sizeof line, "line %04d", complete - 1);
      EXPECT_NE(shown.find(line), std::string::npos) << "read " << read;
      ++checked;
    }
  };
  s.run();
  EXPECT_GT(checked, 300);
  EXPECT_EQ(s.tally.words, 30.0f);
}

}  // namespace
}  // namespace scribo
