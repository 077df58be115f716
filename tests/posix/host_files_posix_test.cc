// Drive C: on the POSIX file system: names found among the host's, files and devices opened.
#include "host/host_files.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "devices/channels.h"
#include "errors/error_code.h"
#include "posix/host_files_posix.h"
#include "posix/read_ahead.h"
#include "tests/support/fake_files.h"
#include "tests/support/fake_host.h"
#include "tests/support/pty_pair.h"
#include "tests/support/raised_code.h"

namespace scribo {
namespace {

using test_support::code_of;

// The canonical name of a host path: "C:" and the path with "\" and capitals.
std::string canonical_of(const std::string& path) {
  std::string out = "C:";
  for (char c : path) out += c == '/' ? '\\' : (c >= 'a' && c <= 'z' ? char(c - 32) : c);
  return out;
}

// Runs `body` as a user without privileges (uid 65534 in a child process when the test runs as
// root) and returns what it gave; nullopt when the test cannot switch to such a user.
std::optional<std::string> as_unprivileged(const std::function<std::string()>& body) {
  if (::geteuid() != 0) return body();
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(2);
    const std::string out = body();
    const bool written = ::write(fds[1], out.data(), out.size()) == ssize_t(out.size());
    _exit(written ? 0 : 1);
  }
  ::close(fds[1]);
  std::string out;
  char buffer[256];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  ::close(fds[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return std::nullopt;
  if (WEXITSTATUS(status) == 2) return std::nullopt;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  return out;
}

class HostFilesTest : public ::testing::Test {
 protected:
  HostFilesTest() {
    // A short name: a longer one would only be reachable by its alias.
    char pattern[] = "/tmp/sfXXXXXX";
    dir_ = mkdtemp(pattern);
    con.set_text_mode(0);
  }
  ~HostFilesTest() override { std::filesystem::remove_all(dir_); }

  void write(const std::string& name, const std::string& content) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << content;
  }
  std::string name(const std::string& rest) { return canonical_of(dir_) + "\\" + rest; }
  std::string read_file(const std::string& rest) {
    channels.open_channel(1, name(rest), ChannelMode::kInput);
    std::string out;
    while (!channels.at_end(1)) out += static_cast<char>(channels.read_char(1));
    EXPECT_EQ(code_of([&] { channels.read_char(1); }), 62);
    channels.close_channel(1);
    return out;
  }
  int open_code(const std::string& full_name) {
    const int code = code_of([&] { channels.open_channel(1, full_name, ChannelMode::kInput); });
    channels.close_channel(1);
    return code;
  }

  std::string dir_;
  test_support::FakeConsole fake;
  Console& con = fake.console;
  std::unique_ptr<HostFileSystem> files = make_posix_file_system();
  test_support::FakePrinters printers;
  test_support::FakeStandardOutput standard_output;
  Channels channels{con, *files, printers, standard_output};
};

TEST_F(HostFilesTest, ReadsFilesToTheirEnd) {
  write("empty", "");
  write("ctrlz.txt", std::string("AB\x1a"
                                 "CD"));
  write("b512", std::string(512, 'x'));
  write("b513", std::string(512, 'x') + "y");
  write("crlf.txt", std::string("one\r\ntwo\0", 9));
  EXPECT_EQ(read_file("EMPTY"), "");
  EXPECT_EQ(read_file("CTRLZ.TXT"), "AB");
  EXPECT_EQ(read_file("B512"), std::string(512, 'x'));
  EXPECT_EQ(read_file("B513"), std::string(512, 'x') + "y");
  EXPECT_EQ(read_file("CRLF.TXT"), std::string("one\r\ntwo\0", 9));
}

// Read ahead behind the channel, a disk file still comes out whole, and one that grows while it
// is read is read on until a read finds nothing more.
TEST_F(HostFilesTest, ReadsLargeAndGrowingFilesWhole) {
  std::string large;
  for (int i = 0; large.size() < 3 * kReadAheadBytes + 100; ++i) large += std::to_string(i) + ' ';
  write("large", large);
  EXPECT_EQ(read_file("LARGE"), large);

  write("grows", std::string(1000, 'a'));
  channels.open_channel(1, name("GROWS"), ChannelMode::kInput);
  std::string out;
  for (int i = 0; i < 600; ++i) out += static_cast<char>(channels.read_char(1));
  std::ofstream(dir_ + "/grows", std::ios::binary | std::ios::app)
      << std::string(kReadAheadBytes, 'b');
  while (!channels.at_end(1)) out += static_cast<char>(channels.read_char(1));
  EXPECT_EQ(out, std::string(1000, 'a') + std::string(kReadAheadBytes, 'b'));
  channels.close_channel(1);
}

// Reading leaves a file's access time as it was where the reader may ask so, and reads it all
// the same where it may not.
TEST_F(HostFilesTest, ReadingLeavesTheAccessTime) {
  write("seen.txt", "some text");
  const std::string path = dir_ + "/seen.txt";
  const timespec times[2] = {{1000000000, 0}, {UTIME_OMIT, 0}};  // read long before written
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_EQ(read_file("SEEN.TXT"), "some text");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_atim.tv_sec, 1000000000);

  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  const std::optional<std::string> other = as_unprivileged([&] { return read_file("SEEN.TXT"); });
  if (!other) GTEST_SKIP() << "cannot run as a user without privileges here";
  EXPECT_EQ(*other, "some text");
}

TEST_F(HostFilesTest, FindsNamesExactlyThenIgnoringCaseThenByAlias) {
  write("README", "upper");
  write("readme", "lower");
  write("ReadMe.txt", "mixed");
  write("readme.txt", "lower txt");
  write("meeting-notes.txt", "notes");
  write("meeting-plans.txt", "plans");
  write("meeting.minutes.doc", "minutes");
  std::filesystem::create_directory(dir_ + "/projects-2024");
  write("projects-2024/a.txt", "inside");
  EXPECT_EQ(read_file("README"), "upper");
  EXPECT_EQ(read_file("README.TXT"), "mixed");  // first in byte order
  EXPECT_EQ(read_file("MEETIN~1.TXT"), "notes");
  EXPECT_EQ(read_file("MEETIN~2.TXT"), "plans");
  EXPECT_EQ(read_file("MEETIN~1.DOC"), "minutes");
  EXPECT_EQ(read_file("PROJEC~1\\A.TXT"), "inside");
  // The long name itself becomes "PROJECTS.-2024", which names nothing.
  EXPECT_EQ(open_code(name("projects-2024\\a.txt")), 76);
  EXPECT_EQ(open_code(name("MEETIN~3.TXT")), 53);
}

// An empty extension is no extension: "NAME." is the file NAME, unless a host file keeps the
// dot in its name; directories on the way alike.
TEST_F(HostFilesTest, NameWithAnEmptyExtensionIsTheNameWithoutIt) {
  write("letter", "plain");
  write("memo.", "dotted");
  write("memo", "undotted");
  std::filesystem::create_directory(dir_ + "/drafts");
  write("drafts/a.txt", "draft");
  EXPECT_EQ(read_file("LETTER."), "plain");
  EXPECT_EQ(read_file("MEMO."), "dotted");
  EXPECT_EQ(read_file("MEMO"), "undotted");
  EXPECT_EQ(read_file("DRAFTS.\\A.TXT"), "draft");
  EXPECT_EQ(open_code(name("NOSUCH.")), 53);
  EXPECT_EQ(open_code(name("LETTER.T")), 53);
}

TEST_F(HostFilesTest, AliasesLeaveBlanksAndDotsOutOfTheirSixCharacters) {
  std::filesystem::create_directory(dir_ + "/My Documents");
  write("My Documents/a.txt", "mine");
  write("mydocuments-old", "old");  // the same six characters, after it in byte order
  write("my docs.txt", "short");    // a short name: a blank is allowed
  write("report 2024.final.txt", "final");
  write("x y.a bcd", "ext");
  EXPECT_EQ(read_file("MYDOCU~1\\A.TXT"), "mine");
  EXPECT_EQ(read_file("MYDOCU~2"), "old");
  EXPECT_EQ(read_file("MY DOCS.TXT"), "short");
  EXPECT_EQ(read_file("REPORT~1.TXT"), "final");
  EXPECT_EQ(read_file("XY~1.A B"), "ext");  // the extension keeps its blanks
  EXPECT_EQ(open_code(name("MY DOC~1\\A.TXT")), 76);
}

// In a directory that can be searched but not listed, a name is found as typed, in capitals or
// in small letters; one above the working directory does not matter at all.
TEST_F(HostFilesTest, SearchOnlyDirectoriesFindNamesAsTypedInCapitalsOrSmallLetters) {
  const std::string locked = dir_ + "/locked";
  std::filesystem::create_directories(locked + "/work");
  std::filesystem::create_directory(locked + "/Sub");
  write("locked/work/a.txt", "cwd");
  write("locked/lower.txt", "lower");
  write("locked/UPPER.TXT", "upper");
  write("locked/Mixed.Txt", "mixed");
  write("locked/Sub/x.txt", "sub");
  write("locked/meeting-notes.txt", "alias");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_)) {
    ::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
  }
  ::chmod(dir_.c_str(), 0755);
  // Searchable, not listable: by others (root's test runs as uid 65534) and by its owner alike.
  ::chmod(locked.c_str(), 0311);

  const std::vector<std::string> names = {"a.txt",
                                          "..\\lower.txt",
                                          "..\\upper.txt",
                                          "..\\Mixed.Txt",
                                          "..\\mixed.txt",
                                          "..\\Sub\\X.TXT",
                                          "..\\sub\\x.txt",
                                          "..\\MEETIN~1.TXT",
                                          name("LOCKED\\lower.txt"),
                                          name("locked\\WORK\\A.TXT")};
  const std::optional<std::string> got = as_unprivileged([&] {
    if (chdir((locked + "/work").c_str()) != 0) return std::string("no chdir");
    std::unique_ptr<HostFileSystem> host = make_posix_file_system();
    Channels here{con, *host, printers, standard_output};
    std::string out;
    for (const std::string& n : names) {
      const int code = code_of([&] {
        here.open_channel(1, n, ChannelMode::kInput);
        while (!here.at_end(1)) out += static_cast<char>(here.read_char(1));
      });
      here.close_all();
      out += code != 0 ? " " + std::to_string(code) + " " : " ";
    }
    return out;
  });
  ::chmod(locked.c_str(), 0755);  // listable again, to be removed
  if (!got) GTEST_SKIP() << "cannot run as a user without privileges here";
  EXPECT_EQ(*got, "cwd lower upper mixed  53 sub  76  53 lower cwd ");
}

