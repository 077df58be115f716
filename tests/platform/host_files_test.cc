/*
 * Checks how channels read real files, devices and terminals through the POSIX file system, using
 * DOS-style names on drive C:. Each test gets a fresh directory under /tmp, fills it with host
 * files, then opens them on channel 1 by canonical name. Failures are compared as numeric codes
 * caught by code_of, where 0 means nothing was raised. Since channel 1 is used throughout, it has
 * to be closed before the next open.
 */
#include "platform/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "console/channels.h"
#include "console/error_code.h"
#include "tests/support/fake_files.h"
#include "tests/support/fake_host.h"
#include "tests/support/pty_pair.h"
#include "tests/support/raised_code.h"

namespace scribo {
namespace {

using testing::code_of;

// The canonical name of a host path: "C:" and the path with "\" and capitals.
std::string canonical_of(const std::string& path) {
  // Only ASCII small letters change, by 32: "/tmp/sfAb1" gives "C:\TMP\SFAB1".
  std::string out = "C:";
  for (char c : path) out += c == '/' ? '\\' : (c >= 'a' && c <= 'z' ? char(c - 32) : c);
  return out;
}

// Declaration order matters here: channels is built last because it takes con, *files, printers
// and standard_output, and is destroyed first.
class HostFilesTest : public ::testing::Test {
 protected:
  HostFilesTest() {
    // A short name: a longer one would only be reachable by its alias.
    char pattern[] = "/tmp/sfXXXXXX";
    // mkdtemp replaces the six X's in place, so the pattern must be a writable array; the last
    // component stays at eight characters.
    dir_ = mkdtemp(pattern);
    con.set_text_mode(0);
  }
  ~HostFilesTest() override { std::filesystem::remove_all(dir_); }

  void write(const std::string& name, const std::string& content) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << content;
  }
  std::string name(const std::string& rest) { return canonical_of(dir_) + "\\" + rest; }
  // Reads until at_end, then demands code 62 from one read more, so every caller also checks the
  // behaviour past the end.
  std::string read_file(const std::string& rest) {
    channels.open_channel(1, name(rest), ChannelMode::kInput);
    std::string out;
    while (!channels.at_end(1)) out += static_cast<char>(channels.read_char(1));
    EXPECT_EQ(code_of([&] { channels.read_char(1); }), 62);
    channels.close_channel(1);
    return out;
  }
  // Closes the channel even after a refused open, so that several names can be tried in a row.
  int open_code(const std::string& full_name) {
    const int code = code_of([&] { channels.open_channel(1, full_name, ChannelMode::kInput); });
    channels.close_channel(1);
    return code;
  }

  std::string dir_;
  testing::FakeConsole fake;
  Console& con = fake.console;
  std::unique_ptr<HostFileSystem> files = make_posix_file_system();
  testing::FakePrinters printers;
  testing::FakeStandardOutput standard_output;
  Channels channels{con, *files, printers, standard_output};
};

TEST_F(HostFilesTest, ReadsFilesToTheirEnd) {
  write("empty", "");
  // The literal is split because "\x1aCD" would be taken as one hex escape. Byte 26 ends a disk
  // file, so CD is not delivered.
  write("ctrlz.txt", std::string("AB\x1a"
                                 "CD"));
  // 512 and 513 bytes sit on either side of a block boundary: an exact fill must not add bytes,
  // and one byte over must not be lost.
  write("b512", std::string(512, 'x'));
  write("b513", std::string(512, 'x') + "y");
  // The explicit length 9 keeps the final NUL, which must come through like the CR and LF.
  write("crlf.txt", std::string("one\r\ntwo\0", 9));
  EXPECT_EQ(read_file("EMPTY"), "");
  EXPECT_EQ(read_file("CTRLZ.TXT"), "AB");
  EXPECT_EQ(read_file("B512"), std::string(512, 'x'));
  EXPECT_EQ(read_file("B513"), std::string(512, 'x') + "y");
  EXPECT_EQ(read_file("CRLF.TXT"), std::string("one\r\ntwo\0", 9));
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
  // The alias takes six characters, and the number counts in byte order among names that share
  // them and the extension: notes is ~1, plans ~2, while the .doc file starts again at ~1.
  EXPECT_EQ(read_file("MEETIN~1.TXT"), "notes");
  EXPECT_EQ(read_file("MEETIN~2.TXT"), "plans");
  EXPECT_EQ(read_file("MEETIN~1.DOC"), "minutes");
  EXPECT_EQ(read_file("PROJEC~1\\A.TXT"), "inside");
  // The long name itself becomes "PROJECTS.-2024", which names nothing.
  EXPECT_EQ(open_code(name("projects-2024\\a.txt")), 76);
  EXPECT_EQ(open_code(name("MEETIN~3.TXT")), 53);
}

// 53 is a missing last component, 76 a directory on the way that is missing or is a file, 75 a
// name that leads to a directory.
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
  // Opening a FIFO for writing blocks until a reader opens it, so the writer needs a thread of its
  // own.
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    const std::string data("hi\x1a!", 4);
    ASSERT_EQ(::write(fd, data.data(), data.size()), 4);
    ::close(fd);
  });
  // Waits for the writer; should it fail, a reader of our own lets the writer go.
  const int code = code_of([&] { channels.open_channel(1, name("PIPE"), ChannelMode::kInput); });
  if (code != 0) {
    // O_NONBLOCK lets this open return at once, writer or not; it stays open until the join.
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    writer.join();
    ::close(fd);
    FAIL() << "open gave " << code;
  }
  // With a one-byte buffer, a read need not wait for a full block from a slow device.
  EXPECT_EQ(channels.record(1)->buffer_size, 1);
  std::string out;
  while (!channels.at_end(1)) out += static_cast<char>(channels.read_char(1));
  writer.join();
  EXPECT_EQ(out, std::string("hi\x1a!", 4));  // 26 is data on a device
  channels.close_channel(1);
}

TEST_F(HostFilesTest, TerminalIsRawWhileOpenAndRestoredAtClose) {
  testing::PtyPair pty;
  ASSERT_TRUE(pty.ready());
  termios before{};
  ASSERT_EQ(tcgetattr(pty.watch(), &before), 0);
  // Without line mode at the start, the later checks would prove nothing.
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
  // With ISIG still set, 3 and 26 would be taken as interrupt and suspend keys instead of arriving
  // as data.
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
  EXPECT_EQ(files->current_drive(), 'C');
  // substr(3) drops "C:\": the current directory is given without drive or leading backslash.
  EXPECT_EQ(files->current_directory('C'), canonical_of(dir_).substr(3) + "\\WORK DIR");
  EXPECT_EQ(files->current_directory('D'), std::nullopt);
  channels.open_channel(1, "text.doc", ChannelMode::kInput);
  EXPECT_EQ(channels.record(1)->canonical_name, canonical_of(dir_) + "\\WORK DIR\\TEXT.DOC");
  channels.close_channel(1);
  channels.open_channel(1, "..\\work dir\\.\\TEXT.DOC", ChannelMode::kInput);
  EXPECT_EQ(channels.read_char(1), 'r');
  channels.close_channel(1);

  // At the root the current directory is the empty string, and ".." has nothing to climb to, hence
  // 64.
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(files->current_directory('C'), "");
  EXPECT_EQ(open_code("..\\X"), 64);
  // The working directory belongs to the whole process, so later tests would inherit it; it must
  // also be left before the fixture removes its directory.
  ASSERT_EQ(chdir(before.c_str()), 0);
}

}  // namespace
}  // namespace scribo
