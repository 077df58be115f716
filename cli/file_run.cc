// The files from their names to the last result: one after another, or read by several jobs
// at once with the results still written in the files' order.

#include "cli/file_run.h"

#include <limits.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/file_result.h"
#include "cli/file_source.h"
#include "cli/result_writer.h"
#include "posix/process_ends.h"

namespace scribo {
namespace {

// More threads than this never read faster.
constexpr unsigned kMostJobs = 256;
// Files found ahead of the one whose result is written next, for each job: enough to keep
// every job busy while one file is slow, and memory bounded whatever the number of files.
constexpr std::size_t kWindowPerJob = 64;

// Standard input is read by the run itself, after every result before it is written, so that
// what came before is seen while it is typed.
void analyse_standard_input(const FileTask& task, ResultWriter& writer, LineOutput& out) {
  out.flush();
  FileResult result = analyse(task, writer.line(), writer.direct_findings());
  writer.write(result);
}

// One file read by the run itself, in its turn.
void analyse_here(const FileTask& task, ResultWriter& writer, LineOutput& out) {
  if (task.kind == FileTask::Kind::kStandardInput) {
    analyse_standard_input(task, writer, out);
  } else {
    FileResult result = analyse(task, writer.line(), writer.direct_findings());
    writer.write(result);
  }
}

void run_in_turn(FileSource& source, ResultWriter& writer, LineOutput& out) {
  FileTask task;
  while (source.next(task)) analyse_here(task, writer, out);
}

// The calling thread gets a descriptor table of its own, a copy of the process's: otherwise
// every open and close of every job waits on the one table's lock, and jobs on many cores read
// no faster than one. Descriptors opened later by others are not in the copy, so a job opens
// its files by their paths.
void take_own_descriptors() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  ::unshare(CLONE_FILES);  // where it fails, the table is shared: slower, never wrong
#endif
}

// Whether a job can open the file of `task` from its own descriptor table; a walked file is
// then opened by its path from here, which must fit in one.
bool for_a_job(FileTask& task) {
  if (task.kind == FileTask::Kind::kStandardInput) return false;
  if (task.kind != FileTask::Kind::kWalked) return true;
  if (task.path.size() >= PATH_MAX) return false;
  task.directory.reset();
  task.name = task.path;
  return true;
}

// A window of files in their order: the jobs take them from the front of what is not yet
// taken, a few at a time; the run writes each result once it and all before it are ready.
// A thread is woken only when it waits, and the files are handed over in batches, so that the
// jobs spend their time on files, not on waking each other.
class JobWindow {
 public:
  JobWindow(std::size_t size, unsigned jobs, const ResultWriter& writer)
      : size_(size), jobs_(jobs), writer_(writer) {}

  // By each job, until the window closes.
  void work() {
    take_own_descriptors();
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!closed_ && taken_ == first_ + slots_.size()) {
        ++idle_;
        work_ready_.wait(lock, [&] { return closed_ || taken_ < first_ + slots_.size(); });
        --idle_;
      }
      const std::size_t left = first_ + slots_.size() - taken_;
      if (left == 0) return;  // closed, and nothing left to take
      const std::size_t count = std::clamp<std::size_t>(left / (2 * jobs_), 1, kMostTaken);
      Slot* mine[kMostTaken];
      for (std::size_t i = 0; i < count; ++i) mine[i] = &slots_[taken_ - first_ + i];
      taken_ += count;
      lock.unlock();
      FileResult results[kMostTaken];
      for (std::size_t i = 0; i < count; ++i) {
        results[i] = analyse(mine[i]->task, writer_.line());
        writer_.prepare(results[i]);
      }
      lock.lock();
      for (std::size_t i = 0; i < count; ++i) {
        mine[i]->result = std::move(results[i]);
        mine[i]->ready = true;
      }
      if (waiting_ && slots_.front().ready) result_ready_.notify_one();
    }
  }

  void add(std::vector<FileTask>& tasks) {
    const std::lock_guard lock(mutex_);
    for (FileTask& task : tasks) slots_.push_back(Slot{std::move(task), {}, false});
    tasks.clear();
    if (idle_ > 0) work_ready_.notify_all();
  }
  // Moves the results ready at the front into `into`, waiting for them while more than
  // `limit` files are in the window and none is ready. Returns how many files are left in it.
  std::size_t take_ready(std::vector<FileResult>& into, std::size_t limit) {
    std::unique_lock lock(mutex_);
    for (;;) {
      while (!slots_.empty() && slots_.front().ready) {
        into.push_back(std::move(slots_.front().result));
        slots_.pop_front();
        ++first_;
      }
      if (!into.empty() || slots_.size() <= limit) return slots_.size();
      waiting_ = true;
      result_ready_.wait(lock, [&] { return slots_.front().ready; });
      waiting_ = false;
    }
  }
  std::size_t size() const { return size_; }
  void close() {
    const std::lock_guard lock(mutex_);
    closed_ = true;
    work_ready_.notify_all();
  }

 private:
  static constexpr std::size_t kMostTaken = 16;
  struct Slot {
    FileTask task;
    FileResult result;
    bool ready;
  };
  const std::size_t size_;
  const unsigned jobs_;
  const ResultWriter& writer_;
  std::mutex mutex_;
  std::condition_variable work_ready_, result_ready_;
  // Slots stay where they are while others are added and written (a deque moves none), and a
  // job's slots are not written until it marks them ready: so it holds them by address and
  // reads its tasks without the lock.
  std::deque<Slot> slots_;
  std::size_t first_ = 0;  // the number of the front slot's file
  std::size_t taken_ = 0;  // the number of the next file to take
  unsigned idle_ = 0;      // jobs waiting for files
  bool waiting_ = false;   // the run waits for the front result
  bool closed_ = false;
};

