// The program with arguments, as scripts and CI run it: files named on the command line, their
// reports or JSON lines on standard output, one line per failure on standard error, and the exit
// status; and the same figures as the full-screen session reports for the same files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/harness/run_program.h"

namespace scribo::e2e {
namespace {

// Nine blanks, two sentences, one long word: the index is 6.24, the average 4.
const std::string kEssay = "The quick brown fox jumps. Over the extraordinary dog. ";
// Nine words over two sentences make 4.5, shown without its fraction as 4, but the index fits the
// full quotient: 0.4 * (9 / 2 + 100 * 1 / 9) = 6.244, printed as 6.24.
const std::string kEssayReport =
    "File title: essay.txt\n"
    "Total words: 9\n"
    "Total sentences: 2\n"
    "Average Words/Sentence: 4\n"
    "Long words: 1\n"
    "Reader index level: 6.24\n";
// The counts and figures come first as JSON numbers and then as the text the report prints. The
// string has to end in a brace and a newline, because the case that combines --json with a limit
// cuts off those two characters to append one more member.
const std::string kEssayJson =
    R"({"path":"essay.txt","words":9,"sentences":2,"long_words":1,)"
    R"("average_words_per_sentence":4,"reader_index":6.24,)"
    R"("words_text":"9","sentences_text":"2","long_words_text":"1",)"
    R"("average_words_per_sentence_text":"4","reader_index_text":"6.24"})"
    "\n";
// Three blanks over two sentences: 1.5 shows as 1, and 0.4 * 1.5 gives .6 with no zero before the
// point. As a JSON number the same index is 0.6.
const std::string kShortReport =
    "File title: short.txt\n"
    "Total words: 3\n"
    "Total sentences: 2\n"
    "Average Words/Sentence: 1\n"
    "Long words: 0\n"
    "Reader index level: .6\n";
// A byte 26 ends a disk file's text; read from a pipe, it is one more character.
const std::string kStopped = "One two. \x1a three four five. ";
const std::string kUsageTail =
    "Usage: scribometrix [OPTION]... FILE...\n"
    "Try 'scribometrix --help' for more information.\n";

// These reasons serve both the table of cases and the comparison with the session, so they must
// match the program's wording exactly.
const char kNoText[] = "it holds no text, so it has no reader index";
const char kNoSentence[] = "no sentence ends in it, so it has no reader index";
const char kNoBlank[] = "no blank in it, so it has no words and no reader index";

// GoogleTest builds a new fixture for each test, so a file that one test writes or changes is not
// there for the next.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("essay.txt", kEssay);
    dir_.write("short.txt", "It is. Done. ");
    // This file and the next two each lack one thing an index needs: any text at all, a sentence
    // terminator, or a blank.
    dir_.write("empty.txt", "");
    dir_.write("noend.txt", "no sentence ends here ");
    dir_.write("noblank.txt", "Hello.");
    dir_.write("stopped.txt", kStopped);
    dir_.write("caf\xe9.txt", "It is. Done. ");
    // The file inside is there only to make the folder exist, so that naming `folder` as an
    // argument meets a directory.
    dir_.write("folder/inside.txt", "x");
    dir_.write("secret.txt", "It is. Done. ");
    ::chmod((dir_.path() + "/secret.txt").c_str(), 0);
    // Whoever runs the program must reach the directory and its copy of the binary.
    ::chmod(dir_.path().c_str(), 0755);
  }

  // In a UTF-8 locale unless `locale` says otherwise: it decides which names are quoted.
  ProgramRun run(const std::vector<std::string>& args, const std::string& input = "",
                 Streams streams = {}, const char* locale = "C.UTF-8") {
    // A command already set in `streams` is replaced here; the other settings, such as a read
    // limit or a path for standard output, are kept.
    streams.command = program_command();
    streams.command.insert(streams.command.end(), args.begin(), args.end());
    return run_headless(input, streams, dir_.path(), {{"LC_ALL", locale}});
  }

