// The command line at the edges where scripts meet it: names that a terminal would act on,
// closed streams, directories walked as grep walks them, lists of names, the total of several
// files, the quiet mode, exact JSON counts, and a terminating signal that never cuts a line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/harness/run_program.h"

namespace scribo::e2e {
namespace {

// Three blanks and two full stops: 3 words, 2 sentences. The expected figures in these tests fit
// an index of 0.4 * (words / sentences + 100 * long words / words), here 0.4 * 1.5 = .6, while the
// average shows 1.5 cut to 1.
const std::string kText = "It is. Done. ";
// Belongs to kText figure by figure: change one and the other must follow, as must the JSON
// literals below.
const std::string kReportTail =
    "Total words: 3\nTotal sentences: 2\nAverage Words/Sentence: 1\nLong words: 0\n"
    "Reader index level: .6\n";
const char kNoText[] = "it holds no text, so it has no reader index";

// The title goes in as it should be printed, so a test passes the quoted form itself. Where
// several reports are expected, the caller adds the "\n" that makes a blank line between them.
std::string report(const std::string& title) {
  return "File title: " + title + "\n" + kReportTail;
}

// The prefix stands once, before the first line, even when the text holds a newline, as in the
// "extra operand" case.
std::string message(const std::string& text) {
  return "scribometrix: " + text + "\n";
}

// An aggregate filled by position. The last two fields have defaults, so most cases stop at the
// status, but a case that gives input must spell out the locale before it.
struct Case {
  const char* name;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
  const char* locale = "C.UTF-8";
  std::string input = "";
};

class CommandLineFiles : public ::testing::Test {
 protected:
  // Lets other users enter the directory. Without it, user 65534 of run_unprivileged could not be
  // sure to reach the copied program or the tree.
  void SetUp() override { ::chmod(dir_.path().c_str(), 0755); }

  // Streams comes by value, so a caller can set up a closed stream once and use it for several
  // runs. Whatever command it holds is replaced here.
  ProgramRun run(const std::vector<std::string>& args, const std::string& input = "",
                 Streams streams = {}, const char* locale = "C.UTF-8") {
    streams.command = program_command();
    streams.command.insert(streams.command.end(), args.begin(), args.end());
    // Tests name files relative to the temporary directory, so the expected output never holds its
    // changing path.
    return run_headless(input, streams, dir_.path(), {{"LC_ALL", locale}});
  }

  // As root every directory is readable: the walk is run by an unprivileged user.
  ProgramRun run_unprivileged(const std::vector<std::string>& args) {
    // An ordinary user is already held to the permission bits, so the plain run will do.
    if (::geteuid() != 0) return run(args);
    // The program is copied beside the test files because the directory it was built in may be
    // closed to user 65534.
    const std::string copy = dir_.path() + "/scribometrix";
    std::filesystem::copy_file(program_command().back(), copy,
                               std::filesystem::copy_options::overwrite_existing);
    ::chmod(copy.c_str(), 0755);
    Streams streams;
    // setpriv wants to be told what becomes of the supplementary groups when the group changes.
    // Clearing them also keeps a group of root's from opening the locked directory.
    streams.command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                       copy};
    streams.command.insert(streams.command.end(), args.begin(), args.end());
    return run_headless("", streams, dir_.path(), {{"LC_ALL", "C.UTF-8"}});
  }

  std::string path(const std::string& relative) const { return dir_.path() + "/" + relative; }

  // Runs the cases in order in the one directory of the test. The checks are EXPECT, so a failing
  // case is reported under its name and the later ones still run.
  void expect_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const ProgramRun r = run(c.args, c.input, {}, c.locale);
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(r.status, c.status);
    }
  }

  // googletest builds a new fixture for each test, so files are shared between the cases of a test
  // but not between tests.
  TempDir dir_;
};

