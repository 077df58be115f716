// The command line's pieces: its options read GNU style, the report's figures as text and as
// JSON numbers, and JSON strings made of any bytes.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/file_report.h"
#include "cli/json_lines.h"

namespace scribo {
namespace {

// The arguments and what they were read as; the files stay in the arguments.
struct Parsed {
  // Builds the argument vector as main would receive it and parses it at once. The order matters:
  // the strings must be in their final places before pointers to them are taken.
  explicit Parsed(std::vector<std::string> given) : args(std::move(given)) {
    // The program's name takes the first place. Inserting moves the other strings, so it has to
    // come before the loop below.
    args.insert(args.begin(), "scribometrix");
    for (std::string& a : args) argv.push_back(a.data());
    // The null that ends argv by C convention; the count passed on is that of args and leaves it
    // out.
    argv.push_back(nullptr);
    line = parse_command_line(static_cast<int>(args.size()), argv.data());
  }
  // Deleting the copy also leaves no implicit move. The helper parse can still return a Parsed,
  // since C++17 builds the returned object directly in the caller's variable.
  Parsed(const Parsed&) = delete;  // argv points into `args`
  std::vector<std::string> paths() const { return {line.paths.begin(), line.paths.end()}; }
  // An arrow reaches the parsed fields, a dot the members of Parsed, such as paths(), which copies
  // the operands into strings for comparing.
  const CommandLine* operator->() const { return &line; }

