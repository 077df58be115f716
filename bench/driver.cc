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
#include "bench/read_loops.h"
#include "tests/harness/vt_harness.h"

namespace scribo::bench {
namespace {

using e2e::VtOptions;
using e2e::VtSession;

// Seconds on the monotonic clock.
double now_seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(v.size())));
  return v[std::min(rank == 0 ? 0 : rank - 1, v.size() - 1)];
}

std::string text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string text(const char* format, ...) {
  char out[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(out, sizeof out, format, args);
  va_end(args);
  return out;
}

void progress(const std::string& what) {
  std::fprintf(stderr, "  %s\n", what.c_str());
}

// The result table: one row per figure, with its target where it has one.
class Table {
 public:
  void add(std::string measure, std::string subject, std::string program, std::string against,
           std::string ratio, std::string target = "", int met = -1) {
    rows_.push_back({std::move(measure), std::move(subject), std::move(program), std::move(against),
                     std::move(ratio), std::move(target),
                     met < 0    ? ""
                     : met != 0 ? "met"
                                : "MISSED"});
  }
  void rule() {
    if (!rows_.empty() && !rows_.back().empty()) rows_.push_back({});
  }
  bool all_met() const {
    return std::none_of(rows_.begin(), rows_.end(), [](const std::vector<std::string>& r) {
      return !r.empty() && r[6] == "MISSED";
    });
  }
  void print() const {
    const std::vector<std::string> head = {"measure", "file / state", "program", "against",
                                           "ratio",   "target",       "result"};
    std::vector<std::size_t> width(head.size());
    for (std::size_t c = 0; c < head.size(); ++c) width[c] = head[c].size();
    for (const auto& r : rows_) {
      for (std::size_t c = 0; c < r.size(); ++c) width[c] = std::max(width[c], r[c].size());
    }
    auto line = [&](const std::vector<std::string>& r) {
      std::string out;
      for (std::size_t c = 0; c < head.size(); ++c) {
        std::string cell = c < r.size() ? r[c] : "";
        cell.resize(width[c], ' ');
        out += cell + (c + 1 < head.size() ? "  " : "");
      }
      out.erase(out.find_last_not_of(' ') + 1);
      std::printf("%s\n", out.c_str());
    };
    line(head);
    std::size_t total = head.size() * 2 - 2;
    for (std::size_t w : width) total += w;
    const std::string dashes(total, '-');
    std::printf("%s\n", dashes.c_str());
    for (const auto& r : rows_) {
      if (r.empty()) {
        std::printf("%s\n", dashes.c_str());
      } else {
        line(r);
      }
    }
  }

 private:
  std::vector<std::vector<std::string>> rows_;
};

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
// `out_path`, in the C locale; the wall time from the fork to the end, and the peak resident
// size.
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
  std::string self;  // this driver, which runs the read loops
  std::string binary;
  std::string unpaced;  // the same program with its echo unpaced
  std::string dir;
  int runs = 7;
  std::string only = "headless,command,findings,terminal,idle,typing";
  bool wants(const char* section) const { return only.find(section) != std::string::npos; }
};

constexpr std::uint64_t kBig = 100000000;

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

// --- The command line ---------------------------------------------------------------------------

constexpr int kSmallFiles = 10000;  // as the table names them
constexpr std::size_t kSmallBytes = 2048;

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

constexpr int kManyFiles = 100000;