TEST_F(CommandLineFiles, NamesAreQuotedNeverRaw) {
  // A \x escape in C++ takes in as many hex digits as follow it. Here ']' and '.' end the escapes;
  // a letter from a to f in their place would become part of the byte.
  dir_.write("a\x1b]2;title\x07.txt", kText);
  dir_.write("b\nReader index level: 0", kText);
  dir_.write("caf\xc3\xa9.txt", kText);
  // The expected quoting is the shell's: plain runs in '...', control bytes in $'...', set side by
  // side. So a, ESC, ]2;title, BEL, .txt becomes 'a'$'\033'']2;title'$'\a''.txt', which a shell
  // reads back as the same name. The backslashes are doubled for C++.
  const std::vector<Case> cases = {
      {"an escape sequence in a name",
       {"a\x1b]2;title\x07.txt", "gone\x1b[2J"},
       report("'a'$'\\033'']2;title'$'\\a''.txt'"),
       message("'gone'$'\\033''[2J': No such file or directory"),
       1},
      {"a newline cannot forge a line",
       {"b\nReader index level: 0"},
       report("'b'$'\\n''Reader index level: 0'"),
       "",
       0},
      {"valid in a UTF-8 locale: as it is", {"caf\xc3\xa9.txt"}, report("caf\xc3\xa9.txt"), "", 0},
      {"not valid in the C locale: quoted",
       {"caf\xc3\xa9.txt"},
       report("'caf'$'\\303\\251''.txt'"),
       "",
       0,
       "C"},
      {"a label is a name too",
       {"--label=staged\x1b.txt", "-", "--max-index=0.5"},
       report("'staged'$'\\033''.txt'"),
       message("'staged'$'\\033''.txt': reader index .6 above 0.5"),
       1,
       "C.UTF-8",
       kText},
      {"JSON strings escape the control characters",
       {"--json", "a\x1b]2;title\x07.txt"},
       R"({"path":"a\u001b]2;title\u0007.txt","words":3,"sentences":2,"long_words":0,)"
       R"("average_words_per_sentence":1,"reader_index":0.6,"words_text":"3",)"
       R"("sentences_text":"2","long_words_text":"0","average_words_per_sentence_text":"1",)"
       R"("reader_index_text":".6"})"
       "\n",
       "",
       0},
      {"an option that is not one, quoted",
       {"--a\x1b[2J"},
       "",
       message("unrecognized option '--a'$'\\033''[2J'") +
           "Usage: scribometrix [OPTION]... FILE...\n"
           "Try 'scribometrix --help' for more information.\n",
       2},
  };
  // The statuses differ by kind: 1 when a file fails or its index is above the limit, even though
  // reports were written, and 2 for a command line that cannot be used.
  expect_cases(cases);
}

// Every byte a name can hold, walked in the C locale: 254 reports, and not one byte that a
// terminal would act on, nor one outside ASCII, in anything written.
TEST_F(CommandLineFiles, NamesOfEveryByteValue) {
  // Starts at 1 because a NUL ends a name, and leaves out '/', which separates names: 255 - 1 =
  // 254 files. The leading n keeps a name from being a lone '.' or from starting with '-'.
  for (int b = 1; b < 256; ++b) {
    if (b == '/') continue;
    dir_.write("bytes/n" + std::string(1, static_cast<char>(b)), kText);
  }
  const ProgramRun r = run({"-r", "bytes"}, "", {}, "C");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  std::size_t reports = 0;
  // The step of one moves past the start of the last match; without it find would return the same
  // place for ever.
  for (std::size_t at = 0; (at = r.out.find("File title: ", at)) != std::string::npos; ++at) {
    ++reports;
  }
  EXPECT_EQ(reports, 254u);
  for (const char c : r.out) {
    // Plain char may be signed, which would turn bytes from 0x80 up into negative numbers. The
    // newline is let through because it ends the report lines; 0x7F is DEL, a control character.
    const auto b = static_cast<unsigned char>(c);
    ASSERT_TRUE(b == '\n' || (b >= 0x20 && b < 0x7F)) << "byte " << int(b);
  }
}

