// The shared steps of a run in a pseudo-terminal: to the file prompt, the scan, the output choice.
#pragma once

// The steps of a run in a pseudo-terminal that many whole-program tests take on the way to what
// they test; each fails the test at the step that does not come.
#include <gtest/gtest.h>

#include <string>

#include "tests/harness/run_program.h"
#include "tests/harness/vt_harness.h"

namespace scribo::e2e {

// The program in `dir`, on a terminal in 24-bit colour.
inline VtOptions true_colour_in(const TempDir& dir) {
  VtOptions o;
  o.colorterm = "truecolor";
  o.cwd = dir.path();
  return o;
}

// Waits for the title and leaves it with the space bar; the file name prompt is then up.
inline void to_file_prompt(VtSession& vt) {
  ASSERT_TRUE(vt.wait_for_text("Press SpaceBar to continue")) << vt.screen_text();
  vt.type(" ");
  ASSERT_TRUE(vt.wait_for_text_at(12, 30, "File name:? ")) << vt.screen_text();
  ASSERT_TRUE(vt.wait_until([&] { return vt.cursor_visible(); }));
}

// From the title to the Enter that starts the scan of `file`: the file named, no prefix, the
// disk "inserted".
inline void start_scan(VtSession& vt, const std::string& file) {
  to_file_prompt(vt);
  if (::testing::Test::HasFatalFailure()) return;
  vt.type(file + "\r\r");
  ASSERT_TRUE(vt.wait_for_text("Insert data disk - press enter")) << vt.screen_text();
  vt.type("\r");
}

// From the title through the scan of `file` to the output choice.
inline void to_output_choice(VtSession& vt, const std::string& file) {
  start_scan(vt, file);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(vt.wait_for_text("[S]creen or [P]rinter", 20000)) << vt.screen_text();
}

// Sends `key` (the bytes a terminal sends for it) until the program ends: the stop sequence drops
// keys pressed during its pause. Its wait status.
inline int press_until_exit(VtSession& vt, const std::string& key) {
  for (int i = 0; i < 50 && vt.running(); ++i) {
    vt.send_bytes(key);
    vt.wait_until([&] { return !vt.running(); }, 200);
  }
  return vt.wait_exit();
}

}  // namespace scribo::e2e
