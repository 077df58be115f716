// The benchmark driver: generates the texts, runs the program headless and in an emulated
// terminal next to `wc -w` and `cat`, and prints one table of medians and ratios.
//
//   scribo_bench BINARY DIR [--runs N] [--only headless,terminal,idle,typing]

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/corpus.h"
#include "bench/pty_terminal.h"

namespace scribo::bench {
namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const std::size_t i =
      static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(v.size()))) - 1;
  return v[std::min(i, v.size() - 1)];
}

// The keys of one whole headless run: leave the title, the file name, an empty prefix, Enter at
// the insert-disk box, the report to the screen, no other file.
std::string headless_keys(const std::string& name) {
  return " " + name + "\r\r\rsn";
}

struct ProcessRun {
  double seconds = 0;
  long max_rss_kib = 0;
  int status = -1;
};

// Runs `argv` in `cwd` with `input` as standard input and standard output and error to
// `out_path`; the wall time from the fork to the end, and the peak resident size.
ProcessRun run_process(const std::vector<std::string>& argv, const std::string& cwd,
                       const std::string& input, const char* out_path = "/dev/null") {
  int in[2];
  if (::pipe(in) != 0) throw std::runtime_error("pipe failed");
  if (input.size() > 4096) throw std::runtime_error("keys too long for the pipe");
  if (::write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    throw std::runtime_error("pipe write failed");
  }
  ::close(in[1]);
  const double start = now_seconds();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int out = ::open(out_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::dup2(in[0], 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::setenv("LC_ALL", "C", 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(in[0]);
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  ProcessRun run;
  run.seconds = now_seconds() - start;
  run.max_rss_kib = usage.ru_maxrss;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::string absolute(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) throw std::runtime_error("no such path: " + path);
  std::string out = real;
  std::free(real);
  return out;
}

struct Options {
  std::string binary;
  std::string dir;
  int runs = 5;
  std::string only = "headless,terminal,idle,typing";
  bool wants(const char* section) const { return only.find(section) != std::string::npos; }
};

// --- Headless scan and memory -----------------------------------------------------------------

void check_report(const Options& o, const CorpusFile& f) {
  const std::string out_path = o.dir + "/.report.out";
  const ProcessRun run = run_process({o.binary}, o.dir, headless_keys(f.name), out_path.c_str());
  std::ifstream in(out_path);
  std::stringstream text;
  text << in.rdbuf();
  if (run.status != 0 || text.str().find("Reader index level") == std::string::npos) {
    throw std::runtime_error("no report for " + f.name + ": see " + out_path);
  }
}

void headless(const Options& o, const std::vector<CorpusFile>& files) {
  std::printf("\nHeadless scan: the whole program, keys from a pipe, stdout to /dev/null\n");
  std::printf("(median wall time of each; ratios are the program's time over the other's)\n\n");
  std::printf("%-24s %9s %9s %9s %9s %9s %8s %8s %9s\n", "file", "prog ms", "prog MB/s", "wc -w ms",
              "cat ms", "wc MB/s", "/ wc -w", "/ cat", "peak KiB");
  long worst_rss = 0;
  double big_wc_ratio = 0, big_cat_ratio = 0;
  for (const CorpusFile& f : files) {
    check_report(o, f);
    // Small files are quick: more runs keep their medians steady.
    const int runs = f.bytes >= 100000000 ? o.runs : f.bytes >= 10000000 ? o.runs * 2 : o.runs * 4;
    std::vector<double> prog, wc, cat;
    long rss = 0;
    for (int i = 0; i < runs; ++i) {
      const ProcessRun p = run_process({o.binary}, o.dir, headless_keys(f.name));
      if (p.status != 0) throw std::runtime_error("the program failed on " + f.name);
      prog.push_back(p.seconds);
      rss = std::max(rss, p.max_rss_kib);
      wc.push_back(run_process({"wc", "-w", f.name}, o.dir, "").seconds);
      cat.push_back(run_process({"cat", f.name}, o.dir, "").seconds);
    }
    const double mb = static_cast<double>(f.bytes) / 1e6;
    const double p = median(prog), w = median(wc), c = median(cat);
    std::printf("%-24s %9.1f %9.0f %9.1f %9.1f %9.0f %8.3f %8.2f %9ld\n", f.label.c_str(), p * 1e3,
                mb / p, w * 1e3, c * 1e3, mb / w, p / w, p / c, rss);
    worst_rss = std::max(worst_rss, rss);
    if (f.bytes >= 100000000) {
      big_wc_ratio = std::max(big_wc_ratio, p / w);
      big_cat_ratio = std::max(big_cat_ratio, p / c);
    }
  }
  std::printf("\n  100 MB, worst shape: %.3f x the time of wc -w (target <= 0.3): %s\n",
              big_wc_ratio, big_wc_ratio <= 0.3 ? "met" : "MISSED");
  std::printf("  100 MB, worst shape: %.2f x the time of cat (target <= 10): %s\n", big_cat_ratio,
              big_cat_ratio <= 10 ? "met" : "MISSED");
  std::printf("  peak resident size, any file: %ld KiB (target < 8192): %s\n", worst_rss,
              worst_rss < 8192 ? "met" : "MISSED");
}

// --- Terminal -----------------------------------------------------------------------------------

constexpr double kTimeout = 120;

void expect(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("terminal run: " + what + " did not appear");
}

// Starts the program and answers the prompts up to the insert-disk box.
void to_insert_disk(PtyTerminal& t, const Options& o, const std::string& name) {
  t.start({o.binary}, o.dir);
  expect(t.wait_for("Press SpaceBar", kTimeout), "the title");
  t.send(" ");
  expect(t.wait_for("File name:", kTimeout), "the file-name prompt");
  t.send(name + "\r");
  expect(t.wait_for("Drive\\path:", kTimeout), "the prefix prompt");
  t.send("\r");
  expect(t.wait_for("Insert data disk", kTimeout), "the insert-disk box");
}

struct TerminalScan {
  double seconds;
  std::uint64_t bytes;
};

TerminalScan terminal_scan(const Options& o, const std::string& name) {
  PtyTerminal t;
  to_insert_disk(t, o, name);
  const std::uint64_t before = t.bytes_received();
  const double start = now_seconds();
  t.send("\r");
  expect(t.wait_for("Send output to", kTimeout), "the output-choice prompt");
  const TerminalScan scan{now_seconds() - start, t.bytes_received() - before};
  t.send("s");
  expect(t.wait_for("another file", kTimeout), "the another-file prompt");
  t.send("n");
  t.wait_closed(kTimeout);
  if (t.wait_exit() != 0) throw std::runtime_error("terminal run: the program failed");
  return scan;
}

double terminal_cat(const Options& o, const std::string& name) {
  PtyTerminal t;
  const double start = now_seconds();
  t.start({"cat", name}, o.dir);
  if (!t.wait_closed(kTimeout)) throw std::runtime_error("cat into the terminal timed out");
  const double seconds = now_seconds() - start;
  t.wait_exit();
  return seconds;
}

void terminal(const Options& o, const std::vector<CorpusFile>& files) {
  std::printf("\nTerminal: pty + libvterm 80x25, from the Enter that starts the scan to the\n");
  std::printf("output-choice prompt on the emulated screen, against cat of the file there\n\n");
  std::printf("%-24s %9s %9s %9s %12s %9s\n", "file", "prog ms", "cat ms", "speed-up", "bytes out",
              "% of file");
  double worst_speedup = 1e9, worst_share = 0;
  for (const CorpusFile& f : files) {
    if (f.bytes != 10000000) continue;
    std::vector<double> prog, cat, bytes;
    const int runs = std::max(3, o.runs / 2 + 1);
    for (int i = 0; i < runs; ++i) {
      const TerminalScan s = terminal_scan(o, f.name);
      prog.push_back(s.seconds);
      bytes.push_back(static_cast<double>(s.bytes));
      cat.push_back(terminal_cat(o, f.name));
    }
    const double p = median(prog), c = median(cat), b = median(bytes);
    const double share = 100.0 * b / static_cast<double>(f.bytes);
    std::printf("%-24s %9.1f %9.1f %9.1f %12.0f %9.3f\n", f.label.c_str(), p * 1e3, c * 1e3, c / p,
                b, share);
    worst_speedup = std::min(worst_speedup, c / p);
    worst_share = std::max(worst_share, share);
  }
  std::printf("\n  10 MB, worst shape: %.1f x faster than cat (target >= 10): %s\n", worst_speedup,
              worst_speedup >= 10 ? "met" : "MISSED");
  std::printf("  10 MB, worst shape: %.3f %% of the file written (target <= 2 %%): %s\n",
              worst_share, worst_share <= 2 ? "met" : "MISSED");
}

// --- Idle and typing ----------------------------------------------------------------------------

// CPU seconds the process has used: the scheduler's nanosecond count where there is one, the
// tick counts of /proc/PID/stat otherwise.
double cpu_seconds(pid_t pid) {
  std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  if (sched >> ns) return ns * 1e-9;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stod(field);
    if (i == 15) stime = std::stod(field);
  }
  return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Share of one CPU used over `seconds` while the terminal is kept drained.
double idle_share(PtyTerminal& t, double seconds) {
  t.wait_closed(0.3);  // let the last frame settle
  const double cpu0 = cpu_seconds(t.pid());
  const double start = now_seconds();
  t.wait_closed(seconds);
  const double cpu1 = cpu_seconds(t.pid());
  return 100.0 * (cpu1 - cpu0) / (now_seconds() - start);
}

void idle(const Options& o) {
  PtyTerminal t;
  t.start({o.binary}, o.dir);
  expect(t.wait_for("Press SpaceBar", kTimeout), "the title");
  const double title = idle_share(t, 5);
  t.send(" ");
  expect(t.wait_for("File name:", kTimeout), "the file-name prompt");
  const double prompt = idle_share(t, 5);
  std::printf("\nIdle in the terminal, 5 s each (target < 1 %% of one CPU)\n\n");
  std::printf("  at the title:            %.3f %% of one CPU: %s\n", title,
              title < 1 ? "met" : "MISSED");
  std::printf("  at the file-name prompt: %.3f %% of one CPU: %s\n", prompt,
              prompt < 1 ? "met" : "MISSED");
}

void typing(const Options& o) {
  PtyTerminal t;
  t.start({o.binary}, o.dir);
  expect(t.wait_for("Press SpaceBar", kTimeout), "the title");
  t.send(" ");
  expect(t.wait_for("File name:", kTimeout), "the file-name prompt");
  int row = 1;
  while (t.row_text(row).find("File name:") == std::string::npos) ++row;
  const std::string prompt = t.row_text(row);
  std::vector<double> latencies;
  constexpr int kRounds = 10, kKeys = 30;
  for (int round = 0; round < kRounds; ++round) {
    std::string typed;
    for (int i = 0; i < kKeys; ++i) {
      const char c = static_cast<char>('a' + (round * kKeys + i) % 26);
      typed += c;
      const double start = now_seconds();
      t.send(std::string(1, c));
      while (t.row_text(row) != prompt + typed) {
        if (t.pump(5000) <= 0 && t.row_text(row) != prompt + typed) {
          throw std::runtime_error("typing: the key did not appear");
        }
      }
      latencies.push_back(now_seconds() - start);
    }
    for (int i = 0; i < kKeys; ++i) {
      typed.pop_back();
      t.send("\x7f");
      const std::string want =
          typed.empty() ? prompt.substr(0, prompt.find_last_not_of(' ') + 1) : prompt + typed;
      while (t.row_text(row) != want) {
        if (t.pump(5000) <= 0 && t.row_text(row) != want) {
          throw std::runtime_error("typing: the backspace did not take effect");
        }
      }
    }
  }
  ::kill(t.pid(), SIGTERM);
  t.wait_closed(5);
  const double med = median(latencies) * 1e3;
  std::printf("\nTyping at the file-name prompt: key written into the pty to its glyph on the\n");
  std::printf("emulated screen, %zu keys\n\n", latencies.size());
  std::printf(
      "  median %.3f ms, 99th percentile %.3f ms, worst %.3f ms (target median < 2 ms): "
      "%s\n",
      med, percentile(latencies, 99) * 1e3,
      *std::max_element(latencies.begin(), latencies.end()) * 1e3, med < 2 ? "met" : "MISSED");
}

int main_bench(int argc, char** argv) {
  Options o;
  std::vector<std::string> plain;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) {
      o.runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--only" && i + 1 < argc) {
      o.only = argv[++i];
    } else {
      plain.push_back(a);
    }
  }
  if (plain.size() != 2) {
    std::fprintf(stderr,
                 "usage: scribo_bench BINARY DIR [--runs N] "
                 "[--only headless,terminal,idle,typing]\n");
    return 2;
  }
  o.binary = absolute(plain[0]);
  o.dir = absolute(plain[1]);
  ::signal(SIGPIPE, SIG_IGN);

  const std::vector<CorpusFile> files = corpus_files();
  for (const CorpusFile& f : files) ensure_file(o.dir, f);

  std::printf("SCRIBOMETRIX benchmarks: %s, texts in %s, %d runs (more for the smaller files)\n",
              o.binary.c_str(), o.dir.c_str(), o.runs);
  if (o.wants("headless")) headless(o, files);
  if (o.wants("terminal")) terminal(o, files);
  if (o.wants("idle")) idle(o);
  if (o.wants("typing")) typing(o);
  return 0;
}

}  // namespace
}  // namespace scribo::bench

int main(int argc, char** argv) {
  try {
    return scribo::bench::main_bench(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "scribo_bench: %s\n", e.what());
    return 1;
  }
}