TEST_F(CommandLineFiles, ClosedStreamsAndEmptyNames) {
  dir_.write("a.txt", kText);
  Streams closed_out;
  closed_out.close_stdout = true;
  ProgramRun r = run({"a.txt"}, "", closed_out);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, message("standard output: Bad file descriptor"));
  // Nothing to write, nothing fails.
  r = run({"-q", "a.txt"}, "", closed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");

  // With standard input closed, '-' is one failed file among others: it gets a message and status
  // 1, and a.txt is still reported.
  Streams closed_in;
  closed_in.close_stdin = true;
  r = run({"-", "a.txt"}, "", closed_in);
  EXPECT_EQ(r.out, report("a.txt"));
  EXPECT_EQ(r.err, message("-: Bad file descriptor"));
  EXPECT_EQ(r.status, 1);

  // The blank line goes between reports that are written, so the failed name in the middle leaves
  // no second one. In JSON a failed file still gets an object, with "error" in place of the
  // counts, besides the message on standard error.
  const std::vector<Case> cases = {
      {"an empty name, as wc says it; the rest goes on",
       {"a.txt", "", "a.txt"},
       report("a.txt") + "\n" + report("a.txt"),
       message("invalid zero-length file name"),
       1},
      {"an empty name in JSON",
       {"--json", ""},
       R"({"path":"","error":")" + std::string("invalid zero-length file name") + "\"}\n",
       message("invalid zero-length file name"),
       1},
      {"standard input named by its label",
       {"--label=docs/staged.txt", "-"},
       report("docs/staged.txt"),
       "",
       0,
       "C.UTF-8",
       kText},
      {"its label in a message",
       {"--label=staged.txt", "-"},
       "",
       message(std::string("staged.txt: ") + kNoText),
       1},
  };
  expect_cases(cases);
}

