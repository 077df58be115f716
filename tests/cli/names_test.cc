// Names as the command line writes them, quoted as GNU ls quotes them, and the name filters of
// grep's --include, --exclude and --exclude-dir.

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "cli/name_filters.h"
#include "cli/quoted_name.h"

namespace scribo {
namespace {

// The locale of a test, put back after it. A host may lack one (a big-endian target under
// emulation cannot read the build host's locale files): the test then skips.
class InLocale {
 public:
  explicit InLocale(const char* name)
      : before_(std::setlocale(LC_CTYPE, nullptr)),
        ok_(std::setlocale(LC_CTYPE, name) != nullptr) {}
  ~InLocale() { std::setlocale(LC_CTYPE, before_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string before_;
  bool ok_;
};

struct Quoting {
  std::string name;
  std::string utf8;  // in C.UTF-8, as `ls --quoting-style=shell-escape` writes it
  std::string c;     // in the C locale
};

// Written by ls (GNU coreutils 9.1) for files of these names.
const Quoting kQuotings[] = {
    {"essay.txt", "essay.txt", "essay.txt"},
    {"it's a file", "it's a file", "it's a file"},  // printable: as it is
    {"caf\xc3\xa9.txt", "caf\xc3\xa9.txt", "'caf'$'\\303\\251''.txt'"},
    {"a\x1b"
     "b.txt",
     "'a'$'\\033''b.txt'", "'a'$'\\033''b.txt'"},
    {"\nfoo", "''$'\\n''foo'", "''$'\\n''foo'"},
    {"a\nb", "'a'$'\\n''b'", "'a'$'\\n''b'"},
    {"end\n", "'end'$'\\n'", "'end'$'\\n'"},
    {"\x1b]2;pwned\x07", "''$'\\033'']2;pwned'$'\\a'", "''$'\\033'']2;pwned'$'\\a'"},
    {"tab\there", "'tab'$'\\t''here'", "'tab'$'\\t''here'"},
    {"\x7f", "''$'\\177'", "''$'\\177'"},
    {"a\\b\x1b", "'a\\b'$'\\033'", "'a\\b'$'\\033'"},
    {"caf\xe9.txt", "'caf'$'\\351''.txt'", "'caf'$'\\351''.txt'"},
    {"caf\xc3\xa9\x07", "'caf\xc3\xa9'$'\\a'", "'caf'$'\\303\\251\\a'"},
    {"x\xc2\x85y", "'x'$'\\302\\205''y'", "'x'$'\\302\\205''y'"},  // C1: a control character
    {"\xe2\x82", "''$'\\342\\202'", "''$'\\342\\202'"},
    {"\xe2\x82\x01", "''$'\\342\\202\\001'", "''$'\\342\\202\\001'"},
    {"\xf0\x9d\x84\x9e\x0b", "'\xf0\x9d\x84\x9e'$'\\v'", "''$'\\360\\235\\204\\236\\v'"},
    // A single quote: '\'' , and ls's second pass through the name, escape state carried.
    {"\x01'", "''$'\\001'\\'''", "''$'\\001'\\'''"},
    {"a'b\x01", "'''a'\\''b'$'\\001'", "'''a'\\''b'$'\\001'"},
    {"it's\x01", "'''it'\\''s'$'\\001'", "'''it'\\''s'$'\\001'"},
    {"''\x1b''", "''\\'''\\'''$'\\033'\\'''\\'''", "''\\'''\\'''$'\\033'\\'''\\'''"},
};

TEST(QuotedName, AsLsQuotesIt) {
  {
    const InLocale c("C");
    ASSERT_TRUE(c.ok());
    for (const Quoting& q : kQuotings) EXPECT_EQ(quoted_name(q.name), q.c) << q.c;
  }
  const InLocale utf8("C.UTF-8");
  if (!utf8.ok()) GTEST_SKIP() << "no C.UTF-8 locale on this host";
  for (const Quoting& q : kQuotings) EXPECT_EQ(quoted_name(q.name), q.utf8) << q.utf8;
}

TEST(QuotedName, ArgumentsInMessages) {
  const InLocale utf8("C.UTF-8");
  if (!utf8.ok()) GTEST_SKIP() << "no C.UTF-8 locale on this host";
  EXPECT_EQ(quoted_argument("--jsn"), "'--jsn'");
  EXPECT_EQ(quoted_argument("--a\x1b"), "'--a'$'\\033'");
}

TEST(NameFilters, AsGrepChoosesFiles) {
  struct Case {
    const char* name;
    bool command_line;
    bool skipped;
  };
  NameFilters none;
  EXPECT_FALSE(none.skips_file("a.txt", false));

  // The last pattern that matches decides; with none matching, the first one's kind.
  NameFilters include_first;
  include_first.include("*.txt");
  include_first.exclude("secret*");
  NameFilters exclude_first;
  exclude_first.exclude("*.bak");
  exclude_first.include("*.txt");
  const Case includes[] = {
      {"a.txt", false, false},
      {"a.md", false, true},
      {"secret.txt", false, true},
      {"docs/a.txt", true, false},
      {"docs/a.md", true, true},
      {"docs/secret.txt", true, true},  // an end of the name after a "/"
  };
  for (const Case& c : includes) {
    EXPECT_EQ(include_first.skips_file(c.name, c.command_line), c.skipped) << c.name;
  }
  const Case excludes[] = {
      {"a.txt", false, false},
      {"a.md", false, false},
      {"a.bak", false, true},
      {"a.txt.bak", false, true},
  };
  for (const Case& c : excludes) {
    EXPECT_EQ(exclude_first.skips_file(c.name, c.command_line), c.skipped) << c.name;
  }

  NameFilters dirs;
  dirs.exclude_directory(".git//");
  dirs.exclude_directory("build*");
  const Case directories[] = {
      {".git", false, true},    {"src", false, false},    {"build-web", false, true},
      {"top/.git", true, true}, {"top/src", true, false}, {"top/.git/x", false, false},
      {"a/build", true, true},  {"rebuild", true, false},
  };
  for (const Case& c : directories) {
    EXPECT_EQ(dirs.skips_directory(c.name, c.command_line), c.skipped) << c.name;
  }
}

}  // namespace
}  // namespace scribo
