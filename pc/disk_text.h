// Where a disk file's text ends: at its first byte 26 (Ctrl+Z), whatever follows it. A device's
// bytes have no such end; a reader asks here only of a disk file's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "pc/key_codes.h"

namespace scribo {

// Whether `byte` ends a disk file's text.
constexpr bool ends_disk_text(std::uint8_t byte) {
  return byte == control::kEndOfText;
}

// How many of `bytes` are text before the end of a disk file's text: all of them when the end
// is not among them.
inline std::size_t disk_text_length(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return 0;
  const void* end = std::memchr(bytes.data(), control::kEndOfText, bytes.size());
  if (end == nullptr) return bytes.size();
  return static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - bytes.data());
}

}  // namespace scribo
