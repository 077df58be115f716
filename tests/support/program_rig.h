// The parts a step of the program runs on, built over fakes once for every test that needs them:
// the console, the channels, and the error trap over both.
#pragma once

#include <string>
#include <utility>

#include "devices/channels.h"
#include "screen/console.h"
#include "tests/support/fake_files.h"
#include "tests/support/fake_host.h"
#include "trap/error_trap.h"

namespace scribo::test_support {

// The console on `display` and `keys` (line input and every other key wait alike), the channels
// on `files`, printers 1-3 and standard output, and the error trap over them for the file-name
// answer `file_name`, not yet installed and not at the terminal. A test that needs a fake of its
// own (a display that keeps screens, keys that run a script, files that fail) names its type.
template <class DisplayFake = FakeDisplay, class KeysFake = FakeKeys,
          class FilesFake = FakeFileSystem>
struct ProgramRig {
  DisplayFake display;
  KeysFake keys;
  Console console{display, keys, keys};
  FilesFake files;
  FakePrinters printers;
  FakeStandardOutput standard_output;
  Channels channels{console, files, printers, standard_output};
  std::string file_name;
  ErrorTrap trap{console, channels, file_name, false};

  // A file in drive C:'s current directory as the fake files have it (DOCS).
  void add_file(const std::string& name, std::string content, bool device = false) {
    files.files["C:\\DOCS\\" + name] = {std::move(content), device};
  }
  // Row r of the console's screen as text, cells as their codes; trimmed, without its trailing
  // blanks.
  std::string row_text(int r) const { return test_support::row_text(console.screen(), r); }
  std::string row_trimmed(int r) const { return test_support::row_trimmed(console.screen(), r); }
};

}  // namespace scribo::test_support
