// The line input under any key script. A plain model of the editor (typed runs, the 255
// character limit, the editing keys, the conversion of the line) kept here predicts every
// answer, every bell, the break and the end of the keys. Its keys are the keys as the user names
// them (Enter, Ctrl+], Alt+Q, Shift+F11 ...) with the PC keyboard's standard codes, written down
// apart from the editor's own tables, so that a key the editor maps wrongly shows as a difference;
// at every key wait the screen must show the model's text with the cursor on its position, and row
// 25 must never change.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors/error_code.h"
#include "host/key_source.h"
#include "pc/key_codes.h"
#include "screen/line_input.h"
#include "tests/support/fake_host.h"

namespace {

using scribo::Key;

[[noreturn]] void fail(const char* what, std::size_t key) {
  std::fprintf(stderr, "line input, before key %zu: %s\n", key, what);
  std::abort();
}

// ---- The keys as the user names them, with the PC keyboard's standard codes ----------------

namespace control = scribo::control;
namespace extended = scribo::extended;

constexpr Key ctrl(char key) {  // Ctrl with a letter or one of @ [ \ ] ^ _
  return Key::character(scribo::ctrl(key));
}

constexpr Key kEnter = Key::character(control::kCarriageReturn),
              kBackspace = Key::character(control::kBackspace),
              kTab = Key::character(control::kTab), kEsc = Key::character(control::kEscape),
              kCtrlEnter = Key::character(control::kLineFeed), kCtrlBreak = Key::ctrl_break();
constexpr Key kHome = Key::extended(extended::kHome), kUp = Key::extended(extended::kUp),
              kPgUp = Key::extended(extended::kPgUp), kLeft = Key::extended(extended::kLeft),
              kRight = Key::extended(extended::kRight), kEnd = Key::extended(extended::kEnd),
              kDown = Key::extended(extended::kDown), kPgDn = Key::extended(extended::kPgDn),
              kIns = Key::extended(extended::kIns), kDel = Key::extended(extended::kDel);
constexpr Key kShiftTab = Key::extended(extended::kShiftTab),
              kCtrl2 = Key::extended(extended::kCtrl2),
              kCtrlPrtSc = Key::extended(extended::kCtrlPrtSc),
              kCtrlLeft = Key::extended(extended::kCtrlLeft),
              kCtrlRight = Key::extended(extended::kCtrlRight),
              kCtrlEnd = Key::extended(extended::kCtrlEnd),
              kCtrlPgDn = Key::extended(extended::kCtrlPgDn),
              kCtrlHome = Key::extended(extended::kCtrlHome),
              kCtrlPgUp = Key::extended(extended::kCtrlPgUp);
// F1 to F10 are ten codes alone, with Shift, with Ctrl and with Alt; F11 and F12 are two codes
// alone, then in pairs with Shift, Ctrl and Alt.
enum class Shift { kNone, kShift, kCtrl, kAlt };
constexpr Key function_key(int n, Shift with) {
  const int k = static_cast<int>(with);
  const int code = n <= 10 ? (k == 0 ? extended::kF1 : extended::kShiftF1 + 10 * (k - 1)) + n - 1
                           : extended::kF11 + 2 * k + n - 11;
  return Key::extended(static_cast<std::uint8_t>(code));
}
// Alt with a key gives the key's scan code: the letter rows of the keyboard from Q, A and Z on;
// the digit row 1 to 0, minus and equals from Alt+1 on.
std::vector<Key> alt_letters() {
  std::vector<Key> keys;
  const std::pair<std::string_view, int> rows[] = {{"QWERTYUIOP", extended::kAltQ},
                                                   {"ASDFGHJKL", extended::kAltA},
                                                   {"ZXCVBNM", extended::kAltZ}};
  for (const auto& [row, first] : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      keys.push_back(Key::extended(static_cast<std::uint8_t>(first + static_cast<int>(i))));
    }
  }
  return keys;
}
std::vector<Key> alt_digit_row() {  // 1 to 0, then minus and equals
  std::vector<Key> keys;
  for (int i = 0; i < 12; ++i)
    keys.push_back(Key::extended(static_cast<std::uint8_t>(extended::kAlt1 + i)));
  return keys;
}

