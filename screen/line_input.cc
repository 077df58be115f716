// The line editor's keys, its layout across rows and its answers.

#include "screen/line_input.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>

#include "errors/error_code.h"
#include "pc/key_codes.h"
#include "pc/keys.h"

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

// One answer being edited; created empty for every answer, also after a redo.
struct AnswerEditor {
  std::string text;          // 0..255 characters, codes 1..255
  int cursor = 0;            // 0..text.size()
  bool insert_mode = false;  // off: typed characters replace the one under the cursor
  std::string pending_run;   // up to 16 typed characters not yet put into text
};

enum class Action : std::uint8_t {
  kType,
  kFinish,
  kBackspace,
  kDelete,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kEraseToEnd,
  kEraseAll,
  kWordLeft,
  kWordRight,
  kTab,
  kNothing,
  kBreak,
  kBell,
  kIgnore,  // keys that give no character: not even a bell
};

// What a key does to the insert mode before its action.
enum class Insert : std::uint8_t { kKept, kOff, kSwitched };

struct EditingKey {
  Key key;
  Action action;
  Insert insert;
  std::uint8_t through = 0;  // an extended key's row holds the codes from key.code to this
};

constexpr Key typed(std::uint8_t code) {
  return Key::character(code);
}
constexpr Key pc_key(std::uint8_t code) {
  return Key::extended(code);
}

// The editing keys, row for row as the key list documents them, a key and the control code with
// the same meaning side by side. Every other character is typed into the answer; every other
// key is ignored, without a bell.
constexpr EditingKey kEditingKeys[] = {
    {typed(control::kCarriageReturn), Action::kFinish, Insert::kOff},  // Enter, Ctrl+M
    {typed(control::kBackspace), Action::kBackspace, Insert::kKept},   // Backspace, Ctrl+H
    {pc_key(extended::kDel), Action::kDelete, Insert::kKept},
    {pc_key(extended::kIns), Action::kNothing, Insert::kSwitched},
    {typed(ctrl('R')), Action::kNothing, Insert::kSwitched},
    {pc_key(extended::kLeft), Action::kLeft, Insert::kOff},
    {typed(ctrl(']')), Action::kLeft, Insert::kOff},
    {pc_key(extended::kRight), Action::kRight, Insert::kOff},
    {typed(ctrl('\\')), Action::kRight, Insert::kOff},
    {pc_key(extended::kHome), Action::kHome, Insert::kOff},
    {typed(ctrl('K')), Action::kHome, Insert::kOff},
    {pc_key(extended::kEnd), Action::kEnd, Insert::kOff},
    {typed(ctrl('N')), Action::kEnd, Insert::kOff},
    {pc_key(extended::kCtrlEnd), Action::kEraseToEnd, Insert::kOff},
    {typed(ctrl('E')), Action::kEraseToEnd, Insert::kOff},
    {typed(control::kEscape), Action::kEraseAll, Insert::kOff},  // Esc, Ctrl+[
    {typed(ctrl('U')), Action::kEraseAll, Insert::kOff},
    {pc_key(extended::kCtrlLeft), Action::kWordLeft, Insert::kOff},
    {typed(ctrl('B')), Action::kWordLeft, Insert::kOff},
    {pc_key(extended::kCtrlRight), Action::kWordRight, Insert::kOff},
    {typed(ctrl('F')), Action::kWordRight, Insert::kOff},
    {typed(control::kTab), Action::kTab, Insert::kKept},  // Tab, Ctrl+I
    {typed(ctrl('J')), Action::kNothing, Insert::kOff},   // Ctrl+J, Ctrl+Enter
    {typed(ctrl('T')), Action::kNothing, Insert::kKept},
    {typed(ctrl('C')), Action::kBreak, Insert::kKept},
    {Key::ctrl_break(), Action::kBreak, Insert::kKept},
    {pc_key(extended::kF1), Action::kNothing, Insert::kKept, extended::kF10},
    {pc_key(extended::kF11), Action::kNothing, Insert::kKept},
    {pc_key(extended::kF12), Action::kNothing, Insert::kKept},
    {pc_key(extended::kUp), Action::kBell, Insert::kKept},
    {pc_key(extended::kDown), Action::kBell, Insert::kKept},
    {typed(ctrl('G')), Action::kBell, Insert::kKept},
    {typed(ctrl('L')), Action::kBell, Insert::kKept},
    {typed(ctrl('^')), Action::kBell, Insert::kKept},
    {typed(ctrl('_')), Action::kBell, Insert::kKept},
    {pc_key(extended::kCtrlHome), Action::kBell, Insert::kKept},
    {pc_key(extended::kCtrlPgDn), Action::kBell, Insert::kKept},
    {pc_key(extended::kPgUp), Action::kBell, Insert::kKept},
    {pc_key(extended::kPgDn), Action::kBell, Insert::kKept},
    {pc_key(extended::kCtrlPgUp), Action::kBell, Insert::kKept},
    {pc_key(extended::kShiftTab), Action::kBell, Insert::kKept},
    {pc_key(extended::kCtrl2), Action::kBell, Insert::kKept},
    {pc_key(extended::kCtrlPrtSc), Action::kBell, Insert::kKept},
    // Alt with a letter, with a digit, minus or equals; Shift, Ctrl or Alt with F1-F12.
    {pc_key(extended::kAltQ), Action::kBell, Insert::kKept, extended::kAltP},
    {pc_key(extended::kAltA), Action::kBell, Insert::kKept, extended::kAltL},
    {pc_key(extended::kAltZ), Action::kBell, Insert::kKept, extended::kAltM},
    {pc_key(extended::kAlt1), Action::kBell, Insert::kKept, extended::kAltEquals},
    {pc_key(extended::kShiftF1), Action::kBell, Insert::kKept, extended::kAltF10},
    {pc_key(extended::kShiftF11), Action::kBell, Insert::kKept, extended::kAltF12},
    // The first byte of a special key on an enhanced keyboard, which cannot be typed; 0 begins
    // an extended key and never arrives as a character.
    {typed(kSpecialKeyLead), Action::kIgnore, Insert::kKept},
    {typed(kSpecialKeyLeadToo), Action::kIgnore, Insert::kKept},
    {typed(0), Action::kIgnore, Insert::kKept},
};