// The working directory stands for itself: a sibling differing only in case is never taken for
// it, nor is it looked up by name again.
TEST_F(HostFilesTest, WorkingDirectoryIsNotLookedUpAgainByName) {
  const std::string before = std::filesystem::current_path();
  for (const char* d : {"Foo", "FOO", "foo"}) {
    std::filesystem::create_directory(dir_ + "/" + d);
    write(std::string(d) + "/a.txt", std::string("in ") + d + ".");
  }
  for (const char* d : {"Foo", "FOO", "foo"}) {
    ASSERT_EQ(chdir((dir_ + "/" + d).c_str()), 0);
    std::unique_ptr<HostFileSystem> here = make_posix_file_system();
    Channels in_here{con, *here, printers, standard_output};
    in_here.open_channel(1, "a.txt", ChannelMode::kInput);
    EXPECT_EQ(in_here.read_char(1), 'i');
    in_here.read_char(1);
    in_here.read_char(1);
    EXPECT_EQ(in_here.read_char(1), d[0]) << d;
    EXPECT_EQ(in_here.read_char(1), d[1]) << d;
    in_here.close_channel(1);
    // Climbing out and naming a sibling looks that one up by name: the exact capitals first.
    in_here.open_channel(1, "..\\foo\\a.txt", ChannelMode::kInput);
    for (int i = 0; i < 3; ++i) in_here.read_char(1);
    EXPECT_EQ(in_here.read_char(1), 'F');
    EXPECT_EQ(in_here.read_char(1), 'O') << d;
    in_here.close_channel(1);
  }
  ASSERT_EQ(chdir(before.c_str()), 0);
}

