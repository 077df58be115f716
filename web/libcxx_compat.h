// The C++20 library parts that Emscripten's libc++ lacks, for the browser build.
#pragma once

// Debian's Emscripten ships libc++ 13, which lacks a few C++20 library parts that the program
// uses; this header, put before every file of the browser build, supplies them from the
// compiler's built-ins.

#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <type_traits>

namespace std {

template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

}  // namespace std
#endif
