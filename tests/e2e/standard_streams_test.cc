// The whole program headless with standard streams that are closed, non-blocking, full or read
// only in part: nothing is lost, nothing goes where it does not belong, and a standard output
// that can no longer be written stops the run at once: quietly when its reader has gone, else
// with its reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "tests/harness/child_process.h"
#include "tests/harness/run_program.h"

namespace scribo::e2e {
namespace {

// About 740 KB of snapshots, far more than a pipe holds: a form feed clears the screen after
// each sentence pair.
std::string many_pages() {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "The cat sat. The dog ran far away.\f";
  return text;
}

// Title, file, empty prefix, insert-disk Enter, the printer, its prompt, no other file.
const std::string kPrintKeys = " pages.txt\r\r\rp\rn";

struct StreamCase {
  const char* name;
  Streams streams = {};
  std::string keys = kPrintKeys;
  int status = 0;
  bool whole_output = true;       // standard output as with plain pipes
  bool whole_printout = true;     // the printer file as with plain pipes, else none at all
  std::string output_holds = {};  // when not the whole output: text it holds
  std::string err = {};           // standard error
};

const StreamCase kStreamCases[] = {
    {.name = "plain pipes: a normal end"},
    {.name = "closed standard output: snapshots go nowhere, never to the printer",
     .streams = {.close_stdout = true},
     .whole_output = false},
    {.name = "closed standard error", .streams = {.close_stderr = true}},
    {.name = "closed standard input: the end of the keys, a fatal stop",
     .streams = {.close_stdin = true},
     .whole_output = false,
     .whole_printout = false,
     .output_holds = "Input past end of file"},
    {.name = "break while an answer is typed",
     .keys = " pag\x03",
     .whole_output = false,
     .whole_printout = false,
     .output_holds = "*Break*"},
    {.name = "non-blocking standard input, keys late",
     .streams = {.nonblocking_stdin = true, .keys_after_ms = 300}},
    {.name = "non-blocking standard output, reader late",
     .streams = {.nonblocking_stdout = true, .read_after_ms = 500}},
    {.name = "full standard output",
     .streams = {.stdout_path = "/dev/full"},
     .status = 1,
     .whole_output = false,
     .whole_printout = false,
     .err = "scribometrix: standard output: No space left on device\n"},
    {.name = "full standard output, standard error closed",
     .streams = {.stdout_path = "/dev/full", .close_stderr = true},
     .status = 1,
     .whole_output = false,
     .whole_printout = false},
    {.name = "reader gone after 10 bytes: ends at once and quietly by SIGPIPE, nothing printed",
     .streams = {.read_limit = 10},
     .status = 128 + SIGPIPE,
     .whole_output = false,
     .whole_printout = false},
};

TEST(StandardStreams, NothingLostNothingMisdirectedFailuresStopTheRun) {
  TempDir dir;
  dir.write("pages.txt", many_pages());
  const Environment printer{{"SCRIBOMETRIX_LPT1", dir.path() + "/lpt1.txt"}};
  const ProgramRun reference = run_headless(kPrintKeys, dir.path(), printer);
  ASSERT_EQ(reference.status, 0);
  ASSERT_GT(reference.out.size(), 500000u);
  ASSERT_FALSE(reference.screen_with("Please wait......Printing").empty());
  const std::string printout = dir.read("lpt1.txt");
  ASSERT_NE(printout.find("Total words: 140000"), std::string::npos);

  for (const StreamCase& c : kStreamCases) {
    SCOPED_TRACE(c.name);
    std::remove((dir.path() + "/lpt1.txt").c_str());
    const ProgramRun run = run_headless(c.keys, c.streams, dir.path(), printer);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    if (c.whole_output) {
      EXPECT_EQ(run.out.size(), reference.out.size());
      EXPECT_TRUE(run.out == reference.out);
    } else if (!c.output_holds.empty()) {
      EXPECT_NE(run.out.find(c.output_holds), std::string::npos) << run.out.substr(0, 4000);
    } else if (c.streams.close_stdout || !c.streams.stdout_path.empty()) {
      EXPECT_EQ(run.out, "");
    } else {
      EXPECT_EQ(run.out.size(), c.streams.read_limit);
    }
    if (c.whole_printout) {
      EXPECT_TRUE(dir.read("lpt1.txt") == printout) << dir.read("lpt1.txt").substr(0, 4000);
    } else {
      EXPECT_EQ(dir.read("lpt1.txt"), "");
    }
  }
}

// The snapshots of a file's form feeds are written in batches: a reader still has every one of
// them while the program waits for more of the file.
TEST(StandardStreams, EverySnapshotOfTheFileIsOutWhileTheProgramWaitsForMore) {
  TempDir dir;
  const std::string fifo = dir.path() + "/pipe.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Held open for reading too, so that neither end waits for the other to open it.
  const int writer = ::open(fifo.c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  HeadlessProgram program(" pipe.txt\r\r\r", {.keep_stdin_open = true}, dir.path());
  const std::string page = "The cat sat. The dog ran far away.\f";
  std::string pages;
  for (int i = 0; i < 100; ++i) pages += page;
  ASSERT_EQ(::write(writer, pages.data(), pages.size()), static_cast<ssize_t>(pages.size()));

  const auto snapshots = [&] {
    int n = 0;
    for (std::size_t at = 0; (at = program.out().find("far away.\n\f\n", at)) != std::string::npos;
         ++at) {
      ++n;
    }
    return n;
  };
  for (const long long deadline = now_ms() + 10000;
       snapshots() < 100 && program.running() && now_ms() < deadline;) {
    program.pump(50);
  }
  EXPECT_EQ(snapshots(), 100) << program.out().substr(0, 2000);
  EXPECT_TRUE(program.running());
  ::close(writer);
  program.pump(100);
  EXPECT_EQ(snapshots(), 100);
}

}  // namespace
}  // namespace scribo::e2e