  // As root every file is readable: the unreadable file is read by an unprivileged user.
  ProgramRun run_unprivileged(const std::vector<std::string>& args) {
    // An ordinary user is already refused by mode 0, so nothing has to be dropped and the plain
    // run will do.
    if (::geteuid() != 0) return run(args);
    std::vector<std::string> command = program_command();
    const std::string copy = dir_.path() + "/scribometrix";
    std::filesystem::copy_file(command.back(), copy,
                               std::filesystem::copy_options::overwrite_existing);
    ::chmod(copy.c_str(), 0755);
    // The binary is taken to be the last element of the command. Only that element is swapped for
    // the copy, and whatever stands before it is kept.
    command.back() = copy;
    Streams streams;
    // The numeric ids need no account of a given name, and clearing the groups keeps root's
    // supplementary groups from granting access. The order matters: setpriv with its options, then
    // the program, then the program's own arguments.
    streams.command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    streams.command.insert(streams.command.end(), command.begin(), command.end());
    streams.command.insert(streams.command.end(), args.begin(), args.end());
    return run_headless("", streams, dir_.path());
  }

  TempDir dir_;
};

// One run and the whole of what it must produce: both streams are compared in full, so an
// unexpected extra line fails as surely as a missing one.
struct Case {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  std::string out;
  std::string err;
  int status;
};

std::string message(const std::string& path, const std::string& reason) {
  return "scribometrix: " + path + ": " + reason + "\n";
}