// ---- What each editing key does -----------------------------------------------------------

enum class Act {
  kType,  // not an editing key: the character is typed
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
  kNothing,
  kBreak,
  kBell,
  kIgnore  // a key that gives no character: not even a bell
};
enum class Mode { kUnchanged, kOff, kSwitched };  // what a key does to the insert mode first

struct Editing {
  std::vector<Key> keys;
  Act act;
  Mode mode;
};

// The editing keys: a key and the control code with the same meaning in one row.
std::vector<Editing> editing_keys() {
  std::vector<Editing> rows = {
      {{kEnter, ctrl('M')}, Act::kFinish, Mode::kOff},
      {{kBackspace, ctrl('H')}, Act::kBackspace, Mode::kUnchanged},
      {{kDel}, Act::kDelete, Mode::kUnchanged},
      {{kIns, ctrl('R')}, Act::kToggleInsert, Mode::kSwitched},
      {{kLeft, ctrl(']')}, Act::kLeft, Mode::kOff},
      {{kRight, ctrl('\\')}, Act::kRight, Mode::kOff},
      {{kHome, ctrl('K')}, Act::kHome, Mode::kOff},
      {{kEnd, ctrl('N')}, Act::kEnd, Mode::kOff},
      {{kCtrlEnd, ctrl('E')}, Act::kEraseToEnd, Mode::kOff},
      {{kEsc, ctrl('U')}, Act::kEraseAll, Mode::kOff},
      {{kCtrlLeft, ctrl('B')}, Act::kWordLeft, Mode::kOff},
      {{kCtrlRight, ctrl('F')}, Act::kWordRight, Mode::kOff},
      {{kTab, ctrl('I')}, Act::kTab, Mode::kUnchanged},
      {{ctrl('J'), kCtrlEnter}, Act::kNothing, Mode::kOff},
      {{ctrl('T')}, Act::kNothing, Mode::kUnchanged},
      {{ctrl('C'), kCtrlBreak}, Act::kBreak, Mode::kUnchanged},
      // On an enhanced keyboard 224 and 240 are the first byte of a special key, never typed.
      {{Key::character(scribo::kSpecialKeyLead), Key::character(scribo::kSpecialKeyLeadToo)},
       Act::kIgnore,
       Mode::kUnchanged},
  };
  Editing functions{{}, Act::kNothing, Mode::kUnchanged};
  Editing bells{{kUp, kDown, ctrl('G'), ctrl('L'), ctrl('^'), ctrl('_'), kCtrlHome, kCtrlPgDn,
                 kPgUp, kPgDn, kCtrlPgUp, kShiftTab, kCtrl2, kCtrlPrtSc},
                Act::kBell,
                Mode::kUnchanged};
  for (int n = 1; n <= 12; ++n) {
    functions.keys.push_back(function_key(n, Shift::kNone));
    for (Shift with : {Shift::kShift, Shift::kCtrl, Shift::kAlt}) {
      bells.keys.push_back(function_key(n, with));
    }
  }
  for (const std::vector<Key>& alt : {alt_letters(), alt_digit_row()}) {
    bells.keys.insert(bells.keys.end(), alt.begin(), alt.end());
  }
  rows.push_back(functions);
  rows.push_back(bells);
  return rows;
}

struct KeyMeaning {
  Act act = Act::kIgnore;
  Mode mode = Mode::kUnchanged;
};

