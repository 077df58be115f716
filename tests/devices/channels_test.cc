// The channels and their devices: opening, reading, writing and closing, and their failures.
#include "devices/channels.h"

#include <gtest/gtest.h>

#include <string>

#include "errors/error_code.h"
#include "pc/key_codes.h"
#include "tests/support/program_rig.h"
#include "tests/support/raised_code.h"

namespace scribo {
namespace {

using test_support::code_of;

using In = ChannelMode;

// The rig supplies the channels and the fakes behind them. Tests set an error or a content on a
// fake, act through the channels, then look at what the fake recorded.
class ChannelsTest : public ::testing::Test, protected test_support::ProgramRig<> {
 protected:
  // The screen tests count rows from a cleared screen, so the mode is set and the screen cleared
  // before each test.
  ChannelsTest() {
    console.set_text_mode(0);
    console.clear_screen();
  }

  // Reads channel 1 the way the scanner does: test first, then read.
  std::string read_all(int number = 1) {
    // The test has to come first: reading at the end raises 62 instead of giving a byte.
    std::string out;
    while (!channels.at_end(number)) out += static_cast<char>(channels.read_char(number));
    return out;
  }
  // A reference, so that a test can clear what was sent and then check only what follows.
  std::string& printed() { return printers.sent(1); }
};

// --- Opening ----------------------------------------------------------------------------------

TEST_F(ChannelsTest, OpenChecksNameThenNumberThenWhetherOpen) {
  add_file("A.TXT", "x");
  // Each call breaks one rule fewer than a full check would need: the pattern on number 0 gives
  // 64, so the name is judged before the number, and a good name on number 0 then gives 52.
  EXPECT_EQ(code_of([&] { channels.open_channel(1, "", In::kInput); }), 52);
  EXPECT_EQ(code_of([&] { channels.open_channel(0, "*.txt", In::kInput); }), 64);
  EXPECT_EQ(code_of([&] { channels.open_channel(0, "a.txt", In::kInput); }), 52);
  EXPECT_EQ(code_of([&] { channels.open_channel(256, "a.txt", In::kInput); }), 52);
  // Refused names and numbers never get as far as the file system.
  EXPECT_TRUE(files.opened.empty());

  channels.open_channel(1, "a.txt", In::kInput);
  ASSERT_NE(channels.record(1), nullptr);
  EXPECT_EQ(channels.record(1)->canonical_name, "C:\\DOCS\\A.TXT");
  // Plain files are read in blocks of 512; a character device gets a buffer of 1 instead.
  EXPECT_EQ(channels.record(1)->buffer_size, 512);
  // Already open, whatever the new name, even one the device itself would refuse.
  EXPECT_EQ(code_of([&] { channels.open_channel(1, "SCRN:", In::kOutput); }), 55);
  // On a free number LPT1:X gives 64 and COM1: gives 68, so 55 here shows that the open channel is
  // noticed before the device is looked at.
  EXPECT_EQ(code_of([&] { channels.open_channel(1, "LPT1:X", In::kOutput); }), 55);
  EXPECT_EQ(code_of([&] { channels.open_channel(1, "COM1:", In::kOutput); }), 55);
  // 255 is the highest number taken, and one file may be open on two channels at once.
  channels.open_channel(255, "a.txt", In::kInput);
}

TEST_F(ChannelsTest, DeviceNamesAndTheModesTheyTake) {
  // A device used in the wrong direction gives 54, COM and PIPE devices give 68, and an option or
  // device name that is not known gives 64. Upper and lower case are alike.
  struct Case {
    const char* name;
    ChannelMode mode;
    int code;
  } cases[] = {
      {"scrn:", In::kOutput, 0},         {"SCRN:", In::kInput, 54},  {"LPT1:", In::kInput, 54},
      {"kybd:", In::kOutput, 54},        {"CONS:", In::kInput, 54},  {"COM1:", In::kInput, 68},
      {"com2:", In::kOutput, 68},        {"PIPE:", In::kOutput, 68}, {"LPT1:X", In::kOutput, 64},
      {"LPT2:BINX", In::kOutput, 64},    {"SCR:", In::kOutput, 64},  {"KYBD:", In::kInput, 0},
      {"Cons:anything", In::kOutput, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(code_of([&] { channels.open_channel(1, c.name, c.mode); }), c.code);
    EXPECT_EQ(channels.record(1) != nullptr, c.code == 0);
    // Frees the number for the next row; after a refused open there is nothing to close and this
    // does nothing.
    channels.close_channel(1);
  }
  EXPECT_TRUE(files.opened.empty());
  EXPECT_EQ(printers.opens, 0);

  // Without its colon a device name is a file name.
  EXPECT_EQ(code_of([&] { channels.open_channel(1, "SCRN", In::kOutput); }), 54);
  EXPECT_EQ(code_of([&] { channels.open_channel(1, "SCRN", In::kInput); }), 53);
  EXPECT_EQ(files.opened.back(), "C:\\DOCS\\SCRN");
}

TEST_F(ChannelsTest, PrinterOptionSelectsBinaryMode) {
  // Case and the blanks around the option do not matter.
  for (const char* name : {"LPT1:BIN", "lpt1: bin ", "LPT1:bIn"}) {
    channels.open_channel(1, name, In::kOutput);
    EXPECT_TRUE(channels.record(1)->binary) << name;
    // Binary mode keeps the line width, which the fit rule still uses.
    EXPECT_EQ(channels.record(1)->width, 80);
    channels.close_channel(1);
  }
  // An option of blanks only counts as none.
  for (const char* name : {"LPT1:", "LPT1:   "}) {
    channels.open_channel(1, name, In::kOutput);
    EXPECT_FALSE(channels.record(1)->binary) << name;
    channels.close_channel(1);
  }
  channels.open_channel(1, "LPT3:", In::kOutput);
  channels.put_text(1, "3");
  EXPECT_EQ(printers.sent(3), "3");
}

TEST_F(ChannelsTest, RefusedOpensGiveTheirCodesAndLeaveTheNumberFree) {
  add_file("A.TXT", "x");
  // Several errors share a code. ELOOP and EMFILE end as 53, the same as a missing file.
  struct Case {
    int error;
    int code;
  } cases[] = {
      {ENOENT, 53}, {ENOTDIR, 76}, {EACCES, 75}, {EPERM, 75},     {EISDIR, 75},
      {EBUSY, 70},  {ETXTBSY, 70}, {EAGAIN, 70}, {ENOMEDIUM, 71}, {EMEDIUMTYPE, 72},
      {EIO, 57},    {ENXIO, 68},   {ENODEV, 68}, {ELOOP, 53},     {EMFILE, 53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    files.open_error = c.error;
    EXPECT_EQ(code_of([&] { channels.open_channel(1, "a.txt", In::kInput); }), c.code);
    // A refused open must leave no record behind, or the next row would get 55 instead of its own
    // code.
    EXPECT_EQ(channels.record(1), nullptr);
  }
  files.open_error = 0;
  // A missing directory on the way gives 76, whereas a missing file in a directory that exists
  // gives 53.
  files.open_missing_directory = true;
  EXPECT_EQ(code_of([&] { channels.open_channel(1, "a.txt", In::kInput); }), 76);
  files.open_missing_directory = false;
  EXPECT_EQ(code_of([&] { channels.open_channel(1, "b.txt", In::kInput); }), 53);
  EXPECT_EQ(code_of([&] { channels.open_channel(1, "d:b.txt", In::kInput); }), 68);
  channels.open_channel(1, "a.txt", In::kInput);  // the same open simply works now
  EXPECT_EQ(read_all(), "x");
}

TEST_F(ChannelsTest, FilesAreNotOpenedForOutput) {
  add_file("A.TXT", "x");
  EXPECT_EQ(code_of([&] { channels.open_channel(1, "a.txt", In::kOutput); }), 54);
  // The file is never opened, so its content cannot be touched.
  EXPECT_TRUE(files.opened.empty());
}

// A printer that cannot be had is unavailable; one that does not answer in time (a stalled
// spooler) is there but not ready.
TEST_F(ChannelsTest, PrinterThatCannotBeHadIsUnavailable) {
  // The first pair names its type and the others take it from there. EAGAIN stands apart: 24, not
  // 68.
  for (const auto& [error, code] : {std::pair{ENOENT, 68}, {ENXIO, 68}, {EAGAIN, 24}}) {
    printers.open_error = error;
    EXPECT_EQ(code_of([&] { channels.open_channel(1, "LPT1:", In::kOutput); }), code) << error;
    EXPECT_EQ(channels.record(1), nullptr);
  }
}

// --- Reading ----------------------------------------------------------------------------------

TEST_F(ChannelsTest, EndAtPhysicalEndOrFirstByte26) {
  // Byte 26 ends the text wherever it first stands, and what follows it is never handed out. Zero
  // bytes and line ends pass through unchanged, so the last row gives its length: a plain literal
  // would stop at the zero.
  struct Case {
    std::string content;
    std::string handed_out;
  } cases[] = {
      {"", ""},
      {"\x1a"
       "ABC",
       ""},
      {"AB\x1a"
       "CD",
       "AB"},
      {std::string("a\r\n\0\tb", 6), std::string("a\r\n\0\tb", 6)},
  };
  for (const Case& c : cases) {
    add_file("F.TXT", c.content);
    channels.open_channel(1, "f.txt", In::kInput);
    EXPECT_EQ(read_all(), c.handed_out);
    // The end is lasting: testing again still says so, and each read raises 62.
    EXPECT_TRUE(channels.at_end(1));
    EXPECT_EQ(code_of([&] { channels.read_char(1); }), 62);
    channels.close_channel(1);
  }
}

TEST_F(ChannelsTest, ReaderThatReadsBeforeTestingMeetsTheEnd) {
  add_file("E.TXT", "");
  channels.open_channel(1, "e.txt", In::kInput);
  // No test came before this read, so the read itself has to fetch a block and find it empty.
  EXPECT_EQ(code_of([&] { channels.read_char(1); }), 62);
  EXPECT_TRUE(channels.at_end(1));
  add_file("Z.TXT", "A\x1a");
  channels.open_channel(2, "z.txt", In::kInput);
  EXPECT_EQ(channels.read_char(2), 'A');
  EXPECT_EQ(code_of([&] { channels.read_char(2); }), 62);
  // The 26 is not used up by the failed read; otherwise a second read would go past it.
  EXPECT_EQ(code_of([&] { channels.read_char(2); }), 62);
  EXPECT_TRUE(channels.at_end(2));
}

TEST_F(ChannelsTest, ReadsBlocksOf512AndAsksAgainOnlyWhenUsedUp) {
  add_file("B.TXT", std::string(512, 'x'));
  channels.open_channel(1, "b.txt", In::kInput);
  EXPECT_EQ(read_all(), std::string(512, 'x'));
  // The first read fills the block, the second gets nothing and so finds the end. A full block
  // alone does not tell whether more follows.
  EXPECT_EQ(files.read_sizes, (std::vector<std::size_t>{512, 512}));
  // Once at the end the operating system is not asked again.
  EXPECT_TRUE(channels.at_end(1));
  EXPECT_EQ(code_of([&] { channels.read_char(1); }), 62);
  EXPECT_EQ(files.read_sizes.size(), 2u);
  channels.close_channel(1);

  files.read_sizes.clear();
  add_file("C.TXT", std::string(513, 'y'));
  channels.open_channel(1, "c.txt", In::kInput);
  EXPECT_EQ(read_all().size(), 513u);
  // The reads bring 512 bytes, 1 byte and none: a short block is not taken for the end.
  EXPECT_EQ(files.read_sizes, (std::vector<std::size_t>{512, 512, 512}));
}

TEST_F(ChannelsTest, FailedReadLeavesTheChannelWhereItWas) {
  add_file("C.TXT", std::string(512, 'y') + "Z");
  channels.open_channel(1, "c.txt", In::kInput);
  // Uses up the first block exactly, so that the next test or read has to go to the file.
  for (int i = 0; i < 512; ++i) channels.read_char(1);
  files.read_error = EIO;
  // A failed fill must neither mark the end nor lose the place. Once the error is gone the next
  // byte is still the Z after the 512.
  EXPECT_EQ(code_of([&] { channels.at_end(1); }), 57);
  EXPECT_EQ(code_of([&] { channels.read_char(1); }), 57);
  files.read_error = 0;
  EXPECT_FALSE(channels.at_end(1));
  EXPECT_EQ(channels.read_char(1), 'Z');
  EXPECT_TRUE(channels.at_end(1));
}

TEST_F(ChannelsTest, ReadFailuresGiveTheirCodes) {
  add_file("F.TXT", "abc");
  // The third argument makes this a character device.
  add_file("DEV", "abc", true);
  // File and device differ only for EINVAL and EOVERFLOW, which give 75 on a file and 57 on a
  // device.
  struct Case {
    int error;
    int file_code;
    int device_code;
  } cases[] = {
      {EACCES, 75, 75},    {EISDIR, 75, 75},      {EBUSY, 70, 70},     {EAGAIN, 70, 70},
      {ENOMEDIUM, 71, 71}, {EMEDIUMTYPE, 72, 72}, {EIO, 57, 57},       {ENXIO, 68, 68},
      {ENODEV, 68, 68},    {EINVAL, 75, 57},      {EOVERFLOW, 75, 57},
  };
  channels.open_channel(1, "f.txt", In::kInput);
  channels.open_channel(2, "dev", In::kInput);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    files.read_error = c.error;
    // The file is read and the device is tested, so both ways of fetching bytes are seen to give
    // the codes.
    EXPECT_EQ(code_of([&] { channels.read_char(1); }), c.file_code);
    EXPECT_EQ(code_of([&] { channels.at_end(2); }), c.device_code);
  }
  files.read_error = 0;
  // After all those failures both contents are still whole, with no byte lost or repeated.
  EXPECT_EQ(read_all(1), "abc");
  EXPECT_EQ(read_all(2), "abc");
}

TEST_F(ChannelsTest, CharacterDeviceIsReadByteByByteInRawMode) {
  // The literal is split because b is a hexadecimal digit and would otherwise join the escape
  // before it.
  add_file("TTY",
           std::string("a\x1a"
                       "b\r",
                       4),
           true);
  channels.open_channel(1, "tty", In::kInput);
  const ChannelRecord* record = channels.record(1);
  EXPECT_TRUE(record->character_device);
  EXPECT_EQ(record->buffer_size, 1);
  EXPECT_EQ(files.raw_switches, 1);
  // Taken after the open, so that only the flushes of the reads are counted.
  const int flushes = display.flushes;
  EXPECT_EQ(read_all(), std::string("a\x1a"
                                    "b\r",
                                    4));  // 26 is data on a device
  // Four bytes and the read that finds the end make five, each asking for a single byte.
  EXPECT_EQ(files.read_sizes, std::vector<std::size_t>(5, 1));
  EXPECT_EQ(display.flushes - flushes, 5);  // the screen is current before each wait
  EXPECT_TRUE(channels.buffered(1).empty());

  channels.close_channel(1);
  // A device that cannot be put into raw mode is refused as a whole, and its number stays free.
  files.raw_error = EIO;
  EXPECT_EQ(code_of([&] { channels.open_channel(1, "tty", In::kInput); }), 57);
  EXPECT_EQ(channels.record(1), nullptr);
}

TEST_F(ChannelsTest, BufferedBytesMatchReadingOneByOne) {
  std::string content;
  // 700 bytes need two blocks, so the loop below crosses a refill, and the 26 lies inside the
  // second block.
  for (int i = 0; i < 700; ++i) content += static_cast<char>('a' + i % 26);
  add_file("F.TXT", content +
                        "\x1a"
                        "tail");
  channels.open_channel(1, "f.txt", In::kInput);
  EXPECT_TRUE(channels.buffered(1).empty());  // nothing read yet
  std::string out;
  // The test is what fetches a block; the buffered bytes alone are empty before it. The loop
  // relies on that order.
  while (!channels.at_end(1)) {
    const auto bytes = channels.buffered(1);
    ASSERT_FALSE(bytes.empty());
    out.append(reinterpret_cast<const char*>(bytes.data()),
               100 < bytes.size() ? 100 : bytes.size());
    // May ask for more than is held. Five rounds of 101 leave 7 of the first 512 bytes; the sixth
    // drops just those 7, and the test after it fetches the next block.
    channels.consume(1, 100);
    if (!channels.at_end(1)) out += static_cast<char>(channels.read_char(1));
  }
  // Equal only if the buffered bytes stop before the 26, as single reads do.
  EXPECT_EQ(out, content);
  EXPECT_TRUE(channels.buffered(1).empty());
  EXPECT_EQ(code_of([&] { channels.read_char(1); }), 62);
}

TEST_F(ChannelsTest, WrongChannelForReadingOrTesting) {
  // A number with no channel gives 52, which comes before any question of what the device can do.
  EXPECT_EQ(code_of([&] { channels.read_char(1); }), 52);
  EXPECT_EQ(code_of([&] { channels.at_end(1); }), 52);
  EXPECT_EQ(code_of([&] { channels.at_end(0); }), 52);
  EXPECT_EQ(code_of([&] { channels.buffered(1); }), 52);
  channels.open_channel(1, "SCRN:", In::kOutput);
  channels.open_channel(2, "LPT1:", In::kOutput);
  channels.open_channel(3, "KYBD:", In::kInput);
  channels.open_channel(4, "CONS:", In::kOutput);
  // Reading from an output device looks like the end of a file, 62, but testing it for the end is
  // an error of its own, 5.
  for (int n : {1, 2}) {
    EXPECT_EQ(code_of([&] { channels.read_char(n); }), 62);
    EXPECT_EQ(code_of([&] { channels.at_end(n); }), 5);
  }
  EXPECT_EQ(code_of([&] { channels.at_end(3); }), 5);
  // The console device differs from the screen and the printer here: 54 when tested, though
  // reading it gives 62 as well.
  EXPECT_EQ(code_of([&] { channels.at_end(4); }), 54);
  EXPECT_EQ(code_of([&] { channels.read_char(4); }), 62);
}

TEST_F(ChannelsTest, KeyboardDeviceWaitsForKeys) {
  channels.open_channel(1, "KYBD:", In::kInput);
  keys.type("a");
  // A silent key yields no byte: the read after the a already gets the 0 of F1.
  keys.press(Key::silent());
  keys.press(Key::extended(extended::kF1));
  keys.type("\x1a");
  EXPECT_EQ(channels.read_char(1), 'a');
  EXPECT_EQ(channels.read_char(1), 0);  // F1: 0, then 59
  EXPECT_EQ(channels.read_char(1), 59);
  // Byte 26 typed at the keyboard is data and does not end the channel.
  EXPECT_EQ(channels.read_char(1), 26);
  EXPECT_EQ(code_of([&] { channels.read_char(1); }), 62);  // the keys have ended
}

// --- Closing ----------------------------------------------------------------------------------

TEST_F(ChannelsTest, ClosingUnopenedNumbersDoesNothing) {
  // Closing is lenient where opening is not: even numbers out of range are passed over without a
  // 52.
  for (int n : {1, 0, -3, 255, 256, 40000}) channels.close_channel(n);
  channels.close_all();
  add_file("A.TXT", "x");
  channels.open_channel(1, "a.txt", In::kInput);
  channels.close_channel(1);
  channels.close_channel(1);
  // The second close did not reach the file.
  EXPECT_EQ(files.closes, 1);
  channels.open_channel(1, "a.txt", In::kInput);
}

TEST_F(ChannelsTest, FailedCloseStillFreesTheNumber) {
  add_file("A.TXT", "x");
  add_file("DEV", "x", true);
  // EINVAL again depends on what was opened: 75 for a file, 57 for a device.
  struct Case {
    const char* name;
    int error;
    int code;
  } cases[] = {
      {"a.txt", EIO, 57},  {"a.txt", EBUSY, 70}, {"a.txt", EINVAL, 75},
      {"dev", EINVAL, 57}, {"dev", EIO, 57},
  };
  for (const Case& c : cases) {
    channels.open_channel(1, c.name, In::kInput);
    // Set after the open, so that only the close fails.
    files.close_error = c.error;
    EXPECT_EQ(code_of([&] { channels.close_channel(1); }), c.code) << c.name << " " << c.error;
    EXPECT_EQ(channels.record(1), nullptr);
    files.close_error = 0;
  }
  // A printer's close fails as its writes do, with the printer's codes.
  for (const Case& c : {Case{"LPT1:", EIO, 25}, Case{"LPT1:", ENOSPC, 27}, Case{"LPT1:", EPIPE, 68},
                        Case{"LPT1:", EINVAL, 57}}) {
    // This printer is not spooled, so its number comes free although the close failed. A refused
    // spooler job keeps its channel instead.
    channels.open_channel(1, c.name, In::kOutput);
    printers.close_error = c.error;
    EXPECT_EQ(code_of([&] { channels.close_channel(1); }), c.code) << c.error;
    EXPECT_EQ(channels.record(1), nullptr);
  }
}

// A printer file whose page does not reach the file (the disk is full, or fails, when it is
// synced): the page's end fails, and sending it again writes the page again whole, in place of
// what the file got of it.
TEST(PrinterFileTest, PageThatDidNotReachTheFileIsWrittenAgainWhole) {
  // Built by hand rather than from the rig, since this needs printers that write to a file. The
  // fakes are declared before the channels and so outlive them.
  test_support::FakeConsole fake;
  fake.console.set_text_mode(0);
  test_support::FakeFileSystem files;
  test_support::FakeFilePrinters printers;
  test_support::FakeStandardOutput standard_output;
  Channels channels{fake.console, files, printers, standard_output};
  test_support::FakeFileSink::State& file = printers.file;
  file.content = "before\r\n";
  // The earlier text counts as already on the disk, so a failed sync takes away only what came
  // after it.
  file.synced = file.content.size();

  channels.open_channel(1, "LPT1:", In::kOutput);
  channels.put_line(1, "report");
  EXPECT_EQ(file.syncs, 0);  // a line is not yet a page
  // The page is lost from the file twice, so the channel has to keep its text through both
  // failures.
  for (int error : {ENOSPC, EIO}) {
    file.sync_error = error;
    EXPECT_EQ(code_of([&] { channels.put_line(1, "\x0c"); }), error == ENOSPC ? 27 : 25);
    EXPECT_EQ(file.content, "before\r\n");
  }
  file.sync_error = 0;
  channels.put_line(1, "\x0c");
  // Three tries at the form feed leave one page with one form feed, behind the text that was there
  // before.
  EXPECT_EQ(file.content, "before\r\nreport\r\n\x0c\r\n");
  EXPECT_EQ(file.synced, file.content.size());
  channels.close_channel(1);
  EXPECT_TRUE(file.closed);
  EXPECT_EQ(file.content, "before\r\nreport\r\n\x0c\r\n");  // nothing sent at close
}

// A printer file is shared. The retry of a page that did not reach the file cuts back only what
// this session wrote, while the file still ends with it; after another writer's bytes the page
// goes again whole, and the other's bytes stay.
TEST(PrinterFileTest, RetryNeverCutsAnotherWritersBytes) {
  struct Case {
    bool failed_sync_keeps;  // the page's first copy is still in the file
    bool neighbour;          // another session appends its report meanwhile
    std::string expected;
  };
  const std::string page = "report\r\n\x0c\r\n";
  const std::string theirs = "their report\r\n\x0c\r\n";
  // The copies tell the cases apart. If the first copy is still last in the file it is cut and
  // written again, which leaves one; with the neighbour's report behind it, it must stay, and the
  // page appears twice.
  for (const Case& c :
       {Case{false, false, "before\r\n" + page}, Case{true, false, "before\r\n" + page},
        Case{false, true, "before\r\n" + theirs + page},
        Case{true, true, "before\r\n" + page + theirs + page}}) {
    test_support::FakeConsole fake;
    fake.console.set_text_mode(0);
    test_support::FakeFileSystem files;
    test_support::FakeFilePrinters printers;
    test_support::FakeStandardOutput standard_output;
    Channels channels{fake.console, files, printers, standard_output};
    test_support::FakeFileSink::State& file = printers.file;
    file.content = "before\r\n";
    file.synced = file.content.size();
    file.failed_sync_keeps = c.failed_sync_keeps;

    channels.open_channel(1, "LPT1:", In::kOutput);
    channels.put_line(1, "report");
    file.sync_error = EIO;
    EXPECT_EQ(code_of([&] { channels.put_line(1, "\x0c"); }), 25);
    file.sync_error = 0;
    if (c.neighbour) {
      // Goes into the file between the failure and the retry, past the channel, which has to
      // notice from the file that its own bytes are no longer last.
      file.content += theirs;
      // Marks the other report as on the disk, so the fake will not drop it.
      file.synced = file.content.size();
    }
    // The same call as the one that failed; it must not add a second form feed to the kept page.
    channels.put_line(1, "\x0c");
    channels.close_channel(1);
    EXPECT_EQ(file.content, c.expected) << c.failed_sync_keeps << c.neighbour;
  }
}

// Closing a printer file makes sure of what it got since its last page; when that fails the
// channel keeps it, and closing again writes it again whole. A close that fails once all has
// reached the file is reported, with nothing left to send.
TEST(PrinterFileTest, CloseMakesSureOfTheUnfinishedPage) {
  test_support::FakeConsole fake;
  fake.console.set_text_mode(0);
  test_support::FakeFileSystem files;
  test_support::FakeFilePrinters printers;
  test_support::FakeStandardOutput standard_output;
  Channels channels{fake.console, files, printers, standard_output};
  test_support::FakeFileSink::State& file = printers.file;

  channels.open_channel(1, "LPT1:", In::kOutput);
  channels.put_line(1, "cut short");
  file.sync_error = ENOSPC;
  // Unlike a plain file, whose failed close frees the number, the channel stays here because text
  // would be lost with it.
  EXPECT_EQ(code_of([&] { channels.close_channel(1); }), 27);
  ASSERT_NE(channels.record(1), nullptr);
  EXPECT_FALSE(file.closed);
  // The file has nothing of the line, so what close_all writes below can only come from the
  // channel.
  EXPECT_EQ(file.content, "");
  file.sync_error = 0;
  channels.close_all();
  EXPECT_EQ(channels.record(1), nullptr);
  EXPECT_EQ(file.content, "cut short\r\n");
  EXPECT_TRUE(file.closed);

  // A page refused at its end and never sent again goes whole, form feed included, at close.
  file = {};
  channels.open_channel(1, "LPT1:", In::kOutput);
  channels.put_line(1, "page");
  file.sync_error = EIO;
  EXPECT_EQ(code_of([&] { channels.put_line(1, "\x0c"); }), 25);
  file.sync_error = 0;
  // No line is sent again after the failure; the close alone brings the page to the file.
  channels.close_channel(1);
  EXPECT_EQ(file.content, "page\r\n\x0c\r\n");

  file = {};
  channels.open_channel(1, "LPT1:", In::kOutput);
  // The form feed syncs the page at once, so the failing close that follows has nothing left to
  // save and the number comes free.
  channels.put_line(1, "\x0c");
  file.close_error = EIO;
  EXPECT_EQ(code_of([&] { channels.close_channel(1); }), 25);
  EXPECT_EQ(channels.record(1), nullptr);
  EXPECT_EQ(file.content, "\x0c\r\n");
}

TEST_F(ChannelsTest, RefusedSpoolerJobStaysOnItsChannelUntilAClosePassesIt) {
  // A spooled job counts as handed over only once its close succeeds.
  printers.spooled = true;
  channels.open_channel(1, "LPT1:", In::kOutput);
  channels.put_text(1, "report");
  printers.close_error = EIO;
  EXPECT_EQ(code_of([&] { channels.close_channel(1); }), 25);
  ASSERT_NE(channels.record(1), nullptr);
  // Closing everything does not force the job out either: the channel survives this failure too.
  EXPECT_EQ(code_of([&] { channels.close_all(); }), 25);
  ASSERT_NE(channels.record(1), nullptr);
  printers.close_error = 0;
  channels.close_all();
  EXPECT_EQ(channels.record(1), nullptr);
  // Each of the three tries reached the printer, yet the text below was sent just once.
  EXPECT_EQ(printers.closes, 3);
  EXPECT_EQ(printers.sent(1), "report");
}

TEST_F(ChannelsTest, CloseAllClosesEveryChannelThenRaisesTheFirstFailure) {
  add_file("A.TXT", "x");
  channels.open_channel(3, "a.txt", In::kInput);
  channels.open_channel(7, "a.txt", In::kInput);
  channels.open_channel(9, "SCRN:", In::kOutput);
  // Both files fail to close, but the second is still closed and the screen channel after them
  // freed; only one error is raised, at the end.
  files.close_error = EIO;
  EXPECT_EQ(code_of([&] { channels.close_all(); }), 57);
  EXPECT_EQ(files.closes, 2);
  for (int n : {3, 7, 9}) EXPECT_EQ(channels.record(n), nullptr);
}

// --- Output -----------------------------------------------------------------------------------

TEST_F(ChannelsTest, OutputNeedsAnOutputChannel) {
  add_file("A.TXT", "x");
  channels.open_channel(1, "a.txt", In::kInput);
  // Number 2 was never opened, and 0 and 256 lie outside the range; all give the same code.
  for (int n : {2, 0, 256}) {
    EXPECT_EQ(code_of([&] { channels.put_text(n, "x"); }), 52);
    EXPECT_EQ(code_of([&] { channels.put_line(n, "x"); }), 52);
    EXPECT_EQ(code_of([&] { channels.put_spaces(n, 1); }), 52);
    EXPECT_EQ(code_of([&] { channels.put_number(n, 1); }), 52);
  }
  EXPECT_EQ(code_of([&] { channels.put_text(1, "x"); }), 54);
  // An empty text and zero blanks are refused too, so the channel is checked before looking at
  // whether there is anything to write.
  EXPECT_EQ(code_of([&] { channels.put_line(1, ""); }), 54);
  EXPECT_EQ(code_of([&] { channels.put_spaces(1, 0); }), 54);
  EXPECT_EQ(code_of([&] { channels.put_number(1, 1); }), 54);
}

TEST_F(ChannelsTest, ScreenChannelWritesAsTheConsoleDoes) {
  console.locate(3, 10);
  channels.open_channel(1, "SCRN:", In::kOutput);
  EXPECT_EQ(console.cursor_row(), 3);
  EXPECT_EQ(console.cursor_column(), 10);
  // The count is taken modulo the width of 80. With nine columns left of the cursor, row 3 then
  // holds 11 blanks before the word.
  channels.put_spaces(1, 82);  // 2 blanks
  channels.put_line(1, "Words");
  EXPECT_EQ(row_trimmed(3), std::string(11, ' ') + "Words");
  EXPECT_EQ(console.cursor_row(), 4);
  EXPECT_EQ(console.cursor_column(), 1);

  channels.put_text(1, std::string(75, '-'));
  // The sign place, four digits and a closing blank make 6; 75 + 6 is 81, one more than the line
  // holds, and a number is not split.
  channels.put_number(1, 1200);  // 6 characters after 75: the next line
  EXPECT_EQ(row_trimmed(5), " 1200");
  channels.put_text(1, std::string(74, '-'));
  channels.put_number(1, 1200);  // exactly fills the line
  EXPECT_EQ(row_trimmed(6), std::string(74, '-') + " 1200");
  // Filling the line and ending it move the cursor down one row together, not two.
  EXPECT_EQ(console.cursor_row(), 7);
  channels.close_channel(1);
  // Closing writes nothing and leaves the cursor alone, as opening did.
  EXPECT_EQ(console.cursor_row(), 7);
  EXPECT_EQ(console.cursor_column(), 1);
}

// A number is the last item of its line: at the start of a line it stays there, and at the
// wrap position, where no cell is left on the line, it goes down whole.
TEST_F(ChannelsTest, ScreenChannelNumberAtALineStartAndAtTheWrapPosition) {
  channels.open_channel(1, "SCRN:", In::kOutput);
  // No zero is written before the point, and the minus sign takes the place of the leading blank.
  channels.put_number(1, -0.25f);
  EXPECT_EQ(row_trimmed(1), "-.25");
  EXPECT_EQ(console.cursor_row(), 2);
  EXPECT_EQ(console.cursor_column(), 1);

  // Fills row 2 and leaves the cursor waiting at its end, so the number starts on row 3 with no
  // empty row between.
  channels.put_text(1, std::string(80, 'z'));
  channels.put_number(1, 4);
  EXPECT_EQ(row_text(3).substr(0, 3), " 4 ");
  EXPECT_EQ(row_trimmed(4), "");
  EXPECT_EQ(console.cursor_row(), 4);
  EXPECT_EQ(console.cursor_column(), 1);
}

TEST_F(ChannelsTest, PrinterLineEndsAndAutomaticBreaks) {
  channels.open_channel(1, "LPT1:", In::kOutput);
  EXPECT_EQ(printed(), "");  // nothing at open
  const std::string eighty(80, 'x');
  // The 80th character brings an automatic break and the line then adds its own end, hence two
  // line ends.
  channels.put_line(1, eighty);
  EXPECT_EQ(printed(), eighty + "\r\n\r\n");
  printed().clear();

  channels.put_line(1, "\x0c");
  EXPECT_EQ(printed(), "\x0c\r\n");
  printed().clear();

  channels.put_text(1, "A\rB");  // every 13 gets its 10
  channels.put_text(1, "\r\n");  // a 10 in the text is sent
  channels.put_line(1, "");
  // The three calls give A 13 10 B, then 13 10 10, then 13 10: the 13 brings its own 10 before the
  // one in the text.
  EXPECT_EQ(printed(), "A\r\nB\r\n\n\r\n");
  channels.close_channel(1);
  EXPECT_EQ(printed(), "A\r\nB\r\n\n\r\n");  // nothing at close
}

TEST_F(ChannelsTest, PrinterFitRuleAndBlanks) {
  channels.open_channel(1, "LPT1:", In::kOutput);
  const std::string forty(40, 'a');
  channels.put_text(1, forty);
  channels.put_text(1, forty);  // exactly fills the line: stays, then the automatic break
  EXPECT_EQ(printed(), forty + forty + "\r\n");
  EXPECT_EQ(channels.printer_state(1).column, 0);
  printed().clear();

  channels.put_text(1, forty);
  // 40 + 41 is 81, so the break comes before the text and not inside it.
  channels.put_text(1, forty + "b");
  EXPECT_EQ(printed(), forty + "\r\n" + forty + "b");
  printed().clear();
  channels.put_line(1, "");

  // 80 modulo the width is 0, and a negative count writes nothing either, so only the line end
  // from above is there.
  channels.put_spaces(1, 80);
  channels.put_spaces(1, -5);
  EXPECT_EQ(printed(), "\r\n");
  // 81 comes down to 1, which with the next 28 makes column 29.
  channels.put_spaces(1, 81);
  channels.put_spaces(1, 28);
  EXPECT_EQ(printed(), "\r\n" + std::string(29, ' '));
  EXPECT_EQ(channels.printer_state(1).column, 29);

  channels.put_text(1, "\b\b");  // backspace takes a column back
  EXPECT_EQ(channels.printer_state(1).column, 27);
  channels.put_text(1, "");  // writes nothing, even at column 27
  // Brings the column back to 0 before the output is cleared, so the next text starts a fresh
  // line.
  channels.put_line(1, "");
  printed().clear();
  channels.put_text(1, std::string(75, '-'));
  // 75 + 6 passes 80 and the number moves down. Its closing blank is sent as well, which the
  // trimmed screen rows do not show.
  channels.put_number(1, 1200);
  EXPECT_EQ(printed(), std::string(75, '-') + "\r\n 1200 \r\n");
}

TEST_F(ChannelsTest, PrinterStateOutlivesItsChannel) {
  channels.open_channel(1, "LPT1:", In::kOutput);
  channels.put_text(1, std::string(70, 'a'));
  channels.close_channel(1);
  // The column belongs to the printer, not to the channel: another number finds it at 70, and 70 +
  // 20 passes 80, so the text breaks first.
  channels.open_channel(2, "LPT1:", In::kOutput);
  channels.put_text(2, std::string(20, 'b'));
  EXPECT_EQ(printed(), std::string(70, 'a') + "\r\n" + std::string(20, 'b'));
  EXPECT_EQ(channels.printer_state(2).column, 0);  // other printers keep their own
}

TEST_F(ChannelsTest, BinaryPrinterSendsBytesUnchanged) {
  channels.open_channel(1, "LPT1:BIN", In::kOutput);
  // Exactly 80 characters, and only the line's own end follows: binary mode makes no automatic
  // break.
  channels.put_line(1, std::string(80, 'x'));
  channels.put_text(1, "a\rb\n");
  EXPECT_EQ(printed(), std::string(80, 'x') + "\r\na\rb\n");
  // The 13 takes the column to 0, the b to 1, and the 10 leaves it there.
  EXPECT_EQ(channels.printer_state(1).column, 1);
  // 1 + 79 just fits and no break follows it, so the column stays at the full width until the next
  // text.
  channels.put_text(1, std::string(79, 'y'));
  channels.put_text(1, "z");  // the fit rule still holds: 1 + 79 leaves no room
  EXPECT_EQ(printed().substr(printed().size() - 4), "y\r\nz");
}

TEST_F(ChannelsTest, FailedPrinterWriteKeepsWhatWasSentAndTheRetryAppends) {
  channels.open_channel(1, "LPT1:", In::kOutput);
  channels.put_text(1, std::string(70, 'a'));
  printers.write_error = EIO;
  printers.condition = PrinterCondition::kOffLine;
  // Five bytes get through before the failure, so 01234 is on paper and the column moves from 70
  // to 75.
  printers.writes_before_failure = 5;
  EXPECT_EQ(code_of([&] { channels.put_line(1, "0123456789"); }), 24);
  EXPECT_EQ(channels.printer_state(1).column, 75);
  // A failed write does not close the channel; the caller can try again on it.
  ASSERT_NE(channels.record(1), nullptr);
  printers.write_error = 0;
  // The whole text goes again: 75 + 10 passes 80, so it starts on a new line after the part
  // already sent.
  channels.put_line(1, "0123456789");  // 10 no longer fit after column 75
  EXPECT_EQ(printed(), std::string(70, 'a') + "01234\r\n0123456789\r\n");

  // A line end that fails after its 13 leaves the column at 0.
  printed().clear();
  channels.put_text(1, "abc");
  printers.write_error = ENOSPC;
  // Lets the 13 through and stops the 10.
  printers.writes_before_failure = 1;
  EXPECT_EQ(code_of([&] { channels.put_line(1, ""); }), 27);
  EXPECT_EQ(printed(), "abc\r");
  EXPECT_EQ(channels.printer_state(1).column, 0);
}

TEST_F(ChannelsTest, PrinterWriteFailuresGiveTheirCodes) {
  channels.open_channel(1, "LPT1:", In::kOutput);
  struct Case {
    int error;
    PrinterCondition condition;
    int code;
  } cases[] = {
      {EACCES, PrinterCondition::kUnknown, 68},      {EPERM, PrinterCondition::kUnknown, 68},
      {EBUSY, PrinterCondition::kUnknown, 24},       {ENOMEDIUM, PrinterCondition::kUnknown, 24},
      {EMEDIUMTYPE, PrinterCondition::kUnknown, 57}, {EIO, PrinterCondition::kPaperOut, 27},
      {EIO, PrinterCondition::kOffLine, 24},         {EIO, PrinterCondition::kFault, 25},
      {EIO, PrinterCondition::kUnknown, 25},         {ENOSPC, PrinterCondition::kUnknown, 27},
      {ENXIO, PrinterCondition::kUnknown, 68},       {ENODEV, PrinterCondition::kUnknown, 68},
      {EPIPE, PrinterCondition::kUnknown, 68},       {EBADF, PrinterCondition::kUnknown, 68},
      {EINVAL, PrinterCondition::kUnknown, 57},
  };
  for (const Case& c : cases) {
    printers.write_error = c.error;
    printers.condition = c.condition;
    EXPECT_EQ(code_of([&] { channels.put_text(1, "x"); }), c.code) << c.error;
  }
  // Not one byte was taken, so the column has not moved through all these failures.
  EXPECT_EQ(channels.printer_state(1).column, 0);
  EXPECT_EQ(printed(), "");
}

TEST_F(ChannelsTest, ConsoleDeviceWritesStandardOutput) {
  channels.open_channel(1, "CONS:", In::kOutput);
  // 300 characters go out without a break: no line width applies here.
  channels.put_text(1, std::string(300, 'x'));
  // Byte 255 is left out of what is sent. The literal is split because b would join the escape as
  // a hexadecimal digit.
  channels.put_line(1,
                    "a\xff"
                    "b");
  // Here the count is reduced by 255 rather than by a line width, which leaves 45.
  channels.put_spaces(1, 300);  // 300 modulo 255
  // A negative number has no leading blank but keeps its closing one, and ends the line.
  channels.put_number(1, -3);
  EXPECT_EQ(standard_output.sent,
            std::string(300, 'x') + "ab\r\n" + std::string(45, ' ') + "-3 \r\n");
}

}  // namespace
}  // namespace scribo
