#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/screenshots/screen_shot.h"

struct VTerm;
struct VTermScreen;

namespace scribo::shots {

// A program running in a pseudo-terminal of a fixed size, its output read back through libvterm.
class VtSession {
 public:
  VtSession(int rows, int columns);
  ~VtSession();
  VtSession(const VtSession&) = delete;
  VtSession& operator=(const VtSession&) = delete;

  // Starts `program` in `directory` with the environment extended by `env`.
  void start(const std::string& program, const std::string& directory,
             const std::vector<std::pair<std::string, std::string>>& env);

  // Types `keys` at the terminal.
  void send(std::string_view keys);

  // Reads the program's output until `ready` holds; false when the time ran out or the program
  // ended first.
  bool wait_for(const std::function<bool()>& ready, int timeout_ms);
  // Reads until the program has written nothing for `quiet_ms`.
  void settle(int quiet_ms, int timeout_ms);
  // Waits for the program to end; its exit status, or -1 when it is still running.
  int wait_exit(int timeout_ms);

  // Row `row` (1-based) as UTF-8, trailing blanks removed.
  std::string row_text(int row) const;
  bool row_holds(int row, std::string_view text) const;
  bool screen_holds(std::string_view text) const;
  // Every row, for messages.
  std::string screen_text() const;
  ScreenShot shot() const;

 private:
  // One wait for output of at most `timeout_ms`; false once the program side has closed.
  bool pump(int timeout_ms);

  int rows_;
  int columns_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t child_ = -1;
  int exit_status_ = -1;
  bool closed_ = false;
  std::string pending_;  // the start of a character whose other bytes have not come yet
  bool cursor_visible_ = true;
  CursorShape cursor_shape_ = CursorShape::kBlock;

  friend struct VtCallbacks;
};

}  // namespace scribo::shots
