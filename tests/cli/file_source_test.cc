// The files of a walk, found and then opened: one that goes between its listing and its opening
// is a failure of its own, and the walk goes on.

#include "cli/file_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cli/file_result.h"

namespace scribo {
namespace {

class TempTree {
 public:
  TempTree() {
    std::string pattern = ::testing::TempDir() + "scribo-source-XXXXXX";
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempTree() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ + "/" + name) << text;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(FileSource, AFileRemovedBetweenListingAndOpening) {
  TempTree tree;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) tree.write(name, "It is. Done. ");
  std::vector<std::string> args = {"scribometrix", "-r", tree.path()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  const CommandLine line = parse_command_line(static_cast<int>(argv.size()), argv.data());
  FileSource source(line);

  std::vector<FileResult> results;
  FileTask task;
  while (source.next(task)) {
    // The walk has listed the directory whole: b.txt goes once a.txt is found.
    if (results.empty()) ::unlink((tree.path() + "/b.txt").c_str());
    results.push_back(analyse(task, line));
  }
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].path, tree.path() + "/a.txt");
  EXPECT_TRUE(results[0].figures.has_value());
  EXPECT_EQ(results[1].path, tree.path() + "/b.txt");
  EXPECT_EQ(results[1].error, ENOENT);
  EXPECT_TRUE(results[2].figures.has_value());
}

}  // namespace
}  // namespace scribo