// Every key's meaning, looked up by kind and code; a key in two rows is a fault of the model.
struct KeyMeanings {
  KeyMeaning character[256], extended[256];
  KeyMeanings() {
    for (KeyMeaning& m : character) m.act = Act::kType;
    int row_of[2][256] = {};  // the row (from 1) that names a key; a key and its control code
    int n = 0;                // share a row, so one row may name a code twice
    for (const Editing& row : editing_keys()) {
      ++n;
      for (const Key& k : row.keys) {
        if (k.kind == Key::Kind::kBreak) continue;
        const bool is_character = k.kind == Key::Kind::kCharacter;
        int& named_by = row_of[is_character][k.code];
        if (named_by != 0 && named_by != n) {
          std::fprintf(stderr, "line input model: key %d in two rows\n", k.code);
          std::abort();
        }
        named_by = n;
        (is_character ? character : extended)[k.code] = {row.act, row.mode};
      }
    }
  }
  KeyMeaning of(const Key& k) const {
    switch (k.kind) {
      case Key::Kind::kCharacter:
        return character[k.code];
      case Key::Kind::kExtended:
        return extended[k.code];
      case Key::Kind::kBreak:
        return {Act::kBreak, Mode::kUnchanged};
      case Key::Kind::kSilent:
        break;
    }
    return {};
  }
};

