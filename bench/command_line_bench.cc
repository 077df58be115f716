// The command line's benchmarks: files as its arguments, a walk and a list against wc and xargs,
// and the findings and Markdown reading against the plain count and cmark.

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/corpus.h"
#include "bench/figures.h"
#include "bench/measured_run.h"

namespace scribo::bench {
namespace {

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

// --- Findings and Markdown ----------------------------------------------------------------------

// The findings on 100 MB of prose against the plain count of the same file, with their peak
// memory; and Markdown's prose against Debian's cmark rendering the same document.
constexpr double kFindingsOverCount = 3, kMarkdownOverCmark = 1.5;
constexpr std::size_t kMarkdownBytes = 12000000;

}  // namespace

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

}  // namespace scribo::bench
