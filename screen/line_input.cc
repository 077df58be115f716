// The line editor's keys, its layout across rows and its answers.

#include "screen/line_input.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>

#include "errors/error_code.h"
#include "platform/keys.h"

namespace scribo {
namespace {

constexpr int kMaxAnswer = 255;
constexpr std::size_t kMaxRun = 16;
constexpr int kColumns = ScreenModel::kColumns;
// An answer of 255 characters starting in column 80, with the cursor after its end.
constexpr int kMaxAnswerRows = (kColumns - 1 + kMaxAnswer) / kColumns + 1;
constexpr std::string_view kBlanks =
    "                                                                                ";
static_assert(kBlanks.size() == kColumns);

enum class Action : std::uint8_t {
  kType,
  kFinish,
  kBackspace,
  kDelete,
  kToggleInsert,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kEraseToEnd,
  kEraseAll,
  kWordLeft,
  kWordRight,
  kTab,
  kNothingInsertOff,  // Ctrl+J, Ctrl+Enter
  kNothing,           // Ctrl+T, F1-F12
  kBreak,
  kBell,
  kIgnore,  // keys that give no character: not even a bell
};

Action character_action(std::uint8_t c) {
  switch (c) {
    case 13:
      return Action::kFinish;
    case 8:
      return Action::kBackspace;
    case 18:
      return Action::kToggleInsert;
    case 29:
      return Action::kLeft;
    case 28:
      return Action::kRight;
    case 11:
      return Action::kHome;
    case 14:
      return Action::kEnd;
    case 5:
      return Action::kEraseToEnd;
    case 27:
    case 21:
      return Action::kEraseAll;
    case 2:
      return Action::kWordLeft;
    case 6:
      return Action::kWordRight;
    case 9:
      return Action::kTab;
    case 10:
      return Action::kNothingInsertOff;
    case 20:
      return Action::kNothing;
    case 3:
      return Action::kBreak;
    case 7:
    case 12:
    case 30:
    case 31:
      return Action::kBell;
    case 0:
    case 224:  // the first byte of a special key on an enhanced keyboard
    case 240:
      return Action::kIgnore;
    default:
      return Action::kType;
  }
}

Action extended_action(std::uint8_t e) {
  switch (e) {
    case 71:
      return Action::kHome;
    case 79:
      return Action::kEnd;
    case 75:
      return Action::kLeft;
    case 77:
      return Action::kRight;
    case 82:
      return Action::kToggleInsert;
    case 83:
      return Action::kDelete;
    case 115:
      return Action::kWordLeft;
    case 116:
      return Action::kWordRight;
    case 117:
      return Action::kEraseToEnd;
    case 133:  // F11, F12
    case 134:
      return Action::kNothing;
    default:
      break;
  }
  if (is_plain_function_key(e)) return Action::kNothing;
  // Every other key with a key text (Up, Down, PgUp, PgDn, the other Ctrl forms, Shift+Tab,
  // Ctrl+2, Alt with a letter or digit, the modified function keys) rings the bell.
  return kExtendedKeysWithText[e] ? Action::kBell : Action::kIgnore;
}

Action action_of(const Key& key) {
  switch (key.kind) {
    case Key::Kind::kCharacter:
      return character_action(key.code);
    case Key::Kind::kExtended:
      return extended_action(key.code);
    case Key::Kind::kBreak:
      return Action::kBreak;
    case Key::Kind::kSilent:
      break;
  }
  return Action::kIgnore;
}

bool is_word_character(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Where the answer lies on the screen. Its first row starts where the prompt left the cursor,
// every further row at column 1 and is made by a line end from the row before, when the answer
// first needs it. Window rows are kept relative to the scroll count so that they follow the
// text up as the window scrolls; row 25 lies outside the window and never moves.
class AnswerLayout {
 public:
  explicit AnswerLayout(Console& console)
      : console_(console), start_column_(console.cursor_column()) {
    rows_[0] = anchor_here();
    row_count_ = 1;
  }

  // Writes the text again from `from` to its end and blanks the cells it no longer covers.
  void redraw(const std::string& text, int from) {
    const int length = static_cast<int>(text.size());
    const int end = std::max(length, shown_);
    for (int i = from; i < end;) {
      const int column = column_of(i);
      const int chunk = std::min(end - i, kColumns + 1 - column);
      ensure_row(row_index_of(i));
      const int row = screen_row(row_index_of(i));
      if (row >= 1) {  // a row scrolled off the top is gone
        const int typed = std::clamp(length - i, 0, chunk);
        console_.set_cursor(row, column);
        if (typed > 0) console_.write_text(std::string_view(text).substr(i, typed));
        if (chunk > typed) console_.write_text(kBlanks.substr(0, chunk - typed));
      }
      i += chunk;
    }
    shown_ = length;
  }

  // Puts the screen cursor on the cell of position `index`; past the end of a row that is
  // column 1 of the row below.
  void place(int index) {
    ensure_row(row_index_of(index));
    console_.set_cursor(std::max(screen_row(row_index_of(index)), 1), column_of(index));
  }

 private:
  struct RowAnchor {
    bool bottom = false;      // row 25
    std::int64_t anchor = 0;  // window row plus the scroll count when it was taken
  };

  std::int64_t scrolls() const {
    return static_cast<std::int64_t>(console_.screen().scroll_count());
  }
  RowAnchor anchor_here() const {
    const int row = console_.cursor_row();
    if (row == ScreenModel::kRows) return {true, 0};
    return {false, row + scrolls()};
  }
  int screen_row(int k) const {
    return rows_[k].bottom ? ScreenModel::kRows : static_cast<int>(rows_[k].anchor - scrolls());
  }
  void ensure_row(int k) {
    while (row_count_ <= k) {
      console_.set_cursor(std::max(screen_row(row_count_ - 1), 1), 1);
      console_.line_end();
      rows_[row_count_++] = anchor_here();
    }
  }
  int row_index_of(int index) const { return (start_column_ - 1 + index) / kColumns; }
  int column_of(int index) const { return (start_column_ - 1 + index) % kColumns + 1; }

  Console& console_;
  int start_column_;
  std::array<RowAnchor, kMaxAnswerRows> rows_{};
  int row_count_ = 0;
  int shown_ = 0;  // cells that show the answer now
};

// Puts the pending run into the text at the cursor, or refuses it whole with one bell when the
// text would grow past 255 characters.
void put_run(Console& console, AnswerEditor& ed, AnswerLayout& layout) {
  if (ed.pending_run.empty()) return;
  const std::size_t n = ed.pending_run.size();
  const auto cursor = static_cast<std::size_t>(ed.cursor);
  const std::size_t replaced = ed.insert_mode ? 0 : std::min(n, ed.text.size() - cursor);
  if (ed.text.size() - replaced + n > kMaxAnswer) {
    ed.pending_run.clear();
    console.bell();
    return;
  }
  ed.text.replace(cursor, replaced, ed.pending_run);
  ed.pending_run.clear();
  ed.cursor += static_cast<int>(n);
  layout.redraw(ed.text, static_cast<int>(cursor));
}

void type_blanks(Console& console, AnswerEditor& ed, AnswerLayout& layout, int count) {
  ed.pending_run.assign(static_cast<std::size_t>(count), ' ');
  put_run(console, ed, layout);
}

// Edits one line until Enter, then makes the line end from the cursor's row.
void edit_line(Console& console, AnswerEditor& ed) {
  // A prompt that ended in column 80 leaves the answer to the next row.
  if (console.cursor_column() == ScreenModel::kWrapColumn) console.line_end();
  AnswerLayout layout(console);
  for (;;) {
    if (ed.pending_run.empty()) {
      console.show_cursor(ed.insert_mode ? CursorShape::kHalfBlock : CursorShape::kUnderline);
    }
    const std::optional<Key> key = console.read_line_key();
    console.hide_cursor();
    if (!key) {
      put_run(console, ed, layout);
      layout.place(static_cast<int>(ed.text.size()));
      raise_error(code::kInputPastEnd);
    }
    const Action action = action_of(*key);
    if (action == Action::kType) {
      ed.pending_run.push_back(static_cast<char>(key->code));
      if (ed.pending_run.size() >= kMaxRun || !console.key_waiting()) {
        put_run(console, ed, layout);
        layout.place(ed.cursor);
      }
      continue;
    }
    if (action == Action::kIgnore) {
      if (!ed.pending_run.empty() && !console.key_waiting()) {
        put_run(console, ed, layout);
        layout.place(ed.cursor);
      }
      continue;
    }

    put_run(console, ed, layout);
    const int length = static_cast<int>(ed.text.size());
    switch (action) {
      case Action::kFinish:
        ed.insert_mode = false;
        layout.place(ed.cursor);
        console.line_end();
        return;
      case Action::kBreak:
        layout.place(length);
        console.discard_line_keys();
        console.write_text("*Break*");
        throw BreakRequested();
      case Action::kBackspace:
        if (length == 0) break;
        if (ed.cursor > 0) --ed.cursor;
        ed.text.erase(static_cast<std::size_t>(ed.cursor), 1);
        layout.redraw(ed.text, ed.cursor);
        break;
      case Action::kDelete:
        if (ed.cursor == length) break;
        ed.text.erase(static_cast<std::size_t>(ed.cursor), 1);
        layout.redraw(ed.text, ed.cursor);
        break;
      case Action::kToggleInsert:
        ed.insert_mode = !ed.insert_mode;
        break;
      case Action::kLeft:
        ed.insert_mode = false;
        if (ed.cursor > 0) --ed.cursor;
        break;
      case Action::kRight:
        ed.insert_mode = false;
        if (ed.cursor < length) {
          ++ed.cursor;
        } else {
          type_blanks(console, ed, layout, 1);
        }
        break;
      case Action::kHome:
        ed.insert_mode = false;
        ed.cursor = 0;
        break;
      case Action::kEnd:
        ed.insert_mode = false;
        ed.cursor = length;
        break;
      case Action::kEraseToEnd:
        ed.insert_mode = false;
        ed.text.erase(static_cast<std::size_t>(ed.cursor));
        layout.redraw(ed.text, ed.cursor);
        break;
      case Action::kEraseAll:
        ed.insert_mode = false;
        ed.text.clear();
        ed.cursor = 0;
        layout.redraw(ed.text, 0);
        break;
      case Action::kWordLeft: {
        ed.insert_mode = false;
        int i = ed.cursor;
        while (i > 0 && !is_word_character(ed.text[i - 1])) --i;
        while (i > 0 && is_word_character(ed.text[i - 1])) --i;
        ed.cursor = i;
        break;
      }
      case Action::kWordRight: {
        ed.insert_mode = false;
        int i = ed.cursor;
        while (i < length && is_word_character(ed.text[i])) ++i;
        while (i < length && !is_word_character(ed.text[i])) ++i;
        ed.cursor = i;
        break;
      }
      case Action::kTab:
        // Tab stops count from the answer's first character, not from the screen column.
        type_blanks(console, ed, layout, 8 - ed.cursor % 8);
        break;
      case Action::kNothingInsertOff:
        ed.insert_mode = false;
        break;
      case Action::kBell:
        console.bell();
        break;
      case Action::kNothing:
      case Action::kType:
      case Action::kIgnore:
        break;
    }
    layout.place(ed.cursor);
  }
}

}  // namespace

std::optional<std::string> convert_answer_line(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string();
  std::string_view answer;
  std::size_t rest = line.size();
  if (line[first] == '"') {
    const std::size_t close = line.find('"', first + 1);
    answer = line.substr(first + 1, close == std::string_view::npos ? close : close - first - 1);
    if (close != std::string_view::npos) rest = close + 1;
  } else {
    rest = std::min(line.find(',', first), line.size());
    answer = line.substr(first, rest - first);
    answer.remove_suffix(answer.size() - (answer.find_last_not_of(' ') + 1));
  }
  // Only blanks may follow the answer: a comma means a second answer, which is not taken.
  rest = std::min(line.find_first_not_of(' ', rest), line.size());
  if (rest != line.size()) return std::nullopt;
  return std::string(answer);
}

std::string read_answer(Console& console, std::string_view prompt, bool with_question_mark) {
  for (;;) {
    console.write_text(prompt);
    if (with_question_mark) console.write_text("? ");
    AnswerEditor editor;
    edit_line(console, editor);
    std::optional<std::string> answer;
    bool out_of_string_space = false;
    try {
      answer = convert_answer_line(editor.text);
    } catch (const std::bad_alloc&) {
      out_of_string_space = true;
    } catch (const ErrorRaised& e) {
      if (e.code() != code::kOutOfStringSpace) throw;
      out_of_string_space = true;
    }
    if (out_of_string_space) {
      console.line_end();
      console.write_text("Out of string space");
    } else if (answer) {
      return std::move(*answer);
    }
    console.line_end();
    console.write_text("Redo from start");
    console.line_end();
  }
}

}  // namespace scribo