bool word_char(char ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

// The line as an answer, or none when the line must be typed again.
std::optional<std::string> convert(const std::string& line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  std::string answer;
  if (i < line.size() && line[i] == '"') {
    ++i;
    while (i < line.size() && line[i] != '"') answer += line[i++];
    if (i < line.size()) ++i;  // the closing quote
  } else {
    while (i < line.size() && line[i] != ',') answer += line[i++];
    while (!answer.empty() && answer.back() == ' ') answer.pop_back();
  }
  while (i < line.size() && line[i] == ' ') ++i;
  if (i != line.size()) return std::nullopt;
  return answer;
}

// The editor as the model sees it just before a key is read.
struct State {
  std::string text;
  int cursor = 0;
  bool insert = false;
  std::string run;
  std::size_t widest = 0;  // the longest the text has been on the screen in this answer
  bool first = true;       // the first key wait of an answer
};

struct Prediction {
  std::vector<State> before;  // before[i]: the state when key i is read (i == keys: the end)
  std::vector<std::string> answers;
  bool breaks = false;
  int bells = 0;  // the bell keys and the runs refused at the limit
};

Prediction predict(const std::vector<Key>& keys) {
  static const KeyMeanings meanings;
  Prediction p;
  State s;
  auto put_run = [&s, &p] {
    if (s.run.empty()) return;
    std::string t = s.text;
    if (s.insert) {
      t.insert(static_cast<std::size_t>(s.cursor), s.run);
    } else {
      t.replace(static_cast<std::size_t>(s.cursor),
                std::min(s.run.size(), t.size() - static_cast<std::size_t>(s.cursor)), s.run);
    }
    if (t.size() <= 255) {
      s.cursor += static_cast<int>(s.run.size());
      s.text = t;
      s.widest = std::max(s.widest, t.size());
    } else {
      ++p.bells;
    }
    s.run.clear();
  };
  for (std::size_t i = 0;; ++i) {
    p.before.push_back(s);
    s.first = false;
    if (i == keys.size()) return p;
    const bool waiting = i + 1 < keys.size();
    const KeyMeaning meaning = meanings.of(keys[i]);
    const Act act = meaning.act;
    if (act == Act::kType) {
      s.run += static_cast<char>(keys[i].code);
      if (s.run.size() == 16 || !waiting) put_run();
      continue;
    }
    if (act == Act::kIgnore) {
      if (!waiting) put_run();
      continue;
    }
    put_run();
    if (meaning.mode == Mode::kOff) s.insert = false;
    if (meaning.mode == Mode::kSwitched) s.insert = !s.insert;
    const int length = static_cast<int>(s.text.size());
    switch (act) {
      case Act::kFinish:
        if (std::optional<std::string> a = convert(s.text)) p.answers.push_back(*a);
        s = State();
        break;
      case Act::kBreak:
        p.breaks = true;
        return p;
      case Act::kBackspace:
        if (length == 0) break;
        if (s.cursor > 0) --s.cursor;
        s.text.erase(static_cast<std::size_t>(s.cursor), 1);
        break;
      case Act::kDelete:
        if (s.cursor < length) s.text.erase(static_cast<std::size_t>(s.cursor), 1);
        break;
      case Act::kLeft:
        if (s.cursor > 0) --s.cursor;
        break;
      case Act::kRight:
        if (s.cursor < length) {
          ++s.cursor;
        } else {
          s.run = " ";
          put_run();
        }
        break;
      case Act::kHome:
        s.cursor = 0;
        break;
      case Act::kEnd:
        s.cursor = length;
        break;
      case Act::kEraseToEnd:
        s.text.resize(static_cast<std::size_t>(s.cursor));
        break;
      case Act::kEraseAll:
        s.text.clear();
        s.cursor = 0;
        break;
      case Act::kWordLeft:
        while (s.cursor > 0 && !word_char(s.text[s.cursor - 1])) --s.cursor;
        while (s.cursor > 0 && word_char(s.text[s.cursor - 1])) --s.cursor;
        break;
      case Act::kWordRight:
        while (s.cursor < length && word_char(s.text[s.cursor])) ++s.cursor;
        while (s.cursor < length && !word_char(s.text[s.cursor])) ++s.cursor;
        break;
      case Act::kTab:
        s.run.assign(static_cast<std::size_t>(8 - s.cursor % 8), ' ');
        put_run();
        break;
      case Act::kBell:
        ++p.bells;
        break;
      default:
        break;
    }
  }
}

// The keys of the script, checking the screen against the model each time one is asked for.
class ScriptKeys : public scribo::KeySource {
 public:
  ScriptKeys(const std::vector<Key>& keys, const Prediction& p, bool check_bottom)
      : keys_(keys), p_(p), check_bottom_(check_bottom) {}
  void attach(const scribo::Console& console) {
    console_ = &console;
    for (int c = 1; c <= 80; ++c) bottom_[c - 1] = console.screen().at(25, c);
  }

  bool key_waiting() override { return next_ < keys_.size(); }
  std::optional<Key> read_key() override {
    check(next_);
    if (next_ == keys_.size()) return std::nullopt;
    return keys_[next_++];
  }
  void discard_waiting() override { next_ = keys_.size(); }

 private:
  void check(std::size_t i) {
    const scribo::ScreenModel& screen = console_->screen();
    const int row = screen.cursor_row, column = screen.cursor_column;
    if (row < 1 || row > 25 || column < 1 || column > 81) fail("cursor out of range", i);
    if (check_bottom_) {
      for (int c = 1; c <= 80; ++c) {
        if (!(screen.at(25, c) == bottom_[c - 1])) fail("row 25 changed", i);
      }
    }
    if (i >= p_.before.size()) fail("a key read after the model stopped", i);
    const State& s = p_.before[i];
    if (s.first) {
      if (column > 80) fail("answer starts at the wrap position", i);
      start_row_ = row;
      start_column_ = column;
      start_scrolls_ = screen.scroll_count();
    }
    if (!s.run.empty()) return;
    if (!screen.cursor_shown) fail("cursor hidden while waiting", i);
    if (screen.cursor_shape !=
        (s.insert ? scribo::CursorShape::kHalfBlock : scribo::CursorShape::kUnderline)) {
      fail("cursor shape", i);
    }
    if (start_row_ == 25) return;  // a line end from row 25 goes back into the window
    const auto scrolled = static_cast<long>(screen.scroll_count() - start_scrolls_);
    auto row_of = [&](std::size_t index) {
      return start_row_ + static_cast<long>((start_column_ - 1 + index) / 80) - scrolled;
    };
    auto column_of = [&](std::size_t index) {
      return static_cast<int>((start_column_ - 1 + index) % 80) + 1;
    };
    const auto cursor = static_cast<std::size_t>(s.cursor);
    if (row_of(cursor) >= 1 && (row != row_of(cursor) || column != column_of(cursor))) {
      fail("screen cursor not on the answer's cursor", i);
    }
    for (std::size_t k = 0; k < s.widest; ++k) {
      if (row_of(k) < 1) continue;
      const std::uint8_t want = k < s.text.size() ? static_cast<std::uint8_t>(s.text[k]) : 32;
      if (screen.at(static_cast<int>(row_of(k)), column_of(k)).ch != want) {
        fail("answer not shown as typed", i);
      }
    }
  }

  const std::vector<Key>& keys_;
  const Prediction& p_;
  bool check_bottom_;
  const scribo::Console* console_ = nullptr;
  std::size_t next_ = 0;
  scribo::Cell bottom_[80];
  int start_row_ = 1, start_column_ = 1;
  std::uint64_t start_scrolls_ = 0;
};

constexpr std::string_view kPrompts[] = {
    "File name:",
    "Drive\\path:",
    "FILE NOT FOUND. NEW FILE NAME",
    "BAD FILE NAME. NEW FILE NAME",
    "DEVICE NOT READY. FIX AND PRESS ENTER.",
    "BAD DISK. REPLACE AND PRESS ENTER.",
    "DISK WRITE PROTECTED. CHANGE AND PRESS ENTER.",
    "DISK NOT READY. FIX AND PRESS ENTER.",
};

}  // namespace