// Status 1 means that some file failed or went over the limit, while the other files are still
// reported; status 2 means a usage error, with nothing on standard output. The limit cases sit on
// either side of the printed figure: 6.24 passes a limit of 6.24 and fails one of 6.23, and the
// report is written either way. A missing file between two good ones leaves a single empty line
// between their reports.
TEST_F(CommandLine, ReportsFailuresAndStatuses) {
  const Case cases[] = {
      {"one file", {"essay.txt"}, "", kEssayReport, "", 0},
      {"several, in the order given, an empty line between",
       {"short.txt", "essay.txt"},
       "",
       kShortReport + "\n" + kEssayReport,
       "",
       0},
      {"the same file twice",
       {"short.txt", "short.txt"},
       "",
       kShortReport + "\n" + kShortReport,
       "",
       0},
      {"standard input",
       {"-"},
       "It is. Done. ",
       "File title: -\nTotal words: 3\nTotal sentences: 2\nAverage Words/Sentence: 1\n"
       "Long words: 0\nReader index level: .6\n",
       "",
       0},
      {"a byte 26 ends a disk file's text",
       {"stopped.txt"},
       "",
       "File title: stopped.txt\nTotal words: 2\nTotal sentences: 1\n"
       "Average Words/Sentence: 2\nLong words: 0\nReader index level: .8\n",
       "",
       0},
      {"a pipe reads to its end",
       {"-"},
       kStopped,
       "File title: -\nTotal words: 6\nTotal sentences: 2\nAverage Words/Sentence: 3\n"
       "Long words: 0\nReader index level: 1.2\n",
       "",
       0},
      {"a name not valid in the locale, quoted as ls quotes it",
       {"caf\xe9.txt"},
       "",
       "File title: 'caf'$'\\351''.txt'\nTotal words: 3\nTotal sentences: 2\n"
       "Average Words/Sentence: 1\nLong words: 0\nReader index level: .6\n",
       "",
       0},
      {"empty", {"empty.txt"}, "", "", message("empty.txt", kNoText), 1},
      {"empty standard input", {"-"}, "", "", message("-", kNoText), 1},
      {"no sentence terminator", {"noend.txt"}, "", "", message("noend.txt", kNoSentence), 1},
      {"no blank", {"noblank.txt"}, "", "", message("noblank.txt", kNoBlank), 1},
      {"missing", {"missing.txt"}, "", "", message("missing.txt", "No such file or directory"), 1},
      {"a directory", {"folder"}, "", "", message("folder", "Is a directory"), 1},
      {"a failure between two good files: the run goes on",
       {"short.txt", "missing.txt", "essay.txt"},
       "",
       kShortReport + "\n" + kEssayReport,
       message("missing.txt", "No such file or directory"),
       1},
      {"the limit equalled passes", {"--max-index", "6.24", "essay.txt"}, "", kEssayReport, "", 0},
      {"the limit exceeded fails",
       {"essay.txt", "--max-index=6.23"},
       "",
       kEssayReport,
       message("essay.txt", "reader index 6.24 above 6.23"),
       1},
      {"--json",
       {"--json", "essay.txt", "noend.txt", "caf\xe9.txt"},
       "",
       kEssayJson + R"({"path":"noend.txt","error":")" + kNoSentence + "\"}\n" +
           R"({"path":"caf\ufffd.txt","words":3,"sentences":2,"long_words":0,)"
           R"("average_words_per_sentence":1,"reader_index":0.6,)"
           R"("words_text":"3","sentences_text":"2","long_words_text":"0",)"
           R"("average_words_per_sentence_text":"1","reader_index_text":".6"})"
           "\n",
       message("noend.txt", kNoSentence),
       1},
      {"--json with the limit",
       {"--json", "--max-index", "7", "essay.txt"},
       "",
       kEssayJson.substr(0, kEssayJson.size() - 2) + R"(,"above_max_index":false})" + "\n",
       "",
       0},
      {"-- ends the options",
       {"--", "--json"},
       "",
       "",
       message("--json", "No such file or directory"),
       1},
      {"a bad option",
       {"--jsn", "essay.txt"},
       "",
       "",
       "scribometrix: unrecognized option '--jsn'\n" + kUsageTail,
       2},
      {"a bad short option",
       {"-x", "essay.txt"},
       "",
       "",
       "scribometrix: invalid option -- 'x'\n" + kUsageTail,
       2},
      {"a limit without its number",
       {"essay.txt", "--max-index"},
       "",
       "",
       "scribometrix: option '--max-index' requires an argument\n" + kUsageTail,
       2},
      {"a limit that is not a number",
       {"--max-index", "high", "essay.txt"},
       "",
       "",
       "scribometrix: invalid reader index limit 'high'\n" + kUsageTail,
       2},
      {"no file", {"--json"}, "", "", "scribometrix: missing file operand\n" + kUsageTail, 2},
  };
  for (const Case& c : cases) {
    // The expectations below do not stop the loop, so the case's name in the trace tells which row
    // failed.
    SCOPED_TRACE(c.name);
    const ProgramRun r = run(c.args, c.input);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
  }
}

TEST_F(CommandLine, HelpAndVersionOnStandardOutput) {
  // The second list shows that --help wins over a file before it and an unknown option after it.
  // The first element spells out its type because the list's type is deduced from it.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"essay.txt", "--help", "--bad"}}) {
    const ProgramRun help = run(args);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix without scanning the rest.
    EXPECT_EQ(help.out.rfind("Usage: scribometrix [OPTION]... FILE...\n", 0), 0u);
    // Every option, and the ways to keep an empty list of files from starting the session.
    for (const char* option :
         {"--json", "--max-index N", "--recursive", "--include=GLOB", "--exclude=GLOB",
          "--exclude-dir=GLOB", "--files0-from=F", "--label=NAME", "--total", "--quiet", "--jobs=N",
          " -- ", "xargs -0r"}) {
      EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
  }
  const ProgramRun version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.out.rfind("scribometrix ", 0), 0u) << version.out;
  EXPECT_NE(version.out.find("\nCopyright (c) "), std::string::npos) << version.out;
  EXPECT_NE(version.out.find("License"), std::string::npos) << version.out;
}