struct KeyMeaning {
  Action action = Action::kIgnore;
  Insert insert = Insert::kKept;
};

// Every key's meaning by kind and code, made from the list above; a key listed twice does not
// compile.
struct KeyMeanings {
  std::array<KeyMeaning, 256> character{}, extended{};
  KeyMeaning ctrl_break{};
};

constexpr KeyMeanings kKeyMeanings = [] {
  KeyMeanings m;
  for (int code = 0; code < 256; ++code) {
    m.character[code] = {Action::kType, Insert::kKept};
    m.extended[code] = {Action::kIgnore, Insert::kKept};
  }
  m.ctrl_break = {Action::kIgnore, Insert::kKept};
  std::array<bool, 256> listed_character{}, listed_extended{};
  for (const EditingKey& row : kEditingKeys) {
    const KeyMeaning meaning{row.action, row.insert};
    switch (row.key.kind) {
      case Key::Kind::kCharacter:
        if (listed_character[row.key.code]) throw "a character key is listed twice";
        listed_character[row.key.code] = true;
        m.character[row.key.code] = meaning;
        break;
      case Key::Kind::kExtended:
        for (int code = row.key.code; code <= std::max<int>(row.key.code, row.through); ++code) {
          if (listed_extended[code]) throw "an extended key is listed twice";
          listed_extended[code] = true;
          m.extended[code] = meaning;
        }
        break;
      case Key::Kind::kBreak:
        m.ctrl_break = meaning;
        break;
      case Key::Kind::kSilent:
        break;
    }
  }
  // The extended keys listed are exactly those with a key text: the others give the editor
  // nothing to act on.
  for (int code = 0; code < 256; ++code) {
    if (listed_extended[code] != kExtendedKeysWithText[code]) throw "an extended key is amiss";
  }
  return m;
}();

KeyMeaning meaning_of(const Key& key) {
  switch (key.kind) {
    case Key::Kind::kCharacter:
      return kKeyMeanings.character[key.code];
    case Key::Kind::kExtended:
      return kKeyMeanings.extended[key.code];
    case Key::Kind::kBreak:
      return kKeyMeanings.ctrl_break;
    case Key::Kind::kSilent:
      break;
  }
  return {};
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
    const auto [action, insert] = meaning_of(*key);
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
    if (insert == Insert::kOff) ed.insert_mode = false;
    if (insert == Insert::kSwitched) ed.insert_mode = !ed.insert_mode;
    const int length = static_cast<int>(ed.text.size());
    switch (action) {
      case Action::kFinish:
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
      case Action::kLeft:
        if (ed.cursor > 0) --ed.cursor;
        break;
      case Action::kRight:
        if (ed.cursor < length) {
          ++ed.cursor;
        } else {
          type_blanks(console, ed, layout, 1);
        }
        break;
      case Action::kHome:
        ed.cursor = 0;
        break;
      case Action::kEnd:
        ed.cursor = length;
        break;
      case Action::kEraseToEnd:
        ed.text.erase(static_cast<std::size_t>(ed.cursor));
        layout.redraw(ed.text, ed.cursor);
        break;
      case Action::kEraseAll:
        ed.text.clear();
        ed.cursor = 0;
        layout.redraw(ed.text, 0);
        break;
      case Action::kWordLeft: {
        int i = ed.cursor;
        while (i > 0 && !is_word_character(ed.text[i - 1])) --i;
        while (i > 0 && is_word_character(ed.text[i - 1])) --i;
        ed.cursor = i;
        break;
      }
      case Action::kWordRight: {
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