// The paths that `find` prints for the same tree and filters, sorted by their bytes.
std::string found(const std::string& dir, const std::string& expression) {
  // The directory is put in single quotes, so its path must hold none. The expression goes to the
  // shell as it is, and has to quote its own patterns and parentheses.
  const std::string command = "cd '" + dir + "' && find " + expression + " | LC_ALL=C sort";
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

// The files the program reported, one per line, as its reports name them.
std::string titles(const std::string& out) {
  // Relies on the title line ending in a newline and on names without one, so that the list can be
  // compared with the output of find.
  std::string list;
  const std::string title = "File title: ";
  for (std::size_t at = 0; (at = out.find(title, at)) != std::string::npos;) {
    const std::size_t end = out.find('\n', at);
    // The length takes in the newline: for "File title: a.txt" at 0, the title is 12 long and the
    // newline is at 17, so 17 + 1 - 0 - 12 = 6 characters, "a.txt" and its newline.
    list += out.substr(at + title.size(), end + 1 - at - title.size());
    at = end;
  }
  return list;
}

TEST_F(CommandLineFiles, RecursiveListsWhatFindLists) {
  // Several names test the order. '-' is 0x2D, '.' is 0x2E and '/' is 0x2F, so by whole paths it
  // is b-, b.txt, b/c.txt. Sorting the bare entries of a directory would put b, and what it holds,
  // before b-.
  for (const char* name : {"tree/b.txt", "tree/b/c.txt", "tree/b-", "tree/B", "tree/sp ace.txt",
                           "tree/.hidden.txt", "tree/a/deep/er/most.md", "tree/build/out.txt",
                           "tree/builder.txt", "tree/sub1/x.txt", "tree/sub2/y.md", "tree/z.bak"}) {
    dir_.write(name, kText);
  }
  ::symlink("b.txt", path("tree/link-to-file.txt").c_str());
  ::symlink("b", path("tree/link-to-dir").c_str());
  ::symlink("nowhere", path("tree/dangling.txt").c_str());
  ::symlink(".", path("tree/a/loop").c_str());
  ::mkfifo(path("tree/b/fifo.txt").c_str(), 0644);  // never opened, so nothing waits on it
  // Pairs the program's options with a find expression that selects the same files. The
  // expressions with -prune need their own -print, or find would print the pruned directories too.
  // In the last pair a file passes if it matches the include or does not match the exclude, so
  // tree/sub2/y.md is listed.
  const struct {
    std::vector<std::string> args;
    const char* find;
  } cases[] = {
      {{"-r", "tree"}, "tree -type f"},
      {{"--recursive", "tree/"}, "tree/ -type f"},
      {{"-r", "--include=*.txt", "tree"}, "tree -type f -name '*.txt'"},
      {{"-r", "--exclude=*.txt", "--exclude=*.bak", "tree"},
       "tree -type f ! -name '*.txt' ! -name '*.bak'"},
      {{"-r", "--exclude-dir=b", "--exclude-dir=build/", "tree"},
       "tree -type d \\( -name b -o -name build \\) -prune -o -type f -print"},
      {{"-r", "--include=*.txt", "--exclude-dir=sub*", "tree"},
       "tree -type d -name 'sub*' -prune -o -type f -name '*.txt' -print"},
      {{"-r", "--exclude=b*", "--include=b.txt", "tree/b", "tree/sub2"},
       "tree/b tree/sub2 -type f \\( -name b.txt -o ! -name 'b*' \\)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.find);
    const ProgramRun r = run(c.args);
    // The links and the FIFO must be passed over without a message, as -type f passes over them in
    // find.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(titles(r.out), found(dir_.path(), c.find));
  }
}

TEST_F(CommandLineFiles, TroublesInATreeGetAMessageTheRestGoesOn) {
  dir_.write("tree/a.txt", kText);
  dir_.write("tree/locked/b.txt", kText);
  // Sorts after tree/locked, so its report shows that the walk went on past the directory it could
  // not open.
  dir_.write("tree/z.txt", kText);
  ::chmod(path("tree/locked").c_str(), 0);
  ProgramRun r = run_unprivileged({"-r", "tree"});
  EXPECT_EQ(r.out, report("tree/a.txt") + "\n" + report("tree/z.txt"));
  EXPECT_EQ(r.err, message("tree/locked: Permission denied"));
  EXPECT_EQ(r.status, 1);
  ::chmod(path("tree/locked").c_str(), 0755);

  ::symlink("loop", path("loop").c_str());
  // Longer than Linux allows for a path, 4,096 bytes, and for a single name, 255.
  const std::string long_name(4100, 'n');
  // The link points to itself, so opening it gives ELOOP. It stands before and after -r, and is
  // expected to fail both times: options may come between operands, and a link named on the
  // command line is not skipped as one inside a tree is.
  const std::vector<Case> cases = {
      {"a loop of links",
       {"loop", "-r", "loop"},
       "",
       message("loop: Too many levels of symbolic links") +
           message("loop: Too many levels of symbolic links"),
       1},
      {"a name longer than a path can be",
       {long_name},
       "",
       message(long_name + ": File name too long"),
       1},
      {"a directory as the list of names",
       {"--files0-from=tree"},
       "",
       message("tree: cannot read the file names: Is a directory"),
       1},
  };
  expect_cases(cases);

  // A walk goes deeper than a path can be written: each directory is opened from the one above.
  std::string deep = "deep";
  ::mkdir(path(deep).c_str(), 0755);
  // The tree is built from descriptors because its full path, 4 + 25 * 201 = 5,029 bytes, is more
  // than a system call accepts.
  int at = ::open(path(deep).c_str(), O_RDONLY | O_DIRECTORY);
  const std::string part(200, 'd');
  for (int i = 0; i < 25; ++i) {
    ::mkdirat(at, part.c_str(), 0755);
    // The lower directory is opened before the upper one is closed, since the name is looked up
    // from it. One descriptor is held from one round to the next.
    const int below = ::openat(at, part.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(at);
    at = below;
    // Kept just for the expected title; no call is given the full path.
    deep += "/" + part;
  }
  const int file = ::openat(at, "end.txt", O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(::write(file, kText.data(), kText.size()), static_cast<ssize_t>(kText.size()));
  ::close(file);
  ::close(at);
  // 'a' sorts before 'd', so this report comes first.
  dir_.write("deep/a.txt", kText);
  for (const char* jobs : {"--jobs=1", "--jobs=4"}) {
    r = run({"-r", "deep", jobs});
    EXPECT_EQ(r.out, report("deep/a.txt") + "\n" + report(deep + "/end.txt")) << jobs;
    EXPECT_EQ(r.status, 0);
  }
  // Names the top directory by its literal, as the variable deep now holds the whole path. It is
  // removed here so that the fixture's cleanup does not meet a tree this deep.
  ASSERT_EQ(0, std::system(("rm -rf '" + path("deep") + "'").c_str()));
}

TEST_F(CommandLineFiles, FilesFromAList) {
  dir_.write("a.txt", kText);
  dir_.write("list", std::string("a.txt\0\0missing.txt\0a.txt", 25));
  dir_.write("stdin-list", std::string("a.txt\0-\0", 8));
  // Messages about a list count its entries from 1, so the empty second name is list:2. Strings
  // with NULs are given a length, since building from a bare literal stops at the first NUL:
  // a.txt, a NUL and '-' make 7 bytes. A bad entry gives status 1 and the rest goes on; a bad
  // option or extra operand gives 2.
  const std::vector<Case> cases = {
      {"names ended by NULs, the last one without",
       {"--files0-from=list"},
       report("a.txt") + "\n" + report("a.txt"),
       message("list:2: invalid zero-length file name") +
           message("missing.txt: No such file or directory"),
       1},
      {"the list on standard input; no standard input among its names",
       {"--files0-from=-"},
       report("a.txt"),
       message("when reading file names from standard input, no file name of '-' allowed"),
       1,
       "C.UTF-8",
       std::string("a.txt\0-", 7)},
      {"a list that is not there",
       {"--files0-from=nolist"},
       "",
       message("nolist: cannot read the file names: No such file or directory"),
       1},
      {"an empty list", {"--files0-from=-"}, "", "", 0},
      {"jobs that are not a positive number",
       {"--jobs=0", "a.txt"},
       "",
       message("invalid number of jobs '0'") + "Usage: scribometrix [OPTION]... FILE...\n" +
           "Try 'scribometrix --help' for more information.\n",
       2},
      {"file operands besides",
       {"--files0-from=list", "a.txt"},
       "",
       message("extra operand 'a.txt'\nfile operands cannot be combined with --files0-from") +
           "Usage: scribometrix [OPTION]... FILE...\n"
           "Try 'scribometrix --help' for more information.\n",
       2},
  };
  expect_cases(cases);
}

// Random words of assorted lengths, cut anywhere: a word often runs across two files.
std::string piece(unsigned seed, std::size_t bytes) {
  // The same seed gives the same text, so a failure can be repeated. Characters that stand more
  // than once in the alphabet come up more often: 3 of its 24 are blanks and 2 are full stops.
  std::string text;
  const std::string alphabet = "abcdefghijklmnop   ..,;\n";
  unsigned state = seed;
  while (text.size() < bytes) {
    // A linear congruential generator; unsigned arithmetic wraps round by definition. The low bits
    // of such a generator repeat after few steps, so the choice is made from the bits above the
    // sixteenth.
    state = state * 1103515245u + 12345u;
    text += alphabet[(state >> 16) % alphabet.size()];
  }
  return text;
}

TEST_F(CommandLineFiles, TotalIsTheFilesTakenAsOneText) {
  std::vector<std::string> args = {"--total"};
  std::string all;
  // Adding 10 gives the names t10 to t21. The sizes grow from 50 to 1,117 bytes, and the joined
  // text has nothing put between the pieces.
  for (unsigned i = 0; i < 12; ++i) {
    const std::string text = piece(i + 1, 50 + 97 * i);
    dir_.write("t" + std::to_string(i + 10), text);
    all += text;
    args.push_back("t" + std::to_string(i + 10));
  }
  dir_.write("empty", "");
  // Position 3 is after --total, t10 and t11, so the empty file lies between two that are scored,
  // and a word running from t11 into t12 must still be counted as one.
  args.insert(args.begin() + 3, "empty");  // not scored, not in the total
  dir_.write("all", all);
  const ProgramRun whole = run({"all"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  ProgramRun r = run(args);
  EXPECT_EQ(r.err, message(std::string("empty: ") + kNoText));
  // The report on the joined text with its title line replaced. The count is 12, not 13, as the
  // empty file is left out.
  const std::string expected = "Total of 12 files\n" + whole.out.substr(whole.out.find('\n') + 1);
  // Guards the subtractions below: on a shorter output the unsigned difference would wrap and
  // substr would throw.
  ASSERT_GE(r.out.size(), expected.size());
  EXPECT_EQ(r.out.substr(r.out.size() - expected.size()), expected);
  EXPECT_EQ(r.out.substr(r.out.size() - expected.size() - 1, 1), "\n");

  // A word long only across the join: the total is above the limit, neither file is.
  dir_.write("one", "It is. Extraordin");
  // Each file alone has 2 words and 1 sentence: 0.4 * 2 = .8. Together they have 4 words, 2
  // sentences and the long word "Extraordinary": 0.4 * (4 / 2 + 100 * 1 / 4) = 10.8.
  dir_.write("two", "ary long. ");
  const std::vector<Case> cases = {
      {"the total gated too",
       {"--total", "--max-index=5", "-q", "one", "two"},
       "",
       message("Total of 2 files: reader index 10.8 above 5"),
       1},
      {"the total in JSON",
       {"--total", "--json", "one", "two"},
       R"({"path":"one","words":2,"sentences":1,"long_words":0,)"
       R"("average_words_per_sentence":2,"reader_index":0.8,"words_text":"2",)"
       R"("sentences_text":"1","long_words_text":"0","average_words_per_sentence_text":"2",)"
       R"("reader_index_text":".8"})"
       "\n"
       R"({"path":"two","words":2,"sentences":1,"long_words":0,)"
       R"("average_words_per_sentence":2,"reader_index":0.8,"words_text":"2",)"
       R"("sentences_text":"1","long_words_text":"0","average_words_per_sentence_text":"2",)"
       R"("reader_index_text":".8"})"
       "\n"
       R"({"total":true,"files":2,"words":4,"sentences":2,"long_words":1,)"
       R"("average_words_per_sentence":2,"reader_index":10.8,"words_text":"4",)"
       R"("sentences_text":"2","long_words_text":"1","average_words_per_sentence_text":"2",)"
       R"("reader_index_text":"10.8"})"
       "\n",
       "",
       0},
      {"no file scored, no total",
       {"--total", "empty"},
       "",
       message(std::string("empty: ") + kNoText),
       1},
      {"quiet: only the messages of the files that fail",
       {"-q", "--max-index=1", "one", "empty", "two", "missing"},
       "",
       message(std::string("empty: ") + kNoText) + message("missing: No such file or directory"),
       1},
  };
  expect_cases(cases);
}

// 14,889,605 blanks: the report's number text has seven digits, JSON has them all.
TEST_F(CommandLineFiles, JsonCountsAreExact) {
  // The blanks count as words and the full stop makes one sentence, so the index is 0.4 *
  // 14,889,605 = 5,955,842 exactly. In seven digits the count lies halfway between 1.488960E+07
  // and 1.488961E+07, and the upper one is expected; the index has just seven and stays plain.
  dir_.write("blanks", std::string(14889605, ' ') + ".");
  const ProgramRun r = run({"--json", "blanks"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            R"({"path":"blanks","words":14889605,"sentences":1,"long_words":0,)"
            R"("average_words_per_sentence":14889605,"reader_index":5955842,)"
            R"("words_text":"1.488961E+07","sentences_text":"1","long_words_text":"0",)"
            R"("average_words_per_sentence_text":"1.488961E+07","reader_index_text":"5955842"})"
            "\n");
}

// Several jobs read the files at once; what is written, and in which order, is one job's.
TEST_F(CommandLineFiles, SameBytesWhateverTheJobs) {
  for (int i = 0; i < 600; ++i) {
    const std::string n = std::to_string(i);
    // Now and then a file that fails, a name that is quoted, a word across two files.
    const std::string text = i % 13 == 0 ? "" : i % 17 == 0 ? "no end " : piece(i + 1, 20 + i);
    dir_.write("tree/d" + std::to_string(i % 7) + "/f" + n + (i % 11 == 0 ? "\x1b" : "") + ".txt",
               text);
  }
  ::mkdir(path("tree/locked").c_str(), 0);
  // The second form mixes a tree, a missing file, standard input and a directory already walked as
  // part of the tree, so the order has to hold across operands as well as inside a walk.
  const std::vector<std::vector<std::string>> forms = {
      {"-r", "tree"},
      {"-r", "--json", "--total", "--max-index=8", "tree", "missing", "-", "tree/d3"},
      {"-r", "-q", "--total", "--exclude=*5.txt", "tree"},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.size());
    std::vector<std::string> args = form;
    // The last argument is a slot for the number of jobs: overwritten in the loop, then dropped
    // for the run with the default.
    args.push_back("--jobs=1");
    const ProgramRun one = run(args, kText);
    // Makes sure there are messages to compare; two empty error streams would agree whatever the
    // order.
    ASSERT_FALSE(one.err.empty());
    for (const char* jobs : {"--jobs=2", "--jobs=7", "--jobs=64"}) {
      args.back() = jobs;
      const ProgramRun r = run(args, kText);
      // Compared as a bool so that a failure does not print two very long outputs.
      EXPECT_TRUE(r.out == one.out) << jobs;
      EXPECT_EQ(r.err, one.err) << jobs;
      EXPECT_EQ(r.status, one.status) << jobs;
    }
    args.pop_back();
    const ProgramRun all = run(args, kText);  // as many as processors online
    EXPECT_TRUE(all.out == one.out);
    EXPECT_EQ(all.err, one.err);
    EXPECT_EQ(all.status, one.status);
  }
}

// A SIGTERM while a slow reader holds the output: what was written is whole lines, short ones
// and one far longer than a pipe takes at once alike.
TEST_F(CommandLineFiles, TerminatingSignalLeavesOnlyWholeLines) {
  dir_.write("a.txt", kText);
  // With the label of 9,000 bytes, a JSON line that names standard input is longer than the 4,096
  // bytes Linux writes to a pipe in one piece.
  for (const std::vector<std::string>& form :
       {std::vector<std::string>{}, {"--json"}, {"--json", "--label=" + std::string(9000, 'x')}}) {
    std::vector<std::string> args = program_command();
    args.insert(args.end(), form.begin(), form.end());
    // Some 3,400 reports of over 100 bytes are far more than the 64 KiB a Linux pipe holds by
    // default, so the program cannot finish before the signal. Standard input is empty, so the '-'
    // operands fail.
    for (int i = 0; i < 4000; ++i) args.push_back(i % 7 == 0 ? "-" : "a.txt");
    Streams streams;
    streams.command = args;
    streams.read_after_ms = 300;  // the pipe fills and the program waits in a write
    HeadlessProgram program("", streams, dir_.path());
    // Until the pipe is surely full: pump returns early as standard error is read.
    for (const long long until = now_ms() + 150; now_ms() < until;) program.pump(10);
    // Sent at about 150 ms, well before the reading starts at 300 ms.
    program.signal(SIGTERM);
    const int status = program.wait_exit();
    // A normal exit would mean that the program ended before the signal took effect, and the
    // checks below would show nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    // Must come first, as back() on an empty string is undefined.
    ASSERT_FALSE(program.out().empty());
    // The output is a beginning of what the full run would write, so a newline as its last byte is
    // enough to show that no line was cut.
    EXPECT_EQ(program.out().back(), '\n');
  }
}

}  // namespace
}  // namespace scribo::e2e
