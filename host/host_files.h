// The host's file system as the program reads it: drive C:, its current directory and files opened
// for reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/host_error.h"

namespace scribo {

// One file or device opened for reading. Every failure is thrown as a HostError.
class HostFile {
 public:
  virtual ~HostFile() = default;  // closes quietly when close() was not called
  // A character device or FIFO rather than a disk file: read one byte per request.
  virtual bool is_character_device() const = 0;
  // Lets control characters through untouched (a terminal is put in raw mode until closed).
  virtual void switch_to_raw() = 0;
  // Up to into.size() bytes; 0 at the end. Waits on a device until a byte comes.
  virtual std::size_t read(std::span<std::uint8_t> into) = 0;
  // The handle is gone afterwards, whether the close succeeded or not.
  virtual void close() = 0;
};

// A canonical name as the host looks it up.
struct HostFileName {
  std::string_view canonical;  // "C:\DIR\NAME.EXT"
  // The same name with its letters as they were typed; empty when not known.
  std::string_view as_typed;
  // Leading characters of `canonical` that stand for the current directory, or for a directory
  // above it reached by "..": that directory itself, never looked up again by name. 0 for a
  // name taken from the root.
  std::size_t from_current_directory = 0;
};

// The host's files as the system sees them: drives, their current directories, and files opened
// by canonical name ("C:\DIR\NAME.EXT").
class HostFileSystem {
 public:
  virtual ~HostFileSystem() = default;
  virtual char current_drive() = 0;
  // The current directory of `drive` from its root, in capitals with "\" separators and no
  // leading one ("" at the root); nullopt when there is no such drive.
  virtual std::optional<std::string> current_directory(char drive) = 0;
  // Opens the file read-only; a directory is refused (EISDIR), a missing directory on the way
  // is HostError::missing_directory().
  virtual std::unique_ptr<HostFile> open_for_reading(const HostFileName& name) = 0;
};

}  // namespace scribo
