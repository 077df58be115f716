// The benchmark driver: generates the texts, runs the program headless next to plain read loops
// over the same file, with files on its command line next to `wc -w` and its own headless run,
// and in an emulated terminal next to the same program with its echo unpaced, and prints one
// table of medians, ratios and targets. Every target of a speed is a ratio to a reference
// measured in the same run, so that it holds on any machine.
//
//   scribo_bench BINARY DIR [--unpaced BINARY] [--runs N]
//                [--only headless,command,findings,terminal,idle,typing]
//   scribo_bench --read-loop BYTES [--sum] FILE     (one reference loop; the driver runs it)
//   scribo_bench --terminal-scan BINARY DIR NAME    (one paced terminal scan; bench/page.mjs)

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/corpus.h"
#include "bench/figures.h"
#include "bench/measured_run.h"
#include "bench/read_loops.h"
#include "tests/harness/vt_harness.h"

namespace scribo::bench {
namespace {

using e2e::VtOptions;
using e2e::VtSession;

// --- Headless scan and memory -----------------------------------------------------------------

void check_report(const Options& o, const CorpusFile& f) {
  const std::string out_path = o.dir + "/.report.out";
  const ProcessRun run = run_process({o.binary}, o.dir, headless_keys(f.name), out_path.c_str());
  std::ifstream in(out_path);
  std::stringstream report;
  report << in.rdbuf();
  if (run.status != 0 || report.str().find("Reader index level") == std::string::npos) {
    throw std::runtime_error("no report for " + f.name + ": see " + out_path);
  }
}

// The references: the channel's own reads with nothing done with their bytes, and large reads
// whose bytes are summed, the least that any counter of the file must do.
const ReadLoop kBlockReads{512, false, "read 512 B"};
const ReadLoop kSummedReads{65536, true, "read+sum 64 KiB"};

// The targets, at 100 MB where the work on each byte outweighs starting the process: within
// twice the summed reads on prose, within three times the block reads on every shape.
constexpr double kProseOverSummed = 2, kAnyOverBlocks = 3;

void headless(const Options& o, const std::vector<CorpusFile>& files, Table& table) {
  std::vector<std::string> memory;
  for (const CorpusFile& f : files) {
    progress("headless: " + f.label);
    check_report(o, f);
    // Small files are quick: more runs keep their medians steady.
    const int runs = f.bytes >= kBig ? o.runs : f.bytes >= kBig / 10 ? o.runs * 2 : o.runs * 4;
    std::vector<double> prog, blocks, summed;
    long rss = 0;
    // The three take turns, so that a slower spell of the machine falls on all of them.
    for (int i = 0; i < runs; ++i) {
      const ProcessRun p = run_process({o.binary}, o.dir, headless_keys(f.name));
      if (p.status != 0) throw std::runtime_error("the program failed on " + f.name);
      prog.push_back(p.seconds);
      rss = std::max(rss, p.max_rss_kib);
      for (auto [loop, times] : {std::pair{&kBlockReads, &blocks}, {&kSummedReads, &summed}}) {
        const ProcessRun r = run_process(read_loop_command(o.self, *loop, f.name), o.dir, "");
        if (r.status != 0) throw std::runtime_error("the read loop failed on " + f.name);
        times->push_back(r.seconds);
      }
    }
    const double mb = static_cast<double>(f.bytes) / 1e6;
    const double p = median(prog), b = median(blocks), s = median(summed);
    const bool big = f.bytes >= kBig;
    const bool prose = f.shape != Shape::kRandom && f.shape != Shape::kOneChar;
    table.add("headless scan", f.label, text("%.1f ms, %.0f MB/s", p * 1e3, mb / p),
              text("%s %.1f ms", kBlockReads.label.c_str(), b * 1e3), text("%.2f", p / b),
              big ? text("<= %.0f", kAnyOverBlocks) : "", big ? p / b <= kAnyOverBlocks : -1);
    table.add("", "", "", text("%s %.1f ms", kSummedReads.label.c_str(), s * 1e3),
              text("%.2f", p / s), big && prose ? text("<= %.0f", kProseOverSummed) : "",
              big && prose ? p / s <= kProseOverSummed : -1);
    memory.push_back(f.label);
    memory.push_back(text("%ld KiB", rss));
  }
  table.rule();
  for (std::size_t i = 0; i < memory.size(); i += 2) {
    table.add(i == 0 ? "peak memory" : "", memory[i], memory[i + 1], "", "", "< 8192 KiB",
              std::stol(memory[i + 1]) < 8192);
  }
}

// --- Terminal -----------------------------------------------------------------------------------

constexpr int kTimeoutMs = 120000;

void expect(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("terminal run: " + what + " did not appear");
}

// `program` with `args` in an 80x25 pseudo-terminal (TERM=xterm-256color, no COLORTERM) in the
// texts' directory, keeping no scrollback; the terminal closes when the program and its
// children have all ended.
VtOptions in_terminal(const Options& o, const std::string& program,
                      std::vector<std::string> args = {}) {
  VtOptions options;
  options.program = program;
  options.args = std::move(args);
  options.cwd = o.dir;
  options.keep_slave = false;
  options.keep_scrollback = false;
  return options;
}

// Answers the prompts of the program just started up to the insert-disk box.
void to_insert_disk(VtSession& t, const std::string& name) {
  expect(t.wait_for_text("Press SpaceBar", kTimeoutMs), "the title");
  t.send_bytes(" ");
  expect(t.wait_for_text("File name:", kTimeoutMs), "the file-name prompt");
  t.send_bytes(name + "\r");
  expect(t.wait_for_text("Drive\\path:", kTimeoutMs), "the prefix prompt");
  t.send_bytes("\r");
  expect(t.wait_for_text("Insert data disk", kTimeoutMs), "the insert-disk box");
}

struct TerminalScan {
  double seconds;
  std::uint64_t bytes;
  int echo_screens;  // different screens of the echo seen on the emulator
};

// From the Enter that starts the scan to the output-choice prompt on the emulated screen, the
// bytes the program wrote to the terminal meanwhile, and how many different screens of the echo
// the emulator showed on the way (its top and bottom rows compared after each read).
TerminalScan terminal_scan(const std::string& binary, const Options& o, const std::string& name) {
  VtSession t(in_terminal(o, binary));
  to_insert_disk(t, name);
  const std::uint64_t before = t.bytes_received();
  const double start = now_seconds();
  t.send_bytes("\r");
  auto choice_shown = [&] { return t.screen_text().find("Send output to") != std::string::npos; };
  int screens = 0;
  std::string shown;
  while (!choice_shown()) {
    if (now_seconds() - start > kTimeoutMs / 1000.0) expect(false, "the output-choice prompt");
    if (t.pump(1000) < 0) expect(choice_shown(), "the output-choice prompt");
    std::string now = t.row_text(1) + "\n" + t.row_text(24);
    if (now != shown && now != "\n" && !choice_shown()) ++screens;
    shown = std::move(now);
  }
  const TerminalScan scan{now_seconds() - start, t.bytes_received() - before, screens};
  t.send_bytes("s");
  expect(t.wait_for_text("another file", kTimeoutMs), "the another-file prompt");
  t.send_bytes("n");
  t.wait_closed(kTimeoutMs);
  if (t.wait_exit(kTimeoutMs) != 0) throw std::runtime_error("terminal run: the program failed");
  return scan;
}

// The paced echo against the same program with its echo unpaced, at 10 and 100 MB: the pacing
// costs about its one second and no more, and the echo is seen.
void terminal(const Options& o, const std::vector<CorpusFile>& files, Table& table) {
  std::vector<std::vector<std::string>> shares, screens;
  for (const CorpusFile& f : files) {
    if ((f.bytes != kBig / 10 && f.bytes != kBig) || f.shape == Shape::kRandom) continue;
    progress("terminal: " + f.label);
    std::vector<double> paced, unpaced, bytes, seen, seen_unpaced;
    const int runs = std::max(3, o.runs / 2 + 1);
    // The two take turns, so that a slower spell of the machine falls on both.
    for (int i = 0; i < runs; ++i) {
      const TerminalScan s = terminal_scan(o.binary, o, f.name);
      paced.push_back(s.seconds);
      bytes.push_back(static_cast<double>(s.bytes));
      seen.push_back(s.echo_screens);
      const TerminalScan u = terminal_scan(o.unpaced, o, f.name);
      unpaced.push_back(u.seconds);
      seen_unpaced.push_back(u.echo_screens);
    }
    const double p = median(paced), u = median(unpaced), b = median(bytes);
    const double share = 100.0 * b / static_cast<double>(f.bytes);
    table.add(shares.empty() ? "terminal scan" : "", f.label, text("%.1f ms", p * 1e3),
              text("unpaced %.1f ms", u * 1e3), text("%+.0f ms", (p - u) * 1e3), "<= +1100 ms",
              p - u <= 1.1);
    shares.push_back({f.label, text("%.0f bytes", b), text("%.3f %% of the file", share),
                      share <= 2 ? "1" : "0"});
    screens.push_back({f.label, text("%.0f screens", median(seen)),
                       text("unpaced %.0f", median(seen_unpaced)), median(seen) >= 10 ? "1" : "0"});
  }
  for (std::size_t i = 0; i < shares.size(); ++i) {
    table.add(i == 0 ? "terminal output" : "", shares[i][0], shares[i][1], "", shares[i][2],
              "<= 2 %", shares[i][3] == "1");
  }
  for (std::size_t i = 0; i < screens.size(); ++i) {
    table.add(i == 0 ? "echo seen" : "", screens[i][0], screens[i][1], screens[i][2], "",
              ">= 10 screens", screens[i][3] == "1");
  }
}

// --- Idle and typing ----------------------------------------------------------------------------

// CPU seconds the process has used: the scheduler's nanosecond count where there is one, the
// tick counts of /proc/PID/stat otherwise.
double cpu_seconds(pid_t pid) {
  std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  if (sched >> ns) return ns * 1e-9;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(all.substr(all.rfind(')') + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stod(field);
    if (i == 15) stime = std::stod(field);
  }
  return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The CPU used over `seconds` while the terminal is kept drained: its share of one CPU, and the
// seconds.
std::pair<double, double> idle_use(VtSession& t, int seconds) {
  t.wait_closed(300);  // the last frame settles
  const double cpu0 = cpu_seconds(t.pid());
  const double start = now_seconds();
  t.wait_closed(seconds * 1000);
  const double used = cpu_seconds(t.pid()) - cpu0;
  return {100.0 * used / (now_seconds() - start), used};
}

void idle(const Options& o, Table& table) {
  progress("idle");
  VtSession t(in_terminal(o, o.binary));
  expect(t.wait_for_text("Press SpaceBar", kTimeoutMs), "the title");
  const auto title = idle_use(t, 5);
  t.send_bytes(" ");
  expect(t.wait_for_text("File name:", kTimeoutMs), "the file-name prompt");
  const auto prompt = idle_use(t, 5);
  t.signal(SIGTERM);
  t.wait_closed(5000);
  table.add("idle, 5 s", "at the title", text("%.3f %% of a CPU", title.first),
            text("%.3f ms CPU", title.second * 1e3), "", "< 1 %", title.first < 1);
  table.add("", "at the file-name prompt", text("%.3f %% of a CPU", prompt.first),
            text("%.3f ms CPU", prompt.second * 1e3), "", "< 1 %", prompt.first < 1);
}

// Keys typed at the file-name prompt one at a time, each timed from its write into the pty to
// its glyph on the emulated screen; every round is erased again with Backspace.
void typing(const Options& o, Table& table) {
  progress("typing");
  VtSession t(in_terminal(o, o.binary));
  expect(t.wait_for_text("Press SpaceBar", kTimeoutMs), "the title");
  t.send_bytes(" ");
  expect(t.wait_for_text("File name:", kTimeoutMs), "the file-name prompt");
  // The answer starts at the cursor; the row is the prompt's up to there, then the typed text.
  const int row = t.cursor_row();
  const std::string prompt = t.row_text(row);
  const int start = t.cursor_column();
  auto row_with = [&](const std::string& answer) {
    if (answer.empty()) return prompt;
    std::string want = prompt;
    want.resize(static_cast<std::size_t>(start - 1), ' ');  // the prompt is plain ASCII
    return want + answer;
  };
  auto wait_for_row = [&](const std::string& want) {
    while (t.row_text(row) != want) {
      if (t.pump(5000) <= 0 && t.row_text(row) != want) {
        throw std::runtime_error("typing: the screen did not follow the keys");
      }
    }
  };
  std::vector<double> latencies;
  std::string typed;
  constexpr int kRounds = 10, kKeys = 30;
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < kKeys; ++i) {
      typed += static_cast<char>('a' + (round * kKeys + i) % 26);
      const double begin = now_seconds();
      t.send_bytes(typed.substr(typed.size() - 1));
      wait_for_row(row_with(typed));
      latencies.push_back(now_seconds() - begin);
    }
    for (int i = 0; i < kKeys; ++i) {
      typed.pop_back();
      t.send_bytes("\x7f");
      wait_for_row(row_with(typed));
    }
  }
  t.signal(SIGTERM);
  t.wait_closed(5000);
  const double med = median(latencies) * 1e3;
  table.add("typing", text("file-name prompt, %zu keys", latencies.size()),
            text("median %.3f ms", med), text("99th pct %.3f ms", percentile(latencies, 99) * 1e3),
            "", "median < 2 ms", med < 2);
}

// `--terminal-scan BINARY DIR NAME`: one paced terminal scan, its seconds, for the page's
// benchmark (bench/page.mjs); -1 for any other arguments.
int run_terminal_scan(int argc, char** argv) {
  if (argc != 5 || std::string(argv[1]) != "--terminal-scan") return -1;
  Options o;
  o.dir = absolute(argv[3]);
  std::printf("%.6f\n", terminal_scan(absolute(argv[2]), o, argv[4]).seconds);
  return 0;
}

int main_bench(int argc, char** argv) {
  Options o;
  std::vector<std::string> plain;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) {
      o.runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--unpaced" && i + 1 < argc) {
      o.unpaced = argv[++i];
    } else if (a == "--only" && i + 1 < argc) {
      o.only = argv[++i];
    } else {
      plain.push_back(a);
    }
  }
  if (plain.size() != 2) {
    std::fprintf(stderr,
                 "usage: scribo_bench BINARY DIR [--unpaced BINARY] [--runs N] "
                 "[--only headless,command,findings,terminal,idle,typing]\n");
    return 2;
  }
  o.self = absolute("/proc/self/exe");
  o.binary = absolute(plain[0]);
  o.dir = absolute(plain[1]);
  if (o.wants("terminal")) {
    if (o.unpaced.empty()) throw std::runtime_error("the terminal section needs --unpaced");
    o.unpaced = absolute(o.unpaced);
  }
  ::signal(SIGPIPE, SIG_IGN);

