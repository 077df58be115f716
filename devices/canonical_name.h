// The canonical PC name of a file or a device, resolved against the host's drives.
#pragma once

#include <string>
#include <string_view>

namespace scribo {

class HostFileSystem;

// A resolved file name, with what the host needs to look it up.
struct CanonicalName {
  std::string text;      // "C:\DIR\NAME.EXT"
  std::string as_typed;  // the same name with its letters as they were typed
  // Leading characters of `text` that come from the current directory (fewer once ".." climbed
  // above it); 0 for a name taken from the root.
  std::size_t from_current_directory = 0;
};

// The full name a file name stands for: drive letter, ":", and an absolute path in capitals,
// with "." and ".." resolved and an extension started by itself after eight name characters.
// Raises 64 for a name that breaks the rules or is a pattern ("*", "?"), 68 when a relative
// name's drive has no current directory. At most 129 characters.
CanonicalName resolve_name(std::string_view name, HostFileSystem& files);
inline std::string canonical_name(std::string_view name, HostFileSystem& files) {
  return resolve_name(name, files).text;
}

inline constexpr std::size_t kMaxCanonicalName = 129;

}  // namespace scribo
