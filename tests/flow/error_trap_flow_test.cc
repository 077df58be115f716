// The error trap over the whole flow, with the host's failures made by fakes: each handled code
// shows its prompt where the cursor stands and the failed step runs again; every other code
// ends the program with the fatal stop.
#include "flow/main_flow.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string_view>
#include <utility>

#include "linux/headless.h"
#include "tests/support/program_rig.h"

namespace scribo {
namespace {

// Keys of a script, with the moments the user puts a fault right. At the end of the script every
// key wait meets the end of the keys.
class ScriptedKeys : public test_support::FakeKeys {
 public:
  std::optional<Key> read_key() override {
    auto key = FakeKeys::read_key();
    if (key) {
      auto fix = fixes_.find(++taken_);
      if (fix != fixes_.end()) fix->second();
    }
    return key;
  }
  // Types `text`, whose first key is taken only after `fix` has run: the user fixing the fault
  // before answering the trap's prompt.
  void fix_then_type(std::function<void()> fix, std::string_view text) {
    fixes_[taken_ + static_cast<int>(keys.size()) + 1] = std::move(fix);
    type(text);
  }

 private:
  std::map<int, std::function<void()>> fixes_;  // by the number of the key (from 1) they precede
  int taken_ = 0;
};

// Keeps the screen as it was before every clear and at the end.
class RecordingDisplay : public test_support::FakeDisplay {
 public:
  void before_clear(const ScreenModel& screen) override { record(screen); }
  void finish(const ScreenModel& screen) override { record(screen); }
  std::vector<std::string> screens;

 private:
  void record(const ScreenModel& screen) {
    std::string text = SnapshotDisplay::snapshot_text(screen);
    if (!text.empty()) screens.push_back(text);
  }
};

// A file whose reads fail with `error` from the `fail_from`-th read on, until `fixed`.
class FlakyFileSystem : public test_support::FakeFileSystem {
 public:
  std::unique_ptr<HostFile> open_for_reading(const HostFileName& name) override {
    auto inner = FakeFileSystem::open_for_reading(name);
    return std::make_unique<Flaky>(*this, std::move(inner));
  }
  int fail_from = 0;
  int error = 0;
  bool fixed = false;
  int reads = 0;

 private:
  class Flaky : public HostFile {
   public:
    Flaky(FlakyFileSystem& fs, std::unique_ptr<HostFile> inner)
        : fs_(fs), inner_(std::move(inner)) {}
    bool is_character_device() const override { return inner_->is_character_device(); }
    void switch_to_raw() override { inner_->switch_to_raw(); }
    std::size_t read(std::span<std::uint8_t> into) override {
      if (++fs_.reads >= fs_.fail_from && fs_.error != 0 && !fs_.fixed) {
        throw HostError(fs_.error);
      }
      return inner_->read(into);
    }
    void close() override { inner_->close(); }