// 100,000 files of 2 KB named in a NUL-separated list: the program's jobs on every processor
// against as many `wc -w` processes as xargs runs at once, with one job's output beside the
// default's (the same bytes) and the peak memory, which a window of results keeps flat.
void many_files(const Options& o, Table& table) {
  progress("command line: 100,000 files");
  {
    const std::vector<std::string> names =
        ensure_small_files(o.dir, kManyFiles, kSmallBytes, "MANY");
    std::ofstream list(o.dir + "/MANY.LIST", std::ios::binary);
    for (const std::string& name : names) list << "MANY/" << name << '\0';
  }
  // A child's peak memory counts what it held before its exec, a copy of this driver: the
  // names go back to the system first.
  ::malloc_trim(0);
  const std::vector<std::string> program = {o.binary, "--files0-from=MANY.LIST"};
  const std::vector<std::string> one_job = {o.binary, "--jobs=1", "--files0-from=MANY.LIST"};
  const std::vector<std::string> xargs = {"sh", "-c", "xargs -0 -P\"$(nproc)\" wc -w <MANY.LIST"};
  const std::string default_out = o.dir + "/.many.out", one_out = o.dir + "/.many-1.out";
  const ProcessRun check = run_process(program, o.dir, "", default_out.c_str());
  const ProcessRun check_one = run_process(one_job, o.dir, "", one_out.c_str());
  if (check.status != 0 || check_one.status != 0) {
    throw std::runtime_error("the command line failed on the 100,000 files");
  }
  const bool same = file_text(default_out) == file_text(one_out);
  std::vector<double> prog, against, single;
  long rss = 0;
  for (int i = 0; i < o.runs; ++i) {
    const ProcessRun p = run_process(program, o.dir, "");
    prog.push_back(p.seconds);
    rss = std::max(rss, p.max_rss_kib);
    against.push_back(run_process(xargs, o.dir, "").seconds);
    single.push_back(run_process(one_job, o.dir, "").seconds);
  }
  const double p = median(prog), x = median(against), s = median(single);
  table.add("", "100,000 files, --files0-from", text("%.1f ms", p * 1e3),
            text("xargs -P%ld wc -w %.1f ms", ::sysconf(_SC_NPROCESSORS_ONLN), x * 1e3),
            text("%.2f", p / x), "<= 0.6", p / x <= 0.6);
  table.add("", "the same, --jobs=1", text("%.1f ms", s * 1e3), text("default %.1f ms", p * 1e3),
            text("%.2f", s / p), same ? "same bytes" : "DIFFERENT bytes", same);
  // Flat in the number of files: 100,000 of them as 10,000, listed, or walked in a tree of 100
  // directories (links to the same files); a walk holds the names of one directory at a time.
  const std::string tree = o.dir + "/TREE";
  for (int i = 0; i < kManyFiles; ++i) {
    char folder[32], name[48], target[48];
    std::snprintf(folder, sizeof folder, "%s/D%02d", tree.c_str(), i / 1000);
    std::snprintf(name, sizeof name, "/F%05d.TXT", i);
    std::snprintf(target, sizeof target, "MANY/F%05d.TXT", i);
    if (i % 1000 == 0) {
      ::mkdir(tree.c_str(), 0755);
      ::mkdir(folder, 0755);
    }
    const std::string link = std::string(folder) + name;
    if (::access(link.c_str(), F_OK) != 0) ::link((o.dir + "/" + target).c_str(), link.c_str());
  }
  const ProcessRun walk_tree = run_process({o.binary, "-r", "TREE"}, o.dir, "");
  const ProcessRun walk_small =
      run_process({o.binary, "-r", "--exclude=.version", "SMALL"}, o.dir, "");
  if (walk_tree.status != 0) throw std::runtime_error("the command line failed on -r TREE");
  table.add("", "peak memory, 100,000 files", text("%ld KiB", rss), "", "", "< 8192 KiB",
            rss < 8192);
  table.add("", "the same, -r over 100 directories", text("%ld KiB", walk_tree.max_rss_kib),
            text("-r over 10,000 %ld KiB", walk_small.max_rss_kib), "", "< 10,000's + 1024 KiB",
            walk_tree.max_rss_kib < walk_small.max_rss_kib + 1024);
}

// The program with files as arguments: 10,000 files of 2 KB in one process against `wc -w` on
// the same files, with the peak memory of one file and of all of them; and a 100 MB file against
// the session's headless run on it. The two of each pair take turns.
void command_line(const Options& o, const std::vector<CorpusFile>& files, Table& table) {
  progress("command line: small files");
  const std::vector<std::string> names = ensure_small_files(o.dir, kSmallFiles, kSmallBytes);
  const std::string small = o.dir + "/SMALL";
  std::vector<std::string> program = {o.binary}, wc = {"wc", "-w"};
  program.insert(program.end(), names.begin(), names.end());
  wc.insert(wc.end(), names.begin(), names.end());
  const ProcessRun one = run_process({o.binary, names.front()}, small, "");
  if (one.status != 0) throw std::runtime_error("the command line failed on " + names.front());
  std::vector<double> prog, against;
  long rss = 0;
  for (int i = 0; i < o.runs; ++i) {
    const ProcessRun p = run_process(program, small, "");
    if (p.status != 0) throw std::runtime_error("the command line failed on the small files");
    prog.push_back(p.seconds);
    rss = std::max(rss, p.max_rss_kib);
    against.push_back(run_process(wc, small, "").seconds);
  }
  const double p = median(prog), w = median(against);
  table.add("command line", "10,000 files of 2 KB", text("%.1f ms", p * 1e3),
            text("wc -w %.1f ms", w * 1e3), text("%.2f", p / w), "<= 2", p / w <= 2);
  table.add("", "peak memory, 1 file and 10,000", text("%ld KiB, %ld KiB", one.max_rss_kib, rss),
            "", "", "< 8192 KiB", rss < 8192);

  // The same files found by the program's own walk, against find and xargs handing them to wc;
  // the stamp file of the folder is left out of both.
  const std::vector<std::string> walk = {o.binary, "-r", "--exclude=.version", "SMALL"};
  const std::vector<std::string> find_wc = {
      "sh", "-c", "find SMALL -type f ! -name .version -print0 | xargs -0 wc -w"};
  std::vector<double> walked, found;
  long walk_rss = 0;
  for (int i = 0; i < o.runs; ++i) {
    const ProcessRun r = run_process(walk, o.dir, "");
    if (r.status != 0) throw std::runtime_error("the command line failed on -r SMALL");
    walked.push_back(r.seconds);
    walk_rss = std::max(walk_rss, r.max_rss_kib);
    found.push_back(run_process(find_wc, o.dir, "").seconds);
  }
  const double r = median(walked), f = median(found);
  table.add("", "-r over 10,000 files of 2 KB", text("%.1f ms", r * 1e3),
            text("find | xargs wc -w %.1f ms", f * 1e3), text("%.2f", r / f), "< 1", r / f < 1);
  table.add("", "peak memory, -r over 10,000", text("%ld KiB", walk_rss), "", "", "< 8192 KiB",
            walk_rss < 8192);

  many_files(o, table);

  for (const CorpusFile& f : files) {
    if (f.shape != Shape::kProseLf || f.bytes != kBig) continue;
    progress("command line: " + f.label);
    std::vector<double> cli, session;
    for (int i = 0; i < o.runs; ++i) {
      const ProcessRun c = run_process({o.binary, f.name}, o.dir, "");
      if (c.status != 0) throw std::runtime_error("the command line failed on " + f.name);
      cli.push_back(c.seconds);
      session.push_back(run_process({o.binary}, o.dir, headless_keys(f.name)).seconds);
    }
    const double c = median(cli), s = median(session);
    const double mb = static_cast<double>(f.bytes) / 1e6;
    table.add("", f.label, text("%.1f ms, %.0f MB/s", c * 1e3, mb / c),
              text("session %.1f ms", s * 1e3), text("%.2f", c / s), "<= 1", c / s <= 1);
  }
}

