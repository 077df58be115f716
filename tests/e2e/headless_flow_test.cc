// The whole program in headless mode: keys on standard input, screens on standard output. Each
// run's whole output, every screen with every row, is compared with its golden text in
// tests/e2e/golden/headless (SCRIBO_UPDATE_GOLDEN=1 rewrites them from the program).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/golden.h"
#include "tests/harness/run_program.h"

namespace scribo::e2e {
namespace {

// Title, file name, empty prefix, Enter at the insert-disk box.
std::string keys_for(const std::string& file) {
  return " " + file + "\r\r\r";
}

std::string golden(const std::string& name) {
  return "headless/" + name + ".txt";
}

struct FlowCase {
  const char* name;  // of its golden text
  std::vector<std::pair<std::string, std::string>> files;
  std::string keys;
};

// Normal runs, each ending with status 0. What each golden text shows:
const FlowCase kFlows[] = {
    // The title frame and lines; the keys end at the file prompt.
    {"title", {}, " "},
    // The file and path prompts with their answers, then the insert-disk box.
    {"prompts-and-insert-disk", {}, keys_for("essay.txt")},
    // An answer with a comma: "Redo from start" below it and the prompt again on its own.
    {"comma-answer-redone", {}, " a,b\r"},
    // The report on the screen; "n" clears it, so it is the last screen.
    {"report-on-screen",
     {{"essay.txt", "Extraordina b c d e f g h i. ."}},
     keys_for("essay.txt") + "sn"},
    // The echo of the file, its line ends kept, then the output choice.
    {"echo-of-the-file", {{"a.txt", "It is.\r\nDone. "}}, keys_for("a.txt") + "sn"},
    // "y" asks for a new file and counts it with a fresh tally.
    {"yes-starts-again",
     {{"one.txt", "a b c. "}, {"two.txt", "x y. "}},
     keys_for("one.txt") + "sy" + "two.txt\r\r\r" + "sn"},
    // A missing file asks for a new name on the top row, then the report of the real file.
    {"missing-file-new-name",
     {{"real.txt", "one two. "}},
     keys_for("nosuch.txt") + "real.txt\r" + "sn"},
    // Files by their capitalised short alias and by relative names with a prefix.
    {"alias-upper-case",
     {{"meeting-notes.txt", "one two. "}, {"meeting-plans.txt", "one two three. "}},
     " MEETIN~1.TXT\r\r\rsn"},
    {"alias-lower-case",
     {{"meeting-notes.txt", "one two. "}, {"meeting-plans.txt", "one two three. "}},
     " meetin~2.txt\r\r\rsn"},
    {"alias-in-a-folder", {{"Sub/Essay.Txt", "a b c d. "}}, " ESSAY.TXT\rSUB\\\r\rsn"},
    {"relative-prefix", {{"Sub/Essay.Txt", "a b c d. "}}, " essay.txt\r.\\sub\\..\\SUB\\\r\rsn"},
    // Bytes a terminal would act on are echoed as their glyphs and counted like any others.
    {"any-bytes-as-glyphs",
     {{"raw.txt", std::string("\x1b[31mRED\x1b]0;x\x9b\xff\xc3\x28\0end. ", 23)}},
     keys_for("raw.txt") + "sn"},
    // Fatal stops: the message on the last screen, no key wait, status 0.
    {"fatal-missing-directory", {{"f.txt", ""}}, " f.txt\rNODIR\\\r\r"},
    {"fatal-empty-file", {{"f.txt", ""}}, keys_for("f.txt")},
    {"fatal-no-terminator", {{"f.txt", "a b c"}}, keys_for("f.txt") + "s"},
    {"fatal-no-terminator-no-blank", {{"f.txt", "abc"}}, keys_for("f.txt") + "s"},
    {"fatal-keys-end-at-the-title", {}, ""},
};

void PrintTo(const FlowCase& c, std::ostream* os) {
  *os << c.name;
}

class HeadlessFlow : public ::testing::TestWithParam<FlowCase> {};

TEST_P(HeadlessFlow, WholeScreensMatchTheGoldenText) {
  const FlowCase& c = GetParam();
  TempDir dir;
  for (const auto& [name, content] : c.files) dir.write(name, content);
  ProgramRun run = run_headless(c.keys, dir.path());
  EXPECT_TRUE(matches_golden(golden(c.name), run.out));
  EXPECT_EQ(run.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, HeadlessFlow, ::testing::ValuesIn(kFlows),
                         [](const ::testing::TestParamInfo<FlowCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (ch == '-') ch = '_';
                           }
                           return name;
                         });

// The report on a printer: the printer file byte for byte, the screens as golden text.
TEST(HeadlessPrinter, ReportToAPrinterFile) {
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
  // "Turn on printer and press ENTER", then "Please wait......Printing".
  EXPECT_TRUE(matches_golden(golden("report-to-printer"), run.out));
}

}  // namespace
}  // namespace scribo::e2e