TEST_F(HostFilesTest, RefusalsGiveTheirCodes) {
  write("file", "x");
  std::filesystem::create_directory(dir_ + "/sub");
  EXPECT_EQ(open_code(name("MISSING.TXT")), 53);
  EXPECT_EQ(open_code(name("NODIR\\X.TXT")), 76);
  EXPECT_EQ(open_code(name("FILE\\X.TXT")), 76);  // a file where a directory should be
  EXPECT_EQ(open_code(name("SUB")), 75);          // a directory is not a file
  EXPECT_EQ(open_code(name("SUB\\")), 75);
  EXPECT_EQ(open_code("C:\\"), 75);
  EXPECT_EQ(open_code("D:\\X"), 53);  // no drive D
  EXPECT_EQ(open_code("D:X"), 68);
}

TEST_F(HostFilesTest, CharacterDevicesAndFifosAreReadByteByByte) {
  channels.open_channel(1, "C:\\DEV\\NULL", ChannelMode::kInput);
  EXPECT_TRUE(channels.record(1)->character_device);
  EXPECT_TRUE(channels.at_end(1));
  channels.close_channel(1);

  const std::string fifo = dir_ + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    const std::string data("hi\x1a!", 4);
    ASSERT_EQ(::write(fd, data.data(), data.size()), 4);
    ::close(fd);
  });
  // Waits for the writer; should it fail, a reader of our own lets the writer go.
  const int code = code_of([&] { channels.open_channel(1, name("PIPE"), ChannelMode::kInput); });
  if (code != 0) {
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    writer.join();
    ::close(fd);
    FAIL() << "open gave " << code;
  }
  EXPECT_EQ(channels.record(1)->buffer_size, 1);
  std::string out;
  while (!channels.at_end(1)) out += static_cast<char>(channels.read_char(1));
  writer.join();
  EXPECT_EQ(out, std::string("hi\x1a!", 4));  // 26 is data on a device
  channels.close_channel(1);
}

