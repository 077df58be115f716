#pragma once

#include <string>
#include <string_view>

namespace scribo {

class HostFileSystem;

// The full name a file name stands for: drive letter, ":", and an absolute path in capitals,
// with "." and ".." resolved and an extension started by itself after eight name characters.
// Raises 64 for a name that breaks the rules or is a pattern ("*", "?"), 68 when a relative
// name's drive has no current directory. At most 129 characters.
std::string canonical_name(std::string_view name, HostFileSystem& files);

inline constexpr std::size_t kMaxCanonicalName = 129;

}  // namespace scribo
