// The line editor: an answer typed and edited at a prompt.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "screen/console.h"

namespace scribo {

// Writes the prompt (and "? " when with_question_mark), edits one line, converts it, returns the
// answer; the cursor is then at column 1 of a new row. A rejected line is asked for again after
// "Redo from start". On Ctrl+C / Ctrl+Break: cursor to the end of the answer, waiting keys
// discarded, "*Break*" written right after the answer text, then BreakRequested is thrown (the
// caller does the rest of the stop). When the keys end: cursor to the end of the answer, error 62.
std::string read_answer(Console& console, std::string_view prompt, bool with_question_mark);

// The conversion of an entered line into the answer: leading blanks skipped, an optional quoted
// form, otherwise up to a comma with trailing blanks dropped; nullopt when anything but blanks
// follows the answer.
std::optional<std::string> convert_answer_line(std::string_view line);

}  // namespace scribo
