// The output choice: which keys choose, which are ignored, and what each device choice shows
// before channel 1 is opened on it.
#include "analysis/destination.h"

#include <gtest/gtest.h>

#include "pc/key_codes.h"
#include "tests/support/program_rig.h"

namespace scribo {
namespace {

struct DestinationTest : ::testing::Test, test_support::ProgramRig<test_support::ScreensDisplay> {
  void SetUp() override {
    trap.install();
    console.set_text_mode(0);
    console.set_colours(7, 1);
    console.clear_screen();
    console.put_text("echo");
  }
  // Every key that leaves the prompt waiting: Enter, Esc, other letters, F1, Up, a key with
  // no text.
  void type_ignored_keys() {
    keys.type("\r\x1bxYn ");
    keys.press(Key::extended(extended::kF1));
    keys.press(Key::extended(extended::kUp));
    keys.press(Key::silent());
    keys.press(Key::ctrl_break());
  }
};

TEST_F(DestinationTest, ScreenKeysOpenTheScreenDevice) {
  for (const char* key : {"S", "s"}) {
    type_ignored_keys();
    keys.type(key);
    keys.type("z");
    EXPECT_EQ(choose_destination(console, channels, trap), key);
    ASSERT_NE(channels.record(1), nullptr);
    EXPECT_EQ(channels.record(1)->device, ChannelDevice::kScrn);
    EXPECT_EQ(channels.record(1)->mode, ChannelMode::kOutput);
    EXPECT_EQ(keys.keys.size(), 1u) << key;
    // The prompt stayed on the cleared screen through the ignored keys.
    EXPECT_EQ(row_trimmed(1), "");
    EXPECT_EQ(row_trimmed(12).substr(19), "\xba Send output to [S]creen or [P]rinter \xba");
    EXPECT_EQ(printers.opens, 0);
    channels.close_all();
    keys.keys.clear();
  }
}

TEST_F(DestinationTest, PrinterKeysShowTheReadyPromptThenThePleaseWaitLine) {
  for (const char* key : {"P", "p"}) {
    display.cleared.clear();
    keys.type(key);
    keys.type("x\x1b ");  // at the printer-ready prompt only Enter goes on
    keys.press(Key::extended(extended::kF1));
    keys.press(Key::silent());
    keys.type("\rz");
    EXPECT_EQ(choose_destination(console, channels, trap), key);
    ASSERT_NE(channels.record(1), nullptr);
    EXPECT_EQ(channels.record(1)->device, ChannelDevice::kLpt1);
    // Screens cleared: the echo, the output choice, the printer-ready prompt.
    ASSERT_EQ(display.cleared.size(), 3u);
    const ScreenModel& ready = display.cleared[2];
    EXPECT_EQ(test_support::row_trimmed(ready, 12).substr(22),
              "\xba Turn on printer and press ENTER \xba");
    EXPECT_EQ(keys.keys.size(), 1u) << key;
    EXPECT_EQ(row_trimmed(12), std::string(27, ' ') + "Please wait......Printing");
    EXPECT_EQ(console.cursor_row(), 13);
    EXPECT_EQ(printers.sent(1), "");
    channels.close_all();
    keys.keys.clear();
  }
}

}  // namespace
}  // namespace scribo
