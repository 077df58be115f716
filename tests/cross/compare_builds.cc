// Runs a series of generated cases headless through the native program and through each
// cross-built one, and compares their screens, standard error, exit status and printer bytes
// byte for byte.
//   scribo_cross_compare [--cases N] [--jobs J] [--keep DIR] NATIVE [EMULATOR=BINARY...]
// A case that differs is written to DIR/<target>-<case>/ (its files, keys and both outputs).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/cross/case_maker.h"
#include "tests/harness/run_program.h"

namespace {

using scribo::cross::Case;
using scribo::e2e::ProgramRun;
using scribo::e2e::TempDir;

// One cross-built program and how often it strayed from the native one. The atomic counter makes
// the struct neither copyable nor movable, so it needs a container that builds it in place and
// leaves it there.
struct Target {
  std::string name;  // the folder the binary lies in: its architecture
  std::vector<std::string> command;
  std::atomic<int> differing{0};
};

struct Outcome {
  ProgramRun run;
  std::string printer;
};

// Each call works in a temporary directory of its own, so parallel workers, and the native and
// emulated runs of one case, do not meet each other's files or printer output.
Outcome run_case(const Case& c, const std::vector<std::string>& command) {
  TempDir dir;
  for (const auto& [name, content] : c.files) dir.write(name, content);
  std::string printer = dir.path() + "/printer.out";
  if (c.printer_is_directory) {
    std::filesystem::create_directory(printer);
  }
  scribo::e2e::Streams streams;
  streams.command = command;
  Outcome o;
  o.run = scribo::e2e::run_headless(c.keys, streams, dir.path(), {{"SCRIBOMETRIX_LPT1", printer}});
  // With a directory in the printer's place there is no file to read back. The string then stays
  // empty on both sides, and the comparison rests on the screen, standard error and exit status.
  if (!c.printer_is_directory) o.printer = dir.read("printer.out");
  return o;
}

void keep(const std::filesystem::path& where, const Case& c, const Outcome& native,
          const Outcome& other) {
  std::filesystem::create_directories(where / "files");
  for (const auto& [name, content] : c.files) {
    // A case's file name may hold folders, which an ofstream does not create by itself.
    std::filesystem::create_directories((where / "files" / name).parent_path());
    std::ofstream(where / "files" / name, std::ios::binary) << content;
  }
  std::ofstream(where / "keys", std::ios::binary) << c.keys;
  std::ofstream(where / "native.out", std::ios::binary) << native.run.out;
  std::ofstream(where / "target.out", std::ios::binary) << other.run.out;
  std::ofstream(where / "native.err", std::ios::binary) << native.run.err;
  std::ofstream(where / "target.err", std::ios::binary) << other.run.err;
  std::ofstream(where / "native.printer", std::ios::binary) << native.printer;
  std::ofstream(where / "target.printer", std::ios::binary) << other.printer;
  // The native status comes first, the target's second.
  std::ofstream(where / "status") << native.run.status << " " << other.run.status << "\n";
}

int usage() {
  std::fprintf(stderr,
               "usage: scribo_cross_compare [--cases N] [--jobs J] [--keep DIR] NATIVE "
               "[EMULATOR=BINARY...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int cases = 400;
  // hardware_concurrency() may return 0 when it cannot tell. Without the lower bound no worker
  // would start, and the summary would call every case identical.
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  std::filesystem::path kept = "cross-mismatches";
  std::vector<std::string> native;
  std::deque<Target> targets;  // never moved: the workers count into them
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option with no value after it fails this test and is taken as a program instead. Once the
    // native program is named, it has no '=' and so ends in usage().
    if ((arg == "--cases" || arg == "--jobs" || arg == "--keep") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--cases") cases = std::atoi(value.c_str());
      if (arg == "--jobs") jobs = static_cast<unsigned>(std::max(1, std::atoi(value.c_str())));
      if (arg == "--keep") kept = value;
    } else if (native.empty()) {
      native = {std::filesystem::absolute(arg).string()};
    } else {
      // Split at the first '=': "emu=out/arm/prog" gives the command {"emu", "<current
      // directory>/out/arm/prog"} and the name "arm". The emulator's name stays as given, while
      // the binary's path is made absolute.
      const std::size_t eq = arg.find('=');
      if (eq == std::string::npos) return usage();
      const std::filesystem::path binary = std::filesystem::absolute(arg.substr(eq + 1));
      Target& t = targets.emplace_back();
      t.name = binary.parent_path().filename().string();
      t.command = {arg.substr(0, eq), binary.string()};
    }
  }
  // atoi gives 0 for a word that is no number, so "--cases x" ends here too.
  if (native.empty() || targets.empty() || cases <= 0) return usage();

  std::atomic<int> next{0};
  std::atomic<long> file_count{0};
  std::mutex report;
  auto work = [&] {
    // The atomic increment hands an index to exactly one worker. A worker stops at its first index
    // past the end, so the counter finishes above `cases`.
    for (int i; (i = next++) < cases;) {
      const Case c = scribo::cross::make_case(static_cast<std::uint32_t>(i));
      file_count += static_cast<long>(c.files.size());
      // The native program runs once per case, and its outcome is the reference for every target.
      const Outcome want = run_case(c, native);
      for (Target& t : targets) {
        const Outcome got = run_case(c, t.command);
        if (got.run.out == want.run.out && got.run.err == want.run.err &&
            got.run.status == want.run.status && got.printer == want.printer) {
          continue;
        }
        ++t.differing;
        const std::filesystem::path where = kept / (t.name + "-" + std::to_string(i));
        keep(where, c, want, got);
        // The lock covers the message alone. keep() can run outside it because the case number in
        // the folder's name belongs to this worker.
        std::lock_guard<std::mutex> lock(report);
        std::printf("%s: case %d differs from the native build (kept in %s)\n", t.name.c_str(), i,
                    where.c_str());
      }
    }
  };
  std::vector<std::thread> workers;
  for (unsigned j = 0; j < jobs; ++j) workers.emplace_back(work);
  // The counts are final only after the joins, and the summary below relies on that.
  for (std::thread& w : workers) w.join();

  // 0 when every target agreed and 1 when one differed; usage() gives 2.
  int status = 0;
  for (const Target& t : targets) {
    std::printf("%s: %d of %d cases (%ld files) identical to the native build\n", t.name.c_str(),
                cases - t.differing, cases, file_count.load());
    if (t.differing != 0) status = 1;
  }
  return status;
}
