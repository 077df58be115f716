// The files taken one after another, from the names to the last result.

#include "cli/file_run.h"

#include "cli/file_result.h"
#include "cli/file_source.h"
#include "cli/result_writer.h"

namespace scribo {

int analyse_files(const CommandLine& line, LineOutput& out) {
  FileSource source(line);
  ResultWriter writer(line, out);
  FileTask task;
  while (source.next(task)) {
    // What came before is seen while standard input is typed.
    if (task.kind == FileTask::Kind::kStandardInput) out.flush();
    writer.write(analyse(task));
  }
  writer.finish();
  return writer.all_passed() ? 0 : 1;
}

}  // namespace scribo