TEST_F(CommandLine, UnreadableFile) {
  // The unreadable file comes first, so the report of the second shows that the run went on after
  // the failure.
  const ProgramRun r = run_unprivileged({"secret.txt", "short.txt"});
  EXPECT_EQ(r.out, kShortReport);
  EXPECT_EQ(r.err, message("secret.txt", "Permission denied"));
  EXPECT_EQ(r.status, 1);
}

// As `| head` leaves: the program ends at once and quietly, as cat does, in both forms.
TEST_F(CommandLine, ReaderGoneEndsQuietlyBySigpipe) {
  for (const char* form : {"", "--json"}) {
    SCOPED_TRACE(form);
    // One report with its separating line is 122 bytes, so 3000 of them make about 366,000, well
    // over the 64 KiB that a Linux pipe holds by default. With less output the program could
    // finish writing before it noticed that the reader had gone.
    std::vector<std::string> args(3000, "essay.txt");  // far more than a pipe holds
    if (*form != '\0') args.insert(args.begin(), form);
    Streams streams;
    streams.read_limit = 100;
    const ProgramRun r = run(args, "", streams);
    // A death by signal is expressed as a shell does it, 128 plus the signal's number: 141 for
    // SIGPIPE, which is 13.
    EXPECT_EQ(r.status, 128 + SIGPIPE);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.size(), 100u);
  }
  Streams full;
  // Writes to this device fail with "no space left", which unlike a closed pipe must be reported
  // and must give status 1.
  full.stdout_path = "/dev/full";
  const ProgramRun r = run({"essay.txt"}, "", full);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "scribometrix: standard output: No space left on device\n");
}

// --- The same figures as the session ---------------------------------------------------------

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  // Returns a number from 0 to n - 1; n must not be 0. The state is a linear congruential sequence
  // that wraps modulo 2^64, so a seed gives the same texts on each run.
  std::uint32_t below(std::uint32_t n) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    // The low bits of such a sequence repeat after short periods, so only the top 31 bits are
    // used.
    return static_cast<std::uint32_t>(state_ >> 33) % n;
  }

 private:
  std::uint64_t state_;
};

// Words of 1 to 16 characters between blanks (now and then two, or a tab or a line end),
// terminators, commas, quotes and now and then any byte at all; `bytes` long.
std::string generated_text(std::uint64_t seed, std::size_t bytes) {
  Random r(seed);
  static constexpr std::string_view kTerminators = ".!?:;";
  std::string text;
  while (text.size() < bytes) {
    // The inner draw picks the range first: one word in four may reach 16 characters, the others
    // at most 8.
    const std::uint32_t length = 1 + r.below(r.below(4) == 0 ? 16 : 8);
    for (std::uint32_t i = 0; i < length; ++i) {
      text +=
          r.below(40) == 0 ? static_cast<char>(r.below(256)) : static_cast<char>('a' + r.below(26));
    }
    // A terminator, a comma with a quote, a line end and an extra blank each come up once in
    // twelve words; the other eight draws add nothing.
    switch (r.below(12)) {
      case 0:
        text += kTerminators[r.below(5)];
        break;
      case 1:
        text += ",\"";
        break;
      case 2:
        text += "\r\n";
        // This continues the while loop, not the switch, so a line end is not followed by the
        // blank added below.
        continue;
      case 3:
        text += ' ';
        break;
      default:
        break;
    }
    text += r.below(30) == 0 ? '\t' : ' ';
  }
  // The last word usually overshoots, so the text is cut to the exact size, perhaps in mid-word.
  text.resize(bytes);
  return text;
}

struct SessionReport {
  std::vector<std::string> lines;  // the report's six lines as the screen shows them
  std::string stop;                // or the fatal stop's message
};

