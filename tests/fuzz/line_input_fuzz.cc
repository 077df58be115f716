// The line input under any key script. A plain model of the editor (typed runs, the 255
// character limit, the editing keys, the conversion of the line) kept here predicts every
// answer, the break and the end of the keys; at every key wait the screen must show the model's
// text with the cursor on its position, and row 25 must never change.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/error_code.h"
#include "console/line_input.h"
#include "tests/support/fake_host.h"

namespace {

using scribo::Key;

[[noreturn]] void fail(const char* what, std::size_t key) {
  std::fprintf(stderr, "line input, before key %zu: %s\n", key, what);
  std::abort();
}

enum class Act {
  kType,
  kFinish,
  kBackspace,
  kDelete,
  kInsert,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kEraseToEnd,
  kEraseAll,
  kWordLeft,
  kWordRight,
  kTab,
  kOffOnly,
  kNothing,
  kBreak,
  kBell,
  kIgnore
};

Act act_of(const Key& k) {
  if (k.kind == Key::Kind::kBreak) return Act::kBreak;
  if (k.kind == Key::Kind::kSilent) return Act::kIgnore;
  const int c = k.code;
  if (k.kind == Key::Kind::kCharacter) {
    switch (c) {
      case 13:
        return Act::kFinish;
      case 8:
        return Act::kBackspace;
      case 18:
        return Act::kInsert;
      case 29:
        return Act::kLeft;
      case 28:
        return Act::kRight;
      case 11:
        return Act::kHome;
      case 14:
        return Act::kEnd;
      case 5:
        return Act::kEraseToEnd;
      case 27:
      case 21:
        return Act::kEraseAll;
      case 2:
        return Act::kWordLeft;
      case 6:
        return Act::kWordRight;
      case 9:
        return Act::kTab;
      case 10:
        return Act::kOffOnly;
      case 20:
        return Act::kNothing;
      case 3:
        return Act::kBreak;
      case 7:
      case 12:
      case 30:
      case 31:
        return Act::kBell;
      case 224:
      case 240:
        return Act::kIgnore;
      default:
        return Act::kType;
    }
  }
  switch (c) {
    case 71:
      return Act::kHome;
    case 79:
      return Act::kEnd;
    case 75:
      return Act::kLeft;
    case 77:
      return Act::kRight;
    case 82:
      return Act::kInsert;
    case 83:
      return Act::kDelete;
    case 115:
      return Act::kWordLeft;
    case 116:
      return Act::kWordRight;
    case 117:
      return Act::kEraseToEnd;
    default:
      break;
  }
  if ((c >= 59 && c <= 68) || c == 133 || c == 134) return Act::kNothing;
  const bool bell = c == 72 || c == 80 || c == 119 || c == 118 || c == 73 || c == 81 || c == 132 ||
                    c == 15 || c == 3 || c == 114 || (c >= 16 && c <= 25) || (c >= 30 && c <= 38) ||
                    (c >= 44 && c <= 50) || (c >= 120 && c <= 131) || (c >= 84 && c <= 113) ||
                    (c >= 135 && c <= 140);
  return bell ? Act::kBell : Act::kIgnore;
}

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
};

Prediction predict(const std::vector<Key>& keys) {
  Prediction p;
  State s;
  auto put_run = [&s] {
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
    }
    s.run.clear();
  };
  for (std::size_t i = 0;; ++i) {
    p.before.push_back(s);
    s.first = false;
    if (i == keys.size()) return p;
    const bool waiting = i + 1 < keys.size();
    const Act act = act_of(keys[i]);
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
      case Act::kInsert:
        s.insert = !s.insert;
        break;
      case Act::kLeft:
        s.insert = false;
        if (s.cursor > 0) --s.cursor;
        break;
      case Act::kRight:
        s.insert = false;
        if (s.cursor < length) {
          ++s.cursor;
        } else {
          s.run = " ";
          put_run();
        }
        break;
      case Act::kHome:
        s.insert = false;
        s.cursor = 0;
        break;
      case Act::kEnd:
        s.insert = false;
        s.cursor = length;
        break;
      case Act::kEraseToEnd:
        s.insert = false;
        s.text.resize(static_cast<std::size_t>(s.cursor));
        break;
      case Act::kEraseAll:
        s.insert = false;
        s.text.clear();
        s.cursor = 0;
        break;
      case Act::kWordLeft:
        s.insert = false;
        while (s.cursor > 0 && !word_char(s.text[s.cursor - 1])) --s.cursor;
        while (s.cursor > 0 && word_char(s.text[s.cursor - 1])) --s.cursor;
        break;
      case Act::kWordRight:
        s.insert = false;
        while (s.cursor < length && word_char(s.text[s.cursor])) ++s.cursor;
        while (s.cursor < length && !word_char(s.text[s.cursor])) ++s.cursor;
        break;
      case Act::kTab:
        s.run.assign(static_cast<std::size_t>(8 - s.cursor % 8), ' ');
        put_run();
        break;
      case Act::kOffOnly:
        s.insert = false;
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
  bool waits_when_polled() const override { return false; }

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
  scribo::testing::FakeDisplay display;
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
  const int row = console.cursor_row(), column = console.cursor_column();
  if (row < 1 || row > 25 || column < 1 || column > 81) fail("cursor out of range at the end", 0);
  return 0;
}
