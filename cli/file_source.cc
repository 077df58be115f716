// Names to files: each operand or listed name checked, filtered and, when it is a directory to
// walk, replaced by the files below it.

#include "cli/file_source.h"

#include <sys/stat.h>

#include <cstring>

#include "cli/quoted_name.h"

namespace scribo {
namespace {

// Hands out one task for each call of next(), until none is left. A walk in progress is drained
// first; then a name comes from the list, or from the operands when there is no list, and
// task_for() makes a task of it, drops it or starts a walk. Failures are tasks too, so they keep
// their place in the order. The command line is held by reference and must outlive the source.
constexpr char kZeroLength[] = "invalid zero-length file name";

FileTask failed(std::string path, std::string reason, std::string message = "") {
  FileTask task;
  task.kind = FileTask::Kind::kFailed;
  task.path = std::move(path);
  task.reason = std::move(reason);
  task.message = std::move(message);
  return task;
}

}  // namespace

FileSource::FileSource(const CommandLine& line) : line_(line) {
  if (!line.files0_from.empty()) list_ = std::make_unique<NameList>(line.files0_from);
}

FileSource::~FileSource() = default;

void FileSource::walked(const WalkEntry& entry, FileTask& task) const {
  if (entry.loop) {
    task = failed(entry.path, "recursive directory loop");
  } else if (entry.error != 0) {
    task = failed(entry.path, "");
    task.error = entry.error;
  } else {
    task = FileTask{};
    task.kind = FileTask::Kind::kWalked;
    task.path = entry.path;
    // The task shares ownership of the directory, so it can still use it after the walk has moved
    // on.
    task.directory = entry.directory;
    task.name = entry.name;
  }
}

bool FileSource::task_for(const std::string& name, FileTask& task) {
  const bool from_list = list_ != nullptr;
  if (name.empty()) {
    // As wc says it: with the name's place in the list, where there is one.
    std::string message = kZeroLength;
    if (from_list) {
      // For a list shown as names whose number() is 3, this gives "names:3: invalid zero-length
      // file name".
      message = quoted_name(line_.files0_from) + ":" + std::to_string(list_->number()) + ": " +
                kZeroLength;
    }
    task = failed("", kZeroLength, message);
    return true;
  }
  if (name == "-") {
    if (from_list && line_.files0_from == "-") {
      const std::string reason =
          "when reading file names from standard input, no file name of '-' allowed";
      task = failed(name, reason, reason);
      return true;
    }
    task = FileTask{};
    task.kind = FileTask::Kind::kStandardInput;
    task.path = line_.label.value_or("-");
    return true;
  }
  if (line_.recursive || line_.filters.any()) {
    struct stat st;
    // stat() follows symbolic links, so a link to a directory counts as one. A name it fails on is
    // filtered as a file and, if kept, still becomes a kPath task.
    if (::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      if (line_.filters.skips_directory(name, true)) return false;
      if (line_.recursive) {
        const NameFilters& filters = line_.filters;
        // The walk asks what to keep, hence the negations. The filters are captured by reference
        // and belong to the command line; the false marks names met in the walk, where a name
        // given by the user passes true.
        walk_ = std::make_unique<TreeWalk>(
            name, [&filters](std::string_view d) { return !filters.skips_directory(d, false); },
            [&filters](std::string_view f) { return !filters.skips_file(f, false); });
        return false;
      }
    } else if (line_.filters.skips_file(name, true)) {
      return false;
    }
  }
  task = FileTask{};
  task.kind = FileTask::Kind::kPath;
  task.path = name;
  return true;
}

bool FileSource::next(FileTask& task) {
  for (;;) {
    if (walk_) {
      WalkEntry entry;
      if (walk_->next(entry)) {
        walked(entry, task);
        return true;
      }
      walk_.reset();
    }
    std::string name;
    if (list_) {
      if (list_done_) return false;
      if (!list_->next(name)) {
        // Set before the error is looked at, so a list that fails yields one failure task and the
        // next call returns false without reading it again.
        list_done_ = true;
        if (list_->error() == 0) return false;
        task = failed(line_.files0_from,
                      std::string("cannot read the file names: ") + std::strerror(list_->error()));
        return true;
      }
    } else {
      if (operand_ == line_.paths.size()) return false;
      name = line_.paths[operand_++];
    }
    if (task_for(name, task)) return true;
  }
}

}  // namespace scribo