// Recovers the report from the screen by keeping the rows that hold a colon, except the heading
// and the prompt, with their indent removed. When no screen shows an index, no lines are collected
// and the caller's count of six fails unless a stop was found.
SessionReport session_report(const ProgramRun& run) {
  SessionReport report;
  const std::vector<std::string> screen = run.screen_with("Reader index level:");
  for (const std::string& row : screen) {
    const std::size_t start = row.find_first_not_of(' ');
    if (start != std::string::npos && row.find(':') != std::string::npos &&
        row.find("** ANALYSIS **") == std::string::npos &&
        row.find("Proof read") == std::string::npos) {
      report.lines.push_back(row.substr(start));
    }
  }
  for (const char* stop :
       {"Division by zero in line 320", "Overflow in line 320", "Input past end of file"}) {
    if (!run.screen_with(stop).empty()) report.stop = stop;
  }
  return report;
}

// The session's screen is the reference here, not figures worked out in the test. Each text goes
// to both programs from the same file in the same directory.
TEST_F(CommandLine, SameFiguresAsTheSession) {
  struct Text {
    std::string name;
    std::string content;
  };
  std::vector<Text> texts;
  const std::size_t sizes[] = {1, 40, 300, 2000, 5000, 20000, 70000, 200000};
  for (std::uint64_t seed = 1; seed <= 24; ++seed) {
    // The 24 seeds use each of the eight sizes three times: seed 1 gives 40 bytes, seed 8 gives 1
    // and seed 15 gives 200000.
    std::string content = generated_text(seed, sizes[seed % 8]);
    if (seed % 5 == 0) content[content.size() / 2] = '\x1a';  // its text ends halfway
    texts.push_back({"T" + std::to_string(seed) + ".TXT", content});
  }
  texts.push_back({"NOEND.TXT", "no sentence ends here "});
  texts.push_back({"NOBLANK.TXT", "Extraordinarily!"});
  texts.push_back({"EMPTY.TXT", ""});
  // The literal is split because a hex escape takes all the hex digits that follow, and the "Af"
  // of "After" would be read as part of it.
  texts.push_back({"ZFIRST.TXT",
                   "\x1a"
                   "After. It. "});
  // One unbroken run of 100000 letters, then a row of blanks before a terminator that has no word
  // of its own.
  texts.push_back({"BIG.TXT", std::string(100000, 'a') + " x. " + std::string(9, ' ') + "."});

  std::size_t scored = 0;
  for (const Text& t : texts) {
    SCOPED_TRACE(t.name);
    dir_.write(t.name, t.content);
    const SessionReport session =
        session_report(run_headless(" " + t.name + "\r\r\rsn", dir_.path()));
    const ProgramRun cli = run({t.name});
    if (session.stop.empty()) {
      // An assertion that ends the test, because the text joined from these lines means nothing
      // unless all six were found.
      ASSERT_EQ(session.lines.size(), 6u);
      std::string expected;
      for (const std::string& line : session.lines) expected += line + "\n";
      EXPECT_EQ(cli.out, expected);
      ++scored;
      EXPECT_EQ(cli.status, 0);
      EXPECT_EQ(cli.err, "");
    } else {
      EXPECT_EQ(cli.out, "");
      EXPECT_EQ(cli.status, 1);
      // Only the part before byte 26 counts as text. Without that byte find returns npos, and
      // substr then takes the whole content.
      const std::string text = t.content.substr(0, t.content.find('\x1a'));
      // The session's input error means there was no text. Its two arithmetic stops do not tell
      // the causes apart, so the text decides: "no sentence ends here " has no terminator, while
      // "Extraordinarily!" has one and so must lack a blank.
      const std::string reason = session.stop.rfind("Input", 0) == 0                ? kNoText
                                 : text.find_first_of(".!?:;") == std::string::npos ? kNoSentence
                                                                                    : kNoBlank;
      EXPECT_EQ(cli.err, message(t.name, reason)) << session.stop;
    }
  }
  // The generated texts are mostly scored: the comparison is of figures, not of failures.
  EXPECT_GE(scored, 18u);
}

}  // namespace
}  // namespace scribo::e2e