  const std::vector<CorpusFile> files = corpus_files();
  progress("texts in " + o.dir);
  for (const CorpusFile& f : files) ensure_file(o.dir, f);

  Table table;
  if (o.wants("headless")) headless(o, files, table);
  if (o.wants("command")) {
    table.rule();
    command_line(o, files, table);
  }
  if (o.wants("findings")) {
    table.rule();
    findings(o, files, table);
  }
  if (o.wants("terminal")) {
    table.rule();
    terminal(o, files, table);
  }
  if (o.wants("idle")) {
    table.rule();
    idle(o, table);
  }
  if (o.wants("typing")) {
    table.rule();
    typing(o, table);
  }
  std::printf("\nSCRIBOMETRIX benchmarks: %s\n", o.binary.c_str());
  std::printf("Medians of %d runs (more for the smaller files); MB = 10^6 bytes; ratios are the\n",
              o.runs);
  std::printf("program's time over the other's, each a whole process from fork to exit.\n\n");
  table.print();
  std::printf("\n%s\n", table.all_met() ? "Every target met." : "Some targets MISSED.");
  return 0;
}

}  // namespace
}  // namespace scribo::bench

int main(int argc, char** argv) {
  if (const int status = scribo::bench::run_read_loop(argc, argv); status >= 0) return status;
  if (const int status = scribo::bench::run_starter(argc, argv); status >= 0) return status;
  try {
    if (const int status = scribo::bench::run_terminal_scan(argc, argv); status >= 0) return status;
    return scribo::bench::main_bench(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "scribo_bench: %s\n", e.what());
    return 1;
  }
}
