// Names as the command line writes them in reports and messages: as they are, unless a
// terminal could act on them or the locale cannot show them, then quoted for the shell.
#pragma once

#include <string>
#include <string_view>

namespace scribo {

// `name` as it is when every character is printable in the locale's charset (LC_CTYPE);
// otherwise in the shell-escape quoting of GNU ls and wc: single quotes around the name, each
// character that cannot be shown as a $'...' escape (\n, \t, \r and the like, else three octal
// digits per byte), and a single quote as '\''. So no control byte of a name reaches the
// output, and a newline in a name cannot forge a line: 'a'$'\033''b.txt'.
std::string quoted_name(std::string_view name);

// A command-line argument quoted in a message: 'text' as it is, or quoted_name()'s form.
std::string quoted_argument(std::string_view text);

}  // namespace scribo
