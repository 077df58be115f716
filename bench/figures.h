// The benchmark's shared parts: its options, the table of figures it prints, medians and the
// keys of a headless run, and the sections that live in files of their own.
#pragma once

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/corpus.h"

namespace scribo::bench {

// Seconds on the monotonic clock.
inline double now_seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(v.size())));
  return v[std::min(rank == 0 ? 0 : rank - 1, v.size() - 1)];
}

inline std::string text(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string text(const char* format, ...) {
  char out[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(out, sizeof out, format, args);
  va_end(args);
  return out;
}

inline void progress(const std::string& what) {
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
inline std::string headless_keys(const std::string& name) {
  return " " + name + "\r\r\rsn";
}

inline std::string absolute(const std::string& path) {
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

inline constexpr std::uint64_t kBig = 100000000;

// The command line's section: files as arguments, walked and listed, and one large file.
void command_line(const Options& o, const std::vector<CorpusFile>& files, Table& table);
// The findings' section: long sentences on a large file, and Markdown against cmark.
void findings(const Options& o, const std::vector<CorpusFile>& files, Table& table);

}  // namespace scribo::bench