void run_in_jobs(unsigned jobs, FileSource& source, ResultWriter& writer, LineOutput& out) {
  // One file is read by the run itself, with no job started: no slower than one job.
  FileTask first, second;
  if (!source.next(first)) return;
  if (!source.next(second)) {
    analyse_here(first, writer, out);
    return;
  }
  JobWindow window(kWindowPerJob * jobs, jobs, writer);
  std::vector<std::thread> threads;
  {
    // The jobs start with the terminating signals blocked and keep them so: a signal comes to
    // the run, which holds it while it writes a line too long for one write.
    const TerminatingSignalsHeld held;
    try {
      for (unsigned i = 0; i < jobs; ++i) threads.emplace_back([&window] { window.work(); });
    } catch (const std::system_error&) {
      // Fewer threads than asked: those that started do the work; none, and the run does it.
    }
  }
  if (threads.empty()) {
    analyse_here(first, writer, out);
    analyse_here(second, writer, out);
    run_in_turn(source, writer, out);
    return;
  }
  // Files are handed to the jobs in batches; the window keeps room for the next.
  const std::size_t batch_size = std::max<std::size_t>(window.size() / 4, 1);
  std::vector<FileTask> batch;
  std::vector<FileResult> ready;
  // The results ready in order; `all` waits for every one, else only while the window is full.
  auto write_ready = [&](bool all) {
    window.add(batch);
    const std::size_t limit = all ? 0 : window.size() - batch_size;
    for (;;) {
      const std::size_t left = window.take_ready(ready, limit);
      for (FileResult& result : ready) writer.write(result);
      ready.clear();
      if (left <= limit) return;
    }
  };
  auto take = [&](FileTask& task) {
    if (!for_a_job(task)) {
      // Read by the run itself once every result before it is written.
      write_ready(true);
      analyse_here(task, writer, out);
      return;
    }
    batch.push_back(std::move(task));
    if (batch.size() == batch_size) write_ready(false);
  };
  take(first);
  take(second);
  FileTask task;
  while (source.next(task)) take(task);
  write_ready(true);
  window.close();
  for (std::thread& t : threads) t.join();
}

unsigned jobs_for(const CommandLine& line) {
  unsigned jobs = line.jobs;
  if (jobs == 0) {
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    jobs = online > 0 ? static_cast<unsigned>(online) : 1;
  }
  return std::min(jobs, kMostJobs);
}

}  // namespace

int analyse_files(const CommandLine& line, LineOutput& out) {
  FileSource source(line);
  ResultWriter writer(line, out);
  const unsigned jobs = jobs_for(line);
  if (jobs == 1) {
    run_in_turn(source, writer, out);
  } else {
    run_in_jobs(jobs, source, writer, out);
  }
  writer.finish();
  return writer.all_passed() ? 0 : 1;
}

}  // namespace scribo
