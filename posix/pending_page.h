// The page a printer holds back until its end arrives, shared by the printers that act on a
// whole page (the spooler submits it, a printer file makes sure of it).
#pragma once

#include <cerrno>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "host/host_error.h"
#include "host/printer_port.h"

namespace scribo {

// The bytes of the page so far. When acting on a complete page fails, its end (kPageEnd) is
// taken back off it, so that the retry of the form feed's line completes it again; a close that
// comes before that retry puts the end back.
class PendingPage {
 public:
  // Adds `byte`, and when it completes the page does `act` on it (a submission, a sync). When
  // `act` fails, the page's end is given back before the failure goes on.
  template <typename Act>
  void add_then(std::uint8_t byte, Act act) {
    if (!add(byte)) return;
    try {
      act();
    } catch (const HostError&) {
      give_back_end();
      throw;
    }
  }
  // At close: an end given back and not sent again goes with the rest.
  void restore_end() {
    if (!given_back_) return;
    bytes_ += kPageEnd;
    given_back_ = false;
  }
  const std::string& bytes() const { return bytes_; }
  bool empty() const { return bytes_.empty(); }
  void clear() { bytes_.clear(); }

 private:
  // Adds `byte`; true when it completes the page. Running out of memory is a host failure.
  bool add(std::uint8_t byte) {
    given_back_ = false;
    try {
      bytes_.push_back(static_cast<char>(byte));
    } catch (const std::bad_alloc&) {
      throw HostError(ENOMEM);
    }
    return std::string_view(bytes_).ends_with(kPageEnd);
  }
  // Acting on the complete page failed: its end is to be sent again.
  void give_back_end() {
    bytes_.resize(bytes_.size() - kPageEnd.size());
    given_back_ = true;
  }
  std::string bytes_;
  bool given_back_ = false;
};

}  // namespace scribo
