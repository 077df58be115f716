// The whole program in headless mode: keys on standard input, screens on standard output.
#include <gtest/gtest.h>

#include <string>

#include "tests/harness/run_program.h"

namespace scribo::e2e {
namespace {

// Title, file name, empty prefix, Enter at the insert-disk box.
std::string keys_for(const std::string& file) {
  return " " + file + "\r\r\r";
}

std::string row(const std::vector<std::string>& screen, int r) {
  return r <= static_cast<int>(screen.size()) ? screen[r - 1] : std::string();
}

TEST(HeadlessFlow, FilePromptsAndInsertDiskBox) {
  TempDir dir;
  ProgramRun run = run_headless(keys_for("essay.txt"), dir.path());
  auto screen = run.screen_with("File name:");
  ASSERT_FALSE(screen.empty()) << run.out;
  EXPECT_EQ(row(screen, 12), std::string(29, ' ') + "File name:? essay.txt");
  EXPECT_EQ(row(screen, 14), std::string(29, ' ') + "Drive\\path:?");
  EXPECT_EQ(
      row(screen, 16), std::string(22, ' ') + "╔" + [] {
        std::string s;
        for (int i = 0; i < 33; ++i) s += "═";
        return s;
      }() + "╗");
  EXPECT_EQ(row(screen, 17), std::string(22, ' ') + "║ Insert data disk - press enter  ║");
  EXPECT_EQ(column_of(row(screen, 18), "╚"), 23);
  EXPECT_EQ(column_of(row(screen, 18), "╝"), 57);
  EXPECT_EQ(run.status, 0);
}

TEST(HeadlessFlow, TitleFrameAndLines) {
  TempDir dir;
  ProgramRun run = run_headless(" ", dir.path());
  auto screen = run.screen_with("SCRIBOMETRIX");
  ASSERT_FALSE(screen.empty()) << run.out;
  EXPECT_EQ(column_of(row(screen, 5), "╔"), 12);
  EXPECT_EQ(column_of(row(screen, 5), "╗"), 67);
  EXPECT_EQ(column_of(row(screen, 6), "║"), 12);
  EXPECT_EQ(column_of(row(screen, 18), "║"), 12);
  EXPECT_EQ(column_of(row(screen, 19), "╝"), 67);
  EXPECT_EQ(column_of(row(screen, 11), "SCRIBOMETRIX"), 34);
  EXPECT_EQ(column_of(row(screen, 13), "Version 2.1"), 35);
  EXPECT_EQ(column_of(row(screen, 22), "Press SpaceBar to continue"), 26);
}

TEST(HeadlessFlow, AnswerWithCommaIsRedone) {
  TempDir dir;
  ProgramRun run = run_headless(" a,b\r", dir.path());
  auto screen = run.screen_with("Redo from start");
  ASSERT_FALSE(screen.empty()) << run.out;
  EXPECT_EQ(row(screen, 12), std::string(29, ' ') + "File name:? a,b");
  EXPECT_EQ(row(screen, 13), "");
  EXPECT_EQ(row(screen, 14), "Redo from start");
  EXPECT_EQ(row(screen, 15), "File name:?");
}

TEST(HeadlessFlow, ReportOnTheScreen) {
  TempDir dir;
  dir.write("essay.txt", "Extraordina b c d e f g h i. .");
  ProgramRun run = run_headless(keys_for("essay.txt") + "sn", dir.path());
  EXPECT_EQ(run.status, 0);
  auto screen = run.screen_with("** ANALYSIS **");
  ASSERT_FALSE(screen.empty()) << run.out;
  const std::string indent(28, ' ');
  EXPECT_EQ(row(screen, 1), std::string(33, ' ') + "** ANALYSIS **");
  for (int r : {2, 3, 4, 5, 7, 9, 11, 13, 15, 16, 18, 19}) EXPECT_EQ(row(screen, r), "") << r;
  EXPECT_EQ(row(screen, 6), indent + "File title: essay.txt");
  EXPECT_EQ(row(screen, 8), indent + "Total words: 9");
  EXPECT_EQ(row(screen, 10), indent + "Total sentences: 2");
  EXPECT_EQ(row(screen, 12), indent + "Average Words/Sentence: 4");
  EXPECT_EQ(row(screen, 14), indent + "Long words: 1");
  EXPECT_EQ(row(screen, 17), indent + "Reader index level: 6.24");
  EXPECT_EQ(column_of(row(screen, 20), "╔"), 26);
  EXPECT_EQ(row(screen, 21), std::string(25, ' ') + "║ Proof read another file Y/N: ║");
  EXPECT_EQ(column_of(row(screen, 22), "╝"), 57);
  // "n" clears the screen: nothing more is shown after the report.
  EXPECT_EQ(run.screens().back(), screen);
}

TEST(HeadlessFlow, EchoScreenShowsTheFile) {
  TempDir dir;
  dir.write("a.txt", "It is.\r\nDone. ");
  ProgramRun run = run_headless(keys_for("a.txt") + "sn", dir.path());
  auto screen = run.screen_with("It is.");
  ASSERT_FALSE(screen.empty()) << run.out;
  EXPECT_EQ(row(screen, 1), "It is.");
  EXPECT_EQ(row(screen, 2), "");
  EXPECT_EQ(row(screen, 3), "Done.");
  EXPECT_NE(run.screen_with("Send output to [S]creen or [P]rinter").size(), 0u);
}

TEST(HeadlessFlow, YesStartsAgainWithAFreshTally) {
  TempDir dir;
  dir.write("one.txt", "a b c. ");
  dir.write("two.txt", "x y. ");
  ProgramRun run = run_headless(keys_for("one.txt") + "sy" + "two.txt\r\r\r" + "sn", dir.path());
  EXPECT_EQ(run.status, 0);
  auto screens = run.screens();
  int prompts = 0;
  for (auto& s : screens) {
    if (row(s, 12).find("File name:?") != std::string::npos) ++prompts;
  }
  EXPECT_EQ(prompts, 2);
  auto last = run.screen_with("File title: two.txt");
  ASSERT_FALSE(last.empty()) << run.out;
  EXPECT_EQ(row(last, 8), std::string(28, ' ') + "Total words: 2");
  EXPECT_EQ(row(last, 10), std::string(28, ' ') + "Total sentences: 1");
}

TEST(HeadlessFlow, MissingFileAsksForANewName) {
  TempDir dir;
  dir.write("real.txt", "one two. ");
  ProgramRun run = run_headless(keys_for("nosuch.txt") + "real.txt\r" + "sn", dir.path());
  auto asked = run.screen_with("FILE NOT FOUND. NEW FILE NAME?");
  ASSERT_FALSE(asked.empty()) << run.out;
  EXPECT_EQ(row(asked, 1).rfind("FILE NOT FOUND. NEW FILE NAME? real.txt", 0), 0u);
  auto report = run.screen_with("** ANALYSIS **");
  EXPECT_EQ(row(report, 6), std::string(28, ' ') + "File title: real.txt");
  EXPECT_EQ(run.status, 0);
}

struct FatalCase {
  const char* name;
  std::string file_content;  // written as "f.txt"
  std::string keys;
  std::string message;
};

TEST(HeadlessFlow, FatalStops) {
  const FatalCase cases[] = {
      {"missing directory", "", " f.txt\rNODIR\\\r\r",
       "Path not found in line 150 of module SCRIBOMX at address "},
      {"empty file", "", keys_for("f.txt"),
       "Input past end of file in line 160 of module SCRIBOMX"},
      {"no terminator", "a b c", keys_for("f.txt") + "s",
       "Division by zero in line 320 of module SCRIBOMX"},
      {"no terminator and no blank", "abc", keys_for("f.txt") + "s",
       "Overflow in line 320 of module SCRIBOMX"},
      {"keys end at the title", "", "", "Input past end of file in line 10 of module SCRIBOMX"},
  };
  for (const FatalCase& c : cases) {
    TempDir dir;
    dir.write("f.txt", c.file_content);
    ProgramRun run = run_headless(c.keys, dir.path());
    EXPECT_NE(run.out.find(c.message), std::string::npos) << c.name << "\n" << run.out;
    EXPECT_EQ(run.out.find("Hit any key"), std::string::npos) << c.name;
    EXPECT_EQ(run.status, 0) << c.name;
  }
}

TEST(HeadlessFlow, ReportToAPrinterFile) {
  TempDir dir;
  dir.write("essay.txt", "Extraordina b c d e f g h i. .");
  const std::string printer = dir.path() + "/printer.out";
  ProgramRun run = run_headless(keys_for("essay.txt") + "p\r" + "n", dir.path(),
                                {{"SCRIBOMETRIX_LPT1", printer}});
  EXPECT_EQ(run.status, 0);
  const std::string indent(28, ' ');
  const std::string expected =
      std::string(33, ' ') + "** ANALYSIS **\r\n" + "\r\n\r\n\r\n\r\n" + indent +
      "File title: essay.txt\r\n\r\n" + indent + "Total words: 9 \r\n\r\n" + indent +
      "Total sentences: 2 \r\n\r\n" + indent + "Average Words/Sentence: 4 \r\n\r\n" + indent +
      "Long words: 1 \r\n\r\n\r\n" + indent + "Reader index level: 6.24 \r\n" + "\x0c\r\n";
  EXPECT_EQ(dir.read("printer.out"), expected);
  EXPECT_FALSE(run.screen_with("Turn on printer and press ENTER").empty());
  EXPECT_FALSE(run.screen_with("Please wait......Printing").empty());
}

TEST(HeadlessFlow, FilesByCapitalisedAliasAndRelativeNames) {
  TempDir dir;
  dir.write("meeting-notes.txt", "one two. ");
  dir.write("meeting-plans.txt", "one two three. ");
  dir.write("Sub/Essay.Txt", "a b c d. ");
  struct Case {
    std::string name, prefix;
    const char* words;
  };
  for (const Case& c :
       {Case{"MEETIN~1.TXT", "", "Total words: 2"}, Case{"meetin~2.txt", "", "Total words: 3"},
        Case{"ESSAY.TXT", "SUB\\", "Total words: 4"},
        Case{"essay.txt", ".\\sub\\..\\SUB\\", "Total words: 4"}}) {
    ProgramRun run = run_headless(" " + c.name + "\r" + c.prefix + "\r\rsn", dir.path());
    auto report = run.screen_with("** ANALYSIS **");
    ASSERT_FALSE(report.empty()) << c.name << "\n" << run.out;
    EXPECT_EQ(row(report, 6), std::string(28, ' ') + "File title: " + c.name);
    EXPECT_EQ(row(report, 8), std::string(28, ' ') + c.words) << c.name;
  }
}

// Bytes that a terminal would act on are shown as their glyphs and counted like any others.
TEST(HeadlessFlow, AnyBytesAreEchoedAsGlyphs) {
  TempDir dir;
  dir.write("raw.txt", std::string("\x1b[31mRED\x1b]0;x\x9b\xff\xc3\x28\0end. ", 23));
  ProgramRun run = run_headless(keys_for("raw.txt") + "sn", dir.path());
  auto echo = run.screen_with("RED");
  ASSERT_FALSE(echo.empty()) << run.out;
  EXPECT_EQ(row(echo, 1), "←[31mRED←]0;x¢ ├( end.");
  auto report = run.screen_with("** ANALYSIS **");
  EXPECT_EQ(row(report, 8), std::string(28, ' ') + "Total words: 1");
  EXPECT_EQ(row(report, 10), std::string(28, ' ') + "Total sentences: 2");
}

}  // namespace
}  // namespace scribo::e2e
