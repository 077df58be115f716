// The terminal key decoder under any byte stream, read the way the terminal reads it: into the
// decoder's free space, the keys taken after every read, a sequence cut short resolved at the
// end. Every key must be one the PC keyboard has, every byte must be used up, and how the stream
// is split into reads must not change the keys. A stream without Esc is checked key by key
// against a plain UTF-8 decoding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "pc/cp437.h"
#include "terminal/key_decoder.h"

namespace {

using scribo::Key;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "key decoder: %s\n", what);
  std::abort();
}

// The extended codes of the PC keyboard that have a key text.
bool pc_extended_code(int c) {
  return c == 3 || c == 15 || (c >= 16 && c <= 25) || (c >= 30 && c <= 38) ||
         (c >= 44 && c <= 50) || (c >= 59 && c <= 68) || c == 71 || c == 72 || c == 73 || c == 75 ||
         c == 77 || (c >= 79 && c <= 83) || (c >= 84 && c <= 113) || (c >= 114 && c <= 119) ||
         (c >= 120 && c <= 131) || c == 132 || (c >= 133 && c <= 140);
}

void check_key(const Key& k) {
  switch (k.kind) {
    case Key::Kind::kCharacter:
      if (k.code == 0) fail("character 0");
      break;
    case Key::Kind::kExtended:
      if (!pc_extended_code(k.code)) fail("extended code outside the PC table");
      break;
    case Key::Kind::kSilent:
      if (k.code != 0) fail("silent key with a code");
      break;
    case Key::Kind::kBreak:
      fail("break from terminal bytes");  // Ctrl+Break comes as a signal, never as bytes
  }
}

// A small generator for the sizes of the reads.
struct Splitter {
  std::uint32_t state;
  std::size_t next(std::size_t limit) {
    state = state * 1103515245u + 12345u;
    return 1 + (state >> 16) % limit;
  }
};

// Reads `stream` in pieces of at most `max_read` bytes; with `resolve_mask` set, some pauses
// between reads are long enough for the Esc delay to resolve what is pending.
std::vector<Key> decode_stream(std::span<const std::uint8_t> stream, std::uint32_t seed,
                               std::size_t max_read, std::uint32_t resolve_mask,
                               const scribo::TerminalInput* input = nullptr) {
  scribo::KeyDecoder decoder;
  if (input != nullptr) decoder.set_input(*input);
  Splitter split{seed};
  std::vector<Key> keys;
  auto take = [&](bool resolve) {
    // Each call takes at least one byte or gives up; the stream is finite, so this ends.
    while (std::optional<Key> k = decoder.next(resolve)) keys.push_back(*k);
    if (resolve && decoder.partial()) fail("bytes left after resolving");
  };
  std::size_t at = 0;
  while (at < stream.size()) {
    const std::span<std::uint8_t> room = decoder.space();
    if (room.empty()) fail("no room to read into");
    std::size_t n = split.next(max_read);
    n = std::min({n, room.size(), stream.size() - at});
    std::memcpy(room.data(), stream.data() + at, n);
    decoder.commit(n);
    at += n;
    take(false);
    if (resolve_mask != 0 && (split.next(256) & resolve_mask) == 0) take(true);
  }
  take(true);
  for (const Key& k : keys) check_key(k);
  return keys;
}

// Standard UTF-8 (ill-formed parts skipped), each character as its code page 437 key; the bytes
// below 128 as the decoder maps them.
std::vector<Key> plain_keys(std::span<const std::uint8_t> s) {
  std::vector<Key> keys;
  std::size_t i = 0;
  while (i < s.size()) {
    const std::uint8_t b = s[i];
    if (b < 0x80) {
      keys.push_back(b == 0               ? Key::extended(3)
                     : b == 8 || b == 127 ? Key::character(8)
                                          : Key::character(b));
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // the second byte's range
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    }
    if (length == 0) {
      ++i;
      continue;
    }
    std::uint32_t cp = b & (0x7F >> length);
    std::size_t k = 1;
    for (; k < length && i + k < s.size(); ++k) {
      const std::uint8_t c = s[i + k];
      const bool ok = k == 1 ? c >= low && c <= high : (c & 0xC0) == 0x80;
      if (!ok) break;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (k == length) {
      const std::optional<std::uint8_t> code = scribo::unicode_to_cp437(cp);
      if (code && *code != 0) keys.push_back(Key::character(*code));
    }
    i += k == 0 ? 1 : k;
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint32_t seed = data[0];
  const std::uint32_t resolve_mask = data[1] & 0x0F;
  const std::span<const std::uint8_t> stream(data + 2, size - 2);

  // The decoder on its own: it never takes more than it was given, and a stream with nothing to
  // follow is always used up.
  for (std::size_t at = 0; at < stream.size();) {
    const auto rest = stream.subspan(at);
    if (scribo::decode_key(rest, false).consumed > rest.size()) fail("took more than given");
    const std::size_t taken = scribo::decode_key(rest, true).consumed;
    if (taken == 0 || taken > rest.size()) fail("a complete stream not used up");
    at += taken;
  }

  const std::vector<Key> whole = decode_stream(stream, seed, 4096, 0);
  const std::vector<Key> pieces = decode_stream(stream, seed, 1 + seed % 17, 0);
  if (whole != pieces) fail("keys depend on how the bytes were split into reads");
  decode_stream(stream, seed, 1 + seed % 7, resolve_mask | 1);

  if (std::memchr(stream.data(), 0x1B, stream.size()) == nullptr && whole != plain_keys(stream)) {
    fail("a stream without Esc decoded unlike plain UTF-8");
  }

  // A terminal with keys of its own, some the prefix of others, that is not UTF-8.
  if ((data[1] & 0x10) != 0) {
    scribo::TerminalInput input;
    input.keys = {{"\x1b\t", Key::extended(15)},
                  {"\x1b[2~", Key::extended(82)},
                  {"\x1b[2", Key::silent()},
                  {"\x1bOu", Key::silent()}};
    input.eight_bit = true;
    for (int b = 0; b < 128; ++b)
      input.high_bytes[b] = static_cast<std::uint8_t>(b < 32 ? 0 : b + 128);
    for (std::size_t at = 0; at < stream.size();) {
      const auto rest = stream.subspan(at);
      if (scribo::decode_key(rest, false, &input).consumed > rest.size())
        fail("took more than given");
      const std::size_t taken = scribo::decode_key(rest, true, &input).consumed;
      if (taken == 0 || taken > rest.size()) fail("a complete stream not used up");
      at += taken;
    }
    const std::vector<Key> own_whole = decode_stream(stream, seed, 4096, 0, &input);
    if (own_whole != decode_stream(stream, seed, 1 + seed % 17, 0, &input)) {
      fail("the terminal's own keys depend on how the bytes were split into reads");
    }
  }
  return 0;
}