// Input: start row, start column, prompt choice, then the keys. A byte is a character key except
// 0, which takes the next byte as an extended code (252: a run of the character after the count,
// 253 unused, 254 a silent key, 255 Ctrl+Break).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int start_row = 1 + data[0] % 25;
  const int start_column = 1 + data[1] % 80;
  const std::uint8_t choice = data[2];
  const std::string prompt = (choice & 0x70) == 0x70
                                 ? std::string(choice & 0x0F ? 80 - start_column : 160, 'P')
                                 : std::string(kPrompts[(choice >> 4) & 7]);
  const bool question_mark = (choice & 0x80) != 0;

  std::vector<Key> keys;
  for (std::size_t i = 3; i < size; ++i) {
    if (data[i] != 0 || i + 1 == size) {
      keys.push_back(Key::character(data[i] == 0 ? 'a' : data[i]));
      continue;
    }
    const std::uint8_t e = data[++i];
    if (e == 252 && i + 2 < size) {
      const int count = data[i + 1];
      const std::uint8_t c = data[i + 2] == 0 ? 'a' : data[i + 2];
      for (int k = 0; k <= count; ++k) keys.push_back(Key::character(c));
      i += 2;
    } else if (e == 254) {
      keys.push_back(Key::silent());
    } else if (e == 255) {
      keys.push_back(Key::ctrl_break());
    } else {
      keys.push_back(Key::extended(e));
    }
  }

  const Prediction p = predict(keys);
  scribo::test_support::FakeDisplay display;
  ScriptKeys script(keys, p, start_row <= 24);
  scribo::Console console(display, script, script);
  console.locate(25, 1);
  console.write_text(std::string(80, 'Z'));
  console.locate(start_row, start_column);
  script.attach(console);

  std::vector<std::string> answers;
  bool broke = false;
  try {
    for (;;) {
      answers.push_back(scribo::read_answer(console, prompt, question_mark));
      if (answers.back().size() > 255) fail("answer longer than 255", 0);
      if (console.cursor_column() != 1 || console.screen().cursor_shown) {
        fail("not at column 1 with the cursor hidden after the answer", 0);
      }
    }
  } catch (const scribo::BreakRequested&) {
    broke = true;
  } catch (const scribo::ErrorRaised& e) {
    if (e.code() != scribo::code::kInputPastEnd) fail("error other than 62", keys.size());
  }
  if (broke != p.breaks) fail(broke ? "unexpected break" : "break missed", keys.size());
  if (answers != p.answers) fail("answers differ from the model", keys.size());
  if (display.bells != p.bells) fail("bells differ from the model", keys.size());
  const int row = console.cursor_row(), column = console.cursor_column();
  if (row < 1 || row > 25 || column < 1 || column > 81) fail("cursor out of range at the end", 0);
  return 0;
}
