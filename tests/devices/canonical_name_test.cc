// Canonical PC names: resolved against the drive and directory, refused when broken, bounded.
#include "devices/canonical_name.h"

#include <gtest/gtest.h>

#include <string>

#include "errors/error_code.h"
#include "tests/support/fake_files.h"

namespace scribo {
namespace {

// A row either gives a name or names a code; leaving code at 0 demands success.
struct Case {
  std::string name;
  std::string expected;  // the canonical name, or empty when `code` is raised
  int code = 0;
};

class CanonicalNameTest : public ::testing::Test {
 protected:
  // Drive C stands in DOCS, A in a directory stored with its closing backslash, and R at its root.
  // D has no entry, so a relative name there cannot be completed.
  CanonicalNameTest() { files.directories = {{'C', "DOCS"}, {'A', "WORK\\"}, {'R', ""}}; }

  // A returned name needs code 0 and a raised error needs the row's code, so a row that expects a
  // failure also fails when nothing is raised; the message then shows the name given.
  void check(const Case& c) {
    SCOPED_TRACE("name: " + c.name);
    try {
      const std::string result = canonical_name(c.name, files);
      EXPECT_EQ(c.code, 0) << "gave " << result;
      EXPECT_EQ(result, c.expected);
    } catch (const ErrorRaised& e) {
      EXPECT_EQ(e.code(), c.code);
      EXPECT_TRUE(c.expected.empty());
    }
  }

  test_support::FakeFileSystem files;
};

TEST_F(CanonicalNameTest, ResolvesNamesAgainstDriveAndDirectory) {
  // A part of more than eight characters gets a dot before its ninth, so ABCDEFGHIJ becomes
  // ABCDEFGH.IJ, while a long extension such as TXTLONG stays whole.
  const Case cases[] = {
      {"text.doc", "C:\\DOCS\\TEXT.DOC"},
      {"a:x.txt", "A:\\WORK\\X.TXT"},
      {"C:\\DOCS\\..\\A.TXT", "C:\\A.TXT"},
      {"r:x", "R:\\X"},
      {"\\data\\file.txt", "C:\\DATA\\FILE.TXT"},
      {"/data/file.txt", "C:/DATA/FILE.TXT"},
      {"d:\\x", "D:\\X"},  // an absolute name needs no current directory
      {"\x82:\\x", "\x82:\\X"},
      {"C:", "C:\\DOCS\\"},
      {"", "C:\\DOCS\\"},
      {".", "C:\\DOCS\\"},
      {"..", "C:\\"},
      {".\\a.txt", "C:\\DOCS\\A.TXT"},
      {"sub\\.\\.\\b", "C:\\DOCS\\SUB\\B"},
      {"sub\\..\\..\\b", "C:\\B"},
      {"\\x\\..", "C:\\"},
      {".profile", "C:\\DOCS\\.PROFILE"},
      {"a b.txt", "C:\\DOCS\\A B.TXT"},
      {"ABCDEFGHIJ", "C:\\DOCS\\ABCDEFGH.IJ"},
      {"abcdefghi\\x", "C:\\DOCS\\ABCDEFGH.I\\X"},
      {"ABCDEFGH.TXTLONG", "C:\\DOCS\\ABCDEFGH.TXTLONG"},
      {"name.", "C:\\DOCS\\NAME."},
      {"~!@#$%^&'(){}`-_", "C:\\DOCS\\~!@#$%^&.'(){}`-_"},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(CanonicalNameTest, RefusesBrokenNamesAndPatterns) {
  // ABCDEFGHIJ.TXT fails although ABCDEFGHIJ alone passes: the dot put in after eight characters
  // would be a second one, as in A.B.C.
  const Case cases[] = {
      {"A.B.C", "", code::kBadFileName},
      {"a..b", "", code::kBadFileName},
      {"...", "", code::kBadFileName},
      {"..x", "", code::kBadFileName},
      {".x.y", "", code::kBadFileName},
      {"ABCDEFGHIJ.TXT", "", code::kBadFileName},
      {"*.TXT", "", code::kBadFileName},
      {"notes?", "", code::kBadFileName},
      {"r:..\\x", "", code::kBadFileName},  // above the root
      {"\\..", "", code::kBadFileName},
      {"sub\\..\\..\\..", "", code::kBadFileName},
      {"SCR:", "", code::kBadFileName},
      {"caf\xe9.txt", "", code::kBadFileName},
      {"\x80", "", code::kBadFileName},
      {"a\tb", "", code::kBadFileName},
      {"a\x7f", "", code::kBadFileName},
      {std::string("a\0b", 3), "", code::kBadFileName},
      {"d:x", "", code::kDeviceUnavailable},  // no drive D: no current directory
      {"d:", "", code::kDeviceUnavailable},
      {"\xa0:x", "", code::kDeviceUnavailable},  // any byte names a drive, here one not there
      {"\x01:x\x01", "", code::kDeviceUnavailable},
  };
  for (const Case& c : cases) check(c);
  // The character goes third, so that a colon is not taken for the one after a drive letter.
  for (char forbidden : std::string("\"+,:;<=>[]|")) {
    check({std::string("ab") + forbidden + "c", "", code::kBadFileName});
  }
}

TEST_F(CanonicalNameTest, GrowsToAtMost129Characters) {
  std::string name = "C:\\";
  // Three characters and 14 times 9 make 129.
  for (int i = 0; i < 14; ++i) name += "ABCDEFGH\\";
  ASSERT_EQ(name.size(), 129u);
  check({name, name});
  check({name + "X", "", code::kBadFileName});

  // The "." put in before a ninth character counts too.
  std::string shorter = "C:\\";
  // 3 + 13 * 9 is 120; eight more letters give 128, but a ninth brings its dot along and makes
  // 130.
  for (int i = 0; i < 13; ++i) shorter += "ABCDEFGH\\";
  check({shorter + "ABCDEFGH", shorter + "ABCDEFGH"});
  check({shorter + "ABCDEFGHI", "", code::kBadFileName});

  // ".." shortens the name only once it is complete.
  check({name.substr(0, 128) + "..", "", code::kBadFileName});

  // The directory alone takes 3 + 127 = 130 characters, so even a one-letter name cannot fit.
  files.directories['C'] = std::string(127, 'D');
  check({"x", "", code::kBadFileName});
}

}  // namespace
}  // namespace scribo
