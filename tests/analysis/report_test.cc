// The reader index from a tally and the report it heads, on the screen and on the printer.
#include "analysis/report.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/program_rig.h"
#include "tests/support/raised_code.h"

namespace scribo {
namespace {

using test_support::code_of;

TextTally tally_of(Number words, Number sentences, Number long_words) {
  TextTally t;
  t.words = words;
  t.sentences = sentences;
  t.long_words = long_words;
  t.word_length = 99;  // not part of the index
  return t;
}

TEST(ReaderIndexTest, ValuesFromTheTally) {
  const struct {
    Number words, sentences, long_words;
    const char* text;
  } cases[] = {
      {9, 2, 1, " 6.24 "},
      {10, 1, 0, " 4 "},
      // The unrounded index is stored before it is rounded: 0.175 is held just below it, and
      // 7.345 as 7.344999790..., which must not turn into 735 hundredths on the way.
      {7, 16, 0, " .17 "},
      {19, 16, 0, " .47 "},
      {1429, 91, 38, " 7.34 "},
      // 4000000.5 once stored; its eighth digit 5 rounds up.
      {1, 1, 100000, " 4000001 "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(number_text(compute_reader_index(tally_of(c.words, c.sentences, c.long_words))),
              c.text)
        << c.words << " " << c.sentences << " " << c.long_words;
  }
}

TEST(ReaderIndexTest, DivisionFaults) {
  const struct {
    Number words, sentences, long_words;
    int code;
  } cases[] = {
      {5, 0, 0, code::kDivisionByZero},                              // no terminator
      {5, 0, 2, code::kDivisionByZero}, {0, 0, 0, code::kOverflow},  // nothing at all: zero by zero
      {0, 0, 1, code::kOverflow},        // the first division faults first
      {0, 3, 1, code::kDivisionByZero},  // terminators but no blank
      {0, 3, 0, code::kOverflow},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(code_of([&] { compute_reader_index(tally_of(c.words, c.sentences, c.long_words)); }),
              c.code)
        << c.words << " " << c.sentences << " " << c.long_words;
  }
}

struct ReportTest : ::testing::Test, test_support::ProgramRig<> {
  Number reader_index = 0;

  void SetUp() override {
    file_name = "essay.txt";
    console.set_text_mode(0);
    console.clear_screen();
    trap.install();
    console.put_text("left from the scan");
  }
  void run(const TextTally& tally, const std::string& key, const char* device) {
    channels.open_channel(1, device, ChannelMode::kOutput);
    report(console, channels, trap, tally, file_name, key, reader_index);
  }
};

TEST_F(ReportTest, ScreenRowsAndColumns) {
  run(tally_of(1429, 91, 38), "S", "SCRN:");
  const std::string indent(28, ' ');
  const std::string rows[] = {
      std::string(33, ' ') + "** ANALYSIS **",
      "",
      "",
      "",
      "",
      indent + "File title: essay.txt",
      "",
      indent + "Total words: 1429",
      "",
      indent + "Total sentences: 91",
      "",
      indent + "Average Words/Sentence: 15",
      "",
      indent + "Long words: 38",
      "",
      "",
      indent + "Reader index level: 7.34",
  };
  for (int r = 1; r <= 17; ++r) EXPECT_EQ(row_trimmed(r), rows[r - 1]) << "row " << r;
  // Each number carries its trailing blank; nothing more follows the report.
  EXPECT_EQ(row_text(8).substr(28, 18), "Total words: 1429 ");
  for (int r = 18; r <= 25; ++r) EXPECT_EQ(row_trimmed(r), "") << "row " << r;
  EXPECT_EQ(console.cursor_row(), 18);
  EXPECT_EQ(console.cursor_column(), 1);
  EXPECT_EQ(reader_index, 7.34f);
}

TEST_F(ReportTest, PrinterBytesEndWithAFormFeedAndTheScreenStaysCleared) {
  for (const char* key : {"P", "p"}) {
    printers.sent(1).clear();
    run(tally_of(12345678, 3, 0), key, "LPT1:");
    const std::string indent(28, ' ');
    EXPECT_EQ(printers.sent(1), std::string(33, ' ') + "** ANALYSIS **\r\n\r\n\r\n\r\n\r\n" +
                                    indent + "File title: essay.txt\r\n\r\n" + indent +
                                    "Total words: 1.234568E+07 \r\n\r\n" + indent +
                                    "Total sentences: 3 \r\n\r\n" + indent +
                                    "Average Words/Sentence: 4115226 \r\n\r\n" + indent +
                                    "Long words: 0 \r\n\r\n\r\n" + indent +
                                    "Reader index level: 1646090 \r\n\x0c\r\n")
        << key;
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(row_trimmed(r), "") << key << " row " << r;
    channels.close_all();
  }
}

TEST_F(ReportTest, AFailingIndexWritesNothingAndLeavesTheScreen) {
  EXPECT_THROW(run(tally_of(5, 0, 0), "P", "LPT1:"), ProgramEnded);
  EXPECT_EQ(printers.sent(1), "");
  EXPECT_EQ(row_trimmed(1), "left from the scan");
  EXPECT_NE(row_trimmed(2).find("Division by zero in line 320"), std::string::npos)
      << row_trimmed(2);
}

}  // namespace
}  // namespace scribo
