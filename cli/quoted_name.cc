// The shell-escape quoting of GNU ls and wc, character by character as they write it, with the
// locale's own idea of what is printable.

#include "cli/quoted_name.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

namespace scribo {
namespace {

// One pass of the quoting over `name`. `pending` is whether a $'...' escape is still open;
// it is carried from a first pass into a second, as GNU's writer carries it, so that names are
// spelt exactly as ls spells them. Returns whether any character was escaped.
bool quote_pass(std::string_view name, std::string& out, bool& pending) {
  bool escaped = false;
  bool escaping = false;
  auto start_escape = [&] {
    escaping = true;
    escaped = true;
    if (!pending) {
      out += "'$'";
      pending = true;
    }
    out += '\\';
  };
  auto store = [&](char c) {
    if (pending && !escaping) {
      out += "''";
      pending = false;
    }
    out += c;
  };
  auto store_octal = [&](unsigned char c) {
    start_escape();
    out += static_cast<char>('0' + (c >> 6));
    out += static_cast<char>('0' + ((c >> 3) & 7));
    store(static_cast<char>('0' + (c & 7)));
  };
  const bool unibyte = MB_CUR_MAX == 1;
  out += '\'';
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    escaping = false;
    char letter = 0;
    switch (c) {
      case '\a':
        letter = 'a';
        break;
      case '\b':
        letter = 'b';
        break;
      case '\f':
        letter = 'f';
        break;
      case '\n':
        letter = 'n';
        break;
      case '\r':
        letter = 'r';
        break;
      case '\t':
        letter = 't';
        break;
      case '\v':
        letter = 'v';
        break;
      default:
        break;
    }
    if (letter != 0) {
      start_escape();
      store(letter);
      continue;
    }
    if (c == '\'') {
      out += "'\\'";
      pending = false;
      store('\'');
      continue;
    }
    // Plain ASCII, printable: as it is (a backslash needs nothing inside single quotes).
    if (c >= 0x20 && c < 0x7F) {
      store(static_cast<char>(c));
      continue;
    }
    // A control byte, or a character of the locale's charset: printable or not, or no
    // character at all.
    std::size_t length = 1;
    bool printable;
    if (unibyte) {
      printable = std::isprint(c) != 0;
    } else {
      std::mbstate_t state{};
      wchar_t w;
      const std::size_t n = std::mbrtowc(&w, name.data() + i, name.size() - i, &state);
      if (n == static_cast<std::size_t>(-1)) {
        printable = false;  // this byte begins no character: it alone is escaped
      } else if (n == static_cast<std::size_t>(-2)) {
        printable = false;  // cut short by the end: every byte left is escaped
        length = name.size() - i;
      } else {
        printable = std::iswprint(static_cast<std::wint_t>(w)) != 0;
        length = n == 0 ? 1 : n;
      }
    }
    for (std::size_t k = 0; k < length; ++k, ++i) {
      const auto b = static_cast<unsigned char>(name[i]);
      if (printable) {
        store(static_cast<char>(b));
      } else {
        store_octal(b);
      }
    }
    --i;
  }
  return escaped;
}

}  // namespace

std::string quoted_name(std::string_view name) {
  std::string out;
  bool pending = false;
  if (!quote_pass(name, out, pending)) return std::string(name);
  // A single quote sends GNU's writer through the name a second time, with the escape state
  // the first pass ended in.
  if (name.find('\'') != std::string_view::npos) {
    out.clear();
    quote_pass(name, out, pending);
  }
  out += '\'';
  return out;
}

std::string quoted_argument(std::string_view text) {
  std::string quoted = quoted_name(text);
  if (quoted.size() == text.size()) return "'" + quoted + "'";
  return quoted;
}

}  // namespace scribo
