// The files the command line analyses, in the order of their reports: the operands or the
// names of --files0-from, directories walked with --recursive, the name filters applied.
#pragma once

#include <memory>
#include <string>

#include "cli/command_line.h"
#include "cli/file_result.h"
#include "cli/name_filters.h"
#include "cli/name_list.h"
#include "posix/tree_walk.h"

namespace scribo {

class FileSource {
 public:
  explicit FileSource(const CommandLine& line);
  ~FileSource();

  // The next file, or a failure found before any file is opened (a name that cannot be one, a
  // directory that cannot be walked, a list that cannot be read); false after the last.
  bool next(FileTask& task);

 private:
  // The task for a name given by the user; false when it is passed over or walked instead.
  bool task_for(const std::string& name, FileTask& task);
  void walked(const WalkEntry& entry, FileTask& task) const;

  const CommandLine& line_;
  std::size_t operand_ = 0;
  std::unique_ptr<NameList> list_;
  bool list_done_ = false;
  std::unique_ptr<TreeWalk> walk_;
};

}  // namespace scribo