// A read that is interrupted again and again, never delivering, gives up as a drive that is not
// ready, and the next read asks again.
TEST_F(HostFilesTest, ReadInterruptedForEverIsNotReady) {
  const std::string fifo = dir_ + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int holder = ::open(fifo.c_str(), O_RDWR);  // a writer that never writes
  ASSERT_GE(holder, 0);
  channels.open_channel(1, name("PIPE"), ChannelMode::kInput);
  struct sigaction tick {};
  tick.sa_handler = [](int) {};  // no SA_RESTART: each tick interrupts the read
  sigemptyset(&tick.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGALRM, &tick, &before), 0);
  const itimerval every_ms{{0, 1000}, {0, 1000}};
  ::setitimer(ITIMER_REAL, &every_ms, nullptr);
  const int code = code_of([&] { channels.read_char(1); });
  const itimerval off{};
  ::setitimer(ITIMER_REAL, &off, nullptr);
  ::sigaction(SIGALRM, &before, nullptr);
  EXPECT_EQ(code, 71);
  ASSERT_EQ(::write(holder, "z", 1), 1);
  EXPECT_EQ(channels.read_char(1), 'z');
  channels.close_channel(1);
  ::close(holder);
}

TEST_F(HostFilesTest, TerminalIsRawWhileOpenAndRestoredAtClose) {
  test_support::PtyPair pty;
  ASSERT_TRUE(pty.ready()) << pty.why();
  termios before{};
  ASSERT_EQ(tcgetattr(pty.watch(), &before), 0);
  ASSERT_TRUE(before.c_lflag & ICANON);

  channels.open_channel(1, canonical_of(pty.name()), ChannelMode::kInput);
  termios during{};
  tcgetattr(pty.watch(), &during);
  EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG));
  // Control characters come through untouched, without waiting for a line end.
  ASSERT_EQ(::write(pty.master(),
                    "\x03\x1a"
                    "a",
                    3),
            3);
  EXPECT_EQ(channels.read_char(1), 3);
  EXPECT_EQ(channels.read_char(1), 26);
  EXPECT_FALSE(channels.at_end(1));
  EXPECT_EQ(channels.read_char(1), 'a');
  channels.close_channel(1);

  termios after{};
  tcgetattr(pty.watch(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST_F(HostFilesTest, WorkingDirectoryIsTheCurrentDirectoryOfDriveC) {
  const std::string before = std::filesystem::current_path();
  std::filesystem::create_directory(dir_ + "/Work Dir");
  write("Work Dir/Text.doc", "relative");
  ASSERT_EQ(chdir((dir_ + "/Work Dir").c_str()), 0);
  // The working directory is the one at the program's start.
  const std::unique_ptr<HostFileSystem> work = make_posix_file_system();
  Channels here{con, *work, printers, standard_output};
  EXPECT_EQ(work->current_drive(), 'C');
  EXPECT_EQ(work->current_directory('C'), canonical_of(dir_).substr(3) + "\\WORK DIR");
  EXPECT_EQ(work->current_directory('D'), std::nullopt);
  here.open_channel(1, "text.doc", ChannelMode::kInput);
  EXPECT_EQ(here.record(1)->canonical_name, canonical_of(dir_) + "\\WORK DIR\\TEXT.DOC");
  here.close_channel(1);
  here.open_channel(1, "..\\work dir\\.\\TEXT.DOC", ChannelMode::kInput);
  EXPECT_EQ(here.read_char(1), 'r');
  here.close_channel(1);

  ASSERT_EQ(chdir("/"), 0);
  const std::unique_ptr<HostFileSystem> root = make_posix_file_system();
  Channels at_root{con, *root, printers, standard_output};
  EXPECT_EQ(root->current_directory('C'), "");
  EXPECT_EQ(code_of([&] { at_root.open_channel(1, "..\\X", ChannelMode::kInput); }), 64);
  ASSERT_EQ(chdir(before.c_str()), 0);
}

}  // namespace
}  // namespace scribo