// --- Findings and Markdown ----------------------------------------------------------------------

// The findings on 100 MB of prose against the plain count of the same file, with their peak
// memory; and Markdown's prose against Debian's cmark rendering the same document.
constexpr double kFindingsOverCount = 3, kMarkdownOverCmark = 1.5;
constexpr std::size_t kMarkdownBytes = 12000000;

void findings(const Options& o, const std::vector<CorpusFile>& files, Table& table) {
  for (const CorpusFile& f : files) {
    if (f.shape != Shape::kProseLf || f.bytes != kBig) continue;
    progress("findings: " + f.label);
    std::vector<double> listed, plain;
    long rss = 0;
    for (int i = 0; i < o.runs; ++i) {
      const ProcessRun l = run_process({o.binary, "--long-sentences", "40", f.name}, o.dir, "");
      if (l.status != 0) throw std::runtime_error("--long-sentences failed on " + f.name);
      listed.push_back(l.seconds);
      rss = std::max(rss, l.max_rss_kib);
      plain.push_back(run_process({o.binary, f.name}, o.dir, "").seconds);
    }
    const double l = median(listed), p = median(plain);
    table.add("findings", "--long-sentences 40, " + f.label, text("%.1f ms", l * 1e3),
              text("plain %.1f ms", p * 1e3), text("%.2f", l / p),
              text("<= %.0f", kFindingsOverCount), l / p <= kFindingsOverCount);
    table.add("", "peak memory", text("%ld KiB", rss), "", "", "< 8192 KiB", rss < 8192);
  }
  progress("findings: Markdown");
  const std::string doc = ensure_markdown_file(o.dir, kMarkdownBytes);
  std::vector<double> markdown, cmark;
  long rss = 0, cmark_rss = 0;
  for (int i = 0; i < o.runs; ++i) {
    const ProcessRun m = run_process({o.binary, "--markdown", doc}, o.dir, "");
    if (m.status != 0) throw std::runtime_error("--markdown failed on " + doc);
    markdown.push_back(m.seconds);
    rss = std::max(rss, m.max_rss_kib);
    const ProcessRun c = run_process({"cmark", doc}, o.dir, "");
    if (c.status != 0) throw std::runtime_error("cmark failed (Debian package cmark)");
    cmark.push_back(c.seconds);
    cmark_rss = std::max(cmark_rss, c.max_rss_kib);
  }
  const double m = median(markdown), c = median(cmark);
  const double mb = static_cast<double>(kMarkdownBytes) / 1e6;
  table.add("", text("--markdown, %.0f MB", mb), text("%.1f ms", m * 1e3),
            text("cmark %.1f ms", c * 1e3), text("%.2f", m / c),
            text("<= %.1f", kMarkdownOverCmark), m / c <= kMarkdownOverCmark);
  // Read whole, as link references need: the document and the parser's own, no target.
  table.add("", "peak memory", text("%ld KiB", rss), text("cmark %ld KiB", cmark_rss), "", "", -1);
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
  try {
    if (const int status = scribo::bench::run_terminal_scan(argc, argv); status >= 0) return status;
    return scribo::bench::main_bench(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "scribo_bench: %s\n", e.what());
    return 1;
  }
}