  // Must not change after construction. Declared first, it is destroyed last, after the pointers
  // and the parsed line.
  std::vector<std::string> args;
  std::vector<char*> argv;
  CommandLine line;
};

Parsed parse(std::vector<std::string> args) {
  return Parsed(std::move(args));
}

TEST(CommandLineOptions, FilesAndOptionsInAnyOrder) {
  // "--js" is short for "--json", a lone "-" is a file operand, and "--" ends the options, so that
  // "-x" is read as a file.
  const Parsed line = parse({"a.txt", "--js", "-", "--max-index=12.5", "b", "--", "-x"});
  EXPECT_EQ(line->action, CommandLine::Action::kAnalyse);
  EXPECT_TRUE(line->json);
  EXPECT_TRUE(line->has_limit);
  EXPECT_EQ(line->limit, 12.5f);
  // The limit is also kept as it was written, beside its value.
  EXPECT_EQ(line->limit_text, "12.5");
  EXPECT_EQ(line.paths(), (std::vector<std::string>{"a.txt", "-", "b", "-x"}));

  const Parsed plain = parse({"--max-index", ".5", "a"});
  EXPECT_FALSE(plain->json);
  EXPECT_EQ(plain->limit, 0.5f);
  EXPECT_EQ(plain.paths(), std::vector<std::string>{"a"});
}

TEST(CommandLineOptions, FilesFromDirectoriesListsAndStandardInput) {
  // Joined short options, a value after "=" and a value in the next argument, all in one line.
  const Parsed line = parse({"-rq", "--include=*.txt", "--exclude-dir", "build", "--total",
                             "--label=staged.txt", "docs", "-"});
  EXPECT_EQ(line->action, CommandLine::Action::kAnalyse);
  EXPECT_TRUE(line->recursive);
  EXPECT_TRUE(line->quiet);
  EXPECT_TRUE(line->total);
  EXPECT_EQ(line->label, "staged.txt");
  // Skipped because the name doesn't match the one pattern included, "*.txt".
  EXPECT_TRUE(line->filters.skips_file("a.md", false));
  EXPECT_TRUE(line->filters.skips_directory("build", false));
  EXPECT_EQ(line.paths(), (std::vector<std::string>{"docs", "-"}));

  EXPECT_EQ(line->jobs, 0u);  // as many as processors online
  EXPECT_EQ(parse({"--jobs", "3", "a"})->jobs, 3u);
  // Leading zeros don't make the number octal: 0012 is 12, not 10.
  EXPECT_EQ(parse({"--jobs=0012", "a"})->jobs, 12u);
  // Twenty digits don't fit in 64 bits. The value must neither wrap round to a small number nor be
  // refused.
  EXPECT_GT(parse({"--jobs=99999999999999999999", "a"})->jobs, 256u);  // the most that run

  // With a list of files no operand is needed, where "--json" alone is an error below.
  const Parsed listed = parse({"--files0-from=-", "--json"});
  EXPECT_EQ(listed->action, CommandLine::Action::kAnalyse);
  EXPECT_EQ(listed->files0_from, "-");
  EXPECT_TRUE(listed.paths().empty());
}

TEST(CommandLineOptions, HelpAndVersionActAtOnceUsageErrorsSayWhy) {
  // Help is acted on as soon as it is read, so the bad option after it brings no complaint.
  EXPECT_EQ(parse({"--help", "--bad"})->action, CommandLine::Action::kHelp);
  EXPECT_EQ(parse({"a", "--vers"})->action, CommandLine::Action::kVersion);
  // The complaint is compared word for word, so a change to a message has to be made here too. An
  // empty value, as in "--jobs=", is an invalid number and not a missing argument.
  const struct {
    std::vector<std::string> args;
    const char* complaint;
  } errors[] = {
      {{"--bad", "a"}, "unrecognized option '--bad'"},
      {{"--bad=1", "a"}, "unrecognized option '--bad'"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"--recursive=yes", "a"}, "option '--recursive' doesn't allow an argument"},
      {{"a", "--files0-from"}, "option '--files0-from' requires an argument"},
      {{"--files0-from=list", "a"},
       "extra operand 'a'\nfile operands cannot be combined with --files0-from"},
      {{"-r"}, "missing file operand"},
      {{"--jobs=0", "a"}, "invalid number of jobs '0'"},
      {{"--jobs", "-2", "a"}, "invalid number of jobs '-2'"},
      {{"--jobs=+2", "a"}, "invalid number of jobs '+2'"},
      {{"--jobs=2.0", "a"}, "invalid number of jobs '2.0'"},
      {{"--jobs=", "a"}, "invalid number of jobs ''"},
      {{"--jobs=four", "a"}, "invalid number of jobs 'four'"},
      {{"--json=yes", "a"}, "option '--json' doesn't allow an argument"},
      {{"a", "--max-index"}, "option '--max-index' requires an argument"},
      {{"--max-index", "-1", "a"}, "invalid reader index limit '-1'"},
      {{"--max-index", "1e3", "a"}, "invalid reader index limit '1e3'"},
      {{"--max-index", ".", "a"}, "invalid reader index limit '.'"},
      {{"--json"}, "missing file operand"},
      {{}, "missing file operand"},
  };
  for (const auto& e : errors) {
    const Parsed line = parse(e.args);
    EXPECT_EQ(line->action, CommandLine::Action::kUsageError) << e.complaint;
    EXPECT_EQ(line->complaint, e.complaint);
  }
}

TEST(FileReport, FiguresInTheReportsNumberText) {
  // Report figures drop the zero before the point and keep seven significant digits, so 16777216
  // is rounded to 1.677722E+07.
  EXPECT_EQ(figure_text(1234), "1234");
  EXPECT_EQ(figure_text(0.47f), ".47");
  EXPECT_EQ(figure_text(16777216), "1.677722E+07");
  EXPECT_EQ(figure_text(-0.5f), "-.5");
  // The same figures as JSON numbers.
  EXPECT_EQ(json_number(0.47f), "0.47");
  // JSON requires a digit before the point, hence the zero that the report's own text leaves out.
  // An exponent such as E+07 is valid JSON and stays.
  EXPECT_EQ(json_number(-0.5f), "-0.5");
  EXPECT_EQ(json_number(0.00012345f), "1.2345E-04");
  EXPECT_EQ(json_number(10000000), "1E+07");
  // The counters as their exact values.
  EXPECT_EQ(json_count(14889605), "14889605");
  // The same value that figure_text rounds above is written here with all its digits.
  EXPECT_EQ(json_count(16777216), "16777216");
  EXPECT_EQ(json_count(0), "0");
}

// Starts from an empty string, because append_json_string adds to what is already there.
std::string json(std::string_view bytes) {
  std::string out;
  append_json_string(out, bytes);
  return out;
}

TEST(JsonLines, StringsOfAnyBytes) {
  // Held as std::string so that a case can contain a zero byte, given with its length. In the
  // ill-formed cases, E2 82 is the start of a real sequence and gives one replacement, while A0
  // can't follow ED, so each of the three surrogate bytes gives its own.
  const struct {
    std::string bytes;
    std::string json;
  } cases[] = {
      {"essay.txt", R"("essay.txt")"},
      {"a\"b\\c/d", R"("a\"b\\c/d")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x00\x01\x1b\x1f\x7f", 5), R"("\u0000\u0001\u001b\u001f\u007f")"},
      // Well-formed UTF-8 stays as it is, up to U+10FFFF.
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9d\x84\x9e \xf4\x8f\xbf\xbf",
       "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9d\x84\x9e \xf4\x8f\xbf\xbf\""},
      // One U+FFFD for each maximal ill-formed subsequence.
      {"caf\xe9.txt", R"("caf\ufffd.txt")"},
      {"\x80\xbf", R"("\ufffd\ufffd")"},
      {"\xc0\x80", R"("\ufffd\ufffd")"},  // overlong
      {"\xe2\x82"
       "A",
       R"("\ufffdA")"},                                       // cut short
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},            // a surrogate
      {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},  // above U+10FFFF
      {"\xf0\x9d\x84", R"("\ufffd")"},                        // cut by the end
      {"\xf5\xff", R"("\ufffd\ufffd")"},
  };
  for (const auto& c : cases) EXPECT_EQ(json(c.bytes), c.json) << c.json;

  // Fields appear in the order they are added. A number is passed as ready text and written
  // without quotes, and finish() adds the closing brace and the newline.
  JsonLine line;
  line.add_string("path", "a");
  line.add_number("words", "9");
  line.add_bool("above", false);
  EXPECT_EQ(line.finish(), "{\"path\":\"a\",\"words\":9,\"above\":false}\n");
}

}  // namespace
}  // namespace scribo