   private:
    FlakyFileSystem& fs_;
    std::unique_ptr<HostFile> inner_;
  };
};

struct FlowFixture : ::testing::Test,
                     test_support::ProgramRig<RecordingDisplay, ScriptedKeys, FlakyFileSystem> {
  void run(bool interactive = false) { EXPECT_EQ(run_program(console, channels, interactive), 0); }
  bool shown(const std::string& text) const {
    for (const auto& s : display.screens) {
      if (s.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // The first screen row that starts with `text`, as the whole row.
  std::string row_starting(const std::string& text) const {
    for (const auto& s : display.screens) {
      std::size_t at = s.rfind("\n" + text);
      if (s.rfind(text, 0) == 0)
        at = 0;
      else if (at != std::string::npos)
        ++at;
      if (at != std::string::npos) return s.substr(at, s.find('\n', at) - at);
    }
    return {};
  }
  std::string all_screens() const {
    std::string all;
    for (const auto& s : display.screens) all += s;
    return all;
  }
};

constexpr const char* kText = "Extraordina b c d e f g h i. .";  // 9 words, 2 sentences, 1 long

TEST_F(FlowFixture, DiskNotReadyAtTheOpenIsRetriedAfterEnter) {
  add_file("F.TXT", kText);
  files.open_error = ENOMEDIUM;
  keys.type(" f.txt\r\r\r");
  keys.fix_then_type([&] { files.open_error = 0; }, "\r");
  keys.type("sn");
  run();
  EXPECT_EQ(row_starting("DISK NOT READY."), "DISK NOT READY. FIX AND PRESS ENTER.");
  EXPECT_TRUE(shown("Reader index level: 6.24")) << all_screens();
  EXPECT_EQ(files.opened.size(), 2u);
}

TEST_F(FlowFixture, DiskNotReadyMidReadLosesAndRepeatsNothing) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "ab. ";  // 1200 bytes: three blocks
  add_file("F.TXT", text);
  files.fail_from = 2;
  files.error = ENOMEDIUM;
  keys.type(" f.txt\r\r\r");
  keys.fix_then_type([&] { files.fixed = true; }, "\r");
  keys.type("sn");
  run();
  EXPECT_TRUE(shown("DISK NOT READY. FIX AND PRESS ENTER.")) << all_screens();
  EXPECT_TRUE(shown("Total words: 300\n")) << all_screens();
  EXPECT_TRUE(shown("Total sentences: 300\n"));
}

TEST_F(FlowFixture, PrinterOutOfPaperMidReportResendsTheFailedLineWhole) {
  add_file("F.TXT", kText);
  printers.write_error = ENOSPC;
  // Heading (33 + 14 + 2), four empty lines, the title line and its empty line, then 10 blanks
  // of the words line.
  const std::string indent(28, ' ');
  const std::string before = std::string(33, ' ') + "** ANALYSIS **\r\n" + "\r\n\r\n\r\n\r\n" +
                             indent + "File title: f.txt\r\n" + "\r\n";
  printers.writes_before_failure = static_cast<int>(before.size()) + 10;
  keys.type(
      " f.txt\r\r\r"
      "p\r");
  keys.fix_then_type([&] { printers.write_error = 0; }, "\r");
  keys.type("n");
  run();
  EXPECT_EQ(row_starting("DEVICE NOT READY."), "DEVICE NOT READY. FIX AND PRESS ENTER.");
  const std::string expected =
      before + std::string(10, ' ') + indent + "Total words: 9 \r\n\r\n" + indent +
      "Total sentences: 2 \r\n\r\n" + indent + "Average Words/Sentence: 4 \r\n\r\n" + indent +
      "Long words: 1 \r\n\r\n\r\n" + indent + "Reader index level: 6.24 \r\n" + "\x0c\r\n";
  EXPECT_EQ(printers.sent(1), expected);
}

// A printer whose close fails at the end (a printer file on a full disk) is a printer failure,
// with the printer's prompt; Enter closes it again, and the run ends normally.
TEST_F(FlowFixture, PrinterCloseFailureAsksToFixThePrinterAndClosesAgain) {
  add_file("F.TXT", kText);
  printers.close_error = ENOSPC;
  printers.spooled = true;  // the port keeps what it could not make sure of
  keys.type(
      " f.txt\r\r\r"
      "p\r"
      "n");
  // The Enter at the trap's prompt, after the user has fixed the printer.
  keys.fix_then_type([&] { printers.close_error = 0; }, "\r");
  run();
  EXPECT_EQ(row_starting("DEVICE NOT READY."), "DEVICE NOT READY. FIX AND PRESS ENTER.");
  EXPECT_FALSE(shown("BAD DISK")) << all_screens();
  EXPECT_EQ(printers.closes, 2);
  EXPECT_NE(printers.sent(1).find("Reader index level: 6.24"), std::string::npos);
}

TEST_F(FlowFixture, NewFileNameReplacesTheTitleOnEveryFile) {
  add_file("REAL.TXT", kText);
  keys.type(
      " nosuch\r\r\r"
      "real.txt\r"
      "sy"
      "other\r\r\r"
      "real.txt\r"
      "sn");
  run();
  int asked = 0;
  for (const auto& s : display.screens) {
    if (s.rfind("FILE NOT FOUND. NEW FILE NAME? real.txt", 0) == 0) ++asked;
  }
  EXPECT_EQ(asked, 2) << all_screens();
  EXPECT_TRUE(shown("File title: real.txt"));
  EXPECT_FALSE(shown("File title: nosuch"));
}

TEST_F(FlowFixture, BadFileNameAsksForANewName) {
  add_file("GOOD.TXT", kText);
  keys.type(
      " a.b.c\r\r\r"
      "good.txt\r"
      "sn");
  run();
  EXPECT_TRUE(shown("BAD FILE NAME. NEW FILE NAME? good.txt")) << all_screens();
  EXPECT_TRUE(shown("File title: good.txt"));
}

struct FatalCase {
  const char* name;
  std::function<void(FlowFixture&)> setup;
  std::string keys;
  std::string message;
};

class FatalStopTest : public ::testing::TestWithParam<int> {};

const FatalCase kFatalCases[] = {
    {"missing directory", [](FlowFixture& f) { f.files.open_missing_directory = true; }, " x\r\r\r",
     "Path not found in line 150 of module SCRIBOMX at address 1A2F:0096"},
    {"printer not present",
     [](FlowFixture& f) {
       f.add_file("F.TXT", kText);
       f.printers.open_error = ENODEV;
     },
     " f.txt\r\r\rp\r", "Device unavailable in line 460 of module SCRIBOMX at address "},
    {"keys end at a trap prompt", [](FlowFixture&) {}, " nosuch\r\r\r",
     "Input past end of file in line 65000 of module SCRIBOMX at address "},
    {"access denied", [](FlowFixture& f) { f.files.open_error = EACCES; }, " x\r\r\r",
     "Path/File access error in line 150 of module SCRIBOMX"},
};

TEST_P(FatalStopTest, ShowsTheMessageAndEnds) {
  struct Run : FlowFixture {
    void TestBody() override {}
  } f;
  const FatalCase& c = kFatalCases[GetParam()];
  c.setup(f);
  f.keys.type(c.keys);
  f.run();
  EXPECT_NE(f.all_screens().find("\n" + c.message), std::string::npos) << c.name << "\n"
                                                                       << f.all_screens();
  EXPECT_EQ(f.all_screens().find("Hit any key"), std::string::npos) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, FatalStopTest,
                         ::testing::Range(0, static_cast<int>(std::size(kFatalCases))));

TEST_F(FlowFixture, AtTheTerminalTheFatalStopWaitsForAKey) {
  files.open_missing_directory = true;
  keys.type(
      " x\r\r\r"
      "q");
  run(/*interactive=*/true);
  const std::string last = display.screens.back();
  EXPECT_NE(last.find("Path not found in line 150"), std::string::npos) << last;
  // The report's own line end, then the stop's: one empty row before the notice.
  EXPECT_NE(last.find("at address 1A2F:0096\n\nHit any key to return to system\n"),
            std::string::npos)
      << last;
  // 70 reveal steps of the title at 12 ms, then the stop's own pause.
  EXPECT_EQ(display.paused_ms, 70 * 12 + 500);
  EXPECT_TRUE(keys.keys.empty());
}

TEST_F(FlowFixture, BreakAtATrapPromptStops) {
  keys.type(
      " nosuch\r\r\r"
      "ab\x03");
  run(/*interactive=*/true);
  const std::string last = display.screens.back();
  // No line end of its own follows "*Break*": the notice is on the very next row.
  EXPECT_NE(
      last.find("FILE NOT FOUND. NEW FILE NAME? ab*Break*\nHit any key to return to system\n"),
      std::string::npos)
      << last;
}

}  // namespace
}  // namespace scribo
